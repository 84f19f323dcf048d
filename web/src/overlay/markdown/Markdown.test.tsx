import { render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { tests } from "commonmark-spec";
import { afterEach, describe, expect, it, vi } from "vitest";
import { appendBlocks, blocksOf, NO_BLOCKS, RUN_GROUP, splitBlocks, textOf, type StreamedBlocks } from "./blocks";
import { MARKDOWN_CORPUS } from "./corpus";
import { GROUP_ATTRIBUTE, MarkdownBlock, StreamingMarkdown } from "./Markdown";
import { ungrouped } from "./ungrouped";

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

const whole = (text: string) => ungrouped(renderToStaticMarkup(<MarkdownBlock text={text} theme="dark" />));
const byBlocks = (blocks: StreamedBlocks) => ungrouped(renderToStaticMarkup(<StreamingMarkdown blocks={blocks} theme="dark" />));
const streamed = (pieces: readonly string[]) => pieces.reduce(appendBlocks, NO_BLOCKS);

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

// Where each of `parts` ends in the text they make.
function ends(parts: readonly string[]): number[] {
  let end = 0;
  return parts.map((part) => (end += part.length));
}

// `blocks`, made by appends, cut `text` where splitting it afresh cuts it, and render as it renders whole.
function expectAsWhole(blocks: StreamedBlocks, text: string, where: string): void {
  const parts = [...blocks.finished.flat(), ...blocks.open];
  expect(textOf(blocks), where).toBe(text);
  expect(blocks.length, where).toBe(text.length);
  const fresh = splitBlocks(text);
  expect(blocks.open, where).toEqual(fresh.slice(-blocks.open.length));
  const cuts = new Set(ends(fresh));
  expect(ends(parts).filter((end) => !cuts.has(end)), where).toEqual([]);
  // A single part is the whole render itself.
  if (parts.length > 1) expect(byBlocks(blocks), where).toBe(whole(text));
}

// `text` as a stream shows it: appended a character at a time, every prefix; and cut in two at
// every point, the second piece appended to the first's blocks.
async function expectStreamedAsWhole(text: string, name: string): Promise<void> {
  let blocks = NO_BLOCKS;
  for (let end = 1; end <= text.length; end++) {
    await letWorkerReport();
    blocks = appendBlocks(blocks, text[end - 1]);
    expectAsWhole(blocks, text.slice(0, end), `${name} ${JSON.stringify(text.slice(0, end))}`);
  }
  for (let cut = 1; cut < text.length; cut++) {
    if (cut % 16 === 0) await letWorkerReport();
    expectAsWhole(streamed([text.slice(0, cut), text.slice(cut)]), text, `${name} cut at ${cut}`);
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
    expect(splitBlocks(text)).toEqual(blocks);
  });

  it.each([
    ["code that looks like a definition", "```py\nif a[0]:\n```\n\nb", ["```py\nif a[0]:\n```\n\n", "b"]],
    ["every kind of line ending", "a\r\n\r\nb\r\rc\n\nd", ["a\r\n\r\n", "b\r\r", "c\n\n", "d"]],
  ])("splits %s", (_, text, blocks) => {
    expect(splitBlocks(text)).toEqual(blocks);
  });

  it.each([
    ["one character at a time", 1],
    ["in pieces of 5", 5],
    ["in pieces of 64", 64],
  ])("gives the corpus streamed %s the blocks of its whole text", (_, size) => {
    for (const text of MARKDOWN_CORPUS) {
      const pieces = text.match(new RegExp(`[\\s\\S]{1,${size}}`, "g"))!;
      expectAsWhole(streamed(pieces), text, `${JSON.stringify(text)} in pieces of ${size}`);
    }
  });
});

describe("streaming", () => {
  it("renders a finished block once, however many pieces follow", () => {
    let blocks = blocksOf("First paragraph.");
    const { rerender } = render(<StreamingMarkdown blocks={blocks} theme="dark" />);
    for (const piece of ["\n\n", "Second", " grows", "\n\n| a | b |\n|---|---|\n", "| 1 | 2 |"]) {
      blocks = appendBlocks(blocks, piece);
      rerender(<StreamingMarkdown blocks={blocks} theme="dark" />);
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
    const finished = splitBlocks(answer);
    // Several groups of finished blocks, so that finished groups are seen to stay untouched.
    expect(finished.length).toBeGreaterThan(4 * RUN_GROUP);

    // Rendered after every 25th piece, as a frame takes the pieces that came since the last one:
    // a render per piece would only make the test slow.
    let renders = 0;
    let blocks = NO_BLOCKS;
    let frame = "";
    const { container, rerender } = render(<StreamingMarkdown blocks={blocks} theme="dark" />);
    for (const [index, piece] of pieces.entries()) {
      frame += piece;
      if (index % 25 !== 24 && index !== pieces.length - 1) continue;
      blocks = appendBlocks(blocks, frame);
      frame = "";
      renders++;
      rerender(<StreamingMarkdown blocks={blocks} theme="dark" />);
      await letWorkerReport();
    }
    expect(ungrouped(container.innerHTML)).toBe(whole(answer));
    expect(container.querySelectorAll("table")).toHaveLength(answer.split("| k | v |").length - 1);
    // Each render parses the blocks finished since the last one as one run, and the two open blocks.
    expect(rendered.length).toBeLessThanOrEqual(3 * renders);
    // Finished text goes into one run once: besides that, a render parses no more than its open
    // blocks, never the answer so far.
    const longest = Math.max(...finished.map((block) => block.length));
    const parsed = rendered.reduce((sum, block) => sum + block.length, 0);
    expect(parsed).toBeLessThanOrEqual(answer.length + renders * 2 * (longest + 25 * 4));
  }, PREFIXES_TIMEOUT_MS);

  // The answer area lays out a box a group; a box with attributes of looks could part margins
  // that meet in the whole document.
  it("holds each group of parts in a plain box", () => {
    let blocks = NO_BLOCKS;
    for (let n = 0; n < 2 * RUN_GROUP + 10; n++) blocks = appendBlocks(blocks, `Paragraph ${n}.\n\n`);
    const { container } = render(<StreamingMarkdown blocks={blocks} theme="dark" />);
    const boxes = [...container.children];
    expect(boxes.map((box) => [box.tagName, box.getAttributeNames()])).toEqual(Array(3).fill(["DIV", [GROUP_ATTRIBUTE]]));
    expect(boxes.map((box) => box.querySelectorAll("p").length)).toEqual([RUN_GROUP, RUN_GROUP, 10]);
  });

  // An append copies the last group of runs at most: the groups before it stay the same arrays.
  it("keeps every full group of runs as it was while the answer grows", () => {
    let blocks = NO_BLOCKS;
    const groups: Array<readonly string[]> = [];
    for (let n = 0; n < 3 * RUN_GROUP + 10; n++) {
      blocks = appendBlocks(blocks, `Paragraph ${n}.\n\n`);
      const full = blocks.finished.filter((group) => group.length === RUN_GROUP);
      groups.forEach((group, index) => expect(full[index]).toBe(group));
      groups.push(...full.slice(groups.length));
    }
    expect(groups).toHaveLength(3);
  });

  it("renders one block once a definition joins the text, and on as it grows", () => {
    const head = "One.\n\nTwo.\n\nThree.\n\nFour.\n\n";
    let blocks = blocksOf(head);
    let text = head;
    const { container, rerender } = render(<StreamingMarkdown blocks={blocks} theme="dark" />);
    for (const piece of ["A [link][r].\n\n", "[r]: https://example.com\n", "\nMore [link][r].\n\nEnd."]) {
      blocks = appendBlocks(blocks, piece);
      text += piece;
      rerender(<StreamingMarkdown blocks={blocks} theme="dark" />);
      expect(ungrouped(container.innerHTML), JSON.stringify(text)).toBe(whole(text));
    }
    expect(blocks.whole).toBe(true);
    expect(container.querySelectorAll('a[href="https://example.com/"]')).toHaveLength(2);
  });
});
