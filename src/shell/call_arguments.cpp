#include "shell/call_arguments.hpp"

#include <string>

namespace ovra::shell {

Result<Json> parse_call_arguments(std::string_view text) {
  if (text.empty()) return Json::object();
  bool too_deep = false;
  // Discarding the too-deep container keeps the parser from building it; the parse itself
  // does not recurse, so any depth is safe to read this far.
  const auto limit_depth = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= max_argument_depth) too_deep = true;
    return !too_deep;
  };
  Json args = Json::parse(text, limit_depth, false);
  if (too_deep) {
    return fail("the call's arguments are nested deeper than " + std::to_string(max_argument_depth) + " levels");
  }
  if (args.is_discarded()) return fail("the call's arguments are not JSON");
  return args;
}

}  // namespace ovra::shell
