// The response card: the answer as Markdown while it streams, followed at the bottom unless the
// user has scrolled away, and single keys to reply, start anew, copy, close, scroll and enlarge.
import { Sparkles } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { AppBadge, isLight, KeyCap, KeyHint, OverlayCard, rule } from "./CardParts";
import { useKeptFocus } from "./focus";
import { useActionGate, useWindowKeys } from "./keys";
import { textOf, type StreamedBlocks } from "./markdown/blocks";
import { StreamingMarkdown } from "./markdown/Markdown";

export const POPUP_ACTION_INTERVAL_MS = 500;
export const FOCUSABLE_ID = "popup-focusable";
const LINE_STEP_PX = 40;
const PAGE_SHARE = 0.8;
const COLLAPSED = { width: 320, height: 300 };
const EXPANDED = { width: 600, height: 600 };

export interface ResponsePopupProps {
  /** The answer shown so far. */
  answer: StreamedBlocks;
  isStreaming: boolean;
  sessionGoal?: string | null;
  sessionExchangeCount?: number | null;
  onClose: () => void;
  onSessionReset: () => void;
  onReply: () => void;
  theme?: string;
}

function hasSelection(): boolean {
  return (window.getSelection()?.toString() ?? "") !== "";
}

export function ResponsePopup({
  answer,
  isStreaming,
  sessionGoal,
  sessionExchangeCount,
  onClose,
  onSessionReset,
  onReply,
  theme = "dark",
}: ResponsePopupProps) {
  const [expanded, setExpanded] = useState(false);
  const card = useRef<HTMLDivElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const scrolledUp = useRef(false);
  const lastOffset = useRef(0);
  const gate = useActionGate(POPUP_ACTION_INTERVAL_MS);
  const goal = sessionGoal ?? "";
  const light = isLight(theme);
  const dim = (dark: string, lightLook: string) => (light ? lightLook : dark);

  const focus = () => card.current?.focus({ preventScroll: true });
  useKeptFocus(focus, [100, 300]);

  useWindowKeys((event) => {
    const scroller = area.current;
    const scroll = (to: (el: HTMLDivElement) => number) => {
      event.preventDefault();
      if (scroller) scroller.scrollTop = to(scroller);
    };
    const key = event.key;
    if (key === "Alt" && !event.repeat) {
      event.preventDefault();
      setExpanded((value) => !value);
    } else if (key === "r" || key === "R") {
      event.preventDefault();
      if (!event.repeat) gate(onReply);
    } else if ((key === "n" || key === "N") && event.shiftKey && goal !== "") {
      event.preventDefault();
      if (!event.repeat) gate(onSessionReset);
    } else if (key === "Escape" && !event.repeat) {
      gate(onClose);
    } else if ((key === "c" || key === "C") && !hasSelection()) {
      navigator.clipboard?.writeText(textOf(answer)).catch(() => {});
    } else if (key === "ArrowUp" || key === "PageUp") {
      scroll((el) => el.scrollTop - (key === "PageUp" ? el.clientHeight * PAGE_SHARE : LINE_STEP_PX));
    } else if (key === "ArrowDown" || key === "PageDown") {
      scroll((el) => el.scrollTop + (key === "PageDown" ? el.clientHeight * PAGE_SHARE : LINE_STEP_PX));
    } else if (key === "Home") {
      scroll(() => 0);
    } else if (key === "End") {
      scroll((el) => el.scrollHeight);
    }
  });

  // Follows the growing answer until the user moves up; coming back near the bottom resumes it.
  useLayoutEffect(() => {
    const el = area.current;
    if (!isStreaming || !el) return;
    const offset = el.scrollTop;
    const atBottom = Math.abs(el.scrollHeight - offset - el.clientHeight) < 10;
    if (offset < lastOffset.current - 5) scrolledUp.current = true;
    if (atBottom) scrolledUp.current = false;
    if (!scrolledUp.current) requestAnimationFrame(() => (el.scrollTop = el.scrollHeight));
    lastOffset.current = offset;
  }, [answer, isStreaming]);

  // The goal strip comes once the answer is complete, when following has stopped, and takes its
  // height from the text area: a reader who was at the end keeps the end in view. Where the reader
  // was is measured here, with the strip in place, rather than noted at the last "scroll" event:
  // the browser sends that event a frame late, so it can tell of a place the answer has since grown
  // past, or not yet tell of the follow's last step to the end.
  const hasGoal = goal !== "";
  const goalStrip = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = area.current;
    const strip = goalStrip.current;
    if (!hasGoal || !el || !strip) return;
    const beforeStrip = el.scrollHeight - el.scrollTop - el.clientHeight - strip.offsetHeight;
    if (beforeStrip < 10) el.scrollTop = el.scrollHeight;
  }, [hasGoal]);

  const exchanges = sessionExchangeCount ?? 0;
  return (
    <OverlayCard
      ref={card}
      id={FOCUSABLE_ID}
      tabIndex={0}
      theme={theme}
      lightCorners="rounded-xl"
      glow="bg-zelt-blue/5"
      // A transition runs only on a change of size: the first display shows the collapsed card at once.
      className="flex flex-col font-sans transition-[width,height] duration-400 ease-[cubic-bezier(0.4,0,0.2,1)]"
      style={expanded ? EXPANDED : COLLAPSED}
      onClick={focus}
      data-testid="response-popup"
    >
      {goal !== "" && (
        <div
          ref={goalStrip}
          className={`flex shrink-0 items-center gap-2 border-b px-4 py-2 text-[12px] ${rule(theme)}`}
          data-testid="goal-strip"
        >
          <span className="h-1.5 w-1.5 shrink-0 rounded-full bg-zelt-blue" />
          <span className={`truncate ${dim("text-white/30", "text-black/40")}`}>{goal}</span>
          {exchanges > 0 && (
            <span className={`shrink-0 ${dim("text-white/20", "text-black/30")}`}>
              · {exchanges} {exchanges === 1 ? "exchange" : "exchanges"}
            </span>
          )}
        </div>
      )}
      <div className="flex shrink-0 items-center px-4 py-3">
        <div className="flex items-center gap-2">
          <AppBadge>
            <Sparkles size={12} />
          </AppBadge>
          <span className={`text-[10px] font-medium tracking-[0.1em] uppercase ${dim("text-white/60", "text-black/60")}`}>Ovra Response</span>
          {isStreaming && (
            <span
              data-testid="streaming-dot"
              className="ml-2 h-1.5 w-1.5 animate-pulse rounded-full bg-zelt-blue shadow-[0_0_8px_rgba(34,126,255,0.6)]"
            />
          )}
        </div>
        <div className="ml-auto flex items-center gap-1.5">
          <KeyCap theme={theme}>Alt</KeyCap>
          <span className={`text-[9px] tracking-[0.05em] uppercase ${dim("text-white/30", "text-black/40")}`}>
            {expanded ? "Collapse" : "Expand"}
          </span>
          <span className={`inline-block text-[12px] transition-transform duration-300 ${expanded ? "rotate-180" : ""} ${dim("text-white/40", "text-black/40")}`}>
            ⌃
          </span>
        </div>
      </div>
      <div
        ref={area}
        data-testid="response-text"
        onWheel={(event) => event.stopPropagation()}
        className={`custom-scrollbar min-h-0 flex-1 overflow-y-auto px-4 pb-2 text-[14px] leading-relaxed ${dim(
          "text-white/90",
          "light-mode text-black/90",
        )}`}
      >
        <StreamingMarkdown blocks={answer} theme={theme} />
      </div>
      <div className={`flex shrink-0 items-center justify-between gap-1 border-t p-3 ${rule(theme)}`}>
        <KeyHint theme={theme} keys="R" label="Reply" />
        {goal !== "" ? <KeyHint theme={theme} keys="⇧N" label="New" /> : <KeyHint theme={theme} keys="C" label="Copy" />}
        <KeyHint theme={theme} keys="↑↓" label="Scroll" />
        <KeyHint theme={theme} keys="Esc" label="Close" />
      </div>
    </OverlayCard>
  );
}
