// Splits a growing Markdown answer into top-level blocks that render alone exactly as they render
// inside the whole text, so that finished blocks need not be scanned or parsed again for every new
// piece.
//
// A split falls only at a blank line outside code fences and outside the HTML blocks that may hold
// blank lines, and only before a line that cannot continue what came before (not indented, not a
// list item). Where in doubt the blocks stay together: that costs speed, never correctness.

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
      blocks.push(text.slice(start, lineStart));
      start = lineStart;
    }
    afterBlank = false;
    hasContent = true;
    open = opening(line);
    inCode = open?.kind === "fence" && !line.startsWith(" ") && !htmlSinceBlank;
    htmlSinceBlank ||= HTML_START.test(line);
  }
  blocks.push(text.slice(start));
  return blocks;
}

/** The top-level blocks of `text`, concatenating to it; one block when it holds a definition. */
export function splitBlocks(text: string): string[] {
  return scan(text) ?? [text];
}

/**
 * A Markdown text that grows at its end, as parts that each render alone as they render inside the
 * whole text. A text added later changes only the open blocks, so an append costs the open blocks
 * and the new text, never the text before them.
 */
export interface StreamedBlocks {
  /** Runs of finished blocks, in groups of at most RUN_GROUP; a run is the blocks one append finished. */
  readonly finished: ReadonlyArray<readonly string[]>;
  /** The blocks after the finished ones, scanned again with the next text: the last two at most. */
  readonly open: readonly string[];
  /** The text holds a definition, so it and every text that extends it stay one open block. */
  readonly whole: boolean;
  readonly length: number;
}

// Finished runs are kept in groups, so that an append copies one group rather than the list of
// every run, and a render compares one group at a time.
export const RUN_GROUP = 64;

// A run of its own characters. A slice, or a join of one, would share the buffer of the text it
// was cut from: the runs kept over a long answer would then keep alive a copy of every text
// scanned. Concatenation makes a rope, which the slice flattens into a buffer of its own.
const own = (run: string) => ` ${run}`.slice(1);

export const NO_BLOCKS: StreamedBlocks = { finished: [], open: [], whole: false, length: 0 };

function withRun(finished: StreamedBlocks["finished"], run: string): StreamedBlocks["finished"] {
  const last = finished.at(-1);
  if (last === undefined || last.length >= RUN_GROUP) return [...finished, [run]];
  return [...finished.slice(0, -1), [...last, run]];
}

/** A text's blocks as one append makes them. */
export const blocksOf = (text: string): StreamedBlocks => appendBlocks(NO_BLOCKS, text);

/** The whole text; it costs a copy of all of it, so it is for a reader, not for a frame. */
export function textOf(blocks: StreamedBlocks): string {
  return blocks.finished.flat().concat(blocks.open).join("");
}

/** Characters of the open blocks: what the next append scans and renders again. */
export const openLength = (blocks: StreamedBlocks): number => blocks.open.reduce((sum, block) => sum + block.length, 0);

/**
 * `blocks` with `piece` added at the end. Only the open blocks are scanned again: every split
 * before them was decided on a whole line (the last line may still be cut), and a definition,
 * once seen, stays.
 */
export function appendBlocks(blocks: StreamedBlocks, piece: string): StreamedBlocks {
  if (piece === "") return blocks;
  const length = blocks.length + piece.length;
  if (blocks.whole) return { finished: [], open: [blocks.open[0] + piece], whole: true, length };
  const tail = blocks.open.join("") + piece;
  const scanned = scan(tail);
  if (!scanned) return { finished: [], open: [textOf(blocks) + piece], whole: true, length };
  const done = Math.max(0, scanned.length - 2);
  const finished = done === 0 ? blocks.finished : withRun(blocks.finished, own(scanned.slice(0, done).join("")));
  return { finished, open: scanned.slice(done), whole: false, length };
}
