// A platform service reached by pages as "plugin:<name>|<command>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/granted_scopes.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::shell {

class Service {
 public:
  virtual ~Service() = default;
  // The module name in the command key, e.g. "http" for "plugin:http|fetch".
  virtual std::string_view name() const = 0;
  // Runs on the main thread while the application is built, in registration order.
  virtual void setup(AppHandle& app) { (void)app; }
  // Takes the call when the service has the command (and answers it, now or later);
  // returns false when it has no such command.
  virtual bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) = 0;
};

}  // namespace ovra::shell
