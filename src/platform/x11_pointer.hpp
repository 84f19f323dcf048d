// The pointer's position on the screen, read over a display connection of the reader's own.
#pragma once

#include "base/result.hpp"
#include "platform/x11_display.hpp"

namespace ovra::platform {

struct PointerPosition {
  int x = 0;  // root-window pixels; X11 screens have no negative coordinates
  int y = 0;
};

// Use on one thread at a time; every reader has its own connection.
class PointerReader {
 public:
  static Result<PointerReader> open();
  Result<PointerPosition> read() const;

 private:
  explicit PointerReader(XDisplayPtr display) : display_(std::move(display)) {}
  XDisplayPtr display_;
};

}  // namespace ovra::platform
