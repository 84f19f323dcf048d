// "plugin:notification|…": desktop notifications through the notification daemon (libnotify).
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

class NotificationService final : public Service {
 public:
  std::string_view name() const override { return "notification"; }
  void declare(ModuleCommands& commands) override;
  void setup(AppHandle& app) override;
};

std::unique_ptr<Service> make_notification_service();

}  // namespace ovra::shell
