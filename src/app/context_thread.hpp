// Builds the application context on a thread of its own with an 8 MiB stack.
#pragma once

#include <functional>

#include "shell/shell_context.hpp"

namespace ovra::app {

inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

// Runs `build` on the context-building thread and hands its result back. A thread that cannot
// be created, or a build that fails, ends the process with exit code 101 before any window.
shell::ShellContext build_context_on_thread(const std::function<shell::ShellContext()>& build);

}  // namespace ovra::app
