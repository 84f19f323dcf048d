import { describe, expect, it } from "vitest";
import { matchesHotkey, normalizeEventKey, normalizeHotkeyToken, type HotkeyEvent } from "./hotkey";

function press(key: string, held: Partial<Omit<HotkeyEvent, "key">> = {}): HotkeyEvent {
  return { key, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...held };
}

describe("matchesHotkey", () => {
  const cases: [string, string, HotkeyEvent, boolean][] = [
    ["plain key", "Tab", press("Tab"), true],
    ["unnamed modifier held", "Tab", press("Tab", { shiftKey: true }), false],
    ["two modifiers", "Ctrl+Shift+A", press("A", { ctrlKey: true, shiftKey: true }), true],
    ["modifier order does not matter", "Shift+Ctrl+A", press("A", { ctrlKey: true, shiftKey: true }), true],
    ["extra modifier held", "Ctrl+Shift+A", press("A", { ctrlKey: true, altKey: true, shiftKey: true }), false],
    ["named modifier not held", "Ctrl+Shift+A", press("A", { ctrlKey: true }), false],
    ["case and blanks", " ctrl + shift + a ", press("A", { ctrlKey: true, shiftKey: true }), true],
    ["control and esc aliases", "Control+Esc", press("Escape", { ctrlKey: true }), true],
    ["win alias", "Win+K", press("k", { metaKey: true }), true],
    ["cmd alias", "Cmd+K", press("k", { metaKey: true }), true],
    ["command alias", "Command+K", press("k", { metaKey: true }), true],
    ["meta", "Meta+K", press("k", { metaKey: true }), true],
    ["meta named but not held", "Meta+K", press("k"), false],
    ["space bar", "Space", press(" "), true],
    ["spacebar is no alias", "Spacebar", press(" "), false],
    ["unknown modifier name ignored", "Option+A", press("a"), true],
    ["empty text", "", press("a"), false],
    ["blanks only", "   ", press(" "), false],
    ["plus as key cannot be written", "Ctrl++", press("+", { ctrlKey: true }), false],
    ["ctrl alone as key", "Ctrl", press("Control", { ctrlKey: true }), false],
    ["shift alone as key", "Shift", press("Shift", { shiftKey: true }), false],
    // WebKitGTK reports the Super key as "Meta" with metaKey set.
    ["super alone as key", "Win", press("Meta", { metaKey: true }), false],
    ["super with a letter", "Win+E", press("e", { metaKey: true }), true],
    // AltGr is not Alt: it reports "AltGraph" and the character it produces, without altKey.
    ["altgr character", "@", press("@"), true],
    ["alt text against altgr character", "Alt+Q", press("@"), false],
    ["altgr key itself", "AltGraph", press("AltGraph"), true],
    ["alt text against altgr key", "Alt", press("AltGraph"), false],
    ["shifted digit compares by produced value", "Shift+1", press("!", { shiftKey: true }), false],
    ["shifted punctuation", "Shift+!", press("!", { shiftKey: true }), true],
    ["named key in odd case", "aRRowUP", press("ArrowUp"), true],
    ["function key", "F2", press("F2"), true],
    ["other function key", "F2", press("F3"), false],
  ];
  it.each(cases)("%s: %j", (_name, hotkey, event, expected) => {
    expect(matchesHotkey(event, hotkey)).toBe(expected);
  });
});

describe("normalization", () => {
  it.each([
    [" Esc ", "escape"],
    ["CMD", "meta"],
    ["Command", "meta"],
    ["win", "meta"],
    ["Control", "ctrl"],
    ["Alt", "alt"],
    ["Tab", "tab"],
  ])("token %j becomes %j", (token, expected) => {
    expect(normalizeHotkeyToken(token)).toBe(expected);
  });

  it.each([
    [" ", "space"],
    ["A", "a"],
    ["Escape", "escape"],
    ["  ", ""],
  ])("event key %j becomes %j", (key, expected) => {
    expect(normalizeEventKey(key)).toBe(expected);
  });
});
