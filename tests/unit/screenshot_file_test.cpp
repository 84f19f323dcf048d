// Reading screenshot files as base64: only inside the screenshot folder, however the path is put.
#include "ask/screenshot_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/xdg_paths.hpp"
#include "settings_test_home.hpp"

namespace ovra::ask {
namespace {

namespace fs = std::filesystem;

class ScreenshotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home member is built before SetUp runs, so the environment already points into the
    // temporary home when the screenshot folder is looked up.
    folder = *platform::screenshot_dir();
    fs::create_directories(folder);
    write(folder / "shot.png", "hello");
    write(folder / "empty.png", "");
    // Lies in the home but outside the screenshot folder; the refusal tests try to reach it.
    write(home.root() / "secret.txt", "secret");
  }

  static void write(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
  }

  // The expected text names the path as the caller gave it, not the place it resolves to.
  static std::string denied(const fs::path& path) {
    return "Failed to read file " + path.string() + ": Permission denied";
  }

  settings::test::TempHome home;
  fs::path folder;
};

TEST_F(ScreenshotFile, ReadsAFileInsideTheFolderAsBase64) {
  auto encoded = read_file_as_base64((folder / "shot.png").string());
  ASSERT_TRUE(encoded.ok()) << encoded.error();
  // Five bytes are one group of three and a rest of two: eight characters, the last of them
  // padding.
  EXPECT_EQ(*encoded, "aGVsbG8=");

  auto empty = read_file_as_base64((folder / "empty.png").string());
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*empty, "");

  // A link is judged by where it leads, so one that stays inside the folder is read like the file
  // itself.
  fs::create_symlink(folder / "shot.png", folder / "link.png");
  auto linked = read_file_as_base64((folder / "link.png").string());
  ASSERT_TRUE(linked.ok()) << linked.error();
  EXPECT_EQ(*linked, "aGVsbG8=");
}

TEST_F(ScreenshotFile, BinaryContentsSurviveWhole) {
  std::string bytes;
  // Every byte value once, the zero byte included, so contents cut at a NUL or altered as text
  // would show.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  write(folder / "bytes.bin", bytes);
  auto encoded = read_file_as_base64((folder / "bytes.bin").string());
  ASSERT_TRUE(encoded.ok()) << encoded.error();
  EXPECT_EQ(encoded->size(), 344u);  // 256 bytes: 86 groups of four, one line, padded
  EXPECT_EQ(encoded->substr(0, 8), "AAECAwQF");
  // The last 20 characters hold the 13 bytes from 243 to 255: four groups of three, then one byte
  // with two padding signs.
  EXPECT_EQ(encoded->substr(324), "8/T19vf4+fr7/P3+/w==");
}

// Inside the folder the real reason is given; an absent file outside it gets the same refusal as
// one that exists.
TEST_F(ScreenshotFile, AMissingFileGivesTheSystemError) {
  fs::path missing = folder / "missing.png";
  auto encoded = read_file_as_base64(missing.string());
  ASSERT_FALSE(encoded.ok());
  EXPECT_EQ(encoded.error(), "Failed to read file " + missing.string() + ": No such file or directory");
}

TEST_F(ScreenshotFile, RefusesEveryPathThatLeavesTheFolder) {
  fs::create_symlink(home.root() / "secret.txt", folder / "escape.png");
  // The neighbour's path begins with the same characters as the folder's, so comparing the paths
  // as plain text would let it in.
  fs::create_directories(folder.string() + "-evil");
  write(folder.string() + "-evil/shot.png", "x");
  fs::create_directory_symlink(home.root(), folder / "up");

  for (const fs::path& path : {
           home.root() / "secret.txt",                    // plainly outside
           folder / ".." / ".." / ".." / "secret.txt",    // climbing out
           folder / "escape.png",                         // a link pointing out
           folder / "up" / "secret.txt",                  // a folder link pointing out
           fs::path(folder.string() + "-evil/shot.png"),  // a neighbour sharing the prefix
           home.root() / "absent.txt",                    // outside and absent: still refused
           folder,                                        // the folder itself
           fs::path("/etc/passwd"),
       }) {
    auto encoded = read_file_as_base64(path.string());
    ASSERT_FALSE(encoded.ok()) << path;
    EXPECT_EQ(encoded.error(), denied(path));
  }
  // A relative path is refused as well, and the message keeps it relative.
  auto relative = read_file_as_base64("secret.txt");
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error(), denied("secret.txt"));
}

}  // namespace
}  // namespace ovra::ask
