// The host calls of a save, one step each, in the order both save sequences run them.
import { invoke } from "../lib/core";
import { emit } from "../lib/events";
import type { Config } from "../settings/config";

/** Applies start at login; resolves to the state the host read back. */
export async function applyAutostart(enabled: boolean): Promise<boolean> {
  const state = await invoke("set_autostart_enabled", { enabled });
  return state === true;
}

/** Writes the settings file and tells every window that it changed. */
export async function writeConfig(config: Config): Promise<void> {
  await invoke("save_config", { config });
}

export async function announceConfigUpdated(): Promise<void> {
  await emit("config-updated", {});
}

/** Has the host release the previous Ask hotkey and register the new one. */
export async function reregisterAskHotkey(previousAsk: string, ask: string): Promise<void> {
  await invoke("reregister_global_hotkeys", { req: { previousAsk, ask } });
}
