/*
 * A fixed set of threads takes jobs from a mutex-guarded queue in the order they were spawned and
 * runs each with the lock released.
 */
#include "shell/worker_pool.hpp"

#include "base/callback_guard.hpp"

namespace ovra::shell {

WorkerPool::WorkerPool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
}

WorkerPool::~WorkerPool() {
  for (auto& thread : threads_) thread.request_stop();
  ready_.notify_all();
}

void WorkerPool::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // After a stop request this still returns true while jobs remain, so workers drain the queue
      // before they exit and the jthread destructors join them.
      if (!ready_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    guard_callback("worker task failed", job);
  }
}

}  // namespace ovra::shell
