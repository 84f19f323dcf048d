import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sendEvent } from "../lib/eventWire";
import { ListeningApp } from "./ListeningApp";
import { deliver, press, settle, startHost, type Keys, type PageHost } from "./pageTest";

vi.mock("../lib/core", () => ({ invoke: vi.fn() }));
vi.mock("../lib/eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));

let host: PageHost;

async function open(config: unknown = { screenshotHotkey: "Tab" }) {
  host = startHost(config);
  vi.spyOn(console, "log").mockImplementation(() => {});
  render(<ListeningApp />);
  await settle();
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("listening card keys", () => {
  it.each<[string, string, Keys, Array<[string, unknown]>, boolean]>([
    ["Escape cancels", "Escape", {}, [["listening-cancel", {}]], false],
    ["Escape with Shift cancels", "Escape", { shift: true }, [["listening-cancel", {}]], false],
    ["Tab asks for a screenshot", "Tab", {}, [["manual-screenshot-capture", {}]], false],
    ["Enter does nothing", "Enter", {}, [], true],
    ["Ctrl+Shift+A does nothing", "A", { ctrl: true, shift: true }, [], true],
    ["an auto-repeated Escape does nothing", "Escape", { repeat: true }, [], false],
  ])("%s", async (_, key, keys, events, defaultKept) => {
    await open();
    expect(press(key, keys)).toBe(defaultKept);
    await settle();
    expect(host.sent()).toEqual(events);
  });

  it("cancels again after 400 ms and keeps the card", async () => {
    await open();
    press("Escape");
    press("Escape", { repeat: true });
    await settle(399);
    press("Tab");
    await settle(1);
    press("Escape");
    await settle();
    expect(host.sent()).toEqual([
      ["listening-cancel", {}],
      ["listening-cancel", {}],
    ]);
    expect(screen.getByTestId("listening-card")).toBeInTheDocument();
  });

  it("with the screenshot key Escape, Escape asks for a screenshot", async () => {
    await open({ screenshotHotkey: "Escape" });
    press("Escape");
    await settle();
    expect(host.sent()).toEqual([["manual-screenshot-capture", {}]]);
  });

  it("logs a failed cancel and stays", async () => {
    await open();
    const failure = new Error("bridge gone");
    vi.mocked(sendEvent).mockRejectedValueOnce(failure);
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    press("Escape");
    await settle();
    expect(logged).toHaveBeenCalledWith("[ListeningApp] Failed to emit listening-cancel:", failure);
    expect(screen.getByText("Ovra is listening...")).toBeInTheDocument();
  });
});

describe("listening card display", () => {
  it.each([
    ["x".repeat(60), "x".repeat(60)],
    ["y".repeat(61), `${"y".repeat(60)}...`],
  ])("replying to a message of %#: shows the excerpt", async (lastMessage, excerpt) => {
    localStorage.setItem("ovra_reply_context", JSON.stringify({ lastMessage, timestamp: 1 }));
    await open();
    expect(screen.getByTestId("reply-excerpt").textContent).toBe(excerpt);
    expect(localStorage.getItem("ovra_reply_context")).toBeNull();
  });

  it("logs an unreadable reply context and leaves it stored", async () => {
    localStorage.setItem("ovra_reply_context", "{bad");
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await open();
    expect(logged).toHaveBeenCalledWith("[ListeningApp] Error loading reply context:", expect.anything());
    expect(screen.queryByText("Replying to Ovra")).toBeNull();
    expect(localStorage.getItem("ovra_reply_context")).toBe("{bad");
  });

  it("shows five thumbnails and +1 for six screenshots", async () => {
    await open();
    deliver(host, "screenshot-captured", { count: 6, thumbnails: ["a", "b", "c", "d", "e"].map((n) => `data:image/png;base64,${n}`) });
    expect(screen.getAllByRole("img")).toHaveLength(5);
    expect(screen.getByText("+1")).toBeInTheDocument();
  });

  it("keeps the focus on the card", async () => {
    await open();
    const card = screen.getByTestId("listening-card");
    expect(card).toHaveFocus();
    act(() => card.blur());
    await settle(300);
    expect(card).toHaveFocus();
    act(() => card.blur());
    act(() => window.__requestFocus?.());
    expect(card).toHaveFocus();
    for (const hint of ["Hotkey", "Stop", "Esc", "Cancel", "Recording audio"]) expect(screen.getByText(hint)).toBeInTheDocument();
  });
});

describe("listening card when nothing records", () => {
  const NO_MICROPHONE = JSON.stringify({ problem: "no-microphone", reason: "No microphone found" });

  function expectFailure(reason: string) {
    expect(screen.getByText("Recording failed")).toBeInTheDocument();
    expect(screen.getByTestId("listening-status").textContent).toBe(reason);
    expect(screen.queryByText("Ovra is listening...")).toBeNull();
    expect(screen.getByText("Retry")).toBeInTheDocument();
  }

  it("says why when the failure came before the card started", async () => {
    localStorage.setItem("ovra_recording_failure", NO_MICROPHONE);
    await open();
    expectFailure("No microphone found");
  });

  it("says why when the failure comes while the card is open, and stays open", async () => {
    await open();
    expect(screen.getByTestId("listening-status").textContent).toBe("Recording audio");
    localStorage.setItem("ovra_recording_failure", JSON.stringify({ problem: "refused", reason: "Microphone access refused" }));
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "ovra_recording_failure" }));
    });
    expectFailure("Microphone access refused");
    press("Escape");
    await settle();
    expect(host.sent()).toEqual([["listening-cancel", {}]]);
  });

  it("reads an unreadable record as no failure", async () => {
    localStorage.setItem("ovra_recording_failure", "{bad");
    await open();
    expect(screen.getByText("Ovra is listening...")).toBeInTheDocument();
  });
});
