import { invoke } from "./core";
import { internals } from "./internals";

export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: Event<T>) => void;
export type UnlistenFn = () => void;

// Listens in this window; the returned function stops listening.
export async function listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const bridge = internals();
  let handlerId = 0;
  handlerId = bridge.registerHandler((name, payload) => handler({ event: name, id: handlerId, payload: payload as T }));
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (error) {
    bridge.unregisterHandler(handlerId);
    throw error;
  }
  return () => {
    bridge.unregisterHandler(handlerId);
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

export async function once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const unlisten = await listen<T>(event, (message) => {
    unlisten();
    handler(message);
  });
  return unlisten;
}

// Sends to every window listening for the event, this one included.
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke("plugin:event|emit", { event, payload: payload ?? null });
}

export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return invoke("plugin:event|emit_to", { target: { kind: "WebviewWindow", label }, event, payload: payload ?? null });
}
