import { describe, expect, it } from "vitest";
import { asHotkeyReach, hotkeyReachLine } from "./hotkeyReach";

describe("the Ask hotkey's line per desktop", () => {
  it.each([
    ["an X11 session", { reach: "everywhere" }, null],
    ["a desktop that bound the requested trigger", { reach: "desktop", assignedTrigger: "Alt+Space" }, null],
    ["a desktop that said nothing about the trigger", { reach: "desktop", assignedTrigger: null }, null],
    [
      "a desktop that assigned another trigger",
      { reach: "desktop", assignedTrigger: "Meta+O" },
      "This desktop assigned Meta+O to Ask Ovra; change it in the desktop's keyboard settings.",
    ],
    [
      "a desktop that binds nothing for Ovra",
      { reach: "x11-windows", problem: "no GlobalShortcuts", askCommand: "/opt/ovra/lib/ovra/ovra --ask" },
      "This desktop lets you bind a key for Ovra only in its own keyboard settings: bind Alt+Space there to the " +
        "command /opt/ovra/lib/ovra/ovra --ask. Until then Alt+Space works only while an Ovra window or another X11 " +
        "window has the focus.",
    ],
    ["a reply the page does not know", { reach: "somewhere" }, null],
    ["no reply", null, null],
  ])("%s", (_case, reply, line) => {
    expect(hotkeyReachLine(asHotkeyReach(reply, "Alt+Space"))).toBe(line);
  });
});
