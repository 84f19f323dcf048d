// An answer rendered as GitHub-flavoured Markdown while it streams: the text comes cut into blocks,
// finished blocks are rendered once, and each new piece costs only the blocks it can change.
import { Fragment, memo } from "react";
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { RUN_GROUP, type StreamedBlocks } from "./blocks";
import { markdownElements, safeUrl } from "./elements";
import { remarkHtmlAsText } from "./htmlAsText";

const REMARK_PLUGINS = [remarkGfm, remarkHtmlAsText];

interface MarkdownProps {
  text: string;
  theme: string;
}

/** The text rendered at once, as one document. */
export const MarkdownBlock = memo(function MarkdownBlock({ text, theme }: MarkdownProps) {
  return (
    <ReactMarkdown remarkPlugins={REMARK_PLUGINS} components={markdownElements(theme)} urlTransform={safeUrl}>
      {text}
    </ReactMarkdown>
  );
});

interface PartsProps {
  parts: readonly string[];
  /** How many parts come before these in the whole text. */
  first: number;
  theme: string;
}

// A group of finished runs is an array that never changes, so a render passes it over unseen.
const Parts = memo(function Parts({ parts, first, theme }: PartsProps) {
  return parts.map((part, index) => (
    // The whole document separates its top-level elements by a line break; so do the parts.
    <Fragment key={first + index}>
      {first + index > 0 && "\n"}
      <MarkdownBlock text={part} theme={theme} />
    </Fragment>
  ));
});

// Each group of parts sits in a box of its own, so that the answer area has a child a group rather
// than one a block: laying out a frame's new text then passes over the groups before it, not over
// every block of a long answer. The box has no margin, padding, border or containment, so the
// blocks' margins meet across it as they do in the whole document.
export const GROUP_ATTRIBUTE = "data-answer-group";
const GROUP_PROPS = { [GROUP_ATTRIBUTE]: "" };

/** The output of `MarkdownBlock` on the whole text, rendered part by part, each group of parts in a plain box. */
export function StreamingMarkdown({ blocks, theme }: { blocks: StreamedBlocks; theme: string }) {
  const { finished, open } = blocks;
  // The open blocks join the last group of runs while it has room, so that a block which finishes
  // alone keeps its place, key and render as it becomes a run.
  const full = finished.at(-1)?.length === RUN_GROUP ? finished : finished.slice(0, -1);
  const rest = (finished.length > full.length ? finished[finished.length - 1] : []).concat(open);
  const groups = [...full];
  for (let first = 0; first < rest.length; first += RUN_GROUP) groups.push(rest.slice(first, first + RUN_GROUP));
  return groups.map((parts, index) => (
    <div key={index} {...GROUP_PROPS}>
      <Parts parts={parts} first={index * RUN_GROUP} theme={theme} />
    </div>
  ));
}
