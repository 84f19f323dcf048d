/*
 * Converts the settings record to and from JSON, with the `fields` table as the single description
 * of its keys. The config_from functions and parse_config_json differ only in how they feed
 * entries to decode, which runs decode_record over the table; config_to_json_value walks the same
 * table to write. normalize_question_input is a separate step that no decoder here runs, so
 * callers apply it themselves.
 */
#include "settings/config.hpp"

#include <array>

#include "base/record_reader.hpp"
#include "base/record_text.hpp"

namespace ovra::settings {
namespace {

constexpr std::string_view record_name = "Config";
constexpr std::string_view audio = "audio";

using Field = FieldSpec<Config>;
// Ties each JSON key to its Config member and to the rule for its absence. Writing follows this
// order and config_field_identifier numbers by it, so moving a row changes both.
constexpr std::array<Field, 14> fields{{
    {"apiKey", &Config::api_key, Absence::required},
    {"personality", &Config::personality, Absence::required},
    {"hotkey", &Config::hotkey, Absence::required},
    {"launchOnStartup", &Config::launch_on_startup, Absence::required},
    {"provider", &Config::provider, Absence::defaulted},
    {"model", &Config::model, Absence::defaulted},
    {"maxTokens", &Config::max_tokens, Absence::defaulted},
    {"inputMode", &Config::input_mode, Absence::defaulted},
    {"questionInput", &Config::question_input, Absence::defaulted},
    {"screenshotHotkey", &Config::screenshot_hotkey, Absence::defaulted},
    {"audioApiKey", &Config::audio_api_key, Absence::defaulted},
    {"audioProvider", &Config::audio_provider, Absence::defaulted},
    {"transcriptionModel", &Config::transcription_model, Absence::defaulted},
    {"audioModel", &Config::audio_model, Absence::defaulted},
}};

template <class Feed>
Result<Config> decode(Feed&& feed) {
  return decode_record<Config>(record_name, fields, std::forward<Feed>(feed));
}

// std::visit picks the overload by the member's type, so a new member type in the table needs one
// here. An unset optional is written as null instead of leaving its key out.
struct ToJson {
  Json operator()(const std::string& text) const { return text; }
  Json operator()(bool flag) const { return flag; }
  Json operator()(std::uint32_t number) const { return number; }
  Json operator()(const std::optional<std::string>& text) const { return text ? Json(*text) : Json(nullptr); }
};

std::string dump(const Json& value, int indent) {
  // Texts come from decoded JSON and are valid UTF-8; replacing keeps the writer from throwing.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string default_provider() { return "google"; }
std::string default_model() { return "google/gemini-3-flash"; }
std::string default_text_mode() { return "text"; }
std::string default_screenshot_hotkey() { return "Tab"; }

std::optional<std::size_t> config_field_identifier(std::string_view key) {
  auto index = field_index<Config>(fields, key);
  if (!index) return std::nullopt;
  // Numbers start at 1: "apiKey" has index 0 and gives 1, "audioModel" has 13 and gives 14.
  return *index + 1;
}

Result<Config> config_from_json_object(const Json& object) {
  return decode([&](RecordEvents& events) { return feed_object(object, events); });
}

Result<Config> config_from_json_array(const Json& array) {
  return decode([&](RecordEvents& events) { return feed_array(array, events); });
}

Result<Config> config_from_json(const Json& value) {
  return decode([&](RecordEvents& events) { return feed_value(value, events); });
}

Result<Config> parse_config_json(std::string_view text) {
  return decode([&](RecordEvents& events) { return feed_record_text(text, events); });
}

Result<Config> config_from_argument_text(std::string_view call_text, std::string_view key) {
  return decode([&](RecordEvents& events) { return feed_argument_text(call_text, key, events); });
}

Json config_to_json_value(const Config& config) {
  Json object = Json::object();
  for (const Field& field : fields)
    object[std::string(field.key)] = std::visit([&](auto member) { return ToJson{}(config.*member); }, field.member);
  return object;
}

std::string config_to_json(const Config& config) { return dump(config_to_json_value(config), -1); }

std::string config_to_pretty_json(const Config& config) { return dump(config_to_json_value(config), 2); }

// The first test carries an "audio" in input_mode over to question_input, so testing
// question_input alone then covers both. With input_mode "audio" and question_input "text" both
// end as "audio"; other values, such as "Audio" in both, end as "text".
void normalize_question_input(Config& config) {
  if (config.input_mode == audio) config.question_input = audio;
  if (config.question_input == audio)
    config.input_mode = audio;
  else
    config.input_mode = config.question_input = default_text_mode();
}

}  // namespace ovra::settings
