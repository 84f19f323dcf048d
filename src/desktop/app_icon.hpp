// The application's icon: a round orb from magenta (upper left) to blue (lower right) with a
// white four-pointed sparkle, on a transparent background. Drawn in code at any size.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "shell/gobject_ptr.hpp"

namespace ovra::desktop {

// size x size pixels, RGBA, 8 bits each, not premultiplied, rows top to bottom.
std::vector<std::uint8_t> render_app_icon(int size);

shell::GObjectPtr<GdkPixbuf> app_icon_pixbuf(int size);

}  // namespace ovra::desktop
