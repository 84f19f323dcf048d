// Bringing an overlay window to the foreground and handing its page the keyboard focus.
#pragma once

#include <functional>

#include "overlay/overlay_window.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Main thread. Up to five tries, 50 ms apart on a timer, to bring the window in front; prints
// "Focus confirmed on attempt {}" once it is seen there. `done` runs then, after the fifth try's
// wait, or at once when the window is gone.
void force_focus_window(shell::AppHandle& app, Opening opening, std::function<void()> done);

// Main thread: force_focus_window, then the page's focus hook when the window still exists, then `done`.
void bring_forward_and_focus(shell::AppHandle& app, Opening opening, std::function<void()> done);

}  // namespace ovra::overlay
