// The one save of both screens: start at login, the settings file and its announcement, then the Ask
// hotkey. Each screen tells the user of the outcome in its own words.
import { invoke } from "../lib/core";
import { emit } from "../lib/events";
import { withoutKeys } from "../settings/config";
import { buildConfigRecord, type SettingsValues } from "./settingsValues";

/** Applies start at login; resolves to the state the host read back. */
export async function applyAutostart(enabled: boolean): Promise<boolean> {
  const state = await invoke("set_autostart_enabled", { enabled });
  return state === true;
}

/** How far a save got: it stops at the first step that fails, except that the hotkey comes last. */
export type SaveOutcome =
  | { failed: "start at login" }
  | { failed: "write"; error: unknown }
  | { failed: "hotkey"; error: unknown }
  | { failed: null };

export interface SaveSteps {
  launchOnStartup: boolean;
  /** Undefined when start at login could not be set (its toast is shown by then). */
  applyStartAtLogin(enabled: boolean): Promise<boolean | undefined>;
  /** The settings file is written: an unreadable one has been kept and needs no more explaining. */
  written(): void;
  previousAsk: string;
  registered(hotkey: string): void;
  refreshHotkeyReach(hotkey: string): Promise<void>;
  /** The wizard logs the record it writes. */
  logRecord: boolean;
}

export async function saveSettings(saved: SettingsValues, steps: SaveSteps): Promise<SaveOutcome> {
  const launch = await steps.applyStartAtLogin(steps.launchOnStartup);
  if (launch === undefined) return { failed: "start at login" };
  const record = buildConfigRecord(saved, launch);
  if (steps.logRecord) console.log("Saving config:", JSON.stringify(withoutKeys(record)));
  try {
    await invoke("save_config", { config: record });
    if (steps.logRecord) console.log("Config saved successfully");
    steps.written();
    await emit("config-updated", {});
    console.log("Config updated event emitted");
  } catch (error) {
    return { failed: "write", error };
  }
  let outcome: SaveOutcome = { failed: null };
  try {
    await invoke("reregister_global_hotkeys", { req: { previousAsk: steps.previousAsk, ask: saved.hotkey } });
    steps.registered(saved.hotkey);
  } catch (error) {
    outcome = { failed: "hotkey", error };
  }
  // Asked after either outcome: the desktop may have assigned another trigger, or kept the old one.
  await steps.refreshHotkeyReach(saved.hotkey);
  return outcome;
}
