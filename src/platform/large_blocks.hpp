// Where the C library keeps large blocks once they are freed.
#pragma once

#include <cstddef>
#include <string>

namespace ovra::platform {

// glibc maps blocks from this size up on their own and unmaps them when freed. Left to itself it
// raises its threshold past every large block freed, so that screen images, encoded screenshots and
// request bodies come from its heaps instead; each thread that handled one keeps the memory.
inline constexpr std::size_t own_mapping_threshold = std::size_t{1} << 20;

inline constexpr const char* tunables_variable = "GLIBC_TUNABLES";

// `current` (the value of GLIBC_TUNABLES, null when unset) with the threshold added, or unchanged
// when it sets a threshold already: the user's word stands.
std::string tunables_with_mmap_threshold(const char* current, std::size_t threshold);

// For this process and each one it starts later, its web processes among them. Before any other
// thread starts: it calls setenv.
void map_large_blocks_on_their_own();

}  // namespace ovra::platform
