/*
 * Decodes the bytes of a cursor file into premultiplied ARGB images that carry their hotspots.
 * read_cur checks the directory, cuts out the bytes of each entry and picks the decoder by the PNG
 * signature; anything else is taken as a bitmap. The decoders see only their own slice and leave
 * the hotspot at 0,0, because it stands in the directory and read_cur fills it in afterwards. One
 * bad entry fails the whole file, so callers get either a full list or an error.
 */
#include "platform/cur_file.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_io.hpp"

namespace ovra::platform {
namespace {

constexpr std::size_t directory_header = 6;
constexpr std::size_t directory_entry = 16;
constexpr std::size_t bitmap_info_header = 40;
constexpr unsigned largest_side = 256;
constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Reads little-endian without a bounds check, so callers must have compared the size first.
std::uint32_t u16(std::span<const std::uint8_t> bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return u16(bytes, at) | (u16(bytes, at + 2) << 16);
}

// Adding 127 before the division rounds to the nearest value: channel 200 at alpha 128 gives
// (25600 + 127) / 255 = 100. Alpha 0 turns the whole pixel into 0.
std::uint32_t premultiplied(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  auto scale = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
  return (alpha << 24) | (scale(red) << 16) | (scale(green) << 8) | scale(blue);
}

Result<CursorImage> decode_png(std::span<const std::uint8_t> data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    return fail(std::string("invalid PNG image: ") + image.message);
  }
  // Frees libpng's state on every path, also after a failed finish.
  std::unique_ptr<png_image, decltype(&png_image_free)> guard(&image, &png_image_free);
  // Checked between the two libpng steps, when the size is known from the header but no pixel
  // buffer exists yet. It bounds the allocation below and guarantees the nonzero sides that the
  // hotspot clamp in read_cur relies on.
  if (image.width == 0 || image.height == 0 || image.width > largest_side || image.height > largest_side) {
    return fail("unsupported PNG image size " + std::to_string(image.width) + "x" + std::to_string(image.height));
  }
  // Asks libpng to convert whatever the file holds to four bytes a pixel, blue first and alpha
  // last, which is why the loop below takes red from i + 2.
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> bgra(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
    return fail(std::string("invalid PNG image: ") + image.message);
  }
  CursorImage cursor{image.width, image.height, 0, 0, {}};
  cursor.pixels.reserve(std::size_t(image.width) * image.height);
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    cursor.pixels.push_back(premultiplied(bgra[i + 3], bgra[i + 2], bgra[i + 1], bgra[i]));
  }
  return cursor;
}

// A device-independent bitmap as stored in cursor files: the colour (XOR) rows, then the
// 1-bit transparency (AND) rows, both bottom-up and padded to 32 bits, at twice the height.
Result<CursorImage> decode_bitmap(std::span<const std::uint8_t> data) {
  if (data.size() < bitmap_info_header) return fail("truncated bitmap header");
  const std::uint32_t header_size = u32(data, 0);
  const auto width = static_cast<std::int32_t>(u32(data, 4));
  const auto double_height = static_cast<std::int32_t>(u32(data, 8));
  const std::uint32_t depth = u16(data, 14);
  const std::uint32_t compression = u32(data, 16);
  const std::uint32_t colours_used = u32(data, 32);
  // A header longer than 40 bytes is accepted, and the palette is then looked for after its full
  // length.
  if (header_size < bitmap_info_header || header_size > data.size()) return fail("invalid bitmap header");
  // The signs are tested before the casts to unsigned, so a negative height is refused here. The
  // limit of 256 a side also keeps the offset sums below small.
  if (width <= 0 || double_height <= 0 || double_height % 2 != 0 || unsigned(width) > largest_side ||
      unsigned(double_height / 2) > largest_side) {
    return fail("unsupported bitmap size");
  }
  if (compression != 0) return fail("unsupported bitmap compression " + std::to_string(compression));
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) {
    return fail("unsupported bit depth " + std::to_string(depth));
  }
  const unsigned w = unsigned(width);
  const unsigned h = unsigned(double_height / 2);
  // Only depths up to 8 bits index a palette; the deeper ones hold their colours directly.
  const std::size_t largest_palette = depth <= 8 ? std::size_t{1} << depth : 0;
  // A count of 0 stands for the full palette, 16 entries at depth 4. Above 8 bits the count is
  // ignored, so the colour rows follow the header directly.
  const std::size_t palette_size = colours_used && depth <= 8 ? colours_used : largest_palette;
  if (palette_size > largest_palette) return fail("invalid bitmap palette");
  const std::size_t palette_at = header_size;
  const std::size_t colour_at = palette_at + palette_size * 4;
  // Rounds each row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32
  // * 4 = 16 bytes, of which 15 are used.
  const std::size_t colour_stride = (std::size_t(w) * depth + 31) / 32 * 4;
  const std::size_t mask_at = colour_at + colour_stride * h;
  const std::size_t mask_stride = (std::size_t(w) + 31) / 32 * 4;
  // A missing mask is only noted here, since a 32-bit image with real alpha does not need one.
  // Missing colour rows fail at once.
  const bool has_mask = data.size() >= mask_at + mask_stride * h;
  if (data.size() < mask_at) return fail("truncated bitmap data");

  // The leftmost pixel is the highest bit of its byte; a set bit means transparent.
  auto transparent = [&](unsigned x, std::size_t row_at) { return (data[row_at + x / 8] >> (7 - x % 8)) & 1; };
  CursorImage cursor{w, h, 0, 0, std::vector<std::uint32_t>(std::size_t(w) * h)};
  bool any_alpha = false;
  for (unsigned y = 0; y < h; ++y) {
    // Flips the rows: with h = 32, output row 0 is read from stored row 31.
    const std::size_t row = colour_at + colour_stride * (h - 1 - y);
    for (unsigned x = 0; x < w; ++x) {
      std::uint32_t blue, green, red, alpha = 255;
      if (depth >= 24) {
        const std::size_t at = row + std::size_t(x) * (depth / 8);
        blue = data[at];
        green = data[at + 1];
        red = data[at + 2];
        if (depth == 32) {
          alpha = data[at + 3];
          any_alpha = any_alpha || alpha != 0;
        }
      } else {
        const std::size_t bit = std::size_t(x) * depth;
        // Pixels are packed from the high bits down. At depth 4, x = 0 gives shift 4, the upper
        // half of the byte, and x = 1 gives shift 0, the lower half.
        const unsigned shift = 8 - depth - bit % 8;
        const std::size_t index = (data[row + bit / 8] >> shift) & ((1u << depth) - 1);
        // A palette may be shorter than the depth allows, so an index can fit its bits and still
        // point past the last entry.
        if (index >= palette_size) return fail("bitmap colour index outside its palette");
        blue = data[palette_at + index * 4];
        green = data[palette_at + index * 4 + 1];
        red = data[palette_at + index * 4 + 2];
      }
      // Stored without premultiplying: whether the alpha bytes count is known only after the last
      // pixel, and scaling by an alpha of 0 would already have lost the colours.
      cursor.pixels[std::size_t(y) * w + x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
  }
  // Without an alpha channel (or with one left empty) the AND mask says what is transparent.
  const bool use_mask = depth != 32 || !any_alpha;
  if (use_mask && !has_mask) return fail("truncated bitmap mask");
  // Second pass, now that the source of transparency is settled. The mask rows are read only when
  // use_mask is set, so mask_row may point past the data otherwise.
  for (unsigned y = 0; y < h; ++y) {
    const std::size_t mask_row = mask_at + mask_stride * (h - 1 - y);
    for (unsigned x = 0; x < w; ++x) {
      std::uint32_t& pixel = cursor.pixels[std::size_t(y) * w + x];
      const std::uint32_t alpha = use_mask ? (transparent(x, mask_row) ? 0 : 255) : pixel >> 24;
      pixel = premultiplied(alpha, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
    }
  }
  return cursor;
}

}  // namespace

Result<std::vector<CursorImage>> read_cur(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < directory_header) return fail("truncated cursor file header");
  const std::uint32_t type = u16(bytes, 2);
  // Type 2 marks a cursor; an icon file has the same layout with type 1 and is refused.
  if (u16(bytes, 0) != 0 || type != 2) return fail("not a cursor file (type " + std::to_string(type) + ")");
  const std::uint32_t count = u16(bytes, 4);
  if (count == 0) return fail("cursor file holds no image");
  if (bytes.size() < directory_header + directory_entry * count) return fail("truncated cursor directory");

  std::vector<CursorImage> images;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = directory_header + directory_entry * i;
    const std::uint32_t size = u32(bytes, entry + 8);
    const std::uint32_t offset = u32(bytes, entry + 12);
    // Compares by subtraction because offset + size could wrap in 32 bits. The first test keeps
    // the subtraction from going below zero.
    if (offset > bytes.size() || size > bytes.size() - offset) {
      return fail("cursor image " + std::to_string(i) + " lies outside the file");
    }
    const auto data = bytes.subspan(offset, size);
    const bool png =
        data.size() >= png_signature.size() && std::equal(png_signature.begin(), png_signature.end(), data.begin());
    auto image = png ? decode_png(data) : decode_bitmap(data);
    if (!image) return fail("cursor image " + std::to_string(i) + ": " + image.error());
    // Clamps the hotspot into the decoded image, so 40 in an image 32 wide becomes 31. The size
    // comes from the image itself; the size bytes of the directory entry are not read.
    image->hot_x = std::min<unsigned>(u16(bytes, entry + 4), image->width - 1);
    image->hot_y = std::min<unsigned>(u16(bytes, entry + 6), image->height - 1);
    images.push_back(std::move(*image));
  }
  return images;
}

Result<std::vector<CursorImage>> load_cur_file(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return fail(text.error());
  // The view borrows the file's text, which lives until the return; the images hold their own
  // pixels.
  return read_cur(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
}

// The result refers into `images` and lives no longer than they do. On a tie the earlier image
// wins: for size 40, widths 32 and 48 are both 8 away.
const CursorImage& closest_image(std::span<const CursorImage> images, unsigned size) {
  auto distance = [size](const CursorImage& image) { return std::abs(int(image.width) - int(size)); };
  return *std::min_element(images.begin(), images.end(),
                           [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
}

}  // namespace ovra::platform
