// Pixels read from the screen, and the PNG file they are written to.
#pragma once

#include <cstddef>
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

// Rows held elsewhere, top to bottom, `stride` bytes apart: 8-bit RGB, or 32 bits a pixel as an X
// server of depth 24 gives them (blue, green, red, unused), which the encoder reads as they are.
struct PixelRows {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  bool bgrx = false;
  const std::uint8_t* data = nullptr;
};

// Writes the image as PNG with fast compression. The file is replaced whole: a reader sees the
// old picture or the new one, never half of one.
Result<void> write_png(const std::filesystem::path& file, const RgbImage& image);
Result<void> write_png(const std::filesystem::path& file, const PixelRows& rows);

}  // namespace ovra::platform
