// The argument of the hotkey re-registration after a save: the Ask hotkey to release and the
// one to register.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace ovra::ask {

struct ReregisterGlobalHotkeysPayload {
  std::optional<std::string> previous_ask;  // none: nothing to release
  std::string ask;

  bool operator==(const ReregisterGlobalHotkeysPayload&) const = default;
};

// From a parsed value, as `config_from_json_object` and its siblings do for `Config`; anything
// but an object or an array is refused with "... expected struct ReregisterGlobalHotkeysPayload".
Result<ReregisterGlobalHotkeysPayload> hotkeys_payload_from_json_object(const Json& object);
Result<ReregisterGlobalHotkeysPayload> hotkeys_payload_from_json_array(const Json& array);
Result<ReregisterGlobalHotkeysPayload> hotkeys_payload_from_json(const Json& value);

// The argument `key` decoded from a call's raw JSON text (a key given twice is refused).
Result<ReregisterGlobalHotkeysPayload> hotkeys_payload_from_argument_text(std::string_view call_text,
                                                                          std::string_view key);

}  // namespace ovra::ask
