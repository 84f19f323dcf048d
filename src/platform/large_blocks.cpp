/*
 * Raises or lowers nothing the user has fixed: unless the tunables variable already names a
 * threshold, this process gets one through mallopt and the processes it starts later get it
 * through their environment. Without glibc the entry call does nothing.
 */
#include "platform/large_blocks.hpp"

#include <cstdlib>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ovra::platform {
namespace {

constexpr std::string_view mmap_threshold_tunable = "glibc.malloc.mmap_threshold";

bool sets_mmap_threshold(std::string_view tunables) {
  while (!tunables.empty()) {
    const auto end = tunables.find(':');
    const std::string_view entry = tunables.substr(0, end);
    // The whole name before '=' is compared, so an entry such as
    // "glibc.malloc.mmap_threshold_other=1" does not count as a threshold already set.
    if (entry.substr(0, entry.find('=')) == mmap_threshold_tunable) return true;
    if (end == std::string_view::npos) break;
    tunables.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::string tunables_with_mmap_threshold(const char* current, std::size_t threshold) {
  const std::string_view given = current ? current : "";
  if (sets_mmap_threshold(given)) return std::string(given);
  std::string tunables(given);
  if (!tunables.empty()) tunables += ':';
  tunables += mmap_threshold_tunable;
  tunables += '=';
  tunables += std::to_string(threshold);
  return tunables;
}

void map_large_blocks_on_their_own() {
#if defined(__GLIBC__)
  const char* current = std::getenv(tunables_variable);
  if (current && sets_mmap_threshold(current)) return;
  // mallopt acts on the running process; the variable below is read only when a program starts.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(own_mapping_threshold));
  setenv(tunables_variable, tunables_with_mmap_threshold(current, own_mapping_threshold).c_str(), 1);
#endif
}

}  // namespace ovra::platform
