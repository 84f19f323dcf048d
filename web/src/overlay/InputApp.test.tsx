import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sendEvent } from "../lib/eventWire";
import { InputApp, readInputStart } from "./InputApp";
import { deliver, press, settle, startHost, type Keys, type PageHost } from "./pageTest";

vi.mock("../lib/core", () => ({ invoke: vi.fn() }));
vi.mock("../lib/eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));

let host: PageHost;

async function open(config: unknown = { screenshotHotkey: "Tab" }) {
  host = startHost(config);
  render(<InputApp start={readInputStart()} />);
  await settle();
}

function type(text: string) {
  fireEvent.change(screen.getByLabelText("Type your query"), { target: { value: text } });
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("input card keys", () => {
  it.each<[string, string, string, Keys, Array<[string, unknown]>, boolean]>([
    ["Enter submits the text", "hello", "Enter", {}, [["input-submit", { text: "hello" }]], false],
    ["Enter trims the text", "  hi there \n", "Enter", {}, [["input-submit", { text: "hi there" }]], false],
    ["Enter on blanks cancels", "  \n ", "Enter", {}, [["input-cancel", {}]], false],
    ["Ctrl+Enter submits", "x", "Enter", { ctrl: true }, [["input-submit", { text: "x" }]], false],
    ["Shift+Enter is a line break", "x", "Enter", { shift: true }, [], true],
    ["Escape cancels", "x", "Escape", {}, [["input-cancel", {}]], false],
    ["Escape with modifiers cancels", "x", "Escape", { ctrl: true, shift: true }, [["input-cancel", {}]], false],
    ["Tab asks for a screenshot", "", "Tab", {}, [["manual-screenshot-capture", {}]], false],
    ["Shift+Tab is just a key", "", "Tab", { shift: true }, [], true],
    ["Ctrl+Shift+A switches to voice", "", "A", { ctrl: true, shift: true }, [["input-switch-to-listening", {}]], false],
    ["an auto-repeated Enter does nothing", "x", "Enter", { repeat: true }, [], false],
    ["a letter is left to the text area", "", "a", {}, [], true],
  ])("%s", async (_, text, key, keys, events, defaultKept) => {
    await open();
    type(text);
    expect(press(key, keys)).toBe(defaultKept);
    await settle();
    expect(host.sent()).toEqual(events);
  });

  it("holding Enter submits once and then the card is gone", async () => {
    await open();
    type("once");
    press("Enter");
    for (let i = 0; i < 3; i++) press("Enter", { repeat: true });
    await settle(500);
    press("Enter");
    await settle();
    expect(host.sent()).toEqual([["input-submit", { text: "once" }]]);
    expect(screen.queryByTestId("input-card")).toBeNull();
  });

  it("drops a key within 400 ms of the last action and takes it after", async () => {
    await open();
    type("q");
    press("Tab");
    await settle(399);
    expect(press("Enter")).toBe(false);
    await settle();
    expect(host.sent()).toEqual([["manual-screenshot-capture", {}]]);
    await settle(1);
    press("Enter");
    await settle();
    expect(host.sent()).toEqual([
      ["manual-screenshot-capture", {}],
      ["input-submit", { text: "q" }],
    ]);
  });

  it.each([
    ["Enter", "Enter", [["manual-screenshot-capture", {}]]],
    ["Ctrl+Shift+A", "A", [["input-switch-to-listening", {}]]],
    ["  ", "Tab", [["manual-screenshot-capture", {}]]],
  ])("with the screenshot key %j, %s sends %j", async (screenshotHotkey, key, events) => {
    await open({ screenshotHotkey });
    type("text");
    press(key, key === "A" ? { ctrl: true, shift: true } : {});
    await settle();
    expect(host.sent()).toEqual(events);
  });

  it.each([null, "load_config fails"])("a load_config answer of %j keeps Tab", async (answer) => {
    host = startHost();
    host.replies.load_config = () => {
      if (answer) throw answer;
      return null;
    };
    render(<InputApp start={readInputStart()} />);
    await settle();
    press("Tab");
    await settle();
    expect(host.sent()).toEqual([["manual-screenshot-capture", {}]]);
  });

  it("takes a new screenshot key once the reload after config-updated has answered", async () => {
    await open();
    host.replies.load_config = () => ({ screenshotHotkey: "F2" });
    deliver(host, "config-updated", {});
    await settle();
    expect(press("Tab")).toBe(true);
    press("F2");
    await settle();
    expect(host.sent()).toEqual([["manual-screenshot-capture", {}]]);
  });

  it("closes even when sending the submit fails, and logs it", async () => {
    await open();
    const failure = new Error("bridge gone");
    vi.mocked(sendEvent).mockRejectedValueOnce(failure);
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "log").mockImplementation(() => {});
    type("x");
    press("Enter");
    await settle();
    expect(logged).toHaveBeenCalledWith("[InputApp] Failed to emit input-submit:", failure);
    expect(screen.queryByTestId("input-card")).toBeNull();
  });
});

describe("input card display", () => {
  it("shows the thumbnails and the count beyond them", async () => {
    await open();
    const thumbnails = Array.from({ length: 5 }, (_, i) => `data:image/png;base64,${i}`);
    deliver(host, "screenshot-captured", { count: 7, thumbnails });
    expect(screen.getAllByRole("img").map((img) => img.getAttribute("alt"))).toEqual([1, 2, 3, 4, 5].map((n) => `Screenshot ${n}`));
    expect(screen.getByText("+2")).toBeInTheDocument();
    deliver(host, "screenshot-captured", { count: 0 });
    expect(screen.queryByTestId("thumbnail-strip")).toBeNull();
  });

  it.each([
    ["one two three four five", "one two three four..."],
    ["one two three four", "one two three four"],
  ])("replying to %j shows %j and takes the context", async (lastMessage, excerpt) => {
    localStorage.setItem("ovra_reply_context", JSON.stringify({ lastMessage, timestamp: 1 }));
    await open();
    expect(screen.getByText("Replying to Ovra")).toBeInTheDocument();
    expect(screen.getByTestId("reply-excerpt")).toHaveTextContent(excerpt);
    expect(localStorage.getItem("ovra_reply_context")).toBeNull();
  });

  it.each([
    ["a stored message", JSON.stringify({ questionMode: "text", errorMessage: "Microphone busy" }), "Microphone busy", null],
    ["a null message", JSON.stringify({ questionMode: "text", errorMessage: null }), null, null],
    ["an unreadable record", "{oops", null, "{oops"],
  ])("the surface record with %s", async (_, record, shown, left) => {
    localStorage.setItem("ovra_input_surface", record);
    await open();
    if (shown) expect(screen.getByRole("alert")).toHaveTextContent(shown);
    else expect(screen.queryByRole("alert")).toBeNull();
    expect(localStorage.getItem("ovra_input_surface")).toBe(left);
  });

  it("shows a refused switch, but not a blank one", async () => {
    await open();
    deliver(host, "input-switch-blocked", { message: "   " });
    expect(screen.queryByRole("alert")).toBeNull();
    deliver(host, "input-switch-blocked", { message: "Voice needs a key" });
    expect(screen.getByRole("alert")).toHaveTextContent("Voice needs a key");
  });

  it("focuses the text area and gives the host its focus hook", async () => {
    await open();
    const area = screen.getByLabelText("Type your query");
    expect(area).toHaveFocus();
    act(() => area.blur());
    act(() => window.__requestFocus?.());
    expect(area).toHaveFocus();
    expect(screen.getByText("Ask Ovra")).toBeInTheDocument();
    expect(area).toHaveAttribute("placeholder", "Ask Ovra anything...");
    for (const hint of ["Enter", "Submit", "Esc", "Cancel", "Ctrl+Shift+A", "Voice"]) expect(screen.getByText(hint)).toBeInTheDocument();
  });

  it.each([
    ["light", true],
    ["dark", false],
    ["", false],
  ])("the stored theme %j gives the light look: %s", async (theme, light) => {
    localStorage.setItem("ovra-theme", theme);
    await open();
    expect(screen.getByTestId("input-card").classList.contains("vantri-card")).toBe(!light);
    expect(screen.queryByTestId("card-glow") !== null).toBe(light);
  });
});
