// A question for the main thread, asked from a worker that waits for the answer.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Long enough for any busy main loop; a loop that has ended never answers, and the worker must
// not wait for it forever (the pool joins its threads when the application goes).
inline constexpr std::chrono::seconds main_answer_limit{2};

// Runs `job` on the main thread and returns its answer; nullopt when none came within the limit.
// On the main thread itself the job runs at once.
template <class Job>
auto ask_main(shell::AppHandle& app, Job job) -> std::optional<std::invoke_result_t<Job&>> {
  using Answer = std::invoke_result_t<Job&>;
  if (app.on_main_thread()) return job();
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answer = promise->get_future();
  app.run_on_main([promise, job = std::move(job)]() mutable { promise->set_value(job()); });
  if (answer.wait_for(main_answer_limit) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace ovra::overlay
