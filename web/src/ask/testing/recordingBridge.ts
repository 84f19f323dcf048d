// A fake of the host for the ask flow's tests: records every command and event in one ordered
// log, answers commands from a table, and lets a test deliver events to the listeners.
import type { CommandArgs, CommandName, CommandReply } from "../../lib/hostCommands";
import type { AskBridge } from "../bridge";
import type { EventName, EventPayloads, PageEventName, PageEvents } from "../../lib/events";

export interface Call {
  kind: "invoke" | "emit";
  name: string;
  payload: unknown;
}

/** A command's reply: a value, or a function of the arguments that may throw to fail the command. */
export type Reply = unknown | ((args: unknown) => unknown);

type Handler = (payload: unknown) => void;

export class RecordingBridge implements AskBridge {
  readonly calls: Call[] = [];
  readonly #replies = new Map<string, Reply>();
  readonly #listeners = new Map<string, Set<Handler>>();
  #sendMs = 0;

  /** Each send stays in flight for `ms`, as a round trip to the host does. */
  sendTakes(ms: number): this {
    this.#sendMs = ms;
    return this;
  }

  reply(command: string, reply: Reply): this {
    this.#replies.set(command, reply);
    return this;
  }

  async invoke<K extends CommandName>(command: K, ...[args]: CommandArgs<K>): Promise<CommandReply<K>> {
    this.calls.push({ kind: "invoke", name: command, payload: args });
    const reply = this.#replies.get(command);
    await Promise.resolve();
    return (typeof reply === "function" ? (reply as (args: unknown) => unknown)(args) : (reply ?? null)) as CommandReply<K>;
  }

  async emit<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void> {
    this.calls.push({ kind: "emit", name, payload });
    if (this.#sendMs > 0) await new Promise((resolve) => setTimeout(resolve, this.#sendMs));
  }

  async listen<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): Promise<() => void> {
    const handlers = this.#listeners.get(name) ?? new Set<Handler>();
    handlers.add(handler as Handler);
    this.#listeners.set(name, handlers);
    return () => handlers.delete(handler as Handler);
  }

  /** Delivers an event to this page's listeners, as the host would. */
  fire<K extends EventName>(name: K, payload: EventPayloads[K]): void {
    for (const handler of this.#listeners.get(name) ?? []) handler(payload);
  }

  listenerCount(): number {
    return [...this.#listeners.values()].reduce((sum, handlers) => sum + handlers.size, 0);
  }

  /** The log as "invoke name" / "emit name" lines. */
  names(): string[] {
    return this.calls.map((call) => `${call.kind} ${call.name}`);
  }

  emitted<K extends PageEventName>(name: K): PageEvents[K][] {
    return this.calls.filter((call) => call.kind === "emit" && call.name === name).map((call) => call.payload as PageEvents[K]);
  }

  /**
   * What the popup shows, however the pieces were grouped into events: the text of consecutive
   * "stream-token" events as one entry, and "<complete>" for each "stream-complete".
   */
  popupText(): string[] {
    const shown: string[] = [];
    let joining = false;
    for (const call of this.calls) {
      if (call.kind !== "emit" || (call.name !== "stream-token" && call.name !== "stream-complete")) continue;
      if (call.name === "stream-complete") {
        shown.push("<complete>");
        joining = false;
      } else if (joining) {
        shown[shown.length - 1] += (call.payload as { token: string }).token;
      } else {
        shown.push((call.payload as { token: string }).token);
        joining = true;
      }
    }
    return shown;
  }

  clear(): void {
    this.calls.length = 0;
  }
}
