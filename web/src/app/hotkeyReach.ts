// How far the Ask hotkey reaches on this desktop, as the host tells it, and the line the settings show for it.
import { invoke } from "../lib/core";

export interface HotkeyReach {
  /** The registered hotkey this tells about. */
  hotkey: string;
  /** "everywhere": an X11 session; "desktop": bound by the desktop; "x11-windows": heard only over X11 windows. */
  reach: "everywhere" | "desktop" | "x11-windows";
  /** The desktop's own words for the trigger it assigned, when it said one. */
  assignedTrigger: string | null;
  /** Why the desktop binds no hotkey for Ovra, when it does not. */
  problem: string | null;
  /** The command a desktop shortcut can run to ask, when the desktop binds none for Ovra. */
  askCommand: string | null;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function asHotkeyReach(reply: unknown, hotkey: string): HotkeyReach | null {
  if (typeof reply !== "object" || reply === null) return null;
  const { reach, assignedTrigger, problem, askCommand } = reply as Record<string, unknown>;
  if (reach !== "everywhere" && reach !== "desktop" && reach !== "x11-windows") return null;
  return {
    hotkey,
    reach,
    assignedTrigger: textOrNull(assignedTrigger),
    problem: textOrNull(problem),
    askCommand: textOrNull(askCommand),
  };
}

export async function askHotkeyReach(hotkey: string): Promise<HotkeyReach | null> {
  return asHotkeyReach(await invoke("ask_hotkey_reach", { hotkey }), hotkey);
}

/** What holds for the registered hotkey on this desktop, or null where it simply works everywhere. */
export function hotkeyReachLine(reach: HotkeyReach | null): string | null {
  if (reach === null || reach.reach === "everywhere") return null;
  const { hotkey } = reach;
  if (reach.reach === "desktop") {
    const assigned = reach.assignedTrigger?.trim() ?? "";
    if (assigned === "" || assigned === hotkey) return null;
    return `This desktop assigned ${assigned} to Ask Ovra; change it in the desktop's keyboard settings.`;
  }
  const bind = reach.askCommand ? ` to the command ${reach.askCommand}` : "";
  return (
    `This desktop lets you bind a key for Ovra only in its own keyboard settings: bind ${hotkey} there${bind}. ` +
    `Until then ${hotkey} works only while an Ovra window or another X11 window has the focus.`
  );
}
