// "plugin:autostart|enable|disable|is_enabled": start at login for the pages.
#pragma once

#include <memory>

#include "desktop/launch_at_login.hpp"
#include "shell/application.hpp"
#include "shell/service.hpp"

namespace ovra::desktop {

class AutostartService final : public shell::Service {
 public:
  explicit AutostartService(std::shared_ptr<const LaunchAtLogin> launch);

  std::string_view name() const override { return "autostart"; }
  void declare(shell::ModuleCommands& commands) override;

 private:
  std::shared_ptr<const LaunchAtLogin> launch_;
};

// Start at login for this program, under the product's name, as managed state
// "ovra_lib::LaunchAtLoginManager", and the service over it.
void install_autostart(shell::AppBuilder& builder, std::string product_name);

}  // namespace ovra::desktop
