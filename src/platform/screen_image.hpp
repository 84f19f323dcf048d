// Pixels read from the screen, and the PNG file they are written to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.hpp"

namespace ovra::platform {

// 8-bit RGB, rows top to bottom, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Writes the image as PNG with fast compression. The file is replaced whole: a reader sees the
// old picture or the new one, never half of one.
Result<void> write_png(const std::filesystem::path& file, const RgbImage& image);

}  // namespace ovra::platform
