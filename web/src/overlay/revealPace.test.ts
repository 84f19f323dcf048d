import { describe, expect, it } from "vitest";
import { FIRST_STEP, FRAME_BUDGET_MS, MAX_STEP, MIN_STEP, RevealPace } from "./revealPace";

// The pace after frames of [parsed characters, milliseconds, open characters after].
function paceAfter(frames: ReadonlyArray<readonly [number, number, number]>): number {
  const pace = new RevealPace();
  for (const [parsed, ms, open] of frames) pace.measured(parsed, ms, open);
  return pace.step;
}

describe("RevealPace", () => {
  it("takes a first step before any frame is measured", () => {
    expect(new RevealPace().step).toBe(FIRST_STEP);
  });

  it.each<[string, ReadonlyArray<readonly [number, number, number]>, number]>([
    ["as much as the budget holds", [[16_000, 2 * FRAME_BUDGET_MS, 0]], 8_000],
    ["less the open blocks parsed again", [[16_000, 2 * FRAME_BUDGET_MS, 300]], 7_700],
    ["the same after a frame that cost the budget", [[FIRST_STEP, FRAME_BUDGET_MS, 0]], FIRST_STEP],
    ["the least step after a very slow frame", [[FIRST_STEP, 10_000, 0]], MIN_STEP],
    ["the most step after a frame too quick to time", [[FIRST_STEP, 0, 0]], MAX_STEP],
    ["no less than an open block that alone costs a frame", [[200_000, 1_000, 150_000]], 150_000],
    // The rate is the mean of the last figure and those before: a slow frame halves a quick rate.
    ["half way to a slow frame's rate", [[16_000, FRAME_BUDGET_MS, 0], [4_000, FRAME_BUDGET_MS, 0]], 10_000],
  ])("takes %s", (_, frames, step) => {
    expect(paceAfter(frames)).toBe(step);
  });

  it("settles near the budget's worth at a steady rate", () => {
    const pace = new RevealPace();
    // Parsing at 1,000 characters a millisecond, with 200 open characters parsed again each frame.
    for (let frame = 0; frame < 20; frame++) pace.measured(pace.step + 200, (pace.step + 200) / 1_000, 200);
    expect(pace.step).toBe(1_000 * FRAME_BUDGET_MS - 200);
  });
});
