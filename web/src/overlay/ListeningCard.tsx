// The listening card: tells the user that a spoken question is being recorded; its keys ask for a
// screenshot or cancel. The recording itself runs in the main window.
import { Mic } from "lucide-react";
import { useRef } from "react";
import { emit } from "../lib/events";
import { matchesHotkey } from "../lib/hotkey";
import { ignoreFailure } from "../lib/ignoreFailure";
import { AppBadge, isLight, KeyHint, OverlayCard, ReplyStrip, rule, ThumbnailStrip } from "./CardParts";
import { useFocusHook, useKeptFocus } from "./focus";
import { CARD_ACTION_INTERVAL_MS, useActionGate, useWindowKeys } from "./keys";
import { useScreenshotKey, useScreenshots } from "./screenshots";

const EXCERPT_LENGTH = 60;

/** The first 60 characters of the answer replied to, then "..." when it is longer. */
export function replyExcerptChars(message: string): string {
  return message.length > EXCERPT_LENGTH ? `${message.slice(0, EXCERPT_LENGTH)}...` : message;
}

export interface ListeningCardProps {
  onCancel: () => void;
  replyingTo?: string | null;
  theme?: string;
  /** Why nothing records, when the recording could not start. */
  failure?: string | null;
}

export function ListeningCard({ onCancel, replyingTo, theme = "dark", failure = null }: ListeningCardProps) {
  const card = useRef<HTMLDivElement>(null);
  const screenshotKey = useScreenshotKey();
  const { count, thumbnails } = useScreenshots();
  const gate = useActionGate(CARD_ACTION_INTERVAL_MS);
  const focus = () => card.current?.focus({ preventScroll: true });
  useFocusHook(focus);
  useKeptFocus(focus, [100, 300]);

  useWindowKeys((event) => {
    const act = (action: () => void) => {
      event.preventDefault();
      if (!event.repeat) gate(action);
    };
    if (matchesHotkey(event, screenshotKey)) act(() => ignoreFailure(emit("manual-screenshot-capture", {})));
    else if (event.key === "Escape") act(onCancel);
  });

  const light = isLight(theme);
  return (
    <OverlayCard ref={card} theme={theme} tabIndex={0} className="flex max-h-screen w-[280px] flex-col" onClick={focus} data-testid="listening-card">
      {replyingTo && <ReplyStrip theme={theme} excerpt={replyExcerptChars(replyingTo)} lines={2} />}
      <div className="flex shrink-0 items-center gap-3 px-4 py-2">
        <div className="relative">
          <AppBadge className="h-10 w-10 rounded-xl">
            <Mic size={20} />
          </AppBadge>
          {!failure && <div aria-hidden className="animate-ring-pulse absolute inset-0 rounded-xl border-2 border-zelt-blue" />}
        </div>
        <div className="min-w-0">
          <p className={`font-sora text-[14px] leading-5 font-normal ${light ? "text-black" : "text-white"}`}>
            {failure ? "Recording failed" : "Ovra is listening..."}
          </p>
          <div className="mt-1 flex min-h-4 items-center gap-1.5">
            <span aria-hidden className={`h-2 w-2 shrink-0 rounded-full ${failure ? "bg-ovra-coral" : "animate-dot-pulse bg-zelt-blue"}`} />
            <span className={`text-[12px] ${light ? "text-black/60" : "text-white/60"}`} data-testid="listening-status">
              {failure ?? "Recording audio"}
            </span>
          </div>
        </div>
      </div>
      <ThumbnailStrip theme={theme} count={count} thumbnails={thumbnails} size={28} />
      <div className={`flex shrink-0 items-center justify-between border-t px-4 py-1 ${rule(theme)}`}>
        <KeyHint theme={theme} keys="Hotkey" label={failure ? "Retry" : "Stop"} />
        <KeyHint theme={theme} keys="Esc" label="Cancel" />
      </div>
    </OverlayCard>
  );
}
