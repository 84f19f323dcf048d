// Cursor file bytes through the reader: no crash, and every image it gives is whole, with its
// hotspot inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/cur_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovra::platform;
  const auto images = read_cur(std::span(data, size));
  if (!images) return 0;
  for (const CursorImage& image : *images) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t(image.width) * image.height ||
        image.hot_x >= image.width || image.hot_y >= image.height) {
      std::abort();
    }
  }
  (void)closest_image(*images, 32);
  return 0;
}
