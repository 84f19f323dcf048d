// "plugin:global-shortcut|…": the system-wide shortcuts. The host registers its own (the Ask
// hotkey, Escape while listening) directly; pages are granted none of these commands.
#pragma once

#include <memory>

#include "platform/global_shortcuts.hpp"
#include "platform/portal_shortcuts.hpp"
#include "shell/application.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

class GlobalShortcutService final : public Service {
 public:
  explicit GlobalShortcutService(std::shared_ptr<platform::GlobalShortcuts> shortcuts);

  std::string_view name() const override { return "global-shortcut"; }
  void declare(ModuleCommands& commands) override;

 private:
  std::shared_ptr<platform::GlobalShortcuts> shortcuts_;
};

// The X11 shortcuts as managed state "ovra_lib::GlobalShortcuts", the desktop-wide ones over them
// as "ovra_lib::DesktopShortcuts", and the service over the X11 ones.
void install_global_shortcuts(AppBuilder& builder);

// The managed X11 shortcuts (Escape while listening: the listening card has the focus, so the
// grab hears it on every desktop); null when none were installed.
platform::GlobalShortcuts* global_shortcuts(AppHandle& app);
// The argument that makes a launch press the Ask hotkey of the running instance: what a shortcut
// bound in the desktop's own settings runs where the desktop binds none for us.
inline constexpr std::string_view ask_argument = "--ask";

// The managed desktop-wide shortcuts (the Ask hotkey); null when none were installed.
platform::DesktopShortcuts* desktop_shortcuts(AppHandle& app);

}  // namespace ovra::shell
