// Hotkey text ("Alt+Space", "Ctrl+Shift+F9", "Escape") parsed into what a key grab needs.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovra::platform {

enum HotkeyModifier : unsigned {
  hotkey_ctrl = 1u << 0,
  hotkey_alt = 1u << 1,
  hotkey_shift = 1u << 2,
  hotkey_meta = 1u << 3,  // the Super key
};

struct ParsedHotkey {
  unsigned modifiers = 0;    // HotkeyModifier bits
  unsigned long keysym = 0;  // the X keysym of the key
  std::string text;          // canonical form: "Ctrl+Alt+Shift+Meta+<Key>", for messages and lookup

  bool operator==(const ParsedHotkey& other) const { return modifiers == other.modifiers && keysym == other.keysym; }
};

// Tokens joined by "+", the key last, compared without regard to case; modifiers Ctrl, Alt,
// Shift and Meta with the aliases Control, Cmd, Command and Win; keys as the hotkey recorder
// names them (single characters, "Space", "Enter", "ArrowUp", "F9", ...) and the alias Esc.
// The error is in diagnostic form, e.g. `UnknownKey("Foo")`.
Result<ParsedHotkey> parse_hotkey(std::string_view text);

}  // namespace ovra::platform
