// Keyboard focus for overlay pages: the host forces their windows forward and then asks the page
// to focus itself; a new window may take a moment before focusing holds.
import { useEffect, useRef } from "react";

declare global {
  interface Window {
    __requestFocus?: () => void;
  }
}

/** The host's focus hook, defined while mounted. */
export function useFocusHook(focus: () => void): void {
  const latest = useRef(focus);
  latest.current = focus;
  useEffect(() => {
    const request = () => latest.current();
    window.__requestFocus = request;
    return () => {
      if (window.__requestFocus === request) delete window.__requestFocus;
    };
  }, []);
}

/** While `enabled`: focuses at once, after each of `delays` ms and whenever the page becomes visible. */
export function useKeptFocus(focus: () => void, delays: readonly number[], enabled = true): void {
  const latest = useRef(focus);
  latest.current = focus;
  const schedule = delays.join(",");
  useEffect(() => {
    if (!enabled) return;
    const request = () => latest.current();
    request();
    const timers = schedule.split(",").filter(Boolean).map((delay) => window.setTimeout(request, Number(delay)));
    const onVisible = () => {
      if (!document.hidden) request();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      timers.forEach((timer) => window.clearTimeout(timer));
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [enabled, schedule]);
}
