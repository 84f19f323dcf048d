// The JSON arguments of a page's call, read once where the bridge receives them.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "shell/command.hpp"

namespace ovra::shell {

// Deeper values would overflow the stack wherever they are later dumped or walked recursively.
inline constexpr int max_argument_depth = 128;

// An empty body is an empty object; text that is not JSON, or nests arrays and objects deeper
// than `max_argument_depth`, is refused.
Result<Json> parse_call_arguments(std::string_view text);

}  // namespace ovra::shell
