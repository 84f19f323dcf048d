/*
 * Tests lookup, path resolution, decompression and content types on small tables written by hand.
 * A shared seven-entry table serves the lookup and resolve tests; its index page is the one entry
 * with a body, so "hello" shows that the index was served. Tests of missing or damaged entries
 * build their own tables. Resolving finds an entry, falls back to the index page if there is none,
 * then decompresses the entry and checks its size, so a failure can come from either stage.
 */
#include "context/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace ovra::context {
namespace {

using namespace std::string_view_literals;

// Brotli streams made with `brotli -q 11`.
constexpr auto empty_stream = "\x3f"sv;
// The escape \x80 ends before "h" because that is no hex digit; a letter from a to f there would
// be read as part of the escape.
constexpr auto hello_stream = "\x0f\x02\x80hello\x03"sv;  // "hello"

// Sorted by path, as the generator writes them.
constexpr std::array<EmbeddedAsset, 7> fixture{{
    {"/a b.js", empty_stream, 0},
    {"/assets/App-x1.css", empty_stream, 0},
    {"/assets/App-x1.js", empty_stream, 0},
    {"/docs/index.html", empty_stream, 0},
    {"/images/logo.png", empty_stream, 0},
    {"/index.html", hello_stream, 5},
    {"/input.html", empty_stream, 0},
}};

const EmbeddedAssetTable table(fixture);

// "/zzz" sorts behind the last entry, so the search is also tried past the end of the table. A
// missing slash, a missing extension or an extra slash is a miss here, because the fallbacks
// belong to resolve().
TEST(EmbeddedAssetTable, FindsExactKeysOnly) {
  ASSERT_NE(table.find("/index.html"), nullptr);
  EXPECT_EQ(table.find("/index.html")->path, "/index.html");
  EXPECT_EQ(table.find("index.html"), nullptr);
  EXPECT_EQ(table.find("/index"), nullptr);
  EXPECT_EQ(table.find("/index.html/"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.find("/zzz"), nullptr);
  EXPECT_EQ(table.entries().size(), fixture.size());
}

TEST(EmbeddedAssetTable, ResolvesRequestPathsWithFallbacks) {
  struct Case {
    std::string_view request;
    std::string_view served;
  };
  // The expected results fix the steps: percent escapes are decoded, one slash is dropped at each
  // end, then the key is tried as it stands, with ".html" and with "/index.html" added. So
  // "/input/" becomes "input" and finds "/input.html", while "/docs" finds "/docs/index.html".
  // Whatever is left gets the index page.
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html/", "/index.html"},
      {"/input", "/input.html"},
      {"/input/", "/input.html"},
      {"/input.html", "/input.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/App-x1.js", "/assets/App-x1.js"},
      {"/assets/nope.js", "/index.html"},
      {"/assets/", "/index.html"},
      {"//", "/index.html"},  // only one trailing slash is dropped
      {"/input.html//", "/index.html"},
      {"/assets/../input.html", "/index.html"},  // keys are compared, never paths walked
      {"/%61ssets/App-x1.js", "/assets/App-x1.js"},
      {"/%69nput", "/input.html"},
      {"/a%20b.js", "/a b.js"},
      {"/assets%2FApp-x1.css", "/assets/App-x1.css"},
      {"%2Finput", "/input.html"},        // decoded before the leading "/" is dropped
      {"/input.html%00", "/index.html"},  // an encoded NUL names no file
      {"/input%00.html", "/index.html"},
      {"/input%", "/index.html"},  // malformed escapes name no file
      {"/input%4", "/index.html"},
      {"/input%zz", "/index.html"},
      {"/a%2", "/index.html"},
  };
  for (const auto& c : cases) {
    auto asset = table.resolve(c.request);
    // The check stops the test before the next line reads through a failed result.
    ASSERT_TRUE(asset.ok()) << c.request << ": " << asset.error();
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(EmbeddedAssetTable, ResolvedAssetCarriesBodyTypeAndHtmlFlag) {
  // The request ends in .js but is answered with the index page, so type and flag must follow the
  // entry served, not the path asked for.
  auto index = table.resolve("/assets/nope.js");
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_EQ(std::string(index->body.begin(), index->body.end()), "hello");
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(index->is_html);

  auto script = table.resolve("/assets/App-x1.js");
  ASSERT_TRUE(script.ok()) << script.error();
  // A stored size of 0 with a complete stream is a valid empty file, so resolve() succeeds with an
  // empty body.
  EXPECT_TRUE(script->body.empty());
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_FALSE(script->is_html);
}

// The index page is needed only as the fallback: "/missing" fails without it, while "/input" still
// resolves through its own entry.
TEST(EmbeddedAssetTable, TableWithoutIndexPageFailsInsteadOfServingNothing) {
  const std::array<EmbeddedAsset, 1> no_index{{{"/input.html", empty_stream, 0}}};
  auto asset = EmbeddedAssetTable(no_index).resolve("/missing");
  ASSERT_FALSE(asset.ok());
  EXPECT_EQ(asset.error(), "Asset table has no /index.html");
  EXPECT_TRUE(EmbeddedAssetTable(no_index).resolve("/input").ok());
}

TEST(EmbeddedAssetTable, DecompressesOnlyStreamsOfTheStoredSize) {
  auto hello = EmbeddedAssetTable::decompress({"/ok.txt", hello_stream, 5});
  ASSERT_TRUE(hello.ok()) << hello.error();
  EXPECT_EQ(std::string(hello->begin(), hello->end()), "hello");

  struct Case {
    EmbeddedAsset entry;
    std::string_view error;
  };
  // The first three rows use an intact stream of five decoded bytes, so the stored size alone
  // makes them fail, whether it is too large, too small or zero. The cut row keeps five of the
  // nine stream bytes. The tail row decodes to the right five bytes and fails for the extra "!"
  // behind them.
  const Case cases[] = {
      {{"/short.js", hello_stream, 6}, "decoded size differs from the stored 6 bytes"},
      {{"/long.js", hello_stream, 4}, "decoded size differs from the stored 4 bytes"},
      {{"/long.js", hello_stream, 0}, "decoded size differs from the stored 0 bytes"},
      {{"/cut.js", hello_stream.substr(0, 5), 5}, "truncated stream"},
      {{"/none.js", ""sv, 0}, "truncated stream"},
      {{"/garbage.js", "\xff\xff\xff\xff"sv, 4}, "corrupt stream"},
      {{"/tail.js", "\x0f\x02\x80hello\x03!"sv, 5}, "bytes after the end of the stream"},
  };
  for (const auto& c : cases) {
    auto bytes = EmbeddedAssetTable::decompress(c.entry);
    ASSERT_FALSE(bytes.ok()) << c.entry.path;
    EXPECT_EQ(bytes.error(), "Failed to decompress asset " + std::string(c.entry.path) + ": " + std::string(c.error));
  }
}

// Only a path without an entry falls back. Here "/input" finds its entry, whose stream gives 5
// bytes instead of 9, and the error is returned although the index page is intact.
TEST(EmbeddedAssetTable, CorruptEntryFailsTheRequestRatherThanFallingBack) {
  const std::array<EmbeddedAsset, 2> damaged{{
      {"/index.html", hello_stream, 5},
      {"/input.html", hello_stream, 9},
  }};
  auto asset = EmbeddedAssetTable(damaged).resolve("/input");
  ASSERT_FALSE(asset.ok());
  EXPECT_EQ(asset.error(), "Failed to decompress asset /input.html: decoded size differs from the stored 9 bytes");
}

TEST(ContentTypeFor, NamesTheTypeByExtension) {
  // The last extension decides, in either letter case: "/LOGO.PNG" is a PNG, but "App-x1.js.map"
  // counts as .map and gets the default type. "/html" has no dot, so it has no extension.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/App-x1.js", "text/javascript"},
      {"/assets/App-x1.css", "text/css"},
      {"/page-icon.svg", "image/svg+xml"},
      {"/images/openai.png", "image/png"},
      {"/images/gemini.webp", "image/webp"},
      {"/manifest.json", "application/json"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/favicon.ico", "image/x-icon"},
      {"/sounds/start.mp3", "audio/mpeg"},
      {"/sounds/stop.wav", "audio/wav"},
      {"/LOGO.PNG", "image/png"},
      {"/assets/App-x1.js.map", "application/octet-stream"},
      {"/README", "application/octet-stream"},
      {"/html", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace ovra::context
