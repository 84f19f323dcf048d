#include "shell/command_args.hpp"

#include "base/json_decode.hpp"

namespace ovra::shell {

Error invalid_args(std::string_view key, std::string_view command, std::string_view inner) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
              "`: " + std::string(inner));
}

Result<const Json*> argument(const CommandCall& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.payload)) {
    return invalid_args(key, call.name,
                        "command " + call.name + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  }
  const Json& args = std::get<Json>(call.payload);
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) return &*it;
  }
  return invalid_args(key, call.name, "command " + call.name + " missing required key " + std::string(key));
}

Result<std::string> text_argument(const CommandCall& call, std::string_view key) {
  auto value = argument(call, key);
  if (!value) return Error{value.error()};
  if (!(*value)->is_string()) {
    return invalid_args(key, call.name, invalid_type(view_of(**value), "a string").message);
  }
  return (*value)->get<std::string>();
}

Result<bool> bool_argument(const CommandCall& call, std::string_view key) {
  auto value = argument(call, key);
  if (!value) return Error{value.error()};
  if (!(*value)->is_boolean()) {
    return invalid_args(key, call.name, invalid_type(view_of(**value), "a boolean").message);
  }
  return (*value)->get<bool>();
}

Result<Json> json_argument(const CommandCall& call, std::string_view key) {
  auto value = argument(call, key);
  if (!value) return Error{value.error()};
  return **value;
}

}  // namespace ovra::shell
