// Every named event between the host and the pages, with its payload, and the typed `emit` and
// `listen` that are the pages' only way to send and hear them.
import { listenEvent, sendEvent, type UnlistenFn } from "./eventWire";

export type { UnlistenFn };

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

// The names once more as a record of the map's keys: the compiler refuses a name missing from it,
// or one the map does not have.
const EVENT_KEYS: { readonly [K in EventName]: null } = {
  "ask-hotkey-triggered": null,
  "listening-cancel": null,
  "response-popup-shown": null,
  "response-popup-hidden": null,
  "autostart-updated": null,
  "open-settings": null,
  "config-updated": null,
  "input-submit": null,
  "input-cancel": null,
  "input-switch-to-listening": null,
  "input-switch-blocked": null,
  "manual-screenshot-capture": null,
  "screenshot-captured": null,
  "screenshot-limit-reached": null,
  "screenshots-lost": null,
  "popup-ready": null,
  "stream-token": null,
  "stream-complete": null,
  "stream-cancel": null,
  "session-reset": null,
  "session-reset-with-input": null,
  "reply-requested": null,
  "session-context-updated": null,
  "show-error": null,
};

export const EVENT_NAMES = Object.keys(EVENT_KEYS) as EventName[];

/** Sends a page event to every window, this one included; rejects when the host did not take it. */
export function emit<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void> {
  return sendEvent(name, payload);
}

/** Listens in this window for an event from any sender; resolves to the function that stops listening. */
export function listen<K extends EventName>(
  name: K,
  handler: (payload: EventPayloads[K]) => void,
): Promise<UnlistenFn> {
  return listenEvent<EventPayloads[K]>(name, (event) => handler(event.payload));
}

/** The start-at-login state an "autostart-updated" payload carries; a text counts as true when it reads "true". */
export function autostartState(payload: unknown): boolean {
  return typeof payload === "string" ? payload.toLowerCase() === "true" : payload === true;
}
