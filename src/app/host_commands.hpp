// The host's 26 named commands.
#pragma once

#include "shell/command_registry.hpp"

namespace ovra::app {

void declare_host_commands(shell::CommandRegistry& commands);

}  // namespace ovra::app
