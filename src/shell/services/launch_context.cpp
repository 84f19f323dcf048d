/*
 * Turns the recorded session variables into edits on a fresh GIO context, which the caller owns,
 * so this process's own environment is never touched.
 */
#include "shell/services/launch_context.hpp"

namespace ovra::shell {

GObjectPtr<GAppLaunchContext> session_launch_context(const platform::LaunchEnvironment& environment) {
  auto context = adopt(g_app_launch_context_new());
  for (const auto& [name, value] : environment.session_values()) {
    if (value) {
      g_app_launch_context_setenv(context.get(), name.c_str(), value->c_str());
    } else {
      g_app_launch_context_unsetenv(context.get(), name.c_str());
    }
  }
  return context;
}

}  // namespace ovra::shell
