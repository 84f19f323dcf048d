/*
 * Turns tray and close events into actions on the main window, the autostart setting or the
 * application. Menu choices are told apart by item id, and the autostart choice ends by reading
 * the setting back, so the windows and the mark show what really holds.
 */
#include "desktop/tray_handlers.hpp"

#include <cstdio>

#include "desktop/window_focus.hpp"

namespace ovra::desktop {
namespace {

// The menu has already turned the mark over, so the mark is the wanted state. If it is on and
// enable fails, is_enabled gives false, and both the event and the mark go back to off.
void switch_autostart(shell::AppHandle& app, const LaunchAtLogin& launch, TrayCheckItem& item) {
  auto mark = item.checked();
  if (mark.ok() && *mark) {
    if (auto enabled = launch.enable()) {
      std::puts("Autostart enabled");
    } else {
      std::fprintf(stderr, "Failed to enable autostart: %s\n", launch_error_debug(enabled.error()).c_str());
    }
  } else if (auto disabled = launch.disable()) {
    std::puts("Autostart disabled");
  } else {
    std::fprintf(stderr, "Failed to disable autostart: %s\n", launch_error_debug(disabled.error()).c_str());
  }
  std::fflush(stdout);
  auto now = launch.is_enabled();
  // A failed query counts as off.
  const bool state = now.ok() && *now;
  app.emit("autostart-updated", state);
  sync_tray_checkmark(item, state);
}

}  // namespace

void on_tray_menu_event(shell::AppHandle& app, const LaunchAtLogin& launch, TrayCheckItem& autostart,
                        const std::string& item_id) {
  if (item_id == "show") {
    bring_forward(app, "main");
  } else if (item_id == "settings") {
    // Without the main window, the settings event is not sent either.
    if (!app.window("main")) return;
    bring_forward(app, "main");
    app.emit("open-settings", nullptr);
  } else if (item_id == "quit") {
    app.exit(0);
  } else if (item_id == "autostart") {
    switch_autostart(app, launch, autostart);
  }
}

void on_tray_icon_event(shell::AppHandle& app, const TrayClickEvent& event) {
  // A click is reported for press and release; acting on the release alone gives one reaction per
  // click.
  if (event.kind == TrayEventKind::click && event.button == MouseButton::left && event.released) {
    bring_forward(app, "main");
  }
}

bool on_main_window_event(shell::AppHandle& app) {
  if (shell::Window* main = app.window("main")) main->hide();
  return true;
}

}  // namespace ovra::desktop
