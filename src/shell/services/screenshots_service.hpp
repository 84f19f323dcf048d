// "plugin:screenshots|…": pictures of monitors and top-level windows, written as PNG files into
// the screenshot folder and answered by path.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "shell/service.hpp"

namespace ovra::shell {

class ScreenshotsService final : public Service {
 public:
  using Folder = std::function<std::optional<std::filesystem::path>()>;
  // `folder` gives where the files go; the application's is platform::screenshot_dir.
  explicit ScreenshotsService(Folder folder);

  std::string_view name() const override { return "screenshots"; }
  void declare(ModuleCommands& commands) override;

 private:
  Folder folder_;
};

std::unique_ptr<Service> make_screenshots_service();

}  // namespace ovra::shell
