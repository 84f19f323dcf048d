// An answer rendered as GitHub-flavoured Markdown while it streams: the text is cut into blocks, and a
// block whose text has not changed is not rendered again, so each new piece costs only its own block.
import { Fragment, memo, useMemo, useRef } from "react";
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { splitBlocks, type BlockSplit } from "./blocks";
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

// Finished blocks are checked in groups, so that a long answer costs one comparison per group
// for every new piece rather than one per block.
const GROUP_SIZE = 64;

interface GroupProps {
  blocks: readonly string[];
  first: number;
  theme: string;
}

const sameGroup = (a: GroupProps, b: GroupProps) =>
  a.first === b.first && a.theme === b.theme && a.blocks.length === b.blocks.length && a.blocks.every((block, i) => block === b.blocks[i]);

const BlockGroup = memo(function BlockGroup({ blocks, first, theme }: GroupProps) {
  return blocks.map((block, index) => (
    // The whole document separates its top-level elements by a line break; so do the blocks.
    <Fragment key={first + index}>
      {first + index > 0 && "\n"}
      <MarkdownBlock text={block} theme={theme} />
    </Fragment>
  ));
}, sameGroup);

// The final blocks that came since the last render are joined into one run and parsed together:
// however many blocks a burst of pieces finishes, a render parses one run and the open blocks.
interface Runs {
  split: BlockSplit | undefined;
  runs: string[];
  /** How many blocks of the split the runs hold. */
  covered: number;
}

function nextRuns(text: string, last: Runs): Runs {
  const split = splitBlocks(text, last.split);
  // A text that does not extend the last one, or a definition that joins it whole, starts anew.
  const runs = split.kept >= last.covered ? last.runs : [];
  const covered = split.kept >= last.covered ? last.covered : 0;
  if (split.final <= covered) return { split, runs, covered };
  return { split, runs: [...runs, split.blocks.slice(covered, split.final).join("")], covered: split.final };
}

/** The same output as `MarkdownBlock` on the whole text, rendered block by block. */
export function StreamingMarkdown({ text, theme }: MarkdownProps) {
  const last = useRef<Runs>({ split: undefined, runs: [], covered: 0 });
  const groups = useMemo(() => {
    last.current = nextRuns(text, last.current);
    const { split, runs, covered } = last.current;
    const items = runs.concat(split!.blocks.slice(covered));
    const out: string[][] = [];
    for (let first = 0; first < items.length; first += GROUP_SIZE) out.push(items.slice(first, first + GROUP_SIZE));
    return out;
  }, [text]);
  return groups.map((blocks, index) => (
    <BlockGroup key={index} blocks={blocks} first={index * GROUP_SIZE} theme={theme} />
  ));
}
