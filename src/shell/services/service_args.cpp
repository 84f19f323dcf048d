#include "shell/services/service_args.hpp"

#include <exception>

#include "shell/webkit_window.hpp"

namespace ovra::shell {
namespace {

Result<const Json*> present(const CommandCall& call, std::string_view key) {
  const Json& args = call.args();
  const auto it = args.find(key);
  if (it == args.end()) return invalid_argument(call, key, "missing required key " + std::string(key));
  return &*it;
}

}  // namespace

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

Error invalid_argument(const CommandCall& call, std::string_view key, std::string_view inner) {
  return fail("invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + std::string(inner));
}

Result<std::string> text_arg(const CommandCall& call, std::string_view key) {
  auto value = present(call, key);
  if (!value) return Error{value.error()};
  if (!(*value)->is_string()) return invalid_argument(call, key, "expected a string");
  return (*value)->get<std::string>();
}

Result<std::int64_t> integer_arg(const CommandCall& call, std::string_view key) {
  auto value = present(call, key);
  if (!value) return Error{value.error()};
  if (!(*value)->is_number_integer()) return invalid_argument(call, key, "expected an integer");
  return (*value)->get<std::int64_t>();
}

Result<double> number_arg(const CommandCall& call, std::string_view key) {
  auto value = present(call, key);
  if (!value) return Error{value.error()};
  if (!(*value)->is_number()) return invalid_argument(call, key, "expected a number");
  return (*value)->get<double>();
}

Result<std::optional<std::string>> optional_text_arg(const CommandCall& call, std::string_view key) {
  const Json& args = call.args();
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return invalid_argument(call, key, "expected a string");
  return std::optional<std::string>(it->get<std::string>());
}

void reject_unknown_resource(CommandCall& call) {
  auto rid = integer_arg(call, "rid");
  call.responder.reject(rid ? "resource id " + std::to_string(*rid) + " is invalid" : rid.error());
}

Result<WebKitWindow*> target_window(AppHandle& app, const CommandCall& call) {
  auto label = optional_text_arg(call, "label");
  if (!label) return Error{label.error()};
  const std::string& name = label->value_or(call.window_label);
  // Every window of the running application is a WebKitWindow; a stand-in is not.
  auto* window = dynamic_cast<WebKitWindow*>(app.window(name));
  if (!window) return fail("window not found: " + name);
  return window;
}

}  // namespace ovra::shell
