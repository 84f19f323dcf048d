// The one ordered queue of work for the main thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "shell/main_thread.hpp"

namespace ovra::shell {

class MainQueue {
 public:
  // Must be constructed on the thread that runs the default GLib main context.
  MainQueue();
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Jobs run on the main thread in the order posted, from any thread.
  void post(std::function<void()> job);
  bool on_main_thread() const { return main_thread_.is_current(); }

 private:
  static int dispatch(void* self);
  void drain();

  HomeThread main_thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  unsigned source_id_ = 0;
};

}  // namespace ovra::shell
