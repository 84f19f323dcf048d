import { useCallback, useRef } from "react";
import { AskController } from "../ask/AskController";
import { loadGeneration } from "../ask/pipeline/loadGeneration";
import { SettingsApp, type MainScreen } from "./SettingsApp";

// The timer queued from the next frame runs once that frame is painted.
function afterNextPaint(work: () => void): void {
  requestAnimationFrame(() => setTimeout(work, 0));
}

/** The main page: the settings face and the invisible ask controller, in the window's rounded frame. */
export function AppRoot() {
  const decided = useRef(false);
  const logScreen = useCallback((screen: MainScreen) => {
    console.log(`[AppRoot] ${decided.current ? "" : "mounted, "}showing ${screen}`);
    if (!decided.current) afterNextPaint(() => void loadGeneration().catch(() => {}));
    decided.current = true;
  }, []);
  return (
    <div className="h-screen w-screen bg-transparent">
      <div className="relative flex h-full w-full overflow-hidden rounded-[1.5rem] bg-[#010102]">
        <SettingsApp onScreenDecided={logScreen} />
        <AskController />
      </div>
    </div>
  );
}
