// "plugin:global-shortcut|…": the system-wide shortcuts. The host registers its own (the Ask
// hotkey, Escape while listening) directly; pages are granted none of these commands.
#pragma once

#include <memory>

#include "platform/global_shortcuts.hpp"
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

// The X11 shortcuts as managed state "ovra_lib::GlobalShortcuts", and the service over them.
void install_global_shortcuts(AppBuilder& builder);

// The managed shortcuts; null when none were installed.
platform::GlobalShortcuts* global_shortcuts(AppHandle& app);

}  // namespace ovra::shell
