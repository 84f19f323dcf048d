// What the platform services share: a command table per service, and the window a window
// command acts on. Their arguments are read with shell/command_args.hpp.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_args.hpp"
#include "shell/service.hpp"

namespace ovra::shell {

class WebKitWindow;

// "{command} of the {module} service is not supported on this platform"
std::string not_supported_message(std::string_view module, std::string_view command);

// A service's commands by name. A handler that throws answers with the exception's text.
class CommandMap {
 public:
  using Handler = std::function<void(CommandCall&, const GrantedScopes&)>;

  explicit CommandMap(std::string module) : module_(std::move(module)) {}
  CommandMap& on(std::string command, Handler handler);
  // Granted commands this platform cannot carry out: each answers the not-supported error.
  CommandMap& unsupported(std::initializer_list<std::string_view> commands);
  // False when the command is not in the table.
  bool run(const std::string& command, CommandCall& call, const GrantedScopes& scopes) const;

 private:
  std::string module_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Answers a call on a resource id ({rid}) that no service handed out.
void reject_unknown_resource(CommandCall& call);

// The window a window or web-view command acts on: the one named by `label`, else the caller's.
Result<WebKitWindow*> target_window(AppHandle& app, const CommandCall& call);

}  // namespace ovra::shell
