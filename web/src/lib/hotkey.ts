// Decides whether a key-down event in a page matches hotkey text such as "Ctrl+Shift+A" or "Tab".

export type HotkeyEvent = Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey">;

const ALIASES: Readonly<Record<string, string>> = {
  esc: "escape",
  cmd: "meta",
  command: "meta",
  win: "meta",
  control: "ctrl",
};

export function normalizeHotkeyToken(token: string): string {
  const lowered = token.trim().toLowerCase();
  return ALIASES[lowered] ?? lowered;
}

export function normalizeEventKey(key: string): string {
  return key === " " ? "space" : normalizeHotkeyToken(key);
}

/** Exactly the named modifiers must be held; a modifier name other than the four is ignored. */
export function matchesHotkey(event: HotkeyEvent, hotkey: string): boolean {
  const pieces = hotkey
    .trim()
    .split("+")
    .map(normalizeHotkeyToken)
    .filter((piece) => piece !== "");
  const key = pieces.pop();
  if (key === undefined) return false;
  const modifiers = new Set(pieces);
  return (
    event.ctrlKey === modifiers.has("ctrl") &&
    event.altKey === modifiers.has("alt") &&
    event.shiftKey === modifiers.has("shift") &&
    event.metaKey === modifiers.has("meta") &&
    normalizeEventKey(event.key) === key
  );
}
