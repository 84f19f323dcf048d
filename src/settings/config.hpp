// The user's settings record and its JSON forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace ovra::settings {

std::string default_provider();
std::string default_model();
std::string default_text_mode();
std::string default_screenshot_hotkey();
inline constexpr std::uint32_t default_max_tokens = 1024;

// Fields in their declared order: the order of the keys in every text written, of the elements
// in the array form, and of the missing-field checks.
struct Config {
  std::string api_key;
  std::string personality;
  std::string hotkey;
  bool launch_on_startup = false;
  std::string provider = default_provider();
  std::string model = default_model();
  std::uint32_t max_tokens = default_max_tokens;
  std::string input_mode = default_text_mode();
  std::string question_input = default_text_mode();
  std::string screenshot_hotkey = default_screenshot_hotkey();
  std::optional<std::string> audio_api_key;
  std::optional<std::string> audio_provider;
  std::optional<std::string> transcription_model;
  std::optional<std::string> audio_model;

  bool operator==(const Config&) const = default;
};

// The field (1 to 14) a JSON key names, matched byte for byte; none for a key to be ignored.
std::optional<std::size_t> config_field_identifier(std::string_view key);

// From a parsed value: object entries in ascending key order; a non-object (non-array) is
// refused with "invalid type: {}, expected struct Config".
Result<Config> config_from_json_object(const Json& object);
Result<Config> config_from_json_array(const Json& array);
// Either form, by the value's kind.
Result<Config> config_from_json(const Json& value);

// The text of config.json: entries in text order, a repeated key refused, errors ending with
// " at line {} column {}".
Result<Config> parse_config_json(std::string_view text);

// The argument `key` of a command call, decoded from the call's raw JSON text rather than from
// its parsed value, so that a key given twice inside the record is refused; entries in text
// order, no position in the error.
Result<Config> config_from_argument_text(std::string_view call_text, std::string_view key);

// The compact form the pages receive: fourteen keys in field order, absent optional fields null.
Json config_to_json_value(const Config& config);
std::string config_to_json(const Config& config);
// The file form: the same entries, one per line, two-space indent, no final line break.
std::string config_to_pretty_json(const Config& config);

// Brings `input_mode` and `question_input` into line: both "audio" when either is exactly
// "audio", else both "text".
void normalize_question_input(Config& config);

}  // namespace ovra::settings
