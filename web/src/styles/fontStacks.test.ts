// Emoji ("❌ " before every error line, emoji in questions and answers) are drawn from Debian's colour
// emoji font, which setup installs: every font stack of the pages must name it, or a machine whose
// default fonts lack the glyphs shows empty boxes.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const styleSheet = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "app.css"), "utf8");const stacks = [...styleSheet.matchAll(/--font-([a-z]+):\s*([^;]+);/g)].map(([, name, stack]) => [name, stack] as const);

describe("font stacks", () => {
  it("the style sheet declares the stacks the pages use", () => {
    expect(stacks.map(([name]) => name)).toEqual(expect.arrayContaining(["sans", "mono", "sora"]));
  });

  it.each(stacks)("--font-%s names the colour emoji font", (_, stack) => {
    expect(stack.split(",").map((family) => family.trim())).toContain('"Noto Color Emoji"');
  });

  it("no rule sets a font family outside the stacks", () => {
    const families = [...styleSheet.matchAll(/font-family:\s*([^;]+);/g)].map(([, value]) => value.trim());
    expect(families.every((value) => /^var\(--font-[a-z]+\)$/.test(value))).toBe(true);
  });
});
