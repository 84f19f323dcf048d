// The input card: a text area whose keys become the ask controller's events.
import { Sparkles } from "lucide-react";
import { useRef } from "react";
import { emit } from "../lib/events";
import { matchesHotkey } from "../lib/hotkey";
import { ignoreFailure } from "../lib/ignoreFailure";
import { AppBadge, isLight, KeyHint, OverlayCard, ReplyStrip, rule, ThumbnailStrip } from "./CardParts";
import { useEntryTimedFrom } from "./entryClock";
import { useKeptFocus } from "./focus";
import { CARD_ACTION_INTERVAL_MS, useActionGate, useWindowKeys } from "./keys";
import { useScreenshotKey, useScreenshots } from "./screenshots";

export const SWITCH_TO_VOICE_KEY = "Ctrl+Shift+A";

/** The first four words of the answer replied to, then "..." when there are more. */
export function replyExcerptWords(message: string): string {
  const words = message.split(" ");
  return words.slice(0, 4).join(" ") + (words.length > 4 ? "..." : "");
}

export interface AskInputCardProps {
  isOpen: boolean;
  onSubmit: (text: string) => void;
  onCancel: () => void;
  replyingTo?: string | null;
  theme?: string;
  surfaceError?: string | null;
  onSwitchToListening?: () => void;
  /** The card's entry animation is over (not a thumbnail's). */
  onEntered?: () => void;
  /** When the card was shown (performance.now()): its entry is timed from then; null: from its first frame. */
  entryTimedFrom?: number | null;
}

export function AskInputCard({
  isOpen,
  onSubmit,
  onCancel,
  replyingTo,
  theme = "dark",
  surfaceError = null,
  onSwitchToListening,
  onEntered,
  entryTimedFrom = null,
}: AskInputCardProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const screenshotKey = useScreenshotKey();
  const { count, thumbnails } = useScreenshots();
  const gate = useActionGate(CARD_ACTION_INTERVAL_MS);
  const focus = () => area.current?.focus({ preventScroll: true });
  useKeptFocus(focus, [100, 300], isOpen);
  useEntryTimedFrom(card, entryTimedFrom);

  useWindowKeys((event) => {
    const act = (action: () => void) => {
      event.preventDefault();
      if (!event.repeat) gate(action);
    };
    if (onSwitchToListening && matchesHotkey(event, SWITCH_TO_VOICE_KEY)) {
      act(onSwitchToListening);
    } else if (matchesHotkey(event, screenshotKey)) {
      act(() => ignoreFailure(emit("manual-screenshot-capture", {})));
    } else if (event.key === "Escape") {
      act(onCancel);
    } else if (event.key === "Enter" && !event.shiftKey) {
      act(() => {
        const question = (area.current?.value ?? "").trim();
        if (question === "") onCancel();
        else onSubmit(question);
      });
    }
  }, isOpen);

  if (!isOpen) return null;
  const light = isLight(theme);
  const dim = (dark: string, lightLook: string) => (light ? lightLook : dark);
  return (
    <OverlayCard
      ref={card}
      theme={theme}
      entry="animate-card-enter-quick"
      className="flex max-h-screen w-[340px] flex-col"
      onMouseDown={focus}
      onAnimationEnd={(event) => {
        if (event.target === event.currentTarget) onEntered?.();
      }}
      data-testid="input-card"
    >
      {surfaceError && (
        <div
          role="alert"
          className={`shrink-0 border-b px-4 py-2 text-[12px] ${dim(
            "border-amber-500/30 bg-amber-950/40 text-amber-100",
            "border-amber-200 bg-amber-50 text-amber-900",
          )}`}
        >
          {surfaceError}
        </div>
      )}
      {replyingTo && <ReplyStrip theme={theme} excerpt={replyExcerptWords(replyingTo)} lines={1} />}
      <div className="flex shrink-0 items-center gap-2 px-4 pt-3 pb-1">
        <AppBadge>
          <Sparkles size={12} />
        </AppBadge>
        <span className={`text-[10px] font-medium tracking-widest uppercase ${dim("text-white/60", "text-black/60")}`}>Ask Ovra</span>
      </div>
      <textarea
        ref={area}
        placeholder="Ask Ovra anything..."
        aria-label="Type your query"
        className={`min-h-0 max-h-[300px] flex-1 basis-[120px] resize-none bg-transparent px-4 py-2 text-[14px] whitespace-pre-wrap outline-none ${dim(
          "text-white/90 placeholder:text-white/30",
          "text-black/90 placeholder:text-black/30",
        )}`}
      />
      <ThumbnailStrip theme={theme} count={count} thumbnails={thumbnails} size={32} />
      <div className={`flex shrink-0 items-center gap-3 border-t px-4 py-2 ${rule(theme)}`}>
        <KeyHint theme={theme} keys="Enter" label="Submit" />
        <KeyHint theme={theme} keys="Esc" label="Cancel" />
        {onSwitchToListening && <KeyHint theme={theme} keys={SWITCH_TO_VOICE_KEY} label="Voice" />}
      </div>
    </OverlayCard>
  );
}
