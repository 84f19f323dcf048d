// WebKitGTK 2.50 tells the application nothing when its network process dies, and the page loads
// on our own schemes that were under way then never settle in the page (their answers go
// nowhere). This watches the network process, a child of this process, for its end. Delete it once
// WebKit fails those loads itself.
#pragma once

#include <glib.h>

#include <functional>
#include <optional>
#include <utility>

#include "base/unique_fd.hpp"
#include "platform/glib_handles.hpp"

namespace ovra::shell {

class NetworkProcessWatch {
 public:
  explicit NetworkProcessWatch(std::function<void()> ended) : ended_(std::move(ended)) {}
  NetworkProcessWatch(const NetworkProcessWatch&) = delete;
  NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

  // Main thread. Starts watching the network process when one runs and none is watched; WebKit
  // starts a new one when a page needs it.
  void arm();

 private:
  static gboolean on_end(int fd, GIOCondition, gpointer self);
  void disarm();

  std::function<void()> ended_;
  UniqueFd process_fd_;
  platform::GSourcePtr source_;      // after the descriptor it watches: gone before it is closed
  std::optional<gint64> looked_at_;  // monotonic microseconds
};

}  // namespace ovra::shell
