// Decoding of a settings record straight from JSON text, in the order of the text, so that a
// key given twice is seen and an error can tell where it was found.
#pragma once

#include <string_view>

#include "base/record_reader.hpp"
#include "base/result.hpp"

namespace ovra {

// The whole text is the record. Errors end with " at line {} column {}"; faults of the text
// itself get the reader's message ("EOF while parsing a value", "trailing characters", ...).
// A text found in the wrong place is named by its length only, since the file holds keys.
// The text must be valid UTF-8 (the caller tells that fault apart).
Result<void> feed_record_text(std::string_view text, RecordEvents& events);

// The record is the member `key` of the JSON object `call_text` (a command call's arguments);
// its first occurrence is decoded. Errors carry no position. An absent member gives
// "missing field `{key}`".
Result<void> feed_argument_text(std::string_view call_text, std::string_view key, RecordEvents& events);

}  // namespace ovra
