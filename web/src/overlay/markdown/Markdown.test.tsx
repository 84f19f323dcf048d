import { render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { tests } from "commonmark-spec";
import { afterEach, describe, expect, it, vi } from "vitest";
import { splitBlocks } from "./blocks";
import { MARKDOWN_CORPUS } from "./corpus";
import { MarkdownBlock, StreamingMarkdown } from "./Markdown";

const rendered = vi.hoisted(() => [] as string[]);
vi.mock("react-markdown", async (original) => {
  const actual = await original<typeof import("react-markdown")>();
  const Real = actual.default;
  return {
    ...actual,
    default: (props: Parameters<typeof Real>[0]) => {
      rendered.push(props.children ?? "");
      return Real(props);
    },
  };
});

afterEach(() => {
  rendered.length = 0;
});

const whole = (text: string) => renderToStaticMarkup(<MarkdownBlock text={text} theme="dark" />);
const byBlocks = (text: string) => renderToStaticMarkup(<StreamingMarkdown text={text} theme="dark" />);

// Every prefix of each answer, as a stream would show it.
function prefixes(text: string, step = 1): string[] {
  const out: string[] = [];
  for (let end = 1; end <= text.length; end += step) out.push(text.slice(0, end));
  if (out.at(-1) !== text) out.push(text);
  return out;
}

// CommonMark's published examples by section; they write tabs as arrows.
const SPEC_SECTIONS = new Map<string, Array<{ number: number; markdown: string }>>();
for (const { section, number, markdown } of tests) {
  const examples = SPEC_SECTIONS.get(section) ?? [];
  examples.push({ number, markdown: markdown.replaceAll("\u2192", "\t") });
  SPEC_SECTIONS.set(section, examples);
}

// A test worker kept busy for about 30 s cannot report to vitest, which then fails the whole run;
// the long cases let it through between steps.
const letWorkerReport = () => new Promise((resolve) => setImmediate(resolve));

// Every prefix of `text`, as a stream shows it: split alike whether extended or split afresh, and
// rendered block by block as the whole text renders.
async function expectStreamedAsWhole(text: string, name: string): Promise<void> {
  let split = splitBlocks("");
  for (const prefix of prefixes(text)) {
    await letWorkerReport();
    const where = `${name} ${JSON.stringify(prefix)}`;
    split = splitBlocks(prefix, split);
    expect(split.blocks, where).toEqual(splitBlocks(prefix).blocks);
    expect(split.blocks.join(""), where).toBe(prefix);
    // A single block is the whole render itself.
    if (split.blocks.length > 1) expect(byBlocks(prefix), where).toBe(whole(prefix));
  }
}

// Rendering every prefix, or every 25th of 20,000 pieces, takes a while on a loaded machine.
const PREFIXES_TIMEOUT_MS = 120_000;

describe("block split", () => {
  it.each(MARKDOWN_CORPUS.map((text, index) => [index, text]))(
    "answer %i streams as the whole text renders",
    async (index, text) => expectStreamedAsWhole(text, `answer ${index}`),
    PREFIXES_TIMEOUT_MS,
  );

  // One case per section keeps each case short, so the test worker is never blocked for long.
  it.each([...SPEC_SECTIONS])(
    "the CommonMark examples of %s stream as the whole text renders",
    async (_, examples) => {
      for (const { number, markdown } of examples) await expectStreamedAsWhole(markdown, `example ${number}`);
    },
    PREFIXES_TIMEOUT_MS,
  );

  it.each([
    ["paragraphs", "a\n\nb\n\nc", ["a\n\n", "b\n\n", "c"]],
    ["a fence with blank lines", "```\nx\n\ny\n```\n\nz", ["```\nx\n\ny\n```\n\n", "z"]],
    ["a loose list", "- a\n\n- b\n\nc", ["- a\n\n- b\n\n", "c"]],
    ["a definition anywhere", "a\n\nb\n\n[r]: https://x.y", ["a\n\nb\n\n[r]: https://x.y"]],
    ["a definition in a quote", "[^1]\n\n> [^1]: note", ["[^1]\n\n> [^1]: note"]],
    ["a definition after a list item's fence", "[r]\n\n- a\n  ```\n[r]: /u", ["[r]\n\n- a\n  ```\n[r]: /u"]],
    ["a definition after HTML holding a fence", "[r]\n\n<div>\n```\n\n[r]: /u", ["[r]\n\n<div>\n```\n\n[r]: /u"]],
  ])("keeps %s whole", (_, text, blocks) => {
    expect(splitBlocks(text).blocks).toEqual(blocks);
  });

  it.each([
    ["code that looks like a definition", "```py\nif a[0]:\n```\n\nb", ["```py\nif a[0]:\n```\n\n", "b"]],
    ["every kind of line ending", "a\r\n\r\nb\r\rc\n\nd", ["a\r\n\r\n", "b\r\r", "c\n\n", "d"]],
  ])("splits %s", (_, text, blocks) => {
    expect(splitBlocks(text).blocks).toEqual(blocks);
  });
});

describe("streaming", () => {
  it("renders a finished block once, however many pieces follow", () => {
    const { rerender } = render(<StreamingMarkdown text="First paragraph." theme="dark" />);
    const pieces = ["\n\n", "Second", " grows", "\n\n| a | b |\n|---|---|\n", "| 1 | 2 |"];
    let text = "First paragraph.";
    for (const piece of pieces) {
      text += piece;
      rerender(<StreamingMarkdown text={text} theme="dark" />);
    }
    expect(rendered.filter((block) => block.startsWith("First"))).toEqual(["First paragraph.", "First paragraph.\n\n"]);
    expect(rendered.filter((block) => block.startsWith("Second"))).toEqual(["Second", "Second grows", "Second grows\n\n"]);
  });

  it("streams a 3,000-piece answer with tables and code, finished blocks parsed once more at most", async () => {
    const section = (n: number) =>
      `## Part ${n}\n\nSome **text** for part ${n}.\n\n| k | v |\n|---|---|\n| ${n} | ${n * 2} |\n\n\`\`\`js\nlet x = ${n};\n\nx++;\n\`\`\`\n\n`;
    let answer = "";
    for (let n = 0; answer.length < 12_000; n++) answer += section(n);
    const pieces = answer.match(/[\s\S]{1,4}/g)!;
    expect(pieces.length).toBeGreaterThanOrEqual(3_000);
    const finished = splitBlocks(answer).blocks;
    // Several groups of finished blocks, so that finished groups are seen to stay untouched.
    expect(finished.length).toBeGreaterThan(4 * 64);

    // Rendered after every 25th piece: a render per piece would only make the test slow.
    let renders = 0;
    const { container, rerender } = render(<StreamingMarkdown text="" theme="dark" />);
    let text = "";
    for (const [index, piece] of pieces.entries()) {
      text += piece;
      if (index % 25 !== 24 && index !== pieces.length - 1) continue;
      renders++;
      rerender(<StreamingMarkdown text={text} theme="dark" />);
      await letWorkerReport();
    }
    expect(container.innerHTML).toBe(whole(answer));
    expect(container.querySelectorAll("table")).toHaveLength(answer.split("| k | v |").length - 1);
    // Each render parses the blocks finished since the last one as one run, and the two open blocks.
    expect(rendered.length).toBeLessThanOrEqual(3 * renders);
    // Finished text goes into one run once: besides that, a render parses no more than its open
    // blocks, never the answer so far.
    const longest = Math.max(...finished.map((block) => block.length));
    const parsed = rendered.reduce((sum, block) => sum + block.length, 0);
    expect(parsed).toBeLessThanOrEqual(answer.length + renders * 2 * (longest + 25 * 4));
  }, PREFIXES_TIMEOUT_MS);

  it("starts its runs anew when a definition joins the text into one block", () => {
    const head = "One.\n\nTwo.\n\nThree.\n\nFour.\n\n";
    const { container, rerender } = render(<StreamingMarkdown text={head} theme="dark" />);
    for (const text of [`${head}A [link][r].\n\n`, `${head}A [link][r].\n\n[r]: https://example.com\n`, "Other text."]) {
      rerender(<StreamingMarkdown text={text} theme="dark" />);
      expect(container.innerHTML, JSON.stringify(text)).toBe(whole(text));
    }
  });
});
