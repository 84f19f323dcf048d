// Bringing an overlay window to the foreground and handing its page the keyboard focus.
#pragma once

#include <string_view>

#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Worker thread; blocks up to five tries with 50 ms waits. Prints "Focus confirmed on attempt {}"
// once the window is seen in front; gives up silently, and at once when the window is gone.
void force_focus_window(shell::AppHandle& app, std::string_view label, unsigned long xid);

// Worker thread: force_focus_window, then the page's focus hook, when the window still exists.
void bring_forward_and_focus(shell::AppHandle& app, std::string_view label, unsigned long xid);

}  // namespace ovra::overlay
