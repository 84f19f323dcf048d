// Building and running the desktop application: all the composition root sees of the shell.
// Names no WebKit, GTK or libsoup type; the native application is shell/webkit_application.hpp.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_registry.hpp"
#include "shell/service.hpp"
#include "shell/shell_context.hpp"
#include "shell/state_map.hpp"

namespace ovra::shell {

// Runs once, on the main thread, right after the main window is built.
using SetupStep = std::function<Result<void>(AppHandle&)>;

// The running application, as its builder hands it out.
class Application : public AppHandle {
 public:
  // Builds and shows "main", runs the setup step, then the event loop; returns the exit code.
  virtual int run() = 0;
};

class AppBuilder {
 public:
  AppBuilder();

  template <class T>
  AppBuilder& manage(std::string_view type_name, std::shared_ptr<T> value) {
    state_.manage(type_name, std::move(value));
    return *this;
  }
  // Services are set up in the order added, while the application is built.
  AppBuilder& service(std::unique_ptr<Service> service);
  AppBuilder& setup(SetupStep step);
  // The host's own commands; the services' join them as the application is built.
  CommandRegistry& commands() { return commands_; }

  // Builds the application on the calling (main) thread; services' set-up runs here.
  Result<std::unique_ptr<Application>> build(ShellContext context);

 private:
  StateMap state_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupStep setup_;
  CommandRegistry commands_;
};

}  // namespace ovra::shell
