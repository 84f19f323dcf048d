// The cursor file reader on small files built here: each bitmap depth, PNG images, the mask,
// hotspots, and the damaged or foreign files it must refuse.
#include "platform/cur_file.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ovra::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as cursor files store their numbers: 0x1234 becomes 34 12. Bits above
// the sixteenth are dropped.
void put16(Bytes& out, unsigned value) {
  out.push_back(value & 0xff);
  out.push_back((value >> 8) & 0xff);
}
// The low half goes first, which keeps all four bytes in little-endian order.
void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// One image as stored in the file, either a bitmap without a file header or a whole PNG, with the
// hotspot that goes into its directory entry.
struct Payload {
  Bytes data;
  unsigned hot_x = 0, hot_y = 0;
};

// Lays out a 6-byte header, one 16-byte entry per image, then the image data in the same order.
// `type` 2 marks a cursor; a test passes 1 to have the file refused.
Bytes cursor_file(const std::vector<Payload>& images, unsigned type = 2) {
  Bytes out;
  put16(out, 0);
  put16(out, type);
  put16(out, unsigned(images.size()));
  // Offsets count from the start of the file, so the first image lies behind the whole directory:
  // at 22 for one image, at 38 for two.
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (const auto& image : images) {
    // The entry claims 2x2 for whatever image it gets, even the 4x4 PNG below, so the sizes the
    // tests expect must come from the image data.
    out.insert(out.end(), {2, 2, 0, 0});
    put16(out, image.hot_x);
    put16(out, image.hot_y);
    put32(out, std::uint32_t(image.data.size()));
    put32(out, offset);
    offset += std::uint32_t(image.data.size());
  }
  for (const auto& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

// A BMP of w x h: `colour(x, y)` gives the bytes of a pixel (a palette index for <= 8 bits),
// `clear(x, y)` the AND mask bit; rows are written bottom-up and padded, as the format has them.
Bytes bitmap(unsigned depth, unsigned w, unsigned h, const std::vector<std::uint32_t>& palette,
             const std::function<std::uint32_t(unsigned, unsigned)>& colour,
             const std::function<bool(unsigned, unsigned)>& clear, bool with_mask = true) {
  Bytes out;
  put32(out, 40);
  put32(out, w);
  // The stored height covers the colour rows and the mask rows together, so a 2-pixel image says
  // 4. It stays doubled without a mask, which is what makes such a file truncated.
  put32(out, h * 2);
  put16(out, 1);
  put16(out, depth);
  for (int i = 0; i < 4; ++i) put32(out, 0);  // compression, image size, resolution
  put32(out, std::uint32_t(palette.size()));
  put32(out, 0);
  // Entries are 0x00RRGGBB, which put32 stores as blue, green, red and a zero byte.
  for (std::uint32_t entry : palette) put32(out, entry);
  for (unsigned row = h; row-- > 0;) {
    // Rows are rounded up to whole groups of four bytes: two 24-bit pixels take 6 bytes and fill
    // 8, and the padding stays zero.
    Bytes line((w * depth + 31) / 32 * 4);
    for (unsigned x = 0; x < w; ++x) {
      const std::uint32_t value = colour(x, row);
      if (depth >= 24) {
        for (unsigned byte = 0; byte < depth / 8; ++byte) line[x * depth / 8 + byte] = (value >> (8 * byte)) & 0xff;
      } else {
        const unsigned bit = x * depth;
        // Pixels fill each byte from the top bit down. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0. The value must fit the depth, or it would spill into its neighbour.
        line[bit / 8] |= std::uint8_t(value << (8 - depth - bit % 8));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  if (with_mask) {
    for (unsigned row = h; row-- > 0;) {
      Bytes line((w + 31) / 32 * 4);
      for (unsigned x = 0; x < w; ++x) {
        // A set bit makes the pixel transparent; the leftmost pixel of each eight has the top bit.
        if (clear(x, row)) line[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      }
      out.insert(out.end(), line.begin(), line.end());
    }
  }
  return out;
}

// `rgba` must hold w * h * 4 bytes, top row first and without padding between rows.
Bytes png(unsigned w, unsigned h, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer given, this call just reports the size needed; the second one writes the image.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// Opaque red and green as ARGB. Premultiplied colours have no colour left at alpha 0, so a
// transparent pixel is plain zero.
constexpr std::uint32_t red = 0xffff0000, green = 0xff00ff00, none = 0;
auto never = [](unsigned, unsigned) { return false; };

struct Readable {
  const char* name;
  Bytes file;
  std::vector<std::uint32_t> pixels;  // 2x2, premultiplied ARGB, top row first
};

// Expected pixels show the conversions: 0x80ff0000 premultiplied becomes 0x80800000. When alpha is
// zero in the whole 32-bit image, the mask decides instead, giving a clear left and an opaque red
// right column. The 8-bit case uses the row as palette index, so a reader that forgot to flip the
// rows would swap red and green.
TEST(CurFile, ReadsEveryBitmapDepthAndPng) {
  const auto left_clear = [](unsigned x, unsigned) { return x == 0; };
  const Readable cases[] = {
      {"32-bit with alpha, premultiplied",
       cursor_file({{bitmap(
           32, 2, 2, {}, [](unsigned x, unsigned y) { return y == 0 ? (x == 0 ? 0x80ff0000u : 0xff00ff00u) : 0u; },
           never)}}),
       {0x80800000, green, none, none}},
      {"32-bit without alpha takes the mask",
       cursor_file({{bitmap(
           32, 2, 2, {}, [](unsigned, unsigned) { return 0x00ff0000u; }, left_clear)}}),
       {none, red, none, red}},
      {"24-bit",
       cursor_file({{bitmap(
           24, 2, 2, {}, [](unsigned x, unsigned) { return x ? 0x00ff00u : 0xff0000u; }, never)}}),
       {red, green, red, green}},
      {"8-bit palette",
       cursor_file({{bitmap(
           8, 2, 2, {0xff0000, 0x00ff00}, [](unsigned, unsigned y) { return y; }, never)}}),
       {red, red, green, green}},
      {"4-bit palette",
       cursor_file({{bitmap(
           4, 2, 2, {0, 0xff0000}, [](unsigned x, unsigned) { return 1 - x; }, left_clear)}}),
       {none, 0xff000000, none, 0xff000000}},
      {"1-bit with mask",
       cursor_file({{bitmap(
           1, 2, 2, {0x000000, 0x00ff00}, [](unsigned x, unsigned y) { return x ^ y; }, left_clear)}}),
       {none, green, none, 0xff000000}},
      {"PNG",
       cursor_file({{png(2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 255, 0, 0, 255})}}),
       {red, 0x80008000, none, red}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto images = read_cur(c.file);
    ASSERT_TRUE(images.ok()) << images.error();
    // Stops here on a wrong count, before the first image is indexed.
    ASSERT_EQ(images->size(), 1u);
    EXPECT_EQ((*images)[0].width, 2u);
    EXPECT_EQ((*images)[0].height, 2u);
    EXPECT_EQ((*images)[0].pixels, c.pixels);
  }
}

// The second image is 4 pixels wide, so its hotspot 9 becomes 3, the last column, while
// coordinates already inside are kept.
TEST(CurFile, KeepsHotspotsInsideTheImageAndPicksTheNearestSize) {
  const Bytes small = bitmap(
      32, 2, 2, {}, [](unsigned, unsigned) { return red; }, never);
  auto images = read_cur(cursor_file({{small, 1, 1}, {png(4, 4, Bytes(64, 255)), 9, 2}}));
  ASSERT_TRUE(images.ok()) << images.error();
  ASSERT_EQ(images->size(), 2u);
  EXPECT_EQ((*images)[0].hot_x, 1u);
  EXPECT_EQ((*images)[1].hot_x, 3u);  // clamped to the 4-pixel image
  EXPECT_EQ((*images)[1].hot_y, 2u);
  // Neither 32 nor 1 is present, so the nearest width must win from either side.
  EXPECT_EQ(closest_image(*images, 32).width, 4u);
  EXPECT_EQ(closest_image(*images, 1).width, 2u);
}

TEST(CurFile, RefusesDamagedAndForeignFiles) {
  const Bytes good = cursor_file({{bitmap(
      32, 2, 2, {}, [](unsigned, unsigned) { return red; }, never)}});
  Bytes outside = good;
  // Byte 18 is the low byte of the offset field: 6 for the header plus 12 into the entry. It turns
  // 22 into 255 in a file of 86 bytes.
  outside[18] = 0xff;  // image offset far beyond the end
  Bytes deep = good;
  // The image starts at 6 + 16 = 22; its bit depth is 14 bytes in and its compression 16 bytes in.
  deep[6 + 16 + 14] = 16;
  Bytes packed = good;
  packed[6 + 16 + 16] = 3;
  // Each row spoils one thing, so the message tells which check caught it. Cutting 20 bytes off
  // the end leaves the 64 bytes declared by the entry reaching past the file.
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes(good.begin(), good.begin() + 4), "truncated cursor file header"},
      {cursor_file({{good}}, 1), "not a cursor file (type 1)"},
      {cursor_file({}), "cursor file holds no image"},
      {Bytes(good.begin(), good.begin() + 12), "truncated cursor directory"},
      {outside, "cursor image 0 lies outside the file"},
      {Bytes(good.begin(), good.end() - 20), "cursor image 0 lies outside the file"},
      {deep, "cursor image 0: unsupported bit depth 16"},
      {packed, "cursor image 0: unsupported bitmap compression 3"},
      {cursor_file({{bitmap(
           1, 2, 2, {0, 0xffffff}, [](unsigned, unsigned) { return 1u; }, never, false)}}),
       "cursor image 0: truncated bitmap mask"},
      {cursor_file({{Bytes(20, 0)}}), "cursor image 0: truncated bitmap header"},
      {cursor_file({{Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}}}), ""},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(message);
    auto images = read_cur(file);
    ASSERT_FALSE(images.ok());
    // The row with a bare PNG signature has an empty message: it must be refused, but the wording
    // is left open.
    if (!message.empty()) {
      EXPECT_EQ(images.error(), message);
    }
  }
}

TEST(CurFile, RecordingCursorsOfTheTreeAreRed32PixelCursors) {
  // Climbs from this source file through unit and tests to the root of the tree, so the test needs
  // the source tree in place when it runs.
  const auto icons = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "icons";
  for (const auto& [file, hot_x] : {std::pair{"recording-cursor.cur", 1u}, std::pair{"recording-hand.cur", 12u}}) {
    SCOPED_TRACE(file);
    auto images = load_cur_file(icons / file);
    ASSERT_TRUE(images.ok()) << images.error();
    const CursorImage& image = closest_image(*images, 32);
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    EXPECT_EQ(image.hot_x, hot_x);
    EXPECT_EQ(image.hot_y, 1u);
    EXPECT_EQ(image.pixels[0], 0u);  // the corner is transparent
    // Pixels are stored row by row, so this is column 12 of row 12, an opaque red.
    EXPECT_EQ(image.pixels[12 * 32 + 12], 0xffe22626u);
  }
  // A missing file must come back as a failed result.
  EXPECT_FALSE(load_cur_file(icons / "no-such.cur").ok());
}

}  // namespace
}  // namespace ovra::platform
