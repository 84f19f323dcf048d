#include "shell/main_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace ovra::shell {

void called_off_main_thread(const char* method) {
  std::fprintf(stderr, "%s was called off the main thread (thread %zu); aborting\n", method,
               std::hash<std::thread::id>{}(std::this_thread::get_id()));
  std::fflush(stderr);
  std::abort();
}

}  // namespace ovra::shell
