// The tray: a StatusNotifierItem with its menu over dbusmenu while a StatusNotifierWatcher holds
// it, a GtkStatusIcon (XEmbed system tray) otherwise; one GtkMenu serves the icon's right click
// and the hosts that ask the item for its context menu.
#pragma once

#include <memory>
#include <string>

#include "desktop/tray.hpp"

namespace ovra::desktop {

// Nothing is built before the first call, so it can be made before GTK starts. The item's title is
// the product name.
std::shared_ptr<Tray> make_gtk_tray(std::string product_name);

}  // namespace ovra::desktop
