import { describe, expect, it } from "vitest";
import { REVEAL_STEP, revealEnd } from "./reveal";

const line = (length: number) => `${"x".repeat(length - 1)}\n`;

describe("revealEnd", () => {
  it.each<[string, string, number, number]>([
    ["all of a rest within a step", "short answer", 0, 12],
    ["all of a rest exactly a step long", "x".repeat(REVEAL_STEP + 5), 5, REVEAL_STEP + 5],
    ["up to the last line end within a step", line(100).repeat(200), 0, Math.floor(REVEAL_STEP / 100) * 100],
    ["on from where it was shown", line(100).repeat(200), 300, 300 + Math.floor(REVEAL_STEP / 100) * 100],
    ["a step where no line ends within it", "y".repeat(3 * REVEAL_STEP), REVEAL_STEP, 2 * REVEAL_STEP],
    ["past a surrogate pair that the step would cut", "y".repeat(REVEAL_STEP - 1) + "😀".repeat(10), 0, REVEAL_STEP + 1],
  ])("shows %s", (_, text, shown, end) => {
    expect(revealEnd(text, shown)).toBe(end);
  });
});
