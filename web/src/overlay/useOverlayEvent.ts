// Event listening for the lifetime of an overlay page's component.
import { useEffect, useRef } from "react";
import { listen, type EventName, type EventPayloads } from "../lib/events";

export interface Subscription {
  /** Settles once the host has taken the listen request, or it failed. */
  ready: Promise<void>;
  stop(): void;
}

/** Listens until `stop`; a stop before the listen request is answered still removes the listener. */
export function subscribe<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): Subscription {
  let stopped = false;
  let unlisten: (() => void) | undefined;
  const ready = Promise.resolve()
    .then(() => listen(name, (payload) => !stopped && handler(payload)))
    .then(
      (stop) => {
        if (stopped) stop();
        else unlisten = stop;
      },
      (error: unknown) => console.error(`[events] Failed to listen for ${name}:`, error),
    );
  return {
    ready,
    stop() {
      stopped = true;
      unlisten?.();
    },
  };
}

/** Listens while the component is mounted; the latest `handler` is always the one called. */
export function useOverlayEvent<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const subscription = subscribe(name, (payload) => latest.current(payload));
    return () => subscription.stop();
  }, [name]);
}
