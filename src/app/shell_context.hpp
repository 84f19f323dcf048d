// The shell's view of the application context.
#pragma once

#include "context/app_context.hpp"
#include "shell/shell_context.hpp"

namespace ovra::app {

shell::ShellContext shell_context_from(const context::AppContext& context);

}  // namespace ovra::app
