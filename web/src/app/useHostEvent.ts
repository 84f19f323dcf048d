import { useEffect, useRef } from "react";
import { listen, type EventName, type EventPayloads } from "../lib/events";

/** Listens for a host or page event from mount to unmount; the latest handler is the one called. */
export function useHostEvent<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let stop: (() => void) | undefined;
    let unmounted = false;
    listen(name, (payload) => latest.current(payload)).then(
      (unlisten) => (unmounted ? unlisten() : (stop = unlisten)),
      (error) => console.error(`Failed to listen for ${name}:`, error),
    );
    return () => {
      unmounted = true;
      stop?.();
    };
  }, [name]);
}
