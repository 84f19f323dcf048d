/*
 * Delays building the spares until the pages have been quiet, with a cap on the delay. spare_asked
 * starts one timer; when it fires, on_timer works out the wait again from the latest page call and
 * either arms a new timer or runs due_.
 */
#include "shell/spare_schedule.hpp"

#include <algorithm>

#include "base/callback_guard.hpp"

namespace ovra::shell {

SpareSchedule::Clock::duration SpareSchedule::wait(Clock::time_point now, std::optional<Clock::time_point> last_call,
                                                   Clock::time_point asked) {
  const Clock::time_point rested = last_call ? *last_call + quiet : now;
  // Asked at 0 ms, with a last call at 940, the wait at 950 is 50 ms: the cap at 1000 comes before
  // the rest at 1040.
  return std::max(Clock::duration::zero(), std::min(asked + longest, rested) - now);
}

void SpareSchedule::spare_asked() {
  if (asked_) return;
  asked_ = Clock::now();
  arm(wait(*asked_, last_call_, *asked_));
}

void SpareSchedule::arm(Clock::duration after) {
  // Rounding up keeps the timer from firing just before the time is due.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(after).count();
  timer_.reset(g_timeout_source_new(static_cast<guint>(ms)));
  g_source_set_callback(timer_.get(), &SpareSchedule::on_timer, this, nullptr);
  g_source_attach(timer_.get(), nullptr);
}

gboolean SpareSchedule::on_timer(gpointer self) {
  auto* schedule = static_cast<SpareSchedule*>(self);
  schedule->timer_.reset();  // GLib holds the source it dispatches until this returns
  if (const auto left = wait(Clock::now(), schedule->last_call_, *schedule->asked_); left > Clock::duration::zero()) {
    schedule->arm(left);
    return G_SOURCE_REMOVE;
  }
  // Cleared first, so that due_ can ask for spares again.
  schedule->asked_.reset();
  guard_callback("readying the spare windows", [&] { schedule->due_(); });
  return G_SOURCE_REMOVE;
}

}  // namespace ovra::shell
