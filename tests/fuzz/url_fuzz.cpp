// A URL pattern and a URL, split at the first line break: the normaliser is stable on its own
// output, and every pattern that compiles tests every URL that parses without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovra;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\n');
  const auto pattern_text = input.substr(0, split);
  const auto url_text = split == std::string_view::npos ? input : input.substr(split + 1);

  const auto normalized = normalize_url(url_text);
  if (normalized) {
    const auto again = normalize_url(*normalized);
    if (!again || *again != *normalized) std::abort();
  }
  const auto pattern = UrlPattern::create(pattern_text);
  if (pattern && normalized) {
    const auto url = parse_url(*normalized);
    if (!url) std::abort();
    (void)pattern->test(*url);
  }
  return 0;
}
