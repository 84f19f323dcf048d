// The host's 25 named commands and their dispatch.
#pragma once

#include <span>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::app {

enum class CommandMode { sync, async };

using CommandBody = void (*)(shell::AppHandle& app, shell::CommandCall& call);

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  CommandBody body;
};

// In the order the dispatch tests them: by name length, then as listed.
std::span<const CommandEntry> command_table();

// Takes the call when its name is a host command (and answers it exactly once, now or from the
// worker pool); false, unanswered, otherwise.
bool invoke_handler(shell::AppHandle& app, shell::CommandCall& call);

}  // namespace ovra::app
