#include "shell/services/global_shortcut_service.hpp"

#include "platform/x11_hotkeys.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {

GlobalShortcutService::GlobalShortcutService(std::shared_ptr<platform::GlobalShortcuts> shortcuts)
    : shortcuts_(std::move(shortcuts)) {}

bool GlobalShortcutService::handle(const std::string& command, CommandCall& call, const GrantedScopes&) {
  if (command == "is_registered") {
    auto text = text_argument(call, "shortcut");
    if (!text) {
      call.responder.reject(text.error());
    } else if (auto hotkey = platform::parse_hotkey(*text); !hotkey) {
      call.responder.reject(hotkey.error());
    } else {
      call.responder.resolve(shortcuts_->is_registered(*hotkey));
    }
    return true;
  }
  if (command == "register" || command == "register_all" || command == "unregister" || command == "unregister_all") {
    // A page's shortcut would outlive the page and could release the Ask hotkey.
    call.responder.reject("global shortcuts are registered by the host only");
    return true;
  }
  return false;
}

void install_global_shortcuts(AppBuilder& builder) {
  auto shortcuts = platform::make_x11_hotkeys();
  builder.manage<platform::GlobalShortcuts>("ovra_lib::GlobalShortcuts", shortcuts);
  builder.service(std::make_unique<GlobalShortcutService>(std::move(shortcuts)));
}

platform::GlobalShortcuts* global_shortcuts(AppHandle& app) { return app.managed().find<platform::GlobalShortcuts>(); }

}  // namespace ovra::shell
