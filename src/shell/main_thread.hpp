// GTK and WebKit are called from the main thread only. Debug and test builds check it at the top
// of each main-only method and end the process there, loudly, when another thread calls: such a
// call would otherwise race the main loop and fail somewhere else, much later, or not at all.
#pragma once

#include <thread>

namespace ovra::shell {

// The thread an object was made on.
class HomeThread {
 public:
  HomeThread() : id_(std::this_thread::get_id()) {}
  bool is_current() const { return std::this_thread::get_id() == id_; }

 private:
  std::thread::id id_;
};

// Says which method was called from which thread, and aborts.
[[noreturn]] void called_off_main_thread(const char* method);

}  // namespace ovra::shell

#if defined(OVRA_MAIN_THREAD_CHECKS) || !defined(NDEBUG)
#define OVRA_MAIN_THREAD_ONLY(on_main_thread)                                          \
  do {                                                                                 \
    if (!(on_main_thread)) ::ovra::shell::called_off_main_thread(__PRETTY_FUNCTION__); \
  } while (false)
#else
#define OVRA_MAIN_THREAD_ONLY(on_main_thread) \
  do {                                        \
  } while (false)
#endif
