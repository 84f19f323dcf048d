/*
 * Decodes one payload type from four kinds of source: a JSON object, a JSON array, a JSON value or
 * the text of a call's arguments. Each entry point wraps its source in a callback that feeds
 * record events to the shared decode, so the field table and record name stay the same whichever
 * way the data arrives.
 */
#include "settings/hotkeys_payload.hpp"

#include <array>

#include "settings/record_reader.hpp"
#include "settings/record_text.hpp"

namespace ovra::settings {
namespace {

using Payload = ReregisterGlobalHotkeysPayload;

// The count is part of the array's type, so a new field needs both a row here and a higher number.
constexpr std::array<FieldSpec<Payload>, 2> fields{{
    {"previousAsk", &Payload::previous_ask, Absence::none},
    {"ask", &Payload::ask, Absence::required},
}};

template <class Feed>
Result<Payload> decode(Feed&& feed) {
  return decode_record<Payload>("ReregisterGlobalHotkeysPayload", fields, std::forward<Feed>(feed));
}

}  // namespace

Result<Payload> hotkeys_payload_from_json_object(const shell::Json& object) {
  return decode([&](RecordEvents& events) { return feed_object(object, events); });
}

Result<Payload> hotkeys_payload_from_json_array(const shell::Json& array) {
  return decode([&](RecordEvents& events) { return feed_array(array, events); });
}

Result<Payload> hotkeys_payload_from_json(const shell::Json& value) {
  return decode([&](RecordEvents& events) { return feed_value(value, events); });
}

// Takes text and key in the order in which record_argument calls its decoder.
Result<Payload> hotkeys_payload_from_argument_text(std::string_view call_text, std::string_view key) {
  return decode([&](RecordEvents& events) { return feed_argument_text(call_text, key, events); });
}

}  // namespace ovra::settings
