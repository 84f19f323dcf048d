// The system-wide Ask hotkey: each press announces "ask-hotkey-triggered" to every window.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "shell/app_handle.hpp"

namespace ovra::ask {

// Main thread. Fails with "Ask hotkey cannot be empty", "Invalid Ask hotkey '{}': {}" or
// "Failed to register Ask hotkey: {}". Leaves any earlier registration alone.
Result<void> register_ask_hotkey(shell::AppHandle& app, std::string_view hotkey);

// The command body: releases `req.previousAsk` (silently, when it names a registered
// shortcut), then registers `req.ask`; replies null or the registration's error.
void reregister_global_hotkeys(shell::AppHandle& app, shell::CommandCall& call);

// The command body: how the Ask hotkey `hotkey` reaches Ovra on this desktop, for the settings'
// hotkey line: {"reach": "everywhere" (X11 session) | "desktop" (bound by the desktop) |
// "x11-windows" (heard only while an X11 window has the focus), "assignedTrigger": the desktop's
// own words for the trigger it assigned, or null, "problem": why the desktop binds none, or null,
// "askCommand": where it binds none, the command line a shortcut of the desktop's own can run}.
void ask_hotkey_reach(shell::AppHandle& app, shell::CommandCall& call);

}  // namespace ovra::ask
