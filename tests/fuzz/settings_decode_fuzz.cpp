// Settings file text through the decoder: no crash, and whatever decodes comes back unchanged
// from its own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovra::settings;
  const auto config = parse_config_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!config) return 0;
  const auto again = parse_config_json(config_to_json(*config));
  if (!again || !(*again == *config)) std::abort();
  return 0;
}
