/*
 * Registers and releases Escape as a global shortcut through the application's shortcut service.
 * Both directions parse the same key name, so the release addresses the same key that was
 * registered.
 */
#include "overlay/escape_shortcut.hpp"

#include <cstdio>
#include <string>

#include "shell/services/global_shortcut_service.hpp"
#include "shell/services/shortcut_event.hpp"

namespace ovra::overlay {
namespace {

// Prints the line and returns it as an error, so that a failing step can report and return in one
// statement.
Error print(std::string line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return fail(std::move(line));
}

}  // namespace

Result<void> register_escape_shortcut(shell::AppHandle& app) {
  auto escape = platform::parse_hotkey("Escape");
  if (!escape) return print("Failed to parse Escape shortcut: " + escape.error());
  platform::GlobalShortcuts* shortcuts = shell::global_shortcuts(app);
  if (!shortcuts) {
    return print("Failed to register listening Escape shortcut: FailedToRegister(\"no global-shortcut service\")");
  }
  (void)shortcuts->unregister(*escape);
  // An earlier registration was dropped just above, so presses are announced for the app passed in
  // now.
  if (auto registered = shortcuts->register_shortcut(*escape, shell::announce_presses(app, "listening-cancel"));
      !registered) {
    return print("Failed to register listening Escape shortcut: " + registered.error());
  }
  return {};
}

void release_escape_shortcut(shell::AppHandle& app) {
  auto escape = platform::parse_hotkey("Escape");
  if (!escape) {
    print("Failed to parse Escape shortcut for unregister: " + escape.error());
    return;
  }
  // Without the service there is nothing to release, and the result is ignored because Escape may
  // not be registered.
  if (platform::GlobalShortcuts* shortcuts = shell::global_shortcuts(app)) (void)shortcuts->unregister(*escape);
}

}  // namespace ovra::overlay
