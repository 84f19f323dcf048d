// When the spares asked for are built, and when a card kept for its next show starts its page over.
// Both are work in the web process that every page shares, so done while a page is busy they hold
// that page up: the input card's next spare, built as the card closed on a question, held that
// question's way to its provider up by some 30 ms, and the kept card's start over by up to some 10 ms.
// They wait until the pages have made no host call for a moment, and no longer than a second while
// the pages never rest (an answer streaming in).
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "platform/glib_handles.hpp"

namespace ovra::shell {

class SpareSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds quiet{100};
  static constexpr std::chrono::milliseconds longest{1000};

  // How long spares asked for at `asked` still wait at `now`, the pages' last call having come at
  // `last_call`; zero when they are due.
  static Clock::duration wait(Clock::time_point now, std::optional<Clock::time_point> last_call,
                              Clock::time_point asked);

  explicit SpareSchedule(std::function<void()> due) : due_(std::move(due)) {}
  SpareSchedule(const SpareSchedule&) = delete;
  SpareSchedule& operator=(const SpareSchedule&) = delete;

  // Main thread, as every call below. A page called the host.
  void page_called() { last_call_ = Clock::now(); }
  // A spare is waiting: `due` runs on the main loop once the pages rest.
  void spare_asked();

 private:
  static gboolean on_timer(gpointer self);
  void arm(Clock::duration after);

  std::function<void()> due_;
  std::optional<Clock::time_point> last_call_;
  std::optional<Clock::time_point> asked_;
  platform::GSourcePtr timer_;
};

}  // namespace ovra::shell
