// The environment of the programs started for the user: the session's, not the one this process
// sets up for itself and its web processes.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovra::platform {

class LaunchEnvironment {
 public:
  using Variable = std::pair<std::string, std::optional<std::string>>;

  // Reads each variable as it stands now, so before this process changes any of them.
  static LaunchEnvironment as_the_session_set(std::initializer_list<const char*> names);

  // Each variable with the session's value, nullopt where the session had none.
  const std::vector<Variable>& session_values() const { return session_values_; }

 private:
  std::vector<Variable> session_values_;
};

}  // namespace ovra::platform
