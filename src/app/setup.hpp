// The setup step: turns the running application into a desktop resident (start at login on a
// first run, tray icon and menu, closing "main" hides it, the Ask hotkey).
#pragma once

#include "base/result.hpp"
#include "shell/app_handle.hpp"
#include "shell/application.hpp"

namespace ovra::app {

// Runs once on the main thread right after "main" is built. An error ends the start-up.
// Expects the managed state of install_autostart, install_global_shortcuts and
// manage_tray_autostart_state; without it, it throws.
Result<void> setup_app(shell::AppHandle& app);

// The empty "ovra_lib::TrayAutostartState" and the GTK tray ("ovra_lib::Tray") it builds.
void manage_tray_autostart_state(shell::AppBuilder& builder);

}  // namespace ovra::app
