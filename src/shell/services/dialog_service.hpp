// "plugin:dialog|…": message boxes and file choosers, shown beside the calling window; each
// call is answered when the user closes its dialog.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

class DialogService final : public Service {
 public:
  std::string_view name() const override { return "dialog"; }
  void declare(ModuleCommands& commands) override;
};

std::unique_ptr<Service> make_dialog_service();

}  // namespace ovra::shell
