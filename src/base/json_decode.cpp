/*
 * Reduces a JSON value to a flat `JsonView`, tests that view against the type of one field, and
 * words the error when the test fails. `view_of` makes the view, a `read_into` overload then fills
 * its output or returns an error, and the error builders name the found value through
 * `describe_unexpected`. A wrong kind gives an invalid type, an integer that does not fit gives an
 * invalid value. A failed read leaves the output as it was.
 */
#include "base/json_decode.hpp"

#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

namespace ovra {
namespace {

// The shortest digits that read back as the same double, written out without an exponent;
// whole numbers keep a ".0" (1024.0, 1.5, 0.0).
std::string float_text(double value) {
  char buffer[64];
  // The longest scientific form of a double takes 24 characters, so the buffer always suffices.
  // Only the digits and the exponent are taken from it; the point is placed by hand below.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, ec == std::errc{} ? end : buffer);
  std::string sign = scientific.starts_with('-') ? "-" : "";
  scientific.remove_prefix(sign.size());
  std::size_t e = scientific.find('e');
  if (e == std::string_view::npos) return std::string(scientific);  // not finite
  std::string digits(scientific.substr(0, e));
  std::erase(digits, '.');
  int exponent = std::stoi(std::string(scientific.substr(e + 1)));
  auto whole = static_cast<int>(digits.size());
  // 1.5e-07 has digits "15" and exponent -7: six zeros follow "0.", giving 0.00000015.
  if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // All digits lie before the point: 1.5e+03 has digits "15" and exponent 3, so two zeros are
  // added, giving 1500.0. Zero comes as 0e+00 and gives 0.0.
  if (exponent + 1 >= whole)
    return sign + digits + std::string(static_cast<std::size_t>(exponent + 1 - whole), '0') + ".0";
  // The point falls among the digits: 1.2345e+02 has exponent 2, so three digits go before it,
  // giving 123.45.
  return sign + digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

std::string code_point_escape(unsigned code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", code_point);
  return buffer;
}

}  // namespace

JsonView view_of(const Json& value) {
  JsonView view;
  using Kind = JsonView::Kind;
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      view.kind = Kind::null;
      break;
    case Json::value_t::boolean:
      view.kind = Kind::boolean;
      view.boolean = value.get<bool>();
      break;
    case Json::value_t::number_unsigned:
      view.kind = Kind::unsigned_integer;
      view.unsigned_integer = value.get<std::uint64_t>();
      break;
    case Json::value_t::number_integer: {
      // A value built in code may hold a non-negative number as signed; the reader never does.
      auto number = value.get<std::int64_t>();
      // The u32 test refuses every signed view, so a 5 held as signed must become unsigned here to
      // be accepted.
      if (number >= 0) {
        view.kind = Kind::unsigned_integer;
        view.unsigned_integer = static_cast<std::uint64_t>(number);
      } else {
        view.kind = Kind::signed_integer;
        view.signed_integer = number;
      }
      break;
    }
    case Json::value_t::number_float:
      view.kind = Kind::floating;
      view.floating = value.get<double>();
      break;
    case Json::value_t::string:
      view.kind = Kind::string;
      // Taken by reference because the view only borrows the text: a copy would die at the end of
      // this statement and leave the view dangling.
      view.text = value.get_ref<const std::string&>();
      break;
    case Json::value_t::array:
    case Json::value_t::binary:
      view.kind = Kind::sequence;
      break;
    case Json::value_t::object:
      view.kind = Kind::map;
      break;
  }
  return view;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since with a signed char the bytes from 0x80 up would be negative and pass for
    // control characters below.
    auto byte = static_cast<unsigned char>(text[i]);
    // `continue` moves on to the next byte of the text, while the `break` of the default case
    // leads to the control character test below.
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      out += code_point_escape(byte);
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // The C1 control characters U+0080..U+009F, encoded as C2 80..C2 9F.
      out += code_point_escape(static_cast<unsigned char>(text[++i]));
    } else {
      // Other bytes are copied one by one, which keeps multi-byte UTF-8 characters whole.
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

std::string describe_unexpected(const JsonView& value) {
  using Kind = JsonView::Kind;
  switch (value.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer:
      return "integer `" + std::to_string(value.unsigned_integer) + "`";
    case Kind::signed_integer:
      return "integer `" + std::to_string(value.signed_integer) + "`";
    case Kind::floating:
      return "floating point `" + float_text(value.floating) + "`";
    case Kind::string:
      if (value.conceal) return "string of " + std::to_string(value.text.size()) + " bytes";
      return "string " + debug_quoted(value.text);
    case Kind::sequence:
      return "sequence";
    case Kind::map:
      return "map";
  }
  return "null";
}

Error invalid_type(const JsonView& found, std::string_view expected) {
  return fail("invalid type: " + describe_unexpected(found) + ", expected " + std::string(expected));
}

Error invalid_value(const JsonView& found, std::string_view expected) {
  return fail("invalid value: " + describe_unexpected(found) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view key) { return fail("missing field `" + std::string(key) + "`"); }

Error duplicate_field(std::string_view key) { return fail("duplicate field `" + std::string(key) + "`"); }

Error invalid_length(std::size_t length, std::string_view expected) {
  return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// Copies the borrowed text, so `out` stays valid after the JSON value is gone.
Result<void> read_into(const JsonView& value, std::string& out) {
  if (value.kind != JsonView::Kind::string) return invalid_type(value, "a string");
  out.assign(value.text);
  return {};
}

Result<void> read_into(const JsonView& value, bool& out) {
  if (value.kind != JsonView::Kind::boolean) return invalid_type(value, "a boolean");
  out = value.boolean;
  return {};
}

// 4294967295 is the largest number accepted; 4294967296 and -1 are invalid values. 1.0 is an
// invalid type, "floating point `1.0`", because a float is not converted even when it is whole.
Result<void> read_into(const JsonView& value, std::uint32_t& out) {
  constexpr std::string_view expected = "u32";
  switch (value.kind) {
    case JsonView::Kind::unsigned_integer:
      if (value.unsigned_integer > std::numeric_limits<std::uint32_t>::max()) return invalid_value(value, expected);
      out = static_cast<std::uint32_t>(value.unsigned_integer);
      return {};
    case JsonView::Kind::signed_integer:
      return invalid_value(value, expected);
    default:
      return invalid_type(value, expected);
  }
}

// Null clears `out`; anything else must pass the plain string test, so the error for a number says
// "expected a string" and does not mention null.
Result<void> read_into(const JsonView& value, std::optional<std::string>& out) {
  if (value.kind == JsonView::Kind::null) {
    out.reset();
    return {};
  }
  std::string text;
  if (auto read = read_into(value, text); !read) return read;
  out = std::move(text);
  return {};
}

}  // namespace ovra
