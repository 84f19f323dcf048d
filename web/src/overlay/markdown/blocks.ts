// Splits a growing Markdown answer into top-level blocks that render alone exactly as they render
// inside the whole text, so that finished blocks need not be parsed again for every new piece.
//
// A split falls only at a blank line outside code fences and outside the HTML blocks that may hold
// blank lines, and only before a line that cannot continue what came before (not indented, not a
// list item). Where in doubt the blocks stay together: that costs speed, never correctness.

export interface BlockSplit {
  text: string;
  blocks: readonly string[];
  /** The text holds a definition, so it and every text that extends it stay one block. */
  whole: boolean;
  /** Leading blocks that a text extending this one keeps as they are, unless a definition comes. */
  final: number;
  /** Leading blocks taken unchanged from the split this one was made from. */
  kept: number;
}

// Link reference and footnote definitions reach across the whole document, from inside block quotes
// and list items too, and a label may escape a bracket or run over lines; but every label closes with
// "]:" on one line. Any such line outside code therefore keeps the text whole.
const DEFINITION_MARK = "]:";

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const LIST_ITEM = /^([-*+]|\d{1,9}[.)])([ \t]|$)/;
// Lines that may start an HTML block; the kinds that end at a blank line can swallow a fence line.
const HTML_START = /^ {0,3}</;
const LINE_END = /\r\n|\r|\n/g;

// HTML block starts whose block runs on across blank lines, each to its own end marker.
const HTML_BLOCKS: ReadonlyArray<{ start: RegExp; end: RegExp }> = [
  { start: /^ {0,3}<(script|pre|style|textarea)(\s|>|$)/i, end: /<\/(script|pre|style|textarea)>/i },
  { start: /^ {0,3}<!--/, end: /-->/ },
  { start: /^ {0,3}<\?/, end: /\?>/ },
  { start: /^ {0,3}<![A-Za-z]/, end: />/ },
  { start: /^ {0,3}<!\[CDATA\[/, end: /\]\]>/ },
];

const isBlank = (line: string) => /^[ \t]*$/.test(line);

function canContinue(line: string): boolean {
  return line.startsWith(" ") || line.startsWith("\t") || LIST_ITEM.test(line);
}

type Open = { kind: "fence"; marker: string } | { kind: "html"; end: RegExp } | null;

function opening(line: string): Open {
  const fence = FENCE_OPEN.exec(line);
  // A backtick fence's info string holds no backtick; otherwise the line is inline code.
  if (fence && !(fence[1][0] === "`" && fence[2].includes("`"))) return { kind: "fence", marker: fence[1] };
  for (const block of HTML_BLOCKS) {
    const start = block.start.exec(line);
    if (start && !block.end.test(line.slice(start[0].length))) return { kind: "html", end: block.end };
  }
  return null;
}

function closes(open: NonNullable<Open>, line: string): boolean {
  if (open.kind === "html") return open.end.test(line);
  const fence = FENCE_CLOSE.exec(line);
  return fence !== null && fence[1][0] === open.marker[0] && fence[1].length >= open.marker.length;
}

/** Each line without its ending, and the offset where it starts. */
function* lines(text: string): Generator<{ line: string; start: number }> {
  let start = 0;
  for (const end of text.matchAll(LINE_END)) {
    yield { line: text.slice(start, end.index), start };
    start = end.index + end[0].length;
  }
  yield { line: text.slice(start), start };
}

// A block of its own characters. A slice would share the buffer of the whole text it was cut from:
// the blocks kept over a long answer would then keep a copy of the answer alive for each render
// that cut one. Concatenation makes a rope, which the slice flattens into a buffer of its own.
const own = (block: string) => ` ${block}`.slice(1);

/** The blocks of `text`, or none when it holds a definition. */
function scan(text: string): string[] | null {
  const blocks: string[] = [];
  let start = 0;
  let open: Open = null;
  // Only a fence at the margin, with no HTML block start since the last blank line, surely holds
  // code: one inside a list item or an HTML block may end sooner than it seems to.
  let inCode = false;
  let htmlSinceBlank = false;
  let hasContent = false;
  let afterBlank = false;
  for (const { line, start: lineStart } of lines(text)) {
    if (!(open && inCode) && line.includes(DEFINITION_MARK)) return null;
    if (open) {
      if (closes(open, line)) open = null;
      continue;
    }
    if (isBlank(line)) {
      afterBlank = hasContent;
      htmlSinceBlank = false;
      continue;
    }
    if (afterBlank && !canContinue(line)) {
      blocks.push(own(text.slice(start, lineStart)));
      start = lineStart;
    }
    afterBlank = false;
    hasContent = true;
    open = opening(line);
    inCode = open?.kind === "fence" && !line.startsWith(" ") && !htmlSinceBlank;
    htmlSinceBlank ||= HTML_START.test(line);
  }
  blocks.push(own(text.slice(start)));
  return blocks;
}

// Not startsWith, which walks a text built piece by piece (a rope) one character at a time.
const extendsText = (text: string, prefix: string) => text.length >= prefix.length && text.slice(0, prefix.length) === prefix;

const whole = (text: string): BlockSplit => ({ text, blocks: [text], whole: true, final: 0, kept: 0 });

// A later text rescans the last two blocks (a definition may yet come and join them all): the
// blocks before them stay as they are.
const split = (text: string, blocks: readonly string[], kept: number): BlockSplit => ({
  text,
  blocks,
  whole: false,
  final: Math.max(0, blocks.length - 2),
  kept,
});

function fresh(text: string): BlockSplit {
  const blocks = scan(text);
  return blocks ? split(text, blocks, 0) : whole(text);
}

/**
 * The blocks of `text`, concatenating to it. With the split of an earlier prefix of the same text,
 * only its last two blocks are scanned again: every split before them was decided on a whole line,
 * and a definition, once seen, stays.
 */
export function splitBlocks(text: string, previous?: BlockSplit): BlockSplit {
  if (!previous || !extendsText(text, previous.text)) return fresh(text);
  if (previous.whole) return whole(text);
  const { blocks } = previous;
  if (blocks.length < 3) return fresh(text);
  const offset = previous.text.length - blocks[blocks.length - 1].length - blocks[blocks.length - 2].length;
  const tail = scan(text.slice(offset));
  return tail ? split(text, blocks.slice(0, -2).concat(tail), previous.final) : whole(text);
}
