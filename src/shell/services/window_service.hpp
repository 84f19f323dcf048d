// "plugin:window|…": the pages' window commands and queries, on the window of the call's
// `label` (the caller's own when none is given).
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

class WindowService final : public Service {
 public:
  std::string_view name() const override { return "window"; }
  void declare(ModuleCommands& commands) override;
};

std::unique_ptr<Service> make_window_service();

}  // namespace ovra::shell
