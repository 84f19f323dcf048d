/*
 * Checks the waits handed out as a page keeps dying: 0, 1000, 2000 and 4000 milliseconds, then
 * none, until a recovery starts the row again.
 */
#include "shell/reload_backoff.hpp"

#include <gtest/gtest.h>

namespace ovra::shell {
namespace {

using std::chrono::milliseconds;

TEST(ReloadBackoffTest, WaitsLongerEachTimeAndStopsAfterSeveralDeathsInARow) {
  ReloadBackoff backoff;
  const std::optional<milliseconds> expected[] = {milliseconds(0),    milliseconds(1000), milliseconds(2000),
                                                  milliseconds(4000), std::nullopt,       std::nullopt};
  for (const auto& wait : expected) EXPECT_EQ(backoff.next_wait(), wait);
}

TEST(ReloadBackoffTest, APageThatRanStartsOver) {
  ReloadBackoff backoff;
  backoff.next_wait();
  backoff.next_wait();
  backoff.recovered();
  EXPECT_EQ(backoff.next_wait(), milliseconds(0));
  // The two deaths before the recovery no longer count, only the one just reported.
  EXPECT_EQ(backoff.deaths_in_a_row(), 1);
}

}  // namespace
}  // namespace ovra::shell
