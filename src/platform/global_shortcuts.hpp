// System-wide shortcuts: a key combination that reaches the host whatever window has the focus.
#pragma once

#include <functional>

#include "base/result.hpp"
#include "platform/hotkey_text.hpp"

namespace ovra::platform {

enum class ShortcutState { pressed, released };

class GlobalShortcuts {
 public:
  using Handler = std::function<void(ShortcutState)>;

  virtual ~GlobalShortcuts() = default;
  // Main thread. The handler runs on the main thread for each press (a held key gives one) and
  // each release. Errors are in diagnostic form: `AlreadyRegistered("Ctrl+K")`,
  // `FailedToRegister("...")`.
  virtual Result<void> register_shortcut(const ParsedHotkey& hotkey, Handler handler) = 0;
  // Main thread. `NotRegistered("Ctrl+K")` when this process holds no such shortcut.
  virtual Result<void> unregister(const ParsedHotkey& hotkey) = 0;
  virtual bool is_registered(const ParsedHotkey& hotkey) const = 0;
};

}  // namespace ovra::platform
