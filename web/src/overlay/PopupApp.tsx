// The response popup's page: gathers the streamed answer and the session context, announces itself
// to the answer pipeline, and runs the close, session-reset and reply actions.
import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { readStoredTheme } from "../components/theme";
import { emit } from "../lib/events";
import { storeReplyContext } from "../lib/handOffs";
import { ignoreFailure } from "../lib/ignoreFailure";
import { getCurrentWindow } from "../lib/window";
import { appendBlocks, blocksOf, NO_BLOCKS, openLength, type StreamedBlocks } from "./markdown/blocks";
import { FOCUSABLE_ID, ResponsePopup } from "./ResponsePopup";
import { RevealQueue } from "./reveal";
import { RevealPace } from "./revealPace";
import { useFocusHook, useKeptFocus } from "./focus";
import { subscribe } from "./useOverlayEvent";

export const READY_DELAY_MS = 100;
export const WAITING_TEXT = "Waiting for response...";
const WAITING = blocksOf(WAITING_TEXT);
// The log line of each render quotes the answer's opening words.
const OPENING_LENGTH = 50;

interface ShownAnswer {
  blocks: StreamedBlocks;
  opening: string;
}

const NOTHING_SHOWN: ShownAnswer = { blocks: NO_BLOCKS, opening: "" };

function shownWith({ blocks, opening }: ShownAnswer, step: string): ShownAnswer {
  const more = OPENING_LENGTH - opening.length;
  return { blocks: appendBlocks(blocks, step), opening: more > 0 ? opening + step.slice(0, more) : opening };
}

interface SessionInfo {
  goal: string;
  exchangeCount: number;
}

function focusCard(): void {
  document.body.focus();
  document.getElementById(FOCUSABLE_ID)?.focus();
}

const closeOwnWindow = () => getCurrentWindow().close();

/** Milliseconds on a steady clock. */
export type Clock = () => number;
const steadyClock: Clock = () => performance.now();

/** `clock` times each frame's render; the page keeps the one it started with. */
export function PopupApp({ clock = steadyClock }: { clock?: Clock }) {
  const [theme] = useState(readStoredTheme);
  const [answer, setAnswer] = useState(NOTHING_SHOWN);
  const [isStreaming, setIsStreaming] = useState(true);
  const [endShown, setEndShown] = useState(false);
  const [session, setSession] = useState<SessionInfo | null>(null);
  const guard = useRef(false);
  // The answer as received, ahead of the one shown by a frame, or by the steps of a burst. Pieces
  // join as a rope, which nothing reads before a reply asks for the text.
  const received = useRef("");

  useEffect(() => {
    // Pieces that arrive within one frame are shown together, so however fast they come the card
    // renders and parses its open block once per frame; a burst larger than a step goes on in the
    // frames after. The end waits for the frame that shows the last piece. A frame renders and
    // lays out its step at once, so that what it cost is known and sets the next step.
    let frame = 0;
    let framePending = false;
    let ended = false;
    const waiting = new RevealQueue();
    const pace = new RevealPace();
    let shown = NOTHING_SHOWN;
    const show = () => {
      framePending = false;
      const step = waiting.take(pace.step);
      if (step !== "") {
        const reparsed = openLength(shown.blocks);
        const started = clock();
        shown = shownWith(shown, step);
        flushSync(() => setAnswer(shown));
        pace.measured(reparsed + step.length, clock() - started, openLength(shown.blocks));
      }
      if (waiting.waiting > 0) showNextFrame();
      else if (ended) setEndShown(true);
    };
    const showNextFrame = () => {
      if (framePending) return;
      framePending = true;
      frame = requestAnimationFrame(show);
    };
    console.log("[Popup] Setting up stream-token listener");
    const tokens = subscribe("stream-token", (payload) => {
      const token = payload?.token;
      if (typeof token !== "string") return;
      received.current += token;
      waiting.push(token);
      showNextFrame();
    });
    console.log("[Popup] Setting up stream-complete listener");
    const complete = subscribe("stream-complete", () => {
      console.log("[Popup] ===== STREAM COMPLETE EVENT RECEIVED =====");
      ended = true;
      showNextFrame();
    });
    const context = subscribe("session-context-updated", (payload) => {
      console.log("[Popup] Session context updated:", JSON.stringify(payload));
      setSession({
        goal: typeof payload?.goal === "string" ? payload.goal : "",
        exchangeCount: typeof payload?.exchangeCount === "number" ? payload.exchangeCount : 0,
      });
    });
    // The pipeline holds the answer until "popup-ready": it goes out after 100 ms, and never before
    // the listeners are in place, since a piece sent earlier would be lost.
    let live = true;
    let timer = 0;
    const delay = new Promise<void>((resolve) => (timer = window.setTimeout(resolve, READY_DELAY_MS)));
    void Promise.all([delay, tokens.ready, complete.ready, context.ready]).then(() => {
      if (!live) return;
      console.log("[Popup] Emitting popup-ready event");
      ignoreFailure(emit("popup-ready", {}));
    });
    return () => {
      live = false;
      window.clearTimeout(timer);
      if (framePending) cancelAnimationFrame(frame);
      [tokens, complete, context].forEach((subscription) => subscription.stop());
    };
  }, []);

  // The streaming flag clears a commit after the one that shows the end, never with it: the card
  // follows pieces only while the answer streams, and a quick answer, held back until "popup-ready",
  // comes whole with its end in one frame. Two frames' updates can also meet in one commit.
  useEffect(() => {
    if (endShown) setIsStreaming(false);
  }, [endShown]);

  // After the commit that shows the end: the whole answer is in the page by then.
  useEffect(() => {
    if (!isStreaming) console.log(`[Popup] Answer shown to its end: ${received.current.length} characters`);
  }, [isStreaming]);

  useFocusHook(focusCard);
  useKeptFocus(focusCard, [150]);

  // Once an action has started the window is closing, so no second one may start; a failed step
  // releases the guard for a later key.
  const run = async (name: string, steps: ReadonlyArray<() => unknown>) => {
    if (guard.current) {
      console.log(`[Popup] Ignoring duplicate ${name} action`);
      return;
    }
    guard.current = true;
    try {
      for (const step of steps) await step();
    } catch {
      guard.current = false;
    }
  };

  const close = () => run("close", [() => emit("stream-cancel", {}), closeOwnWindow]);
  const sessionReset = () =>
    run("session reset", [
      () => emit("session-reset", {}),
      () => emit("session-reset-with-input", {}),
      () => setSession(null),
      closeOwnWindow,
    ]);
  const reply = () =>
    run("reply", [() => storeReplyContext(received.current), () => emit("reply-requested", {}), closeOwnWindow]);

  // As JSON: the web view's console output writes an object as "[object Object]".
  console.log("[Popup] Render state:", JSON.stringify({ content: answer.opening, isStreaming }));
  return (
    <div className="h-screen w-screen" data-page="popup">
      <ResponsePopup
        answer={answer.blocks.length === 0 ? WAITING : answer.blocks}
        isStreaming={isStreaming}
        sessionGoal={session?.goal}
        sessionExchangeCount={session?.exchangeCount}
        onClose={() => void close()}
        onSessionReset={() => void sessionReset()}
        onReply={() => void reply()}
        theme={theme}
      />
    </div>
  );
}
