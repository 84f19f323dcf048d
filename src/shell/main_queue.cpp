#include "shell/main_queue.hpp"

#include <glib.h>

#include "base/callback_guard.hpp"

namespace ovra::shell {

MainQueue::MainQueue() = default;

MainQueue::~MainQueue() {
  std::lock_guard lock(mutex_);
  if (source_id_) g_source_remove(source_id_);
}

void MainQueue::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  if (!source_id_) {
    // Default priority, so queued work is not starved by a busy idle loop of the web view.
    source_id_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::dispatch, this, nullptr);
  }
}

int MainQueue::dispatch(void* self) {
  static_cast<MainQueue*>(self)->drain();
  return G_SOURCE_REMOVE;
}

void MainQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(jobs_);
    source_id_ = 0;
  }
  for (auto& job : batch) {
    guard_callback("main-thread job failed", job);
  }
}

}  // namespace ovra::shell
