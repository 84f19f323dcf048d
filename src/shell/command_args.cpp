/*
 * Reads typed values out of a call's JSON arguments and words the failures. The typed readers go
 * through argument_as, which checks the kind with argument_of_kind, which in turn finds the value
 * with argument. Failures come back as error results that name the key and the command, so a
 * handler can pass the text on to the page.
 */
#include "shell/command_args.hpp"

#include <functional>

#include "base/json_decode.hpp"

namespace ovra::shell {
namespace {

// The value under `key` when it passes `is_kind`, else the decoder's "invalid type" text.
template <class Test>
Result<const Json*> argument_of_kind(const CommandCall& call, std::string_view key, Test is_kind,
                                     std::string_view expected) {
  // The pointer refers into the call's own payload, so it stays valid only while the call lives
  // and its payload is unchanged.
  auto value = argument(call, key);
  if (!value) return value;
  // is_kind is a pointer to a Json member function such as &Json::is_string, which std::invoke can
  // call on the value.
  if (!std::invoke(is_kind, **value)) return invalid_args(call, key, invalid_type(view_of(**value), expected).message);
  return value;
}

// The value under `key` read as `T` when it passes `is_kind`.
template <class T, class Test>
Result<T> argument_as(const CommandCall& call, std::string_view key, Test is_kind, std::string_view expected) {
  // Checking the kind first matters because get would throw on a mismatched type, or convert
  // between number and boolean kinds silently.
  auto value = argument_of_kind(call, key, is_kind, expected);
  if (!value) return Error{value.error()};
  return (*value)->template get<T>();
}

}  // namespace

Error invalid_args(std::string_view key, std::string_view command, std::string_view inner) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
              "`: " + std::string(inner));
}

Error invalid_args(const CommandCall& call, std::string_view key, std::string_view inner) {
  return invalid_args(key, call.name, inner);
}

Result<const Json*> argument(const CommandCall& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.payload)) {
    return invalid_args(key, call.name,
                        "command " + call.name + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  }
  const Json& args = std::get<Json>(call.payload);
  // Arguments that are JSON but no object, such as an array, end in the same missing-key error as
  // an absent key.
  if (args.is_object()) {
    if (auto it = args.find(key); it != args.end()) return &*it;
  }
  return invalid_args(key, call.name, "command " + call.name + " missing required key " + std::string(key));
}

Result<std::string> text_argument(const CommandCall& call, std::string_view key) {
  return argument_as<std::string>(call, key, &Json::is_string, "a string");
}

Result<bool> bool_argument(const CommandCall& call, std::string_view key) {
  return argument_as<bool>(call, key, &Json::is_boolean, "a boolean");
}

// The test looks at how the number was parsed, not at its value: 3 passes, while 3.0 is a float
// and is refused.
Result<std::int64_t> integer_argument(const CommandCall& call, std::string_view key) {
  return argument_as<std::int64_t>(call, key, &Json::is_number_integer, "an integer");
}

// Integers pass too, so 3 is read as 3.0.
Result<double> number_argument(const CommandCall& call, std::string_view key) {
  return argument_as<double>(call, key, &Json::is_number, "a number");
}

Result<std::optional<std::string>> optional_text_argument(const CommandCall& call, std::string_view key) {
  const Json& args = call.args();
  const auto it = args.find(key);
  // A bytes payload also ends here, because args() then yields an empty object; the required
  // readers refuse such a payload instead.
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  auto text = text_argument(call, key);
  if (!text) return Error{text.error()};
  return std::optional<std::string>(std::move(*text));
}

// Returns a copy, so the result may outlive the call.
Result<Json> json_argument(const CommandCall& call, std::string_view key) {
  auto value = argument(call, key);
  if (!value) return Error{value.error()};
  return **value;
}

}  // namespace ovra::shell
