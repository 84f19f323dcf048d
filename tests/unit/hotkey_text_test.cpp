/*
 * Pins what parse_hotkey makes of a typed key combination: one canonical spelling, a modifier mask
 * and a GDK keysym, or an error text that names the offending part. One table holds accepted
 * texts, a second refused ones, and a last test compares parsed values with each other.
 */
#include "platform/hotkey_text.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

// An accepted text and its expected result. The keysym is that of the unshifted letter:
// "Ctrl+Shift+A" expects GDK_KEY_a, with Shift in the mask only. A bare key has mask 0.
struct Parsed {
  const char* text;
  const char* canonical;
  unsigned modifiers;
  unsigned keysym;
};

TEST(HotkeyText, ParsesRecordedKeysAndAliases) {
  // Modifiers come out as Ctrl, Alt, Shift, Meta whatever order they were typed in.
  const Parsed cases[] = {
      {"Alt+Space", "Alt+Space", hotkey_alt, GDK_KEY_space},
      {"  Alt+Space  ", "Alt+Space", hotkey_alt, GDK_KEY_space},
      {" ctrl + shift + a ", "Ctrl+Shift+A", hotkey_ctrl | hotkey_shift, GDK_KEY_a},
      {"Control+Esc", "Ctrl+Escape", hotkey_ctrl, GDK_KEY_Escape},
      {"Escape", "Escape", 0, GDK_KEY_Escape},
      {"Win+K", "Meta+K", hotkey_meta, GDK_KEY_k},
      {"Cmd+K", "Meta+K", hotkey_meta, GDK_KEY_k},
      {"Command+K", "Meta+K", hotkey_meta, GDK_KEY_k},
      {"Meta+Alt+Ctrl+Shift+K", "Ctrl+Alt+Shift+Meta+K", hotkey_ctrl | hotkey_alt | hotkey_shift | hotkey_meta,
       GDK_KEY_k},
      {"Ctrl+Alt+K", "Ctrl+Alt+K", hotkey_ctrl | hotkey_alt, GDK_KEY_k},
      {"Shift+!", "Shift+!", hotkey_shift, GDK_KEY_exclam},
      {"Ctrl+1", "Ctrl+1", hotkey_ctrl, GDK_KEY_1},
      {"Alt+/", "Alt+/", hotkey_alt, GDK_KEY_slash},
      {"Alt+É", "Alt+É", hotkey_alt, GDK_KEY_eacute},
      // Their upper case is another key's, so they stay as typed.
      {"Alt+ſ", "Alt+ſ", hotkey_alt, gdk_unicode_to_keyval(0x017F)},
      {"Alt+ı", "Alt+ı", hotkey_alt, GDK_KEY_idotless},
      {"Enter", "Enter", 0, GDK_KEY_Return},
      {"Tab", "Tab", 0, GDK_KEY_Tab},
      {"Backspace", "Backspace", 0, GDK_KEY_BackSpace},
      {"Ctrl+ArrowUp", "Ctrl+ArrowUp", hotkey_ctrl, GDK_KEY_Up},
      {"arrowleft", "ArrowLeft", 0, GDK_KEY_Left},
      {"PageDown", "PageDown", 0, GDK_KEY_Page_Down},
      {"Alt+F9", "Alt+F9", hotkey_alt, GDK_KEY_F9},
      {"F24", "F24", 0, GDK_KEY_F24},
      {"PrintScreen", "PrintScreen", 0, GDK_KEY_Print},
      {"ContextMenu", "ContextMenu", 0, GDK_KEY_Menu},
      {"AudioVolumeUp", "AudioVolumeUp", 0, GDK_KEY_AudioRaiseVolume},
  };
  for (const auto& c : cases) {
    auto parsed = parse_hotkey(c.text);
    // The checks below dereference the result, so a refused text must end the test here.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->text, c.canonical) << c.text;
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
  }
}

// The last token is read as the key, so "Ctrl+Shift" has the unknown key "Shift". A plus sign only
// separates: "Ctrl++" leaves empty tokens. EmptyToken quotes the whole text, the Unknown errors
// just the token, with its quotes escaped.
TEST(HotkeyText, RefusesWhatCannotBeGrabbed) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Empty(\"\")"},
      {"   ", "Empty(\"\")"},
      {"Ctrl++", "EmptyToken(\"Ctrl++\")"},
      {"Ctrl+", "EmptyToken(\"Ctrl+\")"},
      {"Option+A", "UnknownModifier(\"Option\")"},
      {"Ctrl+Shift", "UnknownKey(\"Shift\")"},
      {"Spacebar", "UnknownKey(\"Spacebar\")"},
      {"F25", "UnknownKey(\"F25\")"},
      {"F0", "UnknownKey(\"F0\")"},
      {"Alt+Dead", "UnknownKey(\"Dead\")"},
      {"Ctrl+\"x\"", "UnknownKey(\"\\\"x\\\"\")"},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_hotkey(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error(), error) << text;
  }
}

TEST(HotkeyText, SpellingsOfOneCombinationAreEqual) {
  EXPECT_EQ(*parse_hotkey("ctrl+alt+k"), *parse_hotkey("Alt+Control+K"));
  // One extra modifier is enough to make two combinations differ.
  EXPECT_FALSE(*parse_hotkey("Ctrl+K") == *parse_hotkey("Ctrl+Shift+K"));
}

}  // namespace
}  // namespace ovra::platform
