// A shortcut handler that announces each press to every window as an event with a null payload.
#pragma once

#include <string>

#include "platform/global_shortcuts.hpp"
#include "shell/app_handle.hpp"

namespace ovra::shell {

inline platform::GlobalShortcuts::Handler announce_presses(AppHandle& app, std::string event) {
  return [&app, event = std::move(event)](platform::ShortcutState state) {
    if (state == platform::ShortcutState::pressed) app.emit(event, nullptr);
  };
}

}  // namespace ovra::shell
