// Global shortcuts as passive key grabs on the X11 root window, on GDK's display connection.
#pragma once

#include <memory>

#include "platform/global_shortcuts.hpp"

namespace ovra::platform {

// Connects to GDK's display on first use (main thread, after GTK is initialised).
std::shared_ptr<GlobalShortcuts> make_x11_hotkeys();

}  // namespace ovra::platform
