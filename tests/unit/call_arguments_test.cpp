// The bridge's reading of a call's JSON arguments: depth limit and refusals.
#include "shell/call_arguments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovra::shell {
namespace {

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(CallArguments, ReadsJsonUpToTheDepthLimit) {
  EXPECT_EQ(*parse_call_arguments(""), Json::object());
  EXPECT_EQ(*parse_call_arguments(R"({"a": [1, {"b": null}]})"), (Json{{"a", {1, {{"b", nullptr}}}}}));
  const auto deepest = parse_call_arguments(nested_arrays(max_argument_depth));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  EXPECT_EQ(deepest->dump().size(), 2u * max_argument_depth);
}

TEST(CallArguments, RefusesDeeperValuesAndText) {
  const std::string too_deep = "the call's arguments are nested deeper than 128 levels";
  const std::pair<std::string, std::string> cases[] = {
      {nested_arrays(max_argument_depth + 1), too_deep},
      {R"({"properties": )" + nested_arrays(max_argument_depth) + "}", too_deep},
      // A value deep enough to overflow the stack of a recursive dump, and its unclosed form.
      {nested_arrays(1'000'000), too_deep},
      {std::string(1'000'000, '['), too_deep},
      {"{\"a\": ", "the call's arguments are not JSON"},
      {"nope", "the call's arguments are not JSON"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto args = parse_call_arguments(text);
    ASSERT_FALSE(args.ok());
    EXPECT_EQ(args.error(), message);
  }
}

}  // namespace
}  // namespace ovra::shell
