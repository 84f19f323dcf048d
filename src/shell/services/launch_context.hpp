// The launch context of every program started for the user.
#pragma once

#include <gio/gio.h>

#include "platform/launch_environment.hpp"
#include "shell/gobject_ptr.hpp"

namespace ovra::shell {

// Gives the started program each variable of `environment` back as the session set it, or takes it
// away where the session had none; the rest of this process's environment is passed on.
GObjectPtr<GAppLaunchContext> session_launch_context(const platform::LaunchEnvironment& environment);

}  // namespace ovra::shell
