// Start at login as the host reports it: read once the settings have loaded, followed live through
// "autostart-updated" (the tray's check item and every change the host makes), applied by a save.
import { useCallback, useState } from "react";
import type { Toasts } from "../components/useToasts";
import { invoke } from "../lib/core";
import { applyAutostart } from "./saveSequence";
import { autostartFromPayload, errorText } from "./settingsValues";
import { useHostEvent } from "./useHostEvent";

export function useStartAtLogin(toasts: Toasts) {
  const [launchOnStartup, setLaunchOnStartup] = useState(true);

  useHostEvent("autostart-updated", (payload) => {
    const state = autostartFromPayload(payload);
    if (state !== undefined) setLaunchOnStartup(state);
  });

  /** Reads the state from the host; `live` says whether the page still wants the answer. */
  const read = useCallback(async (live: () => boolean) => {
    try {
      const enabled = await invoke("get_autostart_enabled");
      if (live()) setLaunchOnStartup(enabled === true);
    } catch (error) {
      if (live()) console.error("Failed to load autostart status:", errorText(error));
    }
  }, []);

  /** Applies start at login; the state read back, or undefined (after its toast) when it cannot be set. */
  const apply = async (enabled: boolean): Promise<boolean | undefined> => {
    try {
      const state = await applyAutostart(enabled);
      setLaunchOnStartup(state);
      return state;
    } catch (error) {
      console.error("Failed to update autostart:", errorText(error));
      toasts.error("Failed to update Start at Launch setting.");
      return undefined;
    }
  };

  return { launchOnStartup, setLaunchOnStartup, read, apply };
}
