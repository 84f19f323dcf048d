// Reading a command's arguments from its call, host and "plugin:" commands alike, with the
// failure texts pages receive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/command.hpp"

namespace ovra::shell {

// "invalid args `{key}` for command `{command}`: {inner}"
Error invalid_args(std::string_view key, std::string_view command, std::string_view inner);
Error invalid_args(const CommandCall& call, std::string_view key, std::string_view inner);

// The raw value under `key`: refused for a bytes payload and when the key is missing.
Result<const Json*> argument(const CommandCall& call, std::string_view key);

Result<std::string> text_argument(const CommandCall& call, std::string_view key);
Result<bool> bool_argument(const CommandCall& call, std::string_view key);
Result<std::int64_t> integer_argument(const CommandCall& call, std::string_view key);
Result<double> number_argument(const CommandCall& call, std::string_view key);
// Absent or null gives none; a value of another type is an error.
Result<std::optional<std::string>> optional_text_argument(const CommandCall& call, std::string_view key);
// Any JSON value, null included; it must be present.
Result<Json> json_argument(const CommandCall& call, std::string_view key);

// A record decoded from the call's text by `decode(text, key)`, after the presence checks.
template <class Decode>
auto record_argument(const CommandCall& call, std::string_view key, Decode decode)
    -> decltype(decode(std::string_view(), key)) {
  if (auto present = argument(call, key); !present) return Error{present.error()};
  auto record = decode(std::string_view(call.json_text), key);
  if (!record) return invalid_args(key, call.name, record.error());
  return record;
}

}  // namespace ovra::shell
