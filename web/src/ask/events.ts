// Every named event between the host and the pages, with its payload, and typed ways to send and hear them.
import { emit, listen, type UnlistenFn } from "../lib/event";

type Empty = Record<string, never>;

export type ScreenshotsLostReason = "capture_error" | "transcription_error";

/** Sent by the host; payloads are null except for the start-at-login state. */
export interface HostEvents {
  "ask-hotkey-triggered": null;
  "response-popup-shown": null;
  "response-popup-hidden": null;
  "autostart-updated": boolean;
  "open-settings": null;
}

/** Sent by the pages. */
export interface PageEvents {
  "config-updated": Empty;
  "input-submit": { text: string };
  "input-cancel": Empty;
  "input-switch-to-listening": Empty;
  "input-switch-blocked": { message: string };
  "manual-screenshot-capture": Empty;
  "screenshot-captured": { count: number; thumbnails: string[] };
  "screenshot-limit-reached": { limit: number };
  "screenshots-lost": { count: number; reason: ScreenshotsLostReason };
  "popup-ready": Empty;
  "stream-token": { token: string };
  "stream-complete": Empty;
  "stream-cancel": Empty;
  "session-reset": Empty;
  "session-reset-with-input": Empty;
  "reply-requested": Empty;
  "session-context-updated": { goal: string | null; exchangeCount: number; hasHistory: boolean };
  "show-error": string;
  // The listening page sends {} on its Escape key.
  "listening-cancel": Empty;
}

/** What a listener may receive: "listening-cancel" also comes from the host with null. */
export type EventPayloads = HostEvents &
  Omit<PageEvents, "listening-cancel"> & { "listening-cancel": null | Empty };

export type EventName = keyof EventPayloads;
export type PageEventName = keyof PageEvents;

export const EVENT_NAMES = [
  "ask-hotkey-triggered",
  "listening-cancel",
  "response-popup-shown",
  "response-popup-hidden",
  "autostart-updated",
  "open-settings",
  "config-updated",
  "input-submit",
  "input-cancel",
  "input-switch-to-listening",
  "input-switch-blocked",
  "manual-screenshot-capture",
  "screenshot-captured",
  "screenshot-limit-reached",
  "screenshots-lost",
  "popup-ready",
  "stream-token",
  "stream-complete",
  "stream-cancel",
  "session-reset",
  "session-reset-with-input",
  "reply-requested",
  "session-context-updated",
  "show-error",
] as const satisfies readonly EventName[];

/** Sends a page event to every window, this one included. A send that fails is ignored. */
export async function emitEvent<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void> {
  try {
    await emit(name, payload);
  } catch {
    // No sender acts on a failed send: the listeners simply miss the event.
  }
}

/** Listens in this window for an event from any sender; resolves to the function that stops listening. */
export function onEvent<K extends EventName>(
  name: K,
  handler: (payload: EventPayloads[K]) => void,
): Promise<UnlistenFn> {
  return listen<EventPayloads[K]>(name, (event) => handler(event.payload));
}

/** The start-at-login state an "autostart-updated" payload carries; a text counts as true when it reads "true". */
export function autostartState(payload: unknown): boolean {
  return typeof payload === "string" ? payload.toLowerCase() === "true" : payload === true;
}
