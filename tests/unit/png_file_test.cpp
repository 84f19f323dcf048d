// The screenshot PNG writer: RGB images and the X server's own rows give the same picture.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen_image.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded decode(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  image.format = PNG_FORMAT_RGB;
  Decoded out{static_cast<int>(image.width), static_cast<int>(image.height),
              std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr));
  return out;
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("ovra-png-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path file() const { return folder_ / "monitor-0.png"; }

 private:
  fs::path folder_;
};

// Two rows of three pixels: red, green, blue, then white, black, a grey.
const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 90, 90, 90};

TEST_F(PngFile, RgbImagesAndServerRowsWithPaddingGiveTheSamePicture) {
  // Blue, green, red, unused, as a depth-24 X server stores them, and two bytes of row padding.
  std::vector<std::uint8_t> server;
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      const auto* p = &rgb[static_cast<std::size_t>(row * 3 + x) * 3];
      server.insert(server.end(), {p[2], p[1], p[0], 0xee});
    }
    server.insert(server.end(), {0xab, 0xcd});
  }
  const struct {
    const char* name;
    std::function<Result<void>()> write;
  } cases[] = {
      {"an RGB image",
       [&] {
         return write_png(file(), RgbImage{3, 2, rgb});
       }},
      {"the server's rows",
       [&] {
         return write_png(file(), PixelRows{3, 2, 14, true, server.data()});
       }},
      {"RGB rows",
       [&] {
         return write_png(file(), PixelRows{3, 2, 9, false, rgb.data()});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.write());
    const Decoded picture = decode(file());
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgb, rgb);
    EXPECT_FALSE(fs::exists(fs::path(file()) += ".partial"));
  }
}

TEST_F(PngFile, RowsThatCannotHoldThePictureAreRefusedAndNoFileIsLeft) {
  const std::array<std::uint8_t, 8> pixels{};
  const struct {
    const char* name;
    PixelRows rows;
  } cases[] = {
      {"no pixels", PixelRows{0, 1, 4, true, pixels.data()}},
      {"no data", PixelRows{1, 1, 4, true, nullptr}},
      {"rows shorter than a pixel row", PixelRows{2, 1, 7, true, pixels.data()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = write_png(file(), c.rows);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "the image has no pixels to write");
    EXPECT_FALSE(fs::exists(file()));
  }
  EXPECT_FALSE(write_png(file(), RgbImage{2, 2, {1, 2, 3}}));
}

}  // namespace
}  // namespace ovra::platform
