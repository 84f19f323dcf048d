// The event service's calls, by any name: what the typed catalogue in events.ts and the page-global
// API are built on. Pages send and hear their events through events.ts, never through these.
import { invoke } from "./core";
import { internals } from "./internals";

export interface WireEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: WireEvent<T>) => void;
export type UnlistenFn = () => void;

// Listens in this window; the returned function stops listening.
export async function listenEvent<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const bridge = internals();
  let handlerId = 0;
  handlerId = bridge.registerHandler((name, payload) => handler({ event: name, id: handlerId, payload: payload as T }));
  let eventId: number;
  try {
    eventId = await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (error) {
    bridge.unregisterHandler(handlerId);
    throw error;
  }
  return () => {
    if (bridge.unregisterHandler(handlerId)) invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

export async function listenEventOnce<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const unlisten = await listenEvent<T>(event, (message) => {
    unlisten();
    handler(message);
  });
  return unlisten;
}

// Sends to every window listening for the event, this one included.
export async function sendEvent(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}

export async function sendEventTo(label: string, event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit_to", { target: { kind: "WebviewWindow", label }, event, payload: payload ?? null });
}
