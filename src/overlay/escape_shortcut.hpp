// Escape as a system-wide shortcut while the listening card is open: a press announces
// "listening-cancel" to every window.
#pragma once

#include "base/result.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Main thread. Replaces a registration left by an earlier card. A failure has been printed to
// stderr already; the card works on without it (its own Escape key still cancels).
Result<void> register_escape_shortcut(shell::AppHandle& app);

// Main thread. Also fine when Escape is not registered.
void release_escape_shortcut(shell::AppHandle& app);

}  // namespace ovra::overlay
