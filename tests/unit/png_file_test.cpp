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

// Reads the file back with libpng's simplified interface: the first call fills in the size from
// the header, the second unpacks the pixels. Failures are EXPECTs, since an ASSERT cannot leave a
// function that returns a value; after one, the caller's comparisons run on whatever was read.
Decoded decode(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  // Set between the two calls, because PNG_IMAGE_SIZE below goes by it: three bytes a pixel, so 3
  // by 2 pixels take 18 bytes.
  image.format = PNG_FORMAT_RGB;
  Decoded out{static_cast<int>(image.width), static_cast<int>(image.height),
              std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 tells libpng that the rows lie close together, without padding, which is how
  // the expected pixels are stored.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr));
  return out;
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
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
      // Three bytes for each pixel before this one: row 1, x 2 is pixel 5 and starts at byte 15,
      // the grey.
      const auto* p = &rgb[static_cast<std::size_t>(row * 3 + x) * 3];
      // The unused byte is not zero, so a writer that took it for a colour would change the
      // picture.
      server.insert(server.end(), {p[2], p[1], p[0], 0xee});
    }
    server.insert(server.end(), {0xab, 0xcd});
  }
  // The third number is the distance from row to row: 3 * 4 + 2 = 14 for the server's rows, 3 * 3
  // = 9 for RGB rows. The flag is true for four-byte pixels with blue first and false for plain
  // RGB.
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
    // Every case writes the same file, so a failed write has to end the test here: the picture of
    // the case before it would still decode correctly.
    ASSERT_TRUE(c.write());
    const Decoded picture = decode(file());
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgb, rgb);
    EXPECT_FALSE(fs::exists(fs::path(file()) += ".partial"));
  }
}

// Large pictures are deflated in strips on several threads and joined into one stream: every row,
// every strip's seam and the stream's checksum must come out as the picture went in.
TEST_F(PngFile, PicturesOfManyRowsDecodeToTheirPixels) {
  // From a single pixel up to a large screen; 127 and 257 rows lie one off a power of two.
  const struct { int width, height; } sizes[] = {{1, 1}, {7, 127}, {640, 257}, {1280, 1024}, {33, 2000}};
  // A fixed start value gives the same pictures on every run. It is not reset between sizes, and
  // the unsigned arithmetic simply wraps.
  std::uint32_t noise = 12345;
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<std::uint8_t> expected, server;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        noise = noise * 1664525u + 1013904223u;
        // Flat areas, gradients and noise, as a screen has them.
        const bool flat = (y / 64) % 2 == 0 && x < size.width / 2;
        // The casts keep the low eight bits, so x + y = 300 gives 44 and the gradient starts
        // again.
        const std::uint8_t r = flat ? 40 : static_cast<std::uint8_t>(x + y);
        // The top byte is taken because the low bits of such a generator repeat after a short
        // cycle.
        const std::uint8_t g = flat ? 40 : static_cast<std::uint8_t>(noise >> 24);
        const std::uint8_t b = flat ? 200 : static_cast<std::uint8_t>(y);
        expected.insert(expected.end(), {r, g, b});
        server.insert(server.end(), {b, g, r, 0xff});
      }
    }
    ASSERT_TRUE(write_png(
        file(), PixelRows{size.width, size.height, static_cast<std::size_t>(size.width) * 4, true, server.data()}));
    const Decoded from_server = decode(file());
    EXPECT_EQ(from_server.width, size.width);
    EXPECT_EQ(from_server.height, size.height);
    EXPECT_TRUE(from_server.rgb == expected) << "the server's rows decode to other pixels";
    ASSERT_TRUE(write_png(file(), RgbImage{size.width, size.height, expected}));
    EXPECT_TRUE(decode(file()).rgb == expected) << "the RGB image decodes to other pixels";
  }
}

TEST_F(PngFile, RowsThatCannotHoldThePictureAreRefusedAndNoFileIsLeft) {
  // Eight bytes are two four-byte pixels, so the last case has enough data in all, but its row
  // distance of 7 is one byte short of a row.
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
    // The refusal has to come before the file is created, not after an empty one was left.
    EXPECT_FALSE(fs::exists(file()));
  }
  // Two by two RGB pixels need 12 bytes and three are given.
  EXPECT_FALSE(write_png(file(), RgbImage{2, 2, {1, 2, 3}}));
}

}  // namespace
}  // namespace ovra::platform
