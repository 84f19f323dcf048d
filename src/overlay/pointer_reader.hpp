// The pointer reader of get_cursor_position and of the overlay window tasks: a connection of
// its own for each call, so any thread may read at any time.
#pragma once

#include "base/result.hpp"
#include "platform/x11_pointer.hpp"

namespace ovra::overlay {

Result<platform::PointerPosition> read_pointer();

}  // namespace ovra::overlay
