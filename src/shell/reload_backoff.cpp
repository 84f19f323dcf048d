#include "shell/reload_backoff.hpp"

namespace ovra::shell {

std::optional<std::chrono::milliseconds> ReloadBackoff::next_wait() {
  ++deaths_in_a_row_;
  if (deaths_in_a_row_ >= attempts) return std::nullopt;
  if (deaths_in_a_row_ == 1) return std::chrono::milliseconds(0);
  // 1 s, 2 s, 4 s: a web process that cannot start is not started over and over.
  return std::chrono::milliseconds(1000 << (deaths_in_a_row_ - 2));
}

}  // namespace ovra::shell
