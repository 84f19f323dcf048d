// The tray on X11 desktops: a GtkStatusIcon (XEmbed system tray) with a GtkMenu.
#pragma once

#include <memory>

#include "desktop/tray.hpp"

namespace ovra::desktop {

// Nothing is built before the first call, so it can be made before GTK starts.
std::shared_ptr<Tray> make_gtk_tray();

}  // namespace ovra::desktop
