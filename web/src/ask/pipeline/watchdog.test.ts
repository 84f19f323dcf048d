// @vitest-environment node
// The silence watchdog on a real streamed response from the fake providers on 127.0.0.1: it ends
// a provider that stays quiet, and not an answer whose pieces wait while the page's thread is held
// or its reader is still at work.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { startFakeProviders, type FakeProviders, type Scenario } from "../../../../tests/fakes/providers.mjs";
import type { ChatFetch } from "./providers";
import { SilenceWatchdog } from "./watchdog";

const LIMIT_MS = 300;

let fake: FakeProviders;

beforeAll(async () => {
  fake = await startFakeProviders();
});
afterAll(() => fake.close());
afterEach(() => fake.reset());

// The thread held as a long render holds it: no timer and no arriving byte is looked at meanwhile.
function holdThread(ms: number): void {
  const until = performance.now() + ms;
  while (performance.now() < until) {
    // busy
  }
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type AfterFirstPiece = () => void | Promise<void>;

/** Reads one answer through the watchdog; what to do once its first body piece is in. */
async function readAnswer(scenario: Scenario, afterFirstPiece: AfterFirstPiece) {
  fake.setScenario("openai", scenario);
  const controller = new AbortController();
  const onSilence = vi.fn(() => controller.abort());
  const watchdog = new SilenceWatchdog(LIMIT_MS, onSilence);
  const fetch = watchdog.watch(globalThis.fetch as ChatFetch);
  let text = "";
  try {
    const response = await fetch(`${fake.url}/v1/responses`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ model: "gpt-4o", stream: true, input: [] }),
      signal: controller.signal,
    });
    const reader = response.body!.pipeThrough(new TextDecoderStream()).getReader();
    let first = true;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      text += value;
      if (first) await afterFirstPiece();
      first = false;
    }
  } catch (error) {
    if (!controller.signal.aborted) throw error;
  } finally {
    watchdog.stop();
  }
  return { silent: onSilence.mock.calls.length > 0, text };
}

const PIECES = ["one ", "two ", "three ", "four"];

describe("SilenceWatchdog", () => {
  const cases: Array<[string, Scenario, AfterFirstPiece, boolean]> = [
    ["lets an answer through whose pieces came while the thread was held", { kind: "slow", tokens: PIECES, delayMs: 50 }, () => holdThread(3 * LIMIT_MS), false],
    ["lets an answer through whose pieces came while its reader was at work", { kind: "slow", tokens: PIECES, delayMs: 50 }, () => pause(3 * LIMIT_MS), false],
    ["ends a provider that stays quiet", { kind: "stall", afterTokens: 1 }, () => {}, true],
    ["ends a provider that stays quiet after the thread was held", { kind: "stall", afterTokens: 1 }, () => holdThread(3 * LIMIT_MS), true],
  ];

  it.each(cases)("%s", async (_, scenario, afterFirstPiece, silent) => {
    const answer = await readAnswer(scenario, afterFirstPiece);
    expect(answer.silent).toBe(silent);
    if (!silent) for (const piece of PIECES) expect(answer.text).toContain(JSON.stringify(piece).slice(1, -1));
  });

  it("is quiet once stopped", async () => {
    const onSilence = vi.fn();
    new SilenceWatchdog(10, onSilence).stop();
    await pause(100);
    expect(onSilence).not.toHaveBeenCalled();
  });
});
