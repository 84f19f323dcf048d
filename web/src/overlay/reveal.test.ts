import { describe, expect, it } from "vitest";
import { RevealQueue } from "./reveal";

// The step of the cases below; a frame's pace chooses it in the page.
const STEP = 8_192;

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
    ["all of a rest exactly a step long", "x".repeat(STEP), STEP],
    ["up to the last line end within a step", lines, Math.floor(STEP / 100) * 100],
    ["a step where no line ends within it", "y".repeat(3 * STEP), STEP],
    ["past a surrogate pair that the step would cut", "y".repeat(STEP - 1) + "😀".repeat(10), STEP + 1],
  ])("shows %s first", (_, text, end) => {
    for (const size of [1, 7, 4_096, text.length]) {
      expect(queueOf(cut(text, size)).take(STEP), `pieces of ${size}`).toBe(text.slice(0, end));
    }
  });

  it.each([
    ["lines", lines],
    ["a text without line ends", "z".repeat(5 * STEP + 3)],
    ["surrogate pairs", "😀".repeat(2 * STEP)],
    ["a short text", "Hello"],
  ])("gives back all of %s, in order, step by step", (_, text) => {
    for (const size of [1, 3, 1_000, STEP + 1, text.length]) {
      const queue = queueOf(cut(text, size));
      const steps: string[] = [];
      while (queue.waiting > 0) steps.push(queue.take(STEP));
      expect(steps.join(""), `pieces of ${size}`).toBe(text);
      expect(Math.max(...steps.map((step) => step.length))).toBeLessThanOrEqual(STEP + 1);
      expect(queue.take(STEP)).toBe("");
    }
  });

  it.each([
    ["a one-character step", "😀a😀", 1, ["😀", "a", "😀"]],
    ["steps shorter than a line", "abc\nde", 2, ["ab", "c\n", "de"]],
    ["a step of nothing, as one character", "ab\ncd\nef", 0, ["a", "b", "\n", "c"]],
  ])("takes %s", (_, text, limit, steps) => {
    const queue = queueOf([text]);
    expect(steps.map(() => queue.take(limit))).toEqual(steps);
  });

  it("ends every step of a text of lines at a line end", () => {
    const queue = queueOf(cut(lines, 33));
    while (queue.waiting > 0) expect(queue.take(STEP)).toMatch(/\n$/);
  });

  it("takes pieces that arrive between its steps after what was waiting", () => {
    const queue = queueOf(["a".repeat(STEP), "b".repeat(10)]);
    expect(queue.take(STEP)).toBe("a".repeat(STEP));
    queue.push("");
    queue.push("c\nd");
    expect(queue.waiting).toBe(13);
    expect(queue.take(STEP)).toBe(`${"b".repeat(10)}c\nd`);
    expect(queue.waiting).toBe(0);
  });

  // Each piece is a few characters: the queue drops the pieces it has shown along the way.
  it("shows a long stream of small pieces to its end", () => {
    const text = lines.repeat(10);
    const queue = queueOf(cut(text, 2));
    let shown = "";
    while (queue.waiting > 0) shown += queue.take(STEP);
    expect(shown).toBe(text);
  });
});
