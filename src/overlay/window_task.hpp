// The work behind a show command: clear away an old window of the label, build the new one
// beside the pointer, bring it forward and set it following the pointer.
#pragma once

#include "overlay/overlay_state.hpp"
#include "overlay/overlay_window.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Worker thread; blocks in its waits. Failures go to stderr only. Gives up quietly as soon as a
// later show or hide of the label has come in.
void run_show_task(shell::AppHandle& app, const OverlayKind& kind, OverlayState::Generation generation);

}  // namespace ovra::overlay
