import { describe, expect, it } from "vitest";
import { REVEAL_STEP, RevealQueue } from "./reveal";

const line = (length: number) => `${"x".repeat(length - 1)}\n`;
const lines = line(100).repeat(200);

// The text cut into pieces of `size` characters, as it may arrive.
const cut = (text: string, size: number) => text.match(new RegExp(`[\\s\\S]{1,${size}}`, "g")) ?? [];

function queueOf(pieces: readonly string[]): RevealQueue {
  const queue = new RevealQueue();
  pieces.forEach((piece) => queue.push(piece));
  return queue;
}

describe("RevealQueue", () => {
  it.each<[string, string, number]>([
    ["all of a rest within a step", "short answer", 12],
    ["all of a rest exactly a step long", "x".repeat(REVEAL_STEP), REVEAL_STEP],
    ["up to the last line end within a step", lines, Math.floor(REVEAL_STEP / 100) * 100],
    ["a step where no line ends within it", "y".repeat(3 * REVEAL_STEP), REVEAL_STEP],
    ["past a surrogate pair that the step would cut", "y".repeat(REVEAL_STEP - 1) + "😀".repeat(10), REVEAL_STEP + 1],
  ])("shows %s first", (_, text, end) => {
    for (const size of [1, 7, 4_096, text.length]) {
      expect(queueOf(cut(text, size)).take(), `pieces of ${size}`).toBe(text.slice(0, end));
    }
  });

  it.each([
    ["lines", lines],
    ["a text without line ends", "z".repeat(5 * REVEAL_STEP + 3)],
    ["surrogate pairs", "😀".repeat(2 * REVEAL_STEP)],
    ["a short text", "Hello"],
  ])("gives back all of %s, in order, step by step", (_, text) => {
    for (const size of [1, 3, 1_000, REVEAL_STEP + 1, text.length]) {
      const queue = queueOf(cut(text, size));
      const steps: string[] = [];
      while (queue.waiting > 0) steps.push(queue.take());
      expect(steps.join(""), `pieces of ${size}`).toBe(text);
      expect(Math.max(...steps.map((step) => step.length))).toBeLessThanOrEqual(REVEAL_STEP + 1);
      expect(queue.take()).toBe("");
    }
  });

  it("ends every step of a text of lines at a line end", () => {
    const queue = queueOf(cut(lines, 33));
    while (queue.waiting > 0) expect(queue.take()).toMatch(/\n$/);
  });

  it("takes pieces that arrive between its steps after what was waiting", () => {
    const queue = queueOf(["a".repeat(REVEAL_STEP), "b".repeat(10)]);
    expect(queue.take()).toBe("a".repeat(REVEAL_STEP));
    queue.push("");
    queue.push("c\nd");
    expect(queue.waiting).toBe(13);
    expect(queue.take()).toBe(`${"b".repeat(10)}c\nd`);
    expect(queue.waiting).toBe(0);
  });

  // Each piece is a few characters: the queue drops the pieces it has shown along the way.
  it("shows a long stream of small pieces to its end", () => {
    const text = lines.repeat(10);
    const queue = queueOf(cut(text, 2));
    let shown = "";
    while (queue.waiting > 0) shown += queue.take();
    expect(shown).toBe(text);
  });
});
