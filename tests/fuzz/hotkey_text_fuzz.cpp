// Hotkey text through the parser: no crash, and the canonical text of a parsed hotkey parses to
// the same hotkey and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/hotkey_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovra::platform;
  const auto hotkey = parse_hotkey(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!hotkey) return 0;
  const auto again = parse_hotkey(hotkey->text);
  if (!again || !(*again == *hotkey) || again->text != hotkey->text) std::abort();
  return 0;
}
