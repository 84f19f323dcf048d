// The single-instance service: a second launch hands over to the running instance and ends.
#pragma once

#include <optional>

#include "desktop/single_instance.hpp"
#include "shell/service.hpp"

namespace ovra::desktop {

class SingleInstanceService final : public shell::Service {
 public:
  std::string_view name() const override { return "single-instance"; }
  // Ends this process with exit code 0 when another instance runs; otherwise later launches
  // reach `on_second_instance`.
  void setup(shell::AppHandle& app) override;
  // Pages have no command of it.
  void declare(shell::ModuleCommands&) override {}

 private:
  std::optional<SingleInstance> instance_;
};

// The callback of the running instance: a launch with "--ask" announces "ask-hotkey-triggered";
// any other announces the launch and brings "main" forward.
SingleInstance::Callback on_second_instance(shell::AppHandle& app);

}  // namespace ovra::desktop
