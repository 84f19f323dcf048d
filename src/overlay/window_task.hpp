// The work behind a show command: clear away an old window of the label, take the label's spare,
// place it beside the pointer, show it, bring it forward and set it following the pointer.
#pragma once

#include "overlay/overlay_state.hpp"
#include "overlay/overlay_window.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Main thread. Its waits are main-loop timers and window signals, so it returns at once.
// Failures go to stderr only. Gives up quietly as soon as a later show or hide of the label has
// come in.
void start_show_task(shell::AppHandle& app, const OverlayKind& kind, OverlayState::Generation generation);

}  // namespace ovra::overlay
