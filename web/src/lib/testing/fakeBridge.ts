// Page test helpers: a fake host that records every call and emission in order and answers from a table.
import { MotionGlobalConfig } from "motion/react";
import { vi } from "vitest";
import { invoke } from "../core";
import { listenEvent, sendEvent, type EventCallback } from "../eventWire";

export type Call = [kind: "invoke" | "emit", name: string, args: unknown];
type Reply = (args: unknown) => unknown;

export interface FakeBridge {
  calls: Call[];
  replies: Record<string, Reply>;
  /** Delivers a host event to the page's listeners. */
  send(event: string, payload: unknown): void;
  /** The calls after the start-up ones, without the event listeners. */
  since(mark: number): Call[];
}

/** Installs the fake; the test file must mock lib/core.ts and lib/eventWire.ts. */
export function installFakeBridge(replies: Record<string, Reply>): FakeBridge {
  const calls: Call[] = [];
  const listeners = new Map<string, Set<EventCallback<unknown>>>();
  const bridge: FakeBridge = {
    calls,
    replies,
    send(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler({ event, id: 0, payload });
    },
    since: (mark) => calls.slice(mark),
  };
  vi.mocked(invoke).mockImplementation(async (command: string, args?: unknown) => {
    calls.push(["invoke", command, args]);
    const reply = bridge.replies[command];
    if (!reply) throw `${command} is not available yet`;
    return reply(args) as never;
  });
  vi.mocked(sendEvent).mockImplementation(async (event: string, payload?: unknown) => {
    calls.push(["emit", event, payload]);
  });
  vi.mocked(listenEvent).mockImplementation(async (event: string, handler: EventCallback<unknown>) => {
    const set = listeners.get(event) ?? new Set();
    set.add(handler);
    listeners.set(event, set);
    return () => set.delete(handler);
  });
  return bridge;
}

/** A reply that fails with the host's error text. */
export function rejecting(text: string): Reply {
  return () => {
    throw text;
  };
}

/**
 * Animations end at once, and through motion's own timing: happy-dom's partial Web Animations let a
 * finished native animation call back into an element motion has already released.
 */
export function skipMotion(): void {
  MotionGlobalConfig.skipAnimations = true;
  delete (Element.prototype as { animate?: unknown }).animate;
}
