/*
 * Reads the environment anew on each call; an empty WAYLAND_DISPLAY counts as unset.
 */
#include "platform/desktop_session.hpp"

#include <cstdlib>
#include <string_view>

namespace ovra::platform {

bool wayland_session() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (type && std::string_view(type) == "wayland");
}

}  // namespace ovra::platform
