// The pointer's position on the screen, read over a display connection of the reader's own.
#pragma once

#include "base/result.hpp"
#include "platform/x11_display.hpp"

namespace ovra::platform {

struct PointerPosition {
  int x = 0;  // root-window pixels; X11 screens have no negative coordinates
  int y = 0;
  // False under XWayland while the pointer is over a window that is not an X11 client's: the X
  // server then knows only where it last saw the pointer.
  bool seen = true;
};

// Use on one thread at a time; every reader has its own connection.
class PointerReader {
 public:
  static Result<PointerReader> open();
  Result<PointerPosition> read() const;

 private:
  PointerReader(XDisplayPtr display, bool wayland) : display_(std::move(display)), wayland_(wayland) {}
  XDisplayPtr display_;
  bool wayland_;
};

}  // namespace ovra::platform
