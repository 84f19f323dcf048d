// "plugin:opener|…": links open in the user's programs, never inside our windows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/launch_environment.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

class OpenerService final : public Service {
 public:
  // Hands a checked URI to the desktop's default program for it.
  using Launcher = std::function<Result<void>(const std::string& uri)>;

  // Tests pass a launcher that records; the application's is launch_default_program.
  explicit OpenerService(Launcher launch);

  std::string_view name() const override { return "opener"; }
  void declare(ModuleCommands& commands) override;

 private:
  Launcher launch_;
};

// The URL schemes links may open with; everything else (javascript:, file:, data:, …) is refused
// whatever the scope says.
bool is_openable_scheme(std::string_view scheme);

// g_app_info_launch_default_for_uri: no shell, no command line. The program gets the session's
// environment back.
Result<void> launch_default_program(const std::string& uri, const platform::LaunchEnvironment& environment);

std::unique_ptr<Service> make_opener_service(platform::LaunchEnvironment environment);

}  // namespace ovra::shell
