// A call's body as the bridge receives it, read by every argument decoder of the host commands.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ask/hotkeys_payload.hpp"
#include "settings/config.hpp"
#include "shell/call_arguments.hpp"
#include "shell/command_args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovra;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto args = shell::parse_call_arguments(text);
  if (!args) return 0;
  shell::CommandCall call;
  call.name = "fuzz";
  call.json_text = text;
  call.payload = std::move(*args);
  // Forwarded values are dumped (analytics properties, event payloads): the depth limit keeps that safe.
  (void)call.args().dump(-1, ' ', false, Json::error_handler_t::replace);
  for (const std::string_view key : {"config", "payload", "name", "properties", "path", "questionInput"}) {
    (void)shell::text_argument(call, key);
    (void)shell::bool_argument(call, key);
    (void)shell::json_argument(call, key);
    (void)shell::record_argument(call, key, settings::config_from_argument_text);
    (void)shell::record_argument(call, key, ask::hotkeys_payload_from_argument_text);
  }
  return 0;
}
