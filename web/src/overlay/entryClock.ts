// The input card's entry runs on the clock of the show. Its page is revealed as the host takes the
// window for a show, but the web process draws the first frame only once the window manager has
// mapped the window; an entry started at that frame would show nothing on it (it begins at opacity
// 0) and end a frame later than the 0.12 s after the show. Frames that could not be drawn while the
// window was being mapped are not made up afterwards.
import { useLayoutEffect, type RefObject } from "react";

const ENTRY_KEYFRAMES = "card-enter";

function isEntry(animation: Animation): boolean {
  return "animationName" in animation && (animation as CSSAnimation).animationName === ENTRY_KEYFRAMES;
}

/** Sets the entry of `ref`'s element, at its first frame, to where it stands `from` (performance.now()) on. */
export function useEntryTimedFrom(ref: RefObject<HTMLElement | null>, from: number | null): void {
  useLayoutEffect(() => {
    const element = ref.current;
    if (from === null || !element || typeof element.getAnimations !== "function") return;
    const frame = requestAnimationFrame((now) => {
      for (const animation of element.getAnimations()) {
        if (isEntry(animation)) animation.currentTime = Math.max(0, now - from);
      }
    });
    return () => cancelAnimationFrame(frame);
  }, [ref, from]);
}
