// What the tray menu, the tray icon and closing "main" do. Main thread.
#pragma once

#include <string>

#include "desktop/launch_at_login.hpp"
#include "desktop/tray.hpp"
#include "shell/app_handle.hpp"

namespace ovra::desktop {

// "show", "settings", "autostart" (switches start at login to the item's new mark, then shows
// the state read back), "quit"; other ids are ignored.
void on_tray_menu_event(shell::AppHandle& app, const LaunchAtLogin& launch, TrayCheckItem& autostart,
                        const std::string& item_id);

// A left click brings "main" forward once the button is released.
void on_tray_icon_event(shell::AppHandle& app, const TrayClickEvent& event);

// The close request of "main": hides it and keeps it (returns true: the close is prevented).
bool on_main_window_event(shell::AppHandle& app);

}  // namespace ovra::desktop
