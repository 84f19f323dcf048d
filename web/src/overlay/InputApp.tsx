// The input card's page: reads what the ask controller left for it, and turns the card's actions
// into events. It never opens or closes a window itself.
import { useState } from "react";
import { readStoredTheme } from "../components/theme";
import { emit, type PageEvents } from "../lib/events";
import { takeInputSurfaceError, takeReplyContext } from "../lib/handOffs";
import { ignoreFailure } from "../lib/ignoreFailure";
import { AskInputCard } from "./AskInputCard";
import { useFocusHook, useKeptFocus } from "./focus";
import { useOverlayEvent } from "./useOverlayEvent";

function focusTextArea(): void {
  document.querySelector("textarea")?.focus();
}

async function send<K extends "input-submit" | "input-cancel">(name: K, payload: PageEvents[K]) {
  try {
    // This page logs a failed send before it closes the card all the same.
    await emit(name, payload);
  } catch (error) {
    console.error(`[InputApp] Failed to emit ${name}:`, error);
  }
}

// Said once the frame after the entry's last one begins: by then the entered card has been drawn,
// whereas the window shows nothing between its map and the page's first frame.
function sayEntered(): void {
  requestAnimationFrame(() => requestAnimationFrame(() => console.log("[InputApp] Card entered")));
}

/** What the card reads as its page starts; the reply context and the surface record are taken, once. */
export interface InputStart {
  theme: string;
  replyingTo: string | null;
  surfaceError: string | null;
  /** When the card was shown (performance.now()), which its entry is timed from; null while built ahead. */
  shownAt: number | null;
}

export function readInputStart(): InputStart {
  return {
    theme: readStoredTheme(),
    replyingTo: takeReplyContext("[InputApp]"),
    surfaceError: takeInputSurfaceError(),
    shownAt: performance.now(),
  };
}

export function InputApp({ start }: { start: InputStart }) {
  const [isOpen, setIsOpen] = useState(true);
  const { theme, replyingTo, shownAt } = start;
  const [blocked, setBlocked] = useState<string | null>(null);
  const surfaceError = blocked ?? start.surfaceError;

  useOverlayEvent("input-switch-blocked", (payload) => {
    if (typeof payload?.message === "string" && payload.message.trim() !== "") setBlocked(payload.message);
  });
  useFocusHook(focusTextArea);
  useKeptFocus(focusTextArea, [150]);

  const submit = async (text: string) => {
    console.log("[InputApp] Submitting text:", text);
    await send("input-submit", { text });
    setIsOpen(false);
  };
  const cancel = async () => {
    console.log("[InputApp] Cancelling input");
    await send("input-cancel", {});
    setIsOpen(false);
  };

  return (
    <div className="h-screen w-screen" data-page="input">
      <AskInputCard
        isOpen={isOpen}
        onSubmit={(text) => void submit(text)}
        onCancel={() => void cancel()}
        replyingTo={replyingTo}
        theme={theme}
        surfaceError={surfaceError}
        onSwitchToListening={() => ignoreFailure(emit("input-switch-to-listening", {}))}
        onEntered={sayEntered}
        entryTimedFrom={shownAt}
      />
    </div>
  );
}
