// Helpers for the overlay page tests: a fake host, fake time, keys and the events a page sent.
import { act, fireEvent } from "@testing-library/react";
import { vi } from "vitest";
import { installFakeBridge, skipMotion, type FakeBridge } from "../lib/testing/fakeBridge";

export interface PageHost extends FakeBridge {
  /** The events sent so far, as [name, payload]. */
  sent(): Array<[string, unknown]>;
}

/** A fake host whose `load_config` answers `config`; time is fake from here on. */
export function startHost(config: unknown = { screenshotHotkey: "Tab" }): PageHost {
  skipMotion();
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  const bridge = installFakeBridge({ load_config: () => config, "plugin:opener|open_url": () => null });
  return {
    ...bridge,
    sent: () => bridge.calls.filter(([kind]) => kind === "emit").map(([, name, payload]) => [name, payload]),
  };
}

/** Lets pending replies and effects settle, moving the clock by `ms`. */
export async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Runs the page's next animation frame, and what it started. */
export async function nextFrame(): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
}

export interface Keys {
  ctrl?: boolean;
  alt?: boolean;
  shift?: boolean;
  meta?: boolean;
  repeat?: boolean;
}

/** A key-down on the focused element; true when the page let its default happen. */
export function press(key: string, keys: Keys = {}): boolean {
  const target = document.activeElement ?? document.body;
  let allowed = true;
  act(() => {
    allowed = fireEvent.keyDown(target, {
      key,
      ctrlKey: keys.ctrl ?? false,
      altKey: keys.alt ?? false,
      shiftKey: keys.shift ?? false,
      metaKey: keys.meta ?? false,
      repeat: keys.repeat ?? false,
    });
  });
  return allowed;
}

/** Delivers an event from another window. */
export function deliver(host: PageHost, event: string, payload: unknown): void {
  act(() => host.send(event, payload));
}
