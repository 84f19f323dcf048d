// The vocabulary shared by the settings decoders: one JSON value as a decoder sees it, and the
// error texts a failed decoding gives ("invalid type: ..., expected ...").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace ovra {

// A JSON value reduced to what a field test needs: containers only by kind, since no field
// accepts one.
struct JsonView {
  enum class Kind { null, boolean, unsigned_integer, signed_integer, floating, string, sequence, map };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t unsigned_integer = 0;
  std::int64_t signed_integer = 0;
  double floating = 0;
  std::string_view text;  // kind string; borrowed from the value it was made of
  // A text read from the settings file, which may hold key material: errors give its length only.
  bool conceal = false;
};

JsonView view_of(const Json& value);

// How a found value is named in an error text: "null", "integer `5`", "string \"a\"", "map"
// ("string of 7 bytes" when concealed).
std::string describe_unexpected(const JsonView& value);
// Text in double quotes with quotes, backslashes and control characters escaped; one line always.
std::string debug_quoted(std::string_view text);

Error invalid_type(const JsonView& found, std::string_view expected);
Error invalid_value(const JsonView& found, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error invalid_length(std::size_t length, std::string_view expected);

// Field tests, one per field kind; each fills `out` or gives the error text.
Result<void> read_into(const JsonView& value, std::string& out);
Result<void> read_into(const JsonView& value, bool& out);
Result<void> read_into(const JsonView& value, std::uint32_t& out);
Result<void> read_into(const JsonView& value, std::optional<std::string>& out);

}  // namespace ovra
