// Turns the next key combination pressed anywhere in the page into hotkey text.
import { useEffect, useRef } from "react";

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta"]);
// The click that starts a recording must not end it.
const ARM_DELAY_MS = 100;

export type RecordedKey = Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey">;

function keyName(key: string): string {
  if (key === " ") return "Space";
  if ([...key].length === 1) return key.toUpperCase();
  return key.charAt(0).toUpperCase() + key.slice(1);
}

/** The hotkey text of a key press, modifiers in the order Ctrl, Alt, Shift, Meta; null for a modifier alone. */
export function hotkeyFromKey(event: RecordedKey): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const modifiers = [
    event.ctrlKey && "Ctrl",
    event.altKey && "Alt",
    event.shiftKey && "Shift",
    event.metaKey && "Meta",
  ].filter((name): name is string => typeof name === "string");
  return [...modifiers, keyName(event.key)].join("+");
}

/**
 * While `recording`, the next non-modifier key press ends the recording with its text and any click
 * cancels it. The listeners are installed 100 ms after the recording starts and removed when it ends.
 */
export function useHotkeyRecorder(recording: boolean, onRecorded: (hotkey: string) => void, onCancel: () => void): void {
  const handlers = useRef({ onRecorded, onCancel });
  handlers.current = { onRecorded, onCancel };

  useEffect(() => {
    if (!recording) return;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const text = hotkeyFromKey(event);
      if (text === null) return;
      console.log(`[HotkeyRecorder] recorded ${text}`);
      handlers.current.onRecorded(text);
    };
    const onClick = () => handlers.current.onCancel();
    let installed = false;
    const timer = setTimeout(() => {
      window.addEventListener("keydown", onKeyDown, true);
      window.addEventListener("click", onClick, true);
      installed = true;
      console.log("[HotkeyRecorder] listening");
    }, ARM_DELAY_MS);
    return () => {
      clearTimeout(timer);
      if (installed) {
        window.removeEventListener("keydown", onKeyDown, true);
        window.removeEventListener("click", onClick, true);
      }
    };
  }, [recording]);
}
