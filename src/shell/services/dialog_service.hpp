// "plugin:dialog|…": message boxes and file choosers, shown beside the calling window; each
// call is answered when the user closes its dialog.
#pragma once

#include <memory>

#include "shell/service.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {

class DialogService final : public Service {
 public:
  DialogService();

  std::string_view name() const override { return "dialog"; }
  void setup(AppHandle& app) override { app_ = &app; }
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override;

 private:
  CommandMap commands_;
  AppHandle* app_ = nullptr;
};

std::unique_ptr<Service> make_dialog_service();

}  // namespace ovra::shell
