#include "platform/large_blocks.hpp"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

TEST(LargeBlocks, AddsTheThresholdToTheTunablesUnlessTheyHaveOne) {
  struct Case {
    const char* current;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.mmap_threshold=1048576"},
      {"", "glibc.malloc.mmap_threshold=1048576"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=1048576"},
      {"glibc.malloc.mmap_threshold=65536", "glibc.malloc.mmap_threshold=65536"},
      {"glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=0",
       "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=0"},
      // Another tunable whose name only begins alike sets no threshold.
      {"glibc.malloc.mmap_threshold_x=1", "glibc.malloc.mmap_threshold_x=1:glibc.malloc.mmap_threshold=1048576"},
      {"glibc.malloc.mmap_max=0", "glibc.malloc.mmap_max=0:glibc.malloc.mmap_threshold=1048576"},
  };
  for (const auto& [current, expected] : cases) {
    EXPECT_EQ(tunables_with_mmap_threshold(current, own_mapping_threshold), expected) << (current ? current : "unset");
  }
}

}  // namespace
}  // namespace ovra::platform
