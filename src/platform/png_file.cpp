#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "platform/screen_image.hpp"

namespace ovra::platform {
namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports failures by longjmp; this frame holds no C++ object that needs unwinding.
bool encode(std::FILE* file, const PixelRows& rows, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    error = "cannot start the PNG encoder";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG encoding failed";
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  if (rows.bgrx) {
    // The encoder drops the fourth byte and swaps blue and red row by row: no RGB copy of the screen.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
  }
  for (int row = 0; row < rows.height; ++row) {
    // libpng's row pointer is not const, but it only reads the row.
    png_write_row(png, const_cast<png_bytep>(rows.data + rows.stride * static_cast<std::size_t>(row)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<void> write_png(const std::filesystem::path& file, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    return fail("the image has no pixels to write");
  }
  return write_png(file, PixelRows{image.width, image.height, static_cast<std::size_t>(image.width) * 3, false,
                                   image.pixels.data()});
}

Result<void> write_png(const std::filesystem::path& file, const PixelRows& rows) {
  const std::size_t row_bytes = static_cast<std::size_t>(rows.width) * (rows.bgrx ? 4 : 3);
  if (rows.width <= 0 || rows.height <= 0 || !rows.data || rows.stride < row_bytes) {
    return fail("the image has no pixels to write");
  }
  std::filesystem::path partial = file;
  partial += ".partial";
  std::string error;
  std::error_code code;
  {
    std::unique_ptr<std::FILE, FileClose> out(std::fopen(partial.c_str(), "wb"));
    if (!out) return fail("cannot write " + partial.string() + ": " + std::strerror(errno));
    const bool written = encode(out.get(), rows, error) && std::fflush(out.get()) == 0;
    if (!written) {
      out.reset();
      std::filesystem::remove(partial, code);
      return fail(error.empty() ? "cannot write " + partial.string() : error);
    }
  }
  std::filesystem::rename(partial, file, code);
  if (code) {
    std::filesystem::remove(partial, code);
    return fail("cannot replace " + file.string() + ": " + code.message());
  }
  return {};
}

}  // namespace ovra::platform
