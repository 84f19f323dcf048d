/*
 * Decodes the re-registration request from a Json object, a Json array, a general Json value or
 * raw argument text. Each entry point only picks the feeder for its form; all four end in decode,
 * so one field table sets the rules for every form.
 */
#include "ask/hotkeys_payload.hpp"

#include <array>

#include "base/record_reader.hpp"
#include "base/record_text.hpp"

namespace ovra::ask {
namespace {

using Payload = ReregisterGlobalHotkeysPayload;

// previousAsk may be left out, while a request without ask fails to decode.
constexpr std::array<FieldSpec<Payload>, 2> fields{{
    {"previousAsk", &Payload::previous_ask, Absence::none},
    {"ask", &Payload::ask, Absence::required},
}};

template <class Feed>
Result<Payload> decode(Feed&& feed) {
  return decode_record<Payload>("ReregisterGlobalHotkeysPayload", fields, std::forward<Feed>(feed));
}

}  // namespace

Result<Payload> hotkeys_payload_from_json_object(const Json& object) {
  return decode([&](RecordEvents& events) { return feed_object(object, events); });
}

Result<Payload> hotkeys_payload_from_json_array(const Json& array) {
  return decode([&](RecordEvents& events) { return feed_array(array, events); });
}

Result<Payload> hotkeys_payload_from_json(const Json& value) {
  return decode([&](RecordEvents& events) { return feed_value(value, events); });
}

Result<Payload> hotkeys_payload_from_argument_text(std::string_view call_text, std::string_view key) {
  return decode([&](RecordEvents& events) { return feed_argument_text(call_text, key, events); });
}

}  // namespace ovra::ask
