#include "platform/x11_pointer.hpp"

#include <X11/Xlib.h>

#include "platform/desktop_session.hpp"

namespace ovra::platform {

Result<PointerReader> PointerReader::open() {
  auto display = open_x_display();
  if (!display) return fail(display.error());
  return PointerReader(std::move(*display), wayland_session());
}

Result<PointerPosition> PointerReader::read() const {
  Display* display = display_.get();
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y,
                     &mask)) {
    return fail("the pointer is not on the default screen");
  }
  // Rootless XWayland has no root surface: a pointer over no X11 window is over another client's,
  // and the server keeps it in the root window at the last place it saw it.
  return PointerPosition{root_x, root_y, !(wayland_ && child == None)};
}

}  // namespace ovra::platform
