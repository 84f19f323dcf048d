#include "shell/services/image_service.hpp"

#include "shell/services/unsupported_service.hpp"

namespace ovra::shell {

// Images only serve page-built menus and tray icons, which this platform does not offer.
std::unique_ptr<Service> make_image_service() {
  return std::make_unique<UnsupportedService>(
      "image", std::vector<std::string_view>{"new", "from_bytes", "from_path", "rgba", "size"});
}

}  // namespace ovra::shell
