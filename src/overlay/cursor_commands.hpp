// The pointer and recording-cursor commands. Main thread (the cursor commands); the pointer
// command works on any thread.
#pragma once

#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::overlay {

void get_cursor_position(shell::AppHandle& app, shell::CommandCall& call);  // {"x":X,"y":Y}
void start_recording_mode(shell::AppHandle& app, shell::CommandCall& call);
void stop_recording_mode(shell::AppHandle& app, shell::CommandCall& call);

}  // namespace ovra::overlay
