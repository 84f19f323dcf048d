// How many of our web views are still alive, counted from their creation to their finalization:
// a closed window whose view is still referenced somewhere keeps its page, and its memory, in the
// shared web process. Tests read the count from stderr, where each change is said in one line.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace ovra::shell {

class LiveViews {
 public:
  // Main thread. Counts `view` until GLib finalizes it.
  void track(WebKitWebView* view);

 private:
  struct Count {
    int alive = 0;
    void changed(int by);
  };
  // Shared with each view's token: a view may outlive the application that counted it.
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace ovra::shell
