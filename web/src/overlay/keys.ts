// Key handling shared by the overlay cards.
import { useCallback, useEffect, useRef } from "react";

/** The input and listening cards keep their key actions this far apart. */
export const CARD_ACTION_INTERVAL_MS = 400;

/**
 * One gate for all of a card's key actions: an action runs only when the previous one is at least
 * `intervalMs` old, so a held or doubled key yields one event. A refused action is dropped.
 */
export function useActionGate(intervalMs: number): (action: () => void) => void {
  const next = useRef(0);
  return useCallback(
    (action: () => void) => {
      const now = Date.now();
      if (now < next.current) return;
      next.current = now + intervalMs;
      action();
    },
    [intervalMs],
  );
}

/** Key-down on the whole window in the capture phase, ahead of any element, while `enabled`. */
export function useWindowKeys(handler: (event: KeyboardEvent) => void, enabled = true): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!enabled) return;
    const listener = (event: KeyboardEvent) => latest.current(event);
    window.addEventListener("keydown", listener, true);
    return () => window.removeEventListener("keydown", listener, true);
  }, [enabled]);
}
