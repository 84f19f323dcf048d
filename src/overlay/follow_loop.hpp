// Keeps an overlay window beside the moving pointer and, for the windows that take the focus,
// brings the window back to the foreground when the pointer has moved and the focus is elsewhere.
#pragma once

#include <memory>

#include "overlay/overlay_state.hpp"
#include "overlay/overlay_window.hpp"
#include "platform/x11_pointer.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Set while a focus step for the window is under way: the window task's own, or one the loop
// started. The loop goes on moving the window but checks no focus meanwhile. Main thread.
using FocusBusy = std::shared_ptr<bool>;

// Main thread. A main-loop timer of 16 ms that ends at the first tick that finds the window gone;
// no timer runs while no overlay exists. `placed` is where the show put the window: the loop moves
// it only once the pointer asks for another place, not again while the window manager maps it.
void start_follow_loop(shell::AppHandle& app, const OverlayKind& kind, Opening opening,
                       OverlayState::Generation generation, FocusBusy focus_busy, platform::PointerPosition placed);

// Whether the pointer has moved more than 10 pixels from where the focus was last checked.
bool beyond_focus_radius(platform::PointerPosition checked, platform::PointerPosition now);

}  // namespace ovra::overlay
