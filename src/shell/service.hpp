// A platform service reached by pages as "plugin:<name>|<command>".
#pragma once

#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/command_registry.hpp"

namespace ovra::shell {

class Service {
 public:
  virtual ~Service() = default;
  // The module name in the command key, e.g. "http" for "plugin:http|fetch".
  virtual std::string_view name() const = 0;
  // Declares the service's commands, once, as the application is built.
  virtual void declare(ModuleCommands& commands) = 0;
  // Runs on the main thread while the application is built, in registration order.
  virtual void setup(AppHandle& app) { (void)app; }
};

}  // namespace ovra::shell
