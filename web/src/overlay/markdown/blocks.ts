// Splits a growing Markdown answer into top-level blocks that render alone exactly as they render
// inside the whole text, so that finished blocks need not be parsed again for every new piece.
//
// A split falls only at a blank line outside code fences and outside the HTML blocks that may hold
// blank lines, and only before a line that cannot continue what came before (not indented, not a
// list item). Where in doubt the blocks stay together: that costs speed, never correctness.

export interface BlockSplit {
  text: string;
  blocks: string[];
}

// Link reference and footnote definitions reach across the whole document.
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const LIST_ITEM = /^([-*+]|\d{1,9}[.)])([ \t]|$)/;

// HTML block starts whose block runs on across blank lines, each to its own end marker.
const HTML_BLOCKS: ReadonlyArray<{ start: RegExp; end: RegExp }> = [
  { start: /^ {0,3}<(script|pre|style|textarea)(\s|>|$)/i, end: /<\/(script|pre|style|textarea)>/i },
  { start: /^ {0,3}<!--/, end: /-->/ },
  { start: /^ {0,3}<\?/, end: /\?>/ },
  { start: /^ {0,3}<![A-Za-z]/, end: />/ },
  { start: /^ {0,3}<!\[CDATA\[/, end: /\]\]>/ },
];

const isBlank = (line: string) => /^[ \t\r]*$/.test(line);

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

function scan(text: string): string[] {
  const blocks: string[] = [];
  let start = 0;
  let open: Open = null;
  let hasContent = false;
  let afterBlank = false;
  let offset = 0;
  for (const line of text.split("\n")) {
    const lineStart = offset;
    offset += line.length + 1;
    if (open) {
      if (closes(open, line)) open = null;
      continue;
    }
    if (isBlank(line)) {
      afterBlank = hasContent;
      continue;
    }
    if (afterBlank && !canContinue(line)) {
      blocks.push(text.slice(start, lineStart));
      start = lineStart;
    }
    afterBlank = false;
    hasContent = true;
    open = opening(line);
  }
  blocks.push(text.slice(start));
  return blocks;
}

/**
 * The blocks of `text`, concatenating to it. With the split of an earlier prefix of the same text,
 * only its last two blocks are scanned again: every split before them was decided on a whole line.
 */
export function splitBlocks(text: string, previous?: BlockSplit): BlockSplit {
  if (DEFINITION.test(text)) return { text, blocks: [text] };
  if (!previous || previous.blocks.length < 3 || !text.startsWith(previous.text)) {
    return { text, blocks: scan(text) };
  }
  const kept = previous.blocks.slice(0, -2);
  const offset = kept.reduce((length, block) => length + block.length, 0);
  return { text, blocks: [...kept, ...scan(text.slice(offset))] };
}
