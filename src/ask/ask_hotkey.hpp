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

}  // namespace ovra::ask
