/*
 * Parses a written key combination into modifier bits, a keysym and one canonical text.
 * parse_hotkey cuts the text at the plus signs, looks up all parts but the last as modifiers and
 * gives the last to key_of. That tries the named keys, then the function keys, then a single
 * character. Different spellings of one combination end in the same result, and failures come back
 * as a kind with the offending text in quotes.
 */
#include "platform/hotkey_text.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <vector>

namespace ovra::platform {
namespace {

// Several tokens may share one canonical name: "esc" and "escape" both come out as "Escape".
struct NamedKey {
  std::string_view token;      // lower case, as compared
  std::string_view canonical;  // as the hotkey recorder writes it
  const char* keyval_name;
};

constexpr NamedKey named_keys[] = {
    {"space", "Space", "space"},
    {"enter", "Enter", "Return"},
    {"return", "Enter", "Return"},
    {"tab", "Tab", "Tab"},
    {"escape", "Escape", "Escape"},
    {"esc", "Escape", "Escape"},
    {"backspace", "Backspace", "BackSpace"},
    {"delete", "Delete", "Delete"},
    {"del", "Delete", "Delete"},
    {"insert", "Insert", "Insert"},
    {"home", "Home", "Home"},
    {"end", "End", "End"},
    {"pageup", "PageUp", "Page_Up"},
    {"pagedown", "PageDown", "Page_Down"},
    {"arrowup", "ArrowUp", "Up"},
    {"arrowdown", "ArrowDown", "Down"},
    {"arrowleft", "ArrowLeft", "Left"},
    {"arrowright", "ArrowRight", "Right"},
    {"up", "ArrowUp", "Up"},
    {"down", "ArrowDown", "Down"},
    {"left", "ArrowLeft", "Left"},
    {"right", "ArrowRight", "Right"},
    {"capslock", "CapsLock", "Caps_Lock"},
    {"numlock", "NumLock", "Num_Lock"},
    {"scrolllock", "ScrollLock", "Scroll_Lock"},
    {"pause", "Pause", "Pause"},
    {"printscreen", "PrintScreen", "Print"},
    {"contextmenu", "ContextMenu", "Menu"},
    {"altgraph", "AltGraph", "ISO_Level3_Shift"},
    {"clear", "Clear", "Clear"},
    {"help", "Help", "Help"},
    {"audiovolumeup", "AudioVolumeUp", "XF86AudioRaiseVolume"},
    {"audiovolumedown", "AudioVolumeDown", "XF86AudioLowerVolume"},
    {"audiovolumemute", "AudioVolumeMute", "XF86AudioMute"},
    {"mediaplaypause", "MediaPlayPause", "XF86AudioPlay"},
    {"mediastop", "MediaStop", "XF86AudioStop"},
    {"mediatracknext", "MediaTrackNext", "XF86AudioNext"},
    {"mediatrackprevious", "MediaTrackPrevious", "XF86AudioPrev"},
};

struct Modifier {
  std::string_view token;
  HotkeyModifier bit;
};

constexpr Modifier modifier_names[] = {
    {"ctrl", hotkey_ctrl}, {"control", hotkey_ctrl}, {"alt", hotkey_alt},      {"shift", hotkey_shift},
    {"meta", hotkey_meta}, {"cmd", hotkey_meta},     {"command", hotkey_meta}, {"win", hotkey_meta},
};

std::string_view trim(std::string_view text) {
  // The cast matters: isspace is undefined for negative values, which the bytes of non-ASCII
  // characters can be where char is signed.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds byte by byte, which suits the ASCII names in the tables. Single characters are folded by
// code point in character_key instead.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Escapes quotes and backslashes, so the value's end stays recognisable whatever was typed.
Error diagnostic(std::string_view kind, std::string_view value) {
  std::string quoted;
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fail(std::string(kind) + "(\"" + quoted + "\")");
}

struct Key {
  unsigned long keysym;
  std::string canonical;
};

// "F1" .. "F24".
std::optional<Key> function_key(const std::string& token) {
  if (token.size() < 2 || token.size() > 3 || token[0] != 'f') return std::nullopt;
  // Only digits may reach stoi, which throws on text without a number.
  if (!std::all_of(token.begin() + 1, token.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  const int number = std::stoi(token.substr(1));
  // A leading zero is refused, so "F01" is no second spelling of "F1".
  if (number < 1 || number > 24 || token[1] == '0') return std::nullopt;
  const std::string name = "F" + std::to_string(number);
  return Key{gdk_keyval_from_name(name.c_str()), name};
}

// One character, as a layout produces it: "A", "1", "!", "é".
std::optional<Key> character_key(std::string_view token) {
  // The copy supplies the terminating zero that a view into the middle of the hotkey text lacks.
  const std::string text(token);
  const gunichar c = g_utf8_get_char_validated(text.c_str(), static_cast<gssize>(text.size()));
  // The two values are GLib's marks for invalid and for incomplete UTF-8. Blanks and control
  // characters fail the graph test.
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isgraph(c)) {
    return std::nullopt;
  }
  // Only the first character was decoded above, so a longer token such as "ab" is turned away
  // here.
  if (g_utf8_next_char(text.c_str()) != text.c_str() + text.size()) return std::nullopt;
  const gunichar lower = g_unichar_tolower(c);
  // Written upper case, as key caps are, unless the upper case is another key's: "ſ" and "ı"
  // upper-case to "S" and "I", which would read back as "s" and "i".
  const gunichar upper = g_unichar_toupper(c);
  // Zero-filled and longer than any UTF-8 sequence GLib writes, so the text always ends in a zero.
  char shown[8] = {};
  g_unichar_to_utf8(g_unichar_tolower(upper) == lower ? upper : lower, shown);
  // The keysym is that of the lower-case letter, so "K" and "k" mean the same key; Shift counts
  // only when written as a modifier.
  return Key{gdk_unicode_to_keyval(lower), shown};
}

// character_key gets the token as written, not the folded copy. A lone "f" is too short for
// function_key and so ends up as a character.
std::optional<Key> key_of(std::string_view token) {
  const std::string folded = lower(token);
  for (const auto& named : named_keys) {
    if (named.token == folded) return Key{gdk_keyval_from_name(named.keyval_name), std::string(named.canonical)};
  }
  if (auto key = function_key(folded)) return key;
  return character_key(token);
}

}  // namespace

Result<ParsedHotkey> parse_hotkey(std::string_view text) {
  const std::string_view whole = trim(text);
  if (whole.empty()) return diagnostic("Empty", whole);

  std::vector<std::string_view> tokens;
  for (std::size_t start = 0;;) {
    const std::size_t plus = whole.find('+', start);
    // Each part is trimmed, so "ctrl + k" gives "ctrl" and "k". The loop adds at least one part,
    // which makes tokens.back() valid below.
    tokens.push_back(trim(whole.substr(start, plus == std::string_view::npos ? whole.npos : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Plus is always a separator, so "Ctrl+" and "Ctrl++" leave empty parts and are refused.
  if (std::any_of(tokens.begin(), tokens.end(), [](std::string_view t) { return t.empty(); })) {
    return diagnostic("EmptyToken", whole);
  }

  ParsedHotkey parsed;
  // A single token skips this loop, so a key without modifiers is valid. A repeated modifier just
  // sets its bit again.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string folded = lower(tokens[i]);
    auto it = std::find_if(std::begin(modifier_names), std::end(modifier_names),
                           [&](const Modifier& m) { return m.token == folded; });
    if (it == std::end(modifier_names)) return diagnostic("UnknownModifier", tokens[i]);
    parsed.modifiers |= it->bit;
  }
  auto key = key_of(tokens.back());
  // Both values mean that GDK has no keysym for the name or character.
  if (!key || key->keysym == 0 || key->keysym == GDK_KEY_VoidSymbol) {
    return diagnostic("UnknownKey", tokens.back());
  }
  parsed.keysym = key->keysym;
  // The fixed order makes the text independent of the input's order: "shift+control+k" becomes
  // "Ctrl+Shift+K".
  for (const auto& [bit, name] : {std::pair{hotkey_ctrl, "Ctrl+"}, std::pair{hotkey_alt, "Alt+"},
                                  std::pair{hotkey_shift, "Shift+"}, std::pair{hotkey_meta, "Meta+"}}) {
    if (parsed.modifiers & bit) parsed.text += name;
  }
  parsed.text += key->canonical;
  return parsed;
}

}  // namespace ovra::platform
