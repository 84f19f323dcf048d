// "plugin:window|…": the pages' window commands and queries, on the window of the call's
// `label` (the caller's own when none is given).
#pragma once

#include <memory>

#include "shell/service.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {

class WindowService final : public Service {
 public:
  WindowService();

  std::string_view name() const override { return "window"; }
  void setup(AppHandle& app) override { app_ = &app; }
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override;

 private:
  CommandMap commands_;
  AppHandle* app_ = nullptr;
};

std::unique_ptr<Service> make_window_service();

}  // namespace ovra::shell
