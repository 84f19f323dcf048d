import { useCallback, useRef } from "react";
import { AskController } from "../ask/AskController";
import { SettingsApp, type MainScreen } from "./SettingsApp";

/** The main page: the settings face and the invisible ask controller, in the window's rounded frame. */
export function AppRoot() {
  const decided = useRef(false);
  const logScreen = useCallback((screen: MainScreen) => {
    console.log(`[AppRoot] ${decided.current ? "" : "mounted, "}showing ${screen}`);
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
