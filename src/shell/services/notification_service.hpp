// "plugin:notification|…": desktop notifications through the notification daemon (libnotify).
#pragma once

#include <memory>

#include "shell/service.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {

class NotificationService final : public Service {
 public:
  NotificationService();

  std::string_view name() const override { return "notification"; }
  void setup(AppHandle& app) override;
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override;

 private:
  CommandMap commands_;
  AppHandle* app_ = nullptr;
};

std::unique_ptr<Service> make_notification_service();

}  // namespace ovra::shell
