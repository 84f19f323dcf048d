/*
 * Runs one build function on a thread with a chosen stack size and returns what it made. The Job
 * on the caller's stack carries the function in and the result out; the join keeps it alive while
 * the thread uses it and makes the result ready to read afterwards.
 */
#include "app/context_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace ovra::app {
namespace {

struct Job {
  const std::function<shell::ShellContext()>* build;
  std::optional<shell::ShellContext> result;
};

void* run_job(void* raw) {
  auto* job = static_cast<Job*>(raw);
  pthread_setname_np(pthread_self(), "ovra-context");
  // An exception leaving a thread's start function would end the process through std::terminate.
  // Caught here, it leaves result empty, which the caller turns into exit code 101.
  try {
    job->result = (*job->build)();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "building the application context failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "building the application context failed\n");
  }
  return nullptr;
}

}  // namespace

shell::ShellContext build_context_on_thread(const std::function<shell::ShellContext()>& build) {
  Job job{&build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, &run_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    // pthread_create returns its error code instead of setting errno.
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(created));
    std::fflush(stderr);
    _exit(101);
  }
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "the generated application context panicked during creation\n");
    std::fflush(stderr);
    _exit(101);
  }
  return std::move(*job.result);
}

}  // namespace ovra::app
