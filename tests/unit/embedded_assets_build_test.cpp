// Checks the table compiled into this build against the page folder it was generated from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "context/embedded_assets.hpp"

#ifndef OVRA_WEB_DIST_DIR
#error "OVRA_WEB_DIST_DIR names the page folder of the build (set by cmake/assets.cmake)"
#endif

namespace ovra::context {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The walk proves that each file has its entry, and the count at the end rules out surplus
// entries.
TEST(EmbeddedAssetBuild, EveryPageFileComesBackByteIdentical) {
  const fs::path dist = OVRA_WEB_DIST_DIR;
  const auto table = EmbeddedAssetTable::built_in();
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    ++files;
    // A file assets/a.js below the folder gives the key "/assets/a.js"; generic_string writes
    // forward slashes on each platform.
    const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
    const EmbeddedAsset* entry = table.find(key);
    ASSERT_NE(entry, nullptr) << key << " is not in the table: rebuild to regenerate it";
    auto bytes = EmbeddedAssetTable::decompress(*entry);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both file contents, as EXPECT_EQ
    // would.
    EXPECT_TRUE(as_text(*bytes) == read_file(item.path())) << key << " differs from " << item.path();
  }
  EXPECT_EQ(table.entries().size(), files) << "the table holds files that " << dist << " no longer has";
}

TEST(EmbeddedAssetBuild, EveryLinkOfThePageShellsNamesAnEntry) {
  const auto table = EmbeddedAssetTable::built_in();
  // The whitespace or "<" before the name keeps attributes such as data-src from matching. Group 1
  // holds a double-quoted value, group 2 a single-quoted one.
  const std::regex link(R"re([\s<](?:src|href)\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
  for (const auto* shell : {"/index.html", "/input.html", "/listening.html", "/loading.html", "/popup.html"}) {
    const EmbeddedAsset* entry = table.find(shell);
    ASSERT_NE(entry, nullptr) << shell;
    auto html = EmbeddedAssetTable::decompress(*entry);
    ASSERT_TRUE(html.ok()) << html.error();
    const std::string text = as_text(*html);

    int links = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      std::string target = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      // Query and fragment are not part of a key. Without either, find_first_of gives npos and
      // substr keeps the whole target.
      target = target.substr(0, target.find_first_of("?#"));
      // The shells load only files of the application origin.
      ASSERT_EQ(target.find(':'), std::string::npos) << shell << " links outside: " << target;
      // A link such as "//host/a.js" has no colon but still names another host, so it passes the
      // check above and needs its own.
      ASSERT_FALSE(target.starts_with("//")) << shell << " links outside: " << target;
      // Both relative forms end as a key: "./a.js" loses its dot and "a.js" gains a slash, each
      // giving "/a.js".
      if (target.starts_with("./")) target.erase(0, 1);
      if (!target.starts_with('/')) target.insert(0, "/");
      EXPECT_NE(table.find(target), nullptr) << shell << " links " << target << ", which is not in the table";
      ++links;
    }
    // Without this count, a pattern that matched nothing would let the test pass unnoticed.
    EXPECT_GT(links, 0) << shell << " loads no script";
  }
}

}  // namespace
}  // namespace ovra::context
