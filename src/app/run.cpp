/*
 * Assembles and starts the whole application. run first settles the process environment, then
 * collects state, services, commands and the setup step in an AppBuilder, has the context built on
 * a separate thread, and brings the two together in build. The order matters: environment changes
 * come before other threads and GTK start, and the state setup_app looks up must be managed before
 * the application is built. Errors and standard exceptions that reach run give exit code 101;
 * otherwise the application's own code is returned.
 */
#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/context_thread.hpp"
#include "app/host_commands.hpp"
#include "app/setup.hpp"
#include "context/app_context.hpp"
#include "context/page_fonts.hpp"
#include "desktop/analytics.hpp"
#include "desktop/autostart_service.hpp"
#include "desktop/single_instance_service.hpp"
#include "overlay/overlay_state.hpp"
#include "platform/large_blocks.hpp"
#include "platform/launch_environment.hpp"
#include "platform/xdg_paths.hpp"
#include "shell/application.hpp"
#include "shell/services/app_service.hpp"
#include "shell/services/dialog_service.hpp"
#include "shell/services/fs_service.hpp"
#include "shell/services/global_shortcut_service.hpp"
#include "shell/services/http_service_factory.hpp"
#include "shell/services/image_service.hpp"
#include "shell/services/menu_service.hpp"
#include "shell/services/notification_service.hpp"
#include "shell/services/opener_service.hpp"
#include "shell/services/path_service.hpp"
#include "shell/services/resources_service.hpp"
#include "shell/services/screenshots_service.hpp"
#include "shell/services/tray_service.hpp"
#include "shell/services/webview_service.hpp"
#include "shell/services/window_service.hpp"

namespace ovra::app {
namespace {

constexpr const char* fonts_variable = "FONTCONFIG_FILE";

// Before GTK starts and the web process is spawned: both read FONTCONFIG_FILE once. Without the
// shared fonts the pages load the same fonts as web fonts.
void share_page_fonts(const context::EmbeddedAssetTable& assets) {
  // Sharing the fonts is optional: with no data folder the variable stays as it is and start-up
  // goes on.
  auto data = platform::app_data_dir();
  if (!data) return;
  const std::filesystem::path folder = *data / "fonts";
  const char* current = std::getenv(fonts_variable);
  // Counts only a non-empty value that is not this folder's own fonts.conf. If the variable
  // already names that file, the system configuration is passed as the base instead, so the shared
  // configuration is not based on itself.
  const bool inherited = current && *current && folder / "fonts.conf" != current;
  auto config = context::write_shared_fonts(assets, folder, inherited ? current : "/etc/fonts/fonts.conf");
  if (!config) {
    std::fprintf(stderr, "the pages' fonts stay web fonts: %s\n", config.error().c_str());
    return;
  }
  // The final 1 lets this replace an inherited value, which was handed to write_shared_fonts
  // above.
  setenv(fonts_variable, config->c_str(), 1);
}

}  // namespace

int run() {
  try {
    // First: setenv must not race another thread's getenv. The programs started for the user get
    // the session's values of both variables back.
    auto session_environment =
        platform::LaunchEnvironment::as_the_session_set({platform::tunables_variable, fonts_variable});
    platform::map_large_blocks_on_their_own();
    share_page_fonts(context::EmbeddedAssetTable::built_in());
    desktop::start_analytics();

    shell::AppBuilder builder;
    // setup_app throws when the tray or its autostart state is missing, so both are managed here,
    // ahead of build.
    manage_tray_autostart_state(builder);
    builder.manage(overlay::overlay_state_name, std::make_shared<overlay::OverlayState>());

    // The shell's core modules, then the platform services in their fixed order.
    builder.service(shell::make_window_service())
        .service(shell::make_webview_service())
        .service(shell::make_app_service())
        .service(shell::make_path_service())
        .service(shell::make_image_service())
        .service(shell::make_menu_service())
        .service(shell::make_tray_service())
        .service(shell::make_resources_service())
        .service(shell::make_opener_service(std::move(session_environment)))
        .service(shell::make_dialog_service())
        .service(shell::make_fs_service());
    shell::install_global_shortcuts(builder);
    builder.service(shell::make_screenshots_service())
        .service(shell::make_http_service())
        .service(shell::make_notification_service());
    // Brings the start-at-login state that setup_app also requires.
    desktop::install_autostart(builder, std::string(context::product_name));
    builder.service(std::make_unique<desktop::SingleInstanceService>());

    builder.setup(setup_app);
    declare_host_commands(builder.commands());

    // This thread waits for the result. A failed build ends the process inside the call, so the
    // context needs no check here.
    auto context =
        build_context_on_thread([] { return context::build_app_context(context::EmbeddedAssetTable::built_in()); });

    auto app = builder.build(std::move(context));
    if (!app) {
      std::fprintf(stderr, "running the application failed: %s\n", app.error().c_str());
      return 101;
    }
    return (*app)->run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 101;
  }
}

}  // namespace ovra::app
