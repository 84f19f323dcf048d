// An X display connection of the calling thread, closed with its owner.
#pragma once

#include <memory>

#include "base/result.hpp"

struct _XDisplay;

namespace ovra::platform {

struct XDisplayClose {
  void operator()(_XDisplay* display) const;
};
using XDisplayPtr = std::unique_ptr<_XDisplay, XDisplayClose>;

// Opens the display named by $DISPLAY; the error names it.
Result<XDisplayPtr> open_x_display();

}  // namespace ovra::platform
