// The loading spinner's page: a turning disc until the answer starts, or the ask controller's error
// text, after which the page closes its own window.
import { useEffect, useState } from "react";
import { takePendingSpinnerError } from "../lib/handOffs";
import { getCurrentWindow } from "../lib/window";
import { subscribe } from "./useOverlayEvent";

export const ERROR_CLOSE_DELAY_MS = 3_000;

export function LoadingSpinner() {
  return (
    <div role="progressbar" aria-label="Loading" className="animate-spinner-enter h-4 w-4">
      <div
        className="h-full w-full animate-spin rounded-full [animation-duration:1.5s]"
        style={{ background: "conic-gradient(from 0deg, transparent 0%, #ff6b51 50%, #8d59ff 100%)" }}
      />
    </div>
  );
}

function closeOwnWindow(): void {
  try {
    getCurrentWindow().close().catch(() => {});
  } catch {
    // Without a bridge there is no window to close.
  }
}

export function LoadingApp() {
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const timers: number[] = [];
    const show = (text: string) => {
      console.log("[Loading] Received error:", text);
      setError(text);
      timers.push(window.setTimeout(closeOwnWindow, ERROR_CLOSE_DELAY_MS));
    };
    // An error sent before this page listened is lost as an event; the controller leaves it stored
    // too. Looking again once the listener is in place closes the gap between the two.
    const takePending = () => {
      const pending = takePendingSpinnerError();
      if (pending !== null) show(pending);
    };
    takePending();
    const subscription = subscribe("show-error", (payload) => show(typeof payload === "string" ? payload : String(payload)));
    void subscription.ready.then(() => live && takePending());
    return () => {
      live = false;
      subscription.stop();
      timers.forEach((timer) => window.clearTimeout(timer));
    };
  }, []);

  return (
    <div className="flex h-screen w-screen items-start justify-start" data-page="loading">
      {error === null ? (
        <LoadingSpinner />
      ) : (
        <div role="alert" className="max-w-[200px] rounded-lg bg-[rgba(244,67,54,0.9)] px-[15px] py-[10px] text-center text-[12px] text-white">
          {error}
        </div>
      )}
    </div>
  );
}
