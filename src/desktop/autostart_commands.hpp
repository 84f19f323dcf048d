// The start-at-login host commands of the settings window and the onboarding wizard.
#pragma once

#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::desktop {

// Replies whether start at login is on; "Failed to read autostart status: {}".
void get_autostart_enabled(shell::AppHandle& app, shell::CommandCall& call);

// `enabled`: bool. Switches start at login, reads the state back, sets the tray's check mark
// and announces "autostart-updated"; replies the state read back. Fails with "Failed to enable
// autostart: {}", "Failed to disable autostart: {}" or "Failed to verify autostart status: {}".
void set_autostart_enabled(shell::AppHandle& app, shell::CommandCall& call);

}  // namespace ovra::desktop
