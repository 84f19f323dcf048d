// "plugin:webview|…": each window holds one web view filling it, labelled like its window.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace ovra::shell {

class WebviewService final : public Service {
 public:
  std::string_view name() const override { return "webview"; }
  void declare(ModuleCommands& commands) override;
};

std::unique_ptr<Service> make_webview_service();

}  // namespace ovra::shell
