/*
 * Answers the pages' requests to read or switch start at login, using the LaunchAtLogin held in
 * the application's managed state. Each path replies once through the call's responder, with
 * either a state or an error message. A switch that fails returns early, before the tray or the
 * pages hear of any change.
 */
#include "desktop/autostart_commands.hpp"

#include "desktop/launch_at_login.hpp"
#include "desktop/tray.hpp"
#include "shell/command_args.hpp"

namespace ovra::desktop {
namespace {

// Rejects the call itself when nothing is managed, so a caller that gets null must return without
// replying again.
const LaunchAtLogin* launch_at_login(shell::AppHandle& app, const shell::CommandCall& call) {
  const LaunchAtLogin* launch = app.managed().find<LaunchAtLogin>();
  if (!launch) call.responder.reject("start at login is not available");
  return launch;
}

}  // namespace

void get_autostart_enabled(shell::AppHandle& app, shell::CommandCall& call) {
  const LaunchAtLogin* launch = launch_at_login(app, call);
  if (!launch) return;
  auto enabled = launch->is_enabled();
  if (!enabled) return call.responder.reject("Failed to read autostart status: " + enabled.error());
  call.responder.resolve(*enabled);
}

void set_autostart_enabled(shell::AppHandle& app, shell::CommandCall& call) {
  auto enabled = shell::bool_argument(call, "enabled");
  if (!enabled) return call.responder.reject(enabled.error());
  const LaunchAtLogin* launch = launch_at_login(app, call);
  if (!launch) return;

  if (*enabled) {
    if (auto done = launch->enable(); !done)
      return call.responder.reject("Failed to enable autostart: " + done.error());
  } else if (auto done = launch->disable(); !done) {
    return call.responder.reject("Failed to disable autostart: " + done.error());
  }
  // From here on the state read back is used, not the requested one, so tray, event and reply
  // agree with each other.
  auto state = launch->is_enabled();
  if (!state) return call.responder.reject("Failed to verify autostart status: " + state.error());

  if (auto* tray = app.managed().find<TrayAutostartState>()) {
    std::lock_guard lock(tray->mutex);
    if (tray->item) sync_tray_checkmark(*tray->item, *state);
  }
  app.emit("autostart-updated", *state);
  call.responder.resolve(*state);
}

}  // namespace ovra::desktop
