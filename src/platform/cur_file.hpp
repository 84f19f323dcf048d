// Windows cursor files (.cur): the directory of images, each a BMP or PNG with its hotspot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.hpp"

namespace ovra::platform {

struct CursorImage {
  unsigned width = 0;
  unsigned height = 0;
  unsigned hot_x = 0;
  unsigned hot_y = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied ARGB, rows top to bottom, as Xcursor wants
};

// Every image of the file, in directory order.
Result<std::vector<CursorImage>> read_cur(std::span<const std::uint8_t> bytes);

// Every image of the file at `path`.
Result<std::vector<CursorImage>> load_cur_file(const std::filesystem::path& path);

// The image whose width is closest to `size` pixels; `images` must not be empty.
const CursorImage& closest_image(std::span<const CursorImage> images, unsigned size);

}  // namespace ovra::platform
