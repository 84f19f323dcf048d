/*
 * Exposes start at login to pages as three service commands, each a thin call into LaunchAtLogin
 * whose result or error becomes the reply. Installation creates one LaunchAtLogin and shares it
 * between the managed state and the service.
 */
#include "desktop/autostart_service.hpp"

namespace ovra::desktop {

AutostartService::AutostartService(std::shared_ptr<const LaunchAtLogin> launch) : launch_(std::move(launch)) {}

void AutostartService::declare(shell::ModuleCommands& commands) {
  // Builds the handler for either switch from a member function pointer. The handler holds its own
  // shared pointer, so LaunchAtLogin lives as long as the handler does.
  const auto switching = [this](Result<void> (LaunchAtLogin::*change)() const) {
    return [launch = launch_, change](shell::AppHandle&, shell::CommandCall& call) {
      auto done = ((*launch).*change)();
      if (done) {
        call.responder.resolve(nullptr);
      } else {
        call.responder.reject(done.error());
      }
    };
  };
  commands.on("enable", switching(&LaunchAtLogin::enable))
      .on("disable", switching(&LaunchAtLogin::disable))
      .on("is_enabled", [launch = launch_](shell::AppHandle&, shell::CommandCall& call) {
        auto enabled = launch->is_enabled();
        if (enabled) {
          call.responder.resolve(*enabled);
        } else {
          call.responder.reject(enabled.error());
        }
      });
}

void install_autostart(shell::AppBuilder& builder, std::string product_name) {
  auto launch = std::make_shared<LaunchAtLogin>(LaunchAtLogin::for_this_program(std::move(product_name)));
  // Passes a copy of the pointer; the service takes the original by move afterwards, so this order
  // matters.
  builder.manage<LaunchAtLogin>("ovra_lib::LaunchAtLoginManager", launch);
  builder.service(std::make_unique<AutostartService>(std::move(launch)));
}

}  // namespace ovra::desktop
