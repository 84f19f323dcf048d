#include "shell/services/service_args.hpp"

#include <exception>

#include "shell/webkit_window.hpp"

namespace ovra::shell {

std::string not_supported_message(std::string_view module, std::string_view command) {
  return std::string(command) + " of the " + std::string(module) + " service is not supported on this platform";
}

CommandMap& CommandMap::on(std::string command, Handler handler) {
  handlers_.insert_or_assign(std::move(command), std::move(handler));
  return *this;
}

CommandMap& CommandMap::unsupported(std::initializer_list<std::string_view> commands) {
  for (std::string_view command : commands) {
    on(std::string(command), [message = not_supported_message(module_, command)](
                                 CommandCall& call, const GrantedScopes&) { call.responder.reject(message); });
  }
  return *this;
}

bool CommandMap::run(const std::string& command, CommandCall& call, const GrantedScopes& scopes) const {
  const auto it = handlers_.find(command);
  if (it == handlers_.end()) return false;
  try {
    it->second(call, scopes);
  } catch (const std::exception& error) {
    call.responder.reject(error.what());
  }
  return true;
}

void reject_unknown_resource(CommandCall& call) {
  auto rid = integer_argument(call, "rid");
  call.responder.reject(rid ? "resource id " + std::to_string(*rid) + " is invalid" : rid.error());
}

Result<WebKitWindow*> target_window(AppHandle& app, const CommandCall& call) {
  auto label = optional_text_argument(call, "label");
  if (!label) return Error{label.error()};
  const std::string& name = label->value_or(call.window_label);
  // Every window of the running application is a WebKitWindow; a stand-in is not.
  auto* window = dynamic_cast<WebKitWindow*>(app.window(name));
  if (!window) return fail("window not found: " + name);
  return window;
}

}  // namespace ovra::shell
