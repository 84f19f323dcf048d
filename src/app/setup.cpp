#include "app/setup.hpp"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "ask/ask_hotkey.hpp"
#include "context/app_context.hpp"
#include "desktop/gtk_tray.hpp"
#include "desktop/launch_at_login.hpp"
#include "desktop/tray.hpp"
#include "desktop/tray_handlers.hpp"
#include "overlay/spares.hpp"
#include "platform/file_io.hpp"
#include "platform/xdg_paths.hpp"
#include "settings/config_store.hpp"

namespace ovra::app {
namespace {

namespace fs = std::filesystem;
using desktop::LaunchAtLogin;

template <class T>
T& required(shell::AppHandle& app, const char* what) {
  T* state = app.managed().find<T>();
  if (!state) throw std::logic_error(std::string(what) + " is not managed");
  return *state;
}

bool enabled_now(const LaunchAtLogin& launch) {
  auto enabled = launch.is_enabled();
  return enabled.ok() && *enabled;
}

// Start at login is turned on once, on the first start. The marker is written whenever it is
// missing, also when an entry exists already: otherwise a later "off" would be undone by the
// next start.
void apply_first_run_default(const LaunchAtLogin& launch) {
  const bool enabled = enabled_now(launch);
  auto folder = platform::settings_dir();
  if (!folder) throw std::runtime_error("Failed to get config directory");
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error)
    std::fprintf(stderr, "Failed to create config directory for autostart flag: %s\n", error.message().c_str());

  const fs::path marker = *folder / ".autostart_configured";
  if (fs::exists(marker, error)) return;
  if (!enabled) {
    if (auto done = launch.enable()) {
      std::puts("Autostart enabled by default on first run");
    } else {
      std::fprintf(stderr, "Failed to enable autostart on first run: %s\n",
                   desktop::launch_error_debug(done.error()).c_str());
    }
  }
  if (auto written = platform::replace_file_atomically(marker, "configured", 0644); !written) {
    std::fprintf(stderr, "Failed to write autostart configured flag: %s\n", written.error().c_str());
  }
}

Result<void> build_tray(shell::AppHandle& app, const LaunchAtLogin& launch) {
  auto& tray = required<desktop::Tray>(app, "the tray");
  const bool checked = enabled_now(launch);
  if (auto added = tray.add_item("show", "Show Ovra"); !added) return added;
  if (auto added = tray.add_item("settings", "Settings"); !added) return added;
  auto autostart = tray.add_check_item("autostart", "Start at Launch", checked);
  if (!autostart) return Error{autostart.error()};
  {
    auto& state = required<desktop::TrayAutostartState>(app, "TrayAutostartState");
    std::lock_guard lock(state.mutex);
    state.item = *autostart;
  }
  if (auto added = tray.add_item("quit", "Quit"); !added) return added;
  desktop::TrayCallbacks callbacks;
  callbacks.on_menu = [&app, &launch, item = *autostart](const std::string& id) {
    desktop::on_tray_menu_event(app, launch, *item, id);
  };
  callbacks.on_icon = [&app](const desktop::TrayClickEvent& event) { desktop::on_tray_icon_event(app, event); };
  return tray.show(std::move(callbacks));
}

std::string ask_hotkey_setting() {
  auto config = settings::load_config();
  if (config.ok() && config->has_value()) return (*config)->hotkey;
  return "Alt+Space";
}

}  // namespace

Result<void> setup_app(shell::AppHandle& app) {
  const auto& launch = required<LaunchAtLogin>(app, "start at login");
  // Here, past the single-instance check: a second launch must not touch a running save.
  settings::remove_interrupted_saves();
  apply_first_run_default(launch);
  std::fflush(stdout);

  if (auto tray = build_tray(app, launch); !tray) return tray;

  if (shell::Window* main = app.window("main")) {
    main->on_close_request([&app] { return desktop::on_main_window_event(app); });
  }

  const std::string hotkey = ask_hotkey_setting();
  std::printf("Registering global hotkey (Ask: %s)\n", hotkey.c_str());
  std::fflush(stdout);
  if (auto registered = ask::register_ask_hotkey(app, hotkey); !registered) {
    std::fprintf(stderr, "Failed to register global hotkeys: %s\n", registered.error().c_str());
  }
  // The spares' pages share the main page's web process and this thread: built once the main page
  // runs (on the turn after its first host call), they no longer hold back its first paint.
  auto build_spares = [&app] { app.run_on_main([&app] { overlay::keep_spares(app); }); };
  if (shell::Window* main = app.window("main")) {
    main->when_page_calls(build_spares);
  } else {
    build_spares();
  }
  return {};
}

void manage_tray_autostart_state(shell::AppBuilder& builder) {
  builder.manage("ovra_lib::TrayAutostartState", std::make_shared<desktop::TrayAutostartState>());
  builder.manage<desktop::Tray>("ovra_lib::Tray", desktop::make_gtk_tray(std::string(context::product_name)));
}

}  // namespace ovra::app
