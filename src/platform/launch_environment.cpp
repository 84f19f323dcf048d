/*
 * Copies the named variables out of the process environment in the order given, keeping an unset
 * one apart from an empty one.
 */
#include "platform/launch_environment.hpp"

#include <cstdlib>

namespace ovra::platform {

LaunchEnvironment LaunchEnvironment::as_the_session_set(std::initializer_list<const char*> names) {
  LaunchEnvironment environment;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    environment.session_values_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  return environment;
}

}  // namespace ovra::platform
