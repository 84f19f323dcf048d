#include "desktop/autostart_service.hpp"

namespace ovra::desktop {

AutostartService::AutostartService(std::shared_ptr<const LaunchAtLogin> launch) : launch_(std::move(launch)) {}

bool AutostartService::handle(const std::string& command, shell::CommandCall& call, const GrantedScopes&) {
  auto answer = [&](const Result<void>& done) {
    if (done)
      call.responder.resolve(nullptr);
    else
      call.responder.reject(done.error());
  };
  if (command == "enable") {
    answer(launch_->enable());
  } else if (command == "disable") {
    answer(launch_->disable());
  } else if (command == "is_enabled") {
    auto enabled = launch_->is_enabled();
    if (enabled)
      call.responder.resolve(*enabled);
    else
      call.responder.reject(enabled.error());
  } else {
    return false;
  }
  return true;
}

void install_autostart(shell::AppBuilder& builder, std::string product_name) {
  auto launch = std::make_shared<LaunchAtLogin>(LaunchAtLogin::for_this_program(std::move(product_name)));
  builder.manage<LaunchAtLogin>("ovra_lib::LaunchAtLoginManager", launch);
  builder.service(std::make_unique<AutostartService>(std::move(launch)));
}

}  // namespace ovra::desktop
