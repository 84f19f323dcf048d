/*
 * Opens an X connection whose owner closes it, and turns a failed open into an error that shows
 * the display setting, empty if unset.
 */
#include "platform/x11_display.hpp"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace ovra::platform {

void XDisplayClose::operator()(_XDisplay* display) const {
  if (display) XCloseDisplay(display);
}

Result<XDisplayPtr> open_x_display() {
  XDisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    return fail(std::string("cannot open X display \"") + (name ? name : "") + "\"");
  }
  return display;
}

}  // namespace ovra::platform
