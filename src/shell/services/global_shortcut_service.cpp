#include "shell/services/global_shortcut_service.hpp"

#include "platform/desktop_session.hpp"
#include "platform/portal_shortcuts.hpp"
#include "platform/x11_hotkeys.hpp"
#include "shell/command_args.hpp"

namespace ovra::shell {

GlobalShortcutService::GlobalShortcutService(std::shared_ptr<platform::GlobalShortcuts> shortcuts)
    : shortcuts_(std::move(shortcuts)) {}

void GlobalShortcutService::declare(ModuleCommands& commands) {
  commands.on("is_registered", [this](AppHandle&, CommandCall& call) {
    auto text = text_argument(call, "shortcut");
    if (!text) return call.responder.reject(text.error());
    auto hotkey = platform::parse_hotkey(*text);
    if (!hotkey) return call.responder.reject(hotkey.error());
    call.responder.resolve(shortcuts_->is_registered(*hotkey));
  });
  // A page's shortcut would outlive the page and could release the Ask hotkey.
  for (std::string_view command : {"register", "register_all", "unregister", "unregister_all"}) {
    commands.on(command, [](AppHandle&, CommandCall& call) {
      call.responder.reject("global shortcuts are registered by the host only");
    });
  }
}

void install_global_shortcuts(AppBuilder& builder) {
  auto shortcuts = platform::make_x11_hotkeys();
  builder.manage<platform::GlobalShortcuts>("ovra_lib::GlobalShortcuts", shortcuts);
  builder.manage<platform::DesktopShortcuts>(
      "ovra_lib::DesktopShortcuts",
      platform::make_desktop_shortcuts(shortcuts, OVRA_IDENTIFIER, platform::wayland_session()));
  builder.service(std::make_unique<GlobalShortcutService>(std::move(shortcuts)));
}

platform::GlobalShortcuts* global_shortcuts(AppHandle& app) { return app.managed().find<platform::GlobalShortcuts>(); }

platform::DesktopShortcuts* desktop_shortcuts(AppHandle& app) {
  return app.managed().find<platform::DesktopShortcuts>();
}

}  // namespace ovra::shell
