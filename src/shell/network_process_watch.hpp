// WebKitGTK 2.50 tells the application nothing when its network process dies, and the page loads
// on our own schemes that were under way then never settle in the page: once the web process hears
// of the end, it stops every such load without failing it. It hears of it on its own time, often
// after we do, and stops the loads the pages started meanwhile as well. So this watches the network
// process, a child of this process, and tells of its end only once the web process has connected to
// a new one, which it does only after it has stopped the loads: a page told then fails the right
// calls, and the calls it makes next are not lost. Delete it once WebKit fails those loads itself.
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <utility>

#include "base/unique_fd.hpp"
#include "platform/glib_handles.hpp"

namespace ovra::shell {

class NetworkProcessWatch {
 public:
  struct Hooks {
    // The watched network process has ended.
    std::function<void()> ended;
    // Asks the pages to use their network connection: the web process connects to a new network
    // process on its first use after it has heard of the end; before that, a use changes nothing.
    std::function<void()> nudge;
    // The pages' web process has heard of the end and connected to a new network process (or has
    // not within ten seconds, which the wait takes for the same).
    std::function<void()> replaced;
  };

  explicit NetworkProcessWatch(Hooks hooks) : hooks_(std::move(hooks)) {}
  NetworkProcessWatch(const NetworkProcessWatch&) = delete;
  NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

  // Main thread. Starts watching the network process when one runs and none is watched; WebKit
  // starts a new one when a page needs it.
  void arm();

 private:
  static gboolean on_end(int fd, GIOCondition, gpointer self);
  static gboolean on_replacement_look(gpointer self);
  bool watch(pid_t pid);

  Hooks hooks_;
  UniqueFd process_fd_;
  platform::GSourcePtr source_;       // after the descriptor it watches: gone before it is closed
  platform::GSourcePtr replacement_;  // looks for the next network process while there is none
  int replacement_looks_ = 0;
  std::optional<gint64> looked_at_;  // monotonic microseconds
};

}  // namespace ovra::shell
