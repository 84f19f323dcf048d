/*
 * Checks how long the schedule says to wait, from three moments handed in: now, the last page call
 * if there was one, and the ask. The time points are made by hand, so no row depends on a real
 * clock.
 */
#include "shell/spare_schedule.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace ovra::shell {
namespace {

using std::chrono::milliseconds;
using Clock = SpareSchedule::Clock;

TEST(SpareScheduleTest, SparesWaitForThePagesToRestButNotLongerThanTheLongestWait) {
  const Clock::time_point asked{milliseconds(10'000)};
  struct Case {
    const char* what;
    milliseconds now;                       // after the ask
    std::optional<milliseconds> last_call;  // after the ask; negative: before it
    milliseconds wait;
  };
  // The rows fit a quiet span of 100 ms and a longest wait of 1000 ms after the ask: a call at 950
  // would rest until 1050, so the wait is cut to 1000 - 950 = 50.
  const Case cases[] = {
      {"no page has called yet", milliseconds(0), std::nullopt, milliseconds(0)},
      {"the pages rested long before", milliseconds(0), -milliseconds(500), milliseconds(0)},
      {"a call just before the ask", milliseconds(0), -milliseconds(30), milliseconds(70)},
      {"a call just now", milliseconds(400), milliseconds(400), milliseconds(100)},
      {"rested exactly the quiet span", milliseconds(400), milliseconds(300), milliseconds(0)},
      {"calls that never stop meet the longest wait", milliseconds(950), milliseconds(950), milliseconds(50)},
      {"past the longest wait", milliseconds(1200), milliseconds(1199), milliseconds(0)},
  };
  for (const auto& c : cases) {
    std::optional<Clock::time_point> last;
    if (c.last_call) last = asked + *c.last_call;
    EXPECT_EQ(SpareSchedule::wait(asked + c.now, last, asked), c.wait) << c.what;
  }
}

}  // namespace
}  // namespace ovra::shell
