// "plugin:webview|…": each window holds one web view filling it, labelled like its window.
#pragma once

#include <memory>

#include "shell/service.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {

class WebviewService final : public Service {
 public:
  WebviewService();

  std::string_view name() const override { return "webview"; }
  void setup(AppHandle& app) override { app_ = &app; }
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override;

 private:
  CommandMap commands_;
  AppHandle* app_ = nullptr;
};

std::unique_ptr<Service> make_webview_service();

}  // namespace ovra::shell
