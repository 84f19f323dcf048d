// What the ask controller and the answer pipeline need of the host: its commands and the events
// between windows. The page's own bridge by default; tests hand in a recording fake.
import { invoke } from "../lib/core";
import {
  emit,
  listen,
  type EventName,
  type EventPayloads,
  type PageEventName,
  type PageEvents,
  type UnlistenFn,
} from "../lib/events";
import type { Invoke } from "../lib/hostCommands";

export interface AskBridge {
  /** Rejects with the host's error text. */
  invoke: Invoke;
  /** Never rejects: a failed send is ignored. */
  emit<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void>;
  listen<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): Promise<UnlistenFn>;
}

export const hostBridge: AskBridge = {
  invoke,
  // No sender in the ask flow acts on a failed send: the listeners simply miss the event.
  emit: (name, payload) => emit(name, payload).catch(() => {}),
  listen,
};

/**
 * Listeners installed together and removed together. Removal may come before an installation has
 * finished (a component mounted and unmounted at once); such a listener is removed as it arrives.
 */
export class ListenerSet {
  #unlisten: UnlistenFn[] = [];
  #closed = false;

  /** `logPrefix` names the owner in the line of a listener that could not be installed. */
  constructor(
    private readonly bridge: AskBridge,
    private readonly logPrefix: string,
  ) {}

  add<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): Promise<void> {
    return this.bridge.listen(name, handler).then(
      (unlisten) => {
        if (this.#closed) unlisten();
        else this.#unlisten.push(unlisten);
      },
      (error: unknown) => console.error(`${this.logPrefix} Failed to listen for ${name}:`, error),
    );
  }

  close(): void {
    this.#closed = true;
    for (const unlisten of this.#unlisten.splice(0)) unlisten();
  }
}
