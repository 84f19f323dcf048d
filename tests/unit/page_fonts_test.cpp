/*
 * Checks that write_shared_fonts unpacks the chosen embedded fonts into a folder and writes a
 * fontconfig file that points there. The assets are a small table of Brotli streams held in
 * memory, so the result does not depend on a real build. Each test works below a temporary folder
 * named after the process and removed at the end.
 */
#include "context/page_fonts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ovra::context {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Brotli streams made with `brotli -q 11`.
constexpr auto empty_stream = "\x3f"sv;
constexpr auto hello_stream = "\x0f\x02\x80hello\x03"sv;  // "hello"

// The last field is the size after decompression: 0 for the empty stream, 5 for "hello".
constexpr std::array<EmbeddedAsset, 4> fixture{{
    {"/assets/App-x1.css", empty_stream, 0},
    {"/assets/inter-tight-cyrillic-wght-normal-c1.woff2", empty_stream, 0},
    {"/assets/sora-latin-ext-wght-normal-e1.woff2", empty_stream, 0},
    {"/assets/sora-latin-wght-normal-s1.woff2", hello_stream, 5},
}};

// A file that cannot be opened reads as "", so a missing font shows up as a failed comparison.
std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PageFontsTest : public ::testing::Test {
 protected:
  // Both tests use the same folder, since the process id does not change between them, so each has
  // to clear it. A folder that was never made is no error for remove_all.
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_ = fs::temp_directory_path() / ("ovra-page-fonts-" + std::to_string(::getpid()));
  // The "&" is there to force escaping in the XML. Built from root_, so it must stay declared
  // after it.
  fs::path folder_ = root_ / "a&b" / "fonts";
};

TEST_F(PageFontsTest, WritesTheLatinFontsAndAFontconfigFileThatAddsThem) {
  fs::create_directories(folder_);
  // Has a font's name but is not in the table, so it must be removed, while the text file beside
  // it must survive.
  std::ofstream(folder_ / "sora-latin-wght-normal-old.woff2") << "an earlier build's";
  std::ofstream(folder_ / "notes.txt") << "not ours to remove";

  const auto config = write_shared_fonts(EmbeddedAssetTable(fixture), folder_, "/etc/fonts/fonts.conf");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(*config, folder_ / "fonts.conf");
  EXPECT_EQ(contents(folder_ / "sora-latin-wght-normal-s1.woff2"), "hello");
  EXPECT_FALSE(fs::exists(folder_ / "sora-latin-ext-wght-normal-e1.woff2")) << "only one file per family";
  EXPECT_FALSE(fs::exists(folder_ / "inter-tight-cyrillic-wght-normal-c1.woff2"));
  EXPECT_FALSE(fs::exists(folder_ / "sora-latin-wght-normal-old.woff2"));
  EXPECT_TRUE(fs::exists(folder_ / "notes.txt"));

  const std::string text = contents(*config);
  // With ignore_missing, fontconfig still accepts the written file on a system that lacks the
  // included one.
  EXPECT_NE(text.find("<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"), std::string::npos) << text;
  EXPECT_NE(text.find("<dir>" + (root_ / "a&amp;b" / "fonts").string() + "</dir>"), std::string::npos) << text;
}

TEST_F(PageFontsTest, AFolderThatCannotBeMadeIsAnError) {
  fs::create_directories(root_);
  // A plain file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the test runs with.
  std::ofstream(root_ / "file") << "x";
  EXPECT_FALSE(write_shared_fonts(EmbeddedAssetTable(fixture), root_ / "file" / "fonts", "/etc/fonts/fonts.conf"));
}

}  // namespace
}  // namespace ovra::context
