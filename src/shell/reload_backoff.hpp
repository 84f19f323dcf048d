// How soon the pages are loaded again after their web process has died: at once the first time,
// then later each time it dies again before a reloaded page has run, and never again once it has
// died that way several times in a row.
#pragma once

#include <chrono>
#include <optional>

namespace ovra::shell {

class ReloadBackoff {
 public:
  static constexpr int attempts = 5;

  // A death of the web process: the wait before the next reload, or none once `attempts`
  // deaths came in a row.
  std::optional<std::chrono::milliseconds> next_wait();
  // A reloaded page has called the host: the next death starts over.
  void recovered() { deaths_in_a_row_ = 0; }
  int deaths_in_a_row() const { return deaths_in_a_row_; }

 private:
  int deaths_in_a_row_ = 0;
};

}  // namespace ovra::shell
