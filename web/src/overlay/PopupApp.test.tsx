import { act, render, screen } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { listenEvent, sendEvent } from "../lib/eventWire";
import { getCurrentWindow } from "../lib/window";
import { MarkdownBlock } from "./markdown/Markdown";
import { ungrouped } from "./markdown/ungrouped";
import { deliver, nextFrame, press, settle, startHost, type Keys, type PageHost } from "./pageTest";
import { PopupApp } from "./PopupApp";
import { FIRST_STEP, FRAME_BUDGET_MS, MIN_STEP } from "./revealPace";

vi.mock("../lib/core", () => ({ invoke: vi.fn() }));
vi.mock("../lib/eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));
vi.mock("../lib/window", () => ({ getCurrentWindow: vi.fn() }));

let host: PageHost;
const close = vi.fn(() => Promise.resolve());
const writeText = vi.fn(() => Promise.resolve());

// Clocks for the popup's frames: every frame quicker than a clock can time, every frame exactly
// the budget, and every frame a second.
const quickFrames = () => 0;
const framesOf = (ms: number) => {
  let now = 0;
  return () => (now += ms);
};

async function open({
  goal,
  exchangeCount = 0,
  tokens = [] as string[],
  clock,
}: { goal?: string; exchangeCount?: number; tokens?: string[]; clock?: () => number } = {}) {
  host = startHost();
  vi.mocked(getCurrentWindow).mockReturnValue({ close } as unknown as ReturnType<typeof getCurrentWindow>);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  vi.spyOn(console, "log").mockImplementation(() => {});
  render(<PopupApp clock={clock} />);
  await settle(100);
  for (const token of tokens) deliver(host, "stream-token", { token });
  await nextFrame();
  if (goal !== undefined) deliver(host, "session-context-updated", { goal, exchangeCount, hasHistory: true });
}

const text = () => screen.getByTestId("response-text");
const actions = () => host.sent().filter(([name]) => name !== "popup-ready");

beforeEach(() => {
  localStorage.clear();
  close.mockClear();
  writeText.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("popup start", () => {
  it("announces itself 100 ms after it starts, and shows what then arrives", async () => {
    host = startHost();
    vi.spyOn(console, "log").mockImplementation(() => {});
    render(<PopupApp />);
    await settle(99);
    expect(host.sent()).toEqual([]);
    await settle(1);
    expect(host.sent()).toEqual([["popup-ready", {}]]);
    expect(text()).toHaveTextContent("Waiting for response...");
    // The pipeline held these back until the announcement.
    for (const token of ["**Hel", "lo**", " world", 42]) deliver(host, "stream-token", { token });
    await nextFrame();
    expect(text().querySelector("strong")).toHaveTextContent("Hello");
    expect(text()).toHaveTextContent("Hello world");
    expect(screen.getByTestId("streaming-dot")).toBeInTheDocument();
    deliver(host, "stream-complete", {});
    await nextFrame();
    expect(screen.queryByTestId("streaming-dot")).toBeNull();
  });

  it("never announces before its listeners are in place", async () => {
    host = startHost();
    vi.spyOn(console, "log").mockImplementation(() => {});
    const installed = vi.mocked(listenEvent).getMockImplementation()!;
    vi.mocked(listenEvent).mockImplementation(async (event, handler) => {
      await new Promise((resolve) => setTimeout(resolve, 250));
      return installed(event, handler);
    });
    render(<PopupApp />);
    await settle(249);
    expect(host.sent()).toEqual([]);
    await settle(1);
    expect(host.sent()).toEqual([["popup-ready", {}]]);
  });

  it("focuses the card and gives the host its focus hook", async () => {
    await open();
    const card = screen.getByTestId("response-popup");
    expect(card).toHaveAttribute("id", "popup-focusable");
    expect(card).toHaveFocus();
    act(() => card.blur());
    act(() => window.__requestFocus?.());
    expect(card).toHaveFocus();
  });
});

describe("popup keys", () => {
  it.each<[string, string, Keys, { goal?: string }, Array<[string, unknown]>, boolean, boolean]>([
    ["Escape closes", "Escape", {}, {}, [["stream-cancel", {}]], true, true],
    ["R replies", "r", {}, {}, [["reply-requested", {}]], true, false],
    ["Shift+R replies", "R", { shift: true }, {}, [["reply-requested", {}]], true, false],
    ["Ctrl+R replies", "r", { ctrl: true }, {}, [["reply-requested", {}]], true, false],
    ["Alt+R replies", "r", { alt: true }, {}, [["reply-requested", {}]], true, false],
    ["Shift+N with a goal starts anew", "N", { shift: true }, { goal: "Plan a trip" }, [["session-reset", {}], ["session-reset-with-input", {}]], true, false],
    ["Shift+N without a goal does nothing", "N", { shift: true }, {}, [], false, true],
    ["N without Shift does nothing", "n", {}, { goal: "Plan" }, [], false, true],
    ["an auto-repeated R does nothing", "r", { repeat: true }, {}, [], false, false],
    ["an auto-repeated Escape does nothing", "Escape", { repeat: true }, {}, [], false, true],
    ["C copies", "c", {}, {}, [], false, true],
    ["ArrowDown scrolls", "ArrowDown", {}, {}, [], false, false],
    ["Home scrolls", "Home", {}, {}, [], false, false],
    ["a letter does nothing", "x", {}, {}, [], false, true],
  ])("%s", async (_, key, keys, session, events, closes, defaultKept) => {
    await open({ ...session, tokens: ["The answer"] });
    expect(press(key, keys)).toBe(defaultKept);
    await settle();
    expect(actions()).toEqual(events);
    expect(close).toHaveBeenCalledTimes(closes ? 1 : 0);
  });

  it("stores the answer received so far as the reply context", async () => {
    await open({ tokens: ["Part ", "one"] });
    // A piece not yet shown has been received all the same.
    deliver(host, "stream-token", { token: " and two" });
    press("r");
    await settle();
    expect(JSON.parse(localStorage.getItem("ovra_reply_context")!)).toEqual({ lastMessage: "Part one and two", timestamp: Date.now() });
  });

  it("stores an empty reply context before the first piece", async () => {
    await open();
    press("r");
    await settle();
    expect(JSON.parse(localStorage.getItem("ovra_reply_context")!).lastMessage).toBe("");
    expect(actions()).toEqual([["reply-requested", {}]]);
  });

  it("copies the waiting text before the first piece, and nothing while text is selected", async () => {
    await open();
    press("c");
    expect(writeText).toHaveBeenCalledWith("Waiting for response...");
    vi.spyOn(window, "getSelection").mockReturnValue({ toString: () => "picked" } as Selection);
    press("C");
    expect(writeText).toHaveBeenCalledTimes(1);
  });

  it("copies the answer shown so far, every block of it", async () => {
    await open({ tokens: ["# Title\n\n", "First.\n\n", "Second.\n\n", "Third"] });
    // Received, and not shown before the next frame.
    deliver(host, "stream-token", { token: " and more" });
    press("c");
    expect(writeText).toHaveBeenCalledWith("# Title\n\nFirst.\n\nSecond.\n\nThird");
  });

  it("takes one Escape within 500 ms and refuses a later one while closing", async () => {
    await open();
    let finish = () => {};
    close.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    press("Escape");
    await settle(499);
    press("Escape");
    await settle(1);
    press("Escape");
    await settle();
    expect(actions()).toEqual([["stream-cancel", {}]]);
    expect(console.log).toHaveBeenCalledWith("[Popup] Ignoring duplicate close action");
    finish();
  });

  it("lets a later key try again after a failed step", async () => {
    await open();
    vi.mocked(sendEvent).mockRejectedValueOnce("bridge gone");
    press("Escape");
    await settle(500);
    expect(close).not.toHaveBeenCalled();
    press("Escape");
    await settle();
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("toggles the size on Alt, once while held", async () => {
    await open();
    expect(screen.getByText("Expand")).toBeInTheDocument();
    expect(press("Alt")).toBe(false);
    press("Alt", { repeat: true });
    expect(screen.getByText("Collapse")).toBeInTheDocument();
    press("Alt");
    expect(screen.getByText("Expand")).toBeInTheDocument();
  });
});

describe("popup stream", () => {
  const renders = () => vi.mocked(console.log).mock.calls.filter(([line]) => line === "[Popup] Render state:").length;
  const whole = (answer: string) => ungrouped(renderToStaticMarkup(<MarkdownBlock text={answer} theme="dark" />));
  // An answer as a model writes it: headings, emphasis, links, code, lists and tables.
  const ANSWER = Array.from(
    { length: 40 },
    (_, n) => `## Step ${n}\n\nSome **bold** text, a [link](https://example.com/${n}) and \`code\`.\n\n- one\n- two\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n`,
  ).join("");
  const pieces = (answer: string, count: number) =>
    Array.from({ length: count }, (_, n) => answer.slice(Math.floor((n * answer.length) / count), Math.floor(((n + 1) * answer.length) / count)));

  it("shows a burst of 2,000 pieces in one render, as the whole answer renders", async () => {
    await open();
    vi.mocked(console.log).mockClear();
    act(() => pieces(ANSWER, 2_000).forEach((token) => host.send("stream-token", { token })));
    // Nothing is written per piece, and nothing is shown before the frame.
    expect(console.log).not.toHaveBeenCalled();
    expect(text()).toHaveTextContent("Waiting for response...");
    await nextFrame();
    expect(renders()).toBe(1);
    expect(ungrouped(text().innerHTML)).toBe(whole(ANSWER));
  }, 30_000);

  it("shows each piece of a slow stream in its own frame", async () => {
    await open();
    let answer = "";
    for (const token of pieces(ANSWER.slice(0, 160), 30)) {
      deliver(host, "stream-token", { token });
      await nextFrame();
      answer += token;
      expect(ungrouped(text().innerHTML), JSON.stringify(answer)).toBe(whole(answer));
    }
  }, 30_000);

  it("streams a 40 KB answer at 2,000 pieces per second to its end, rendering once per frame", async () => {
    // Sections as a model writes them, each with a heading, a list, a fenced block and a table. The
    // test DOM takes up to seconds a frame on a loaded machine: the megabyte answers are the
    // integration test's and the bench's.
    let answer = "";
    for (let n = 0; answer.length < 40_000; n++) {
      answer += `## Step ${n}\n\nSome **bold** text and \`code\` for part ${n}.\n\n- one\n- two\n\n\`\`\`js\nlet x = ${n};\n\nx++;\n\`\`\`\n\n| k | v |\n|---|---|\n| ${n} | ${n * 2} |\n\n`;
    }
    const sections = answer.split("## Step ").length - 1;
    // Frames that cost nothing keep up with the pieces however slow the test DOM is.
    await open({ clock: quickFrames });
    vi.mocked(console.log).mockClear();
    // 2,000 pieces a second come as about 34 per frame at 60 frames a second.
    const all = pieces(answer, 800);
    let frames = 0;
    for (let first = 0; first < all.length; first += 34) {
      act(() => all.slice(first, first + 34).forEach((token) => host.send("stream-token", { token })));
      await nextFrame();
      frames++;
    }
    deliver(host, "stream-complete", {});
    await nextFrame();
    // One render a frame, and one as the end clears the streaming mark.
    expect(renders()).toBe(frames + 2);
    expect(screen.queryByTestId("streaming-dot")).toBeNull();
    const shown = text();
    expect(shown.querySelectorAll("h2")).toHaveLength(sections);
    expect(shown.querySelectorAll("table")).toHaveLength(sections);
    expect(shown.querySelectorAll("pre")).toHaveLength(sections);
    expect([...shown.querySelectorAll("h2")].at(-1)).toHaveTextContent(`Step ${sections - 1}`);
    expect(shown.textContent).toBe(new DOMParser().parseFromString(whole(answer), "text/html").body.textContent);
    expect(console.log).toHaveBeenCalledWith(`[Popup] Answer shown to its end: ${answer.length} characters`);
  }, 300_000);

  const burst = (size: number) => {
    let answer = "";
    for (let n = 0; answer.length < size; n++) answer += `## Part ${n}\n\nA paragraph with **bold** text for part ${n}.\n\n- one\n- two\n\n`;
    return answer;
  };

  it.each([
    // Each frame costs its budget: the steps stay about the first one.
    ["frames within their budget", framesOf(FRAME_BUDGET_MS), 5 * FIRST_STEP, (size: number) => Math.ceil(size / FIRST_STEP) + 1],
    // After a second-long frame, each frame takes the least step.
    ["frames far over their budget", framesOf(1_000), 3 * FIRST_STEP, (size: number) => Math.ceil((size - FIRST_STEP) / MIN_STEP) + 2],
  ])("shows a burst larger than a step over several frames with %s, and its end only once all is shown", async (_, clock, size, least) => {
    const answer = burst(size);
    await open({ clock });
    vi.mocked(console.log).mockClear();
    deliver(host, "stream-token", { token: answer });
    deliver(host, "stream-complete", {});
    for (let frames = 0; screen.queryByTestId("streaming-dot") && frames < 200; frames++) await nextFrame();
    // A render for each step, and one as the end clears the streaming mark.
    expect(renders()).toBeGreaterThanOrEqual(least(answer.length));
    expect(ungrouped(text().innerHTML)).toBe(whole(answer));
    const ends = vi.mocked(console.log).mock.calls.filter(([line]) => String(line).startsWith("[Popup] Answer shown to its end"));
    expect(ends).toEqual([[`[Popup] Answer shown to its end: ${answer.length} characters`]]);
  }, 300_000);

  it("takes larger steps after quick frames", async () => {
    const answer = burst(5 * FIRST_STEP);
    await open({ clock: quickFrames });
    vi.mocked(console.log).mockClear();
    deliver(host, "stream-token", { token: answer });
    deliver(host, "stream-complete", {});
    for (let frames = 0; screen.queryByTestId("streaming-dot") && frames < 50; frames++) await nextFrame();
    // The first step, the rest at once, the end shown, and the streaming mark cleared.
    expect(renders()).toBe(4);
    expect(ungrouped(text().innerHTML)).toBe(whole(answer));
  }, 300_000);

  it("ends the stream with the frame of its last pieces", async () => {
    await open({ tokens: ["First"] });
    deliver(host, "stream-token", { token: " and last" });
    deliver(host, "stream-complete", {});
    expect(screen.getByTestId("streaming-dot")).toBeInTheDocument();
    expect(text()).toHaveTextContent(/^First$/);
    await nextFrame();
    expect(screen.queryByTestId("streaming-dot")).toBeNull();
    expect(text()).toHaveTextContent(/^First and last$/);
  });
});

describe("popup display", () => {
  it.each([
    ["a goal with one exchange", "Plan a trip", 1, "· 1 exchange"],
    ["a goal with three exchanges", "Plan a trip", 3, "· 3 exchanges"],
    ["a goal and no exchange", "Plan a trip", 0, null],
  ])("shows %s", async (_, goal, exchangeCount, count) => {
    await open({ goal, exchangeCount });
    const strip = screen.getByTestId("goal-strip");
    expect(strip).toHaveTextContent(goal);
    if (count) expect(strip).toHaveTextContent(count);
    else expect(strip).not.toHaveTextContent("exchange");
    for (const hint of ["Reply", "New", "Scroll", "Close"]) expect(screen.getByText(hint)).toBeInTheDocument();
    expect(screen.queryByText("Copy")).toBeNull();
  });

  it("shows no goal strip for an empty goal, and the copy hint", async () => {
    await open({ goal: "" });
    expect(screen.queryByTestId("goal-strip")).toBeNull();
    expect(screen.getByText("Copy")).toBeInTheDocument();
  });

  it("forgets the goal on a session reset", async () => {
    await open({ goal: "Plan" });
    close.mockRejectedValueOnce("window gone");
    press("N", { shift: true });
    await settle();
    expect(screen.queryByTestId("goal-strip")).toBeNull();
  });

  it("shows an HTML tag in the answer as its characters", async () => {
    await open({ tokens: ["<b>bold</b> <script>alert(1)</script>"] });
    expect(text().querySelector("b, script")).toBeNull();
    expect(text()).toHaveTextContent("<b>bold</b> <script>alert(1)</script>");
  });

  it("follows the answer until the user moves up, and again near the bottom", async () => {
    await open({ tokens: ["start"] });
    const area = text();
    let height = 1000;
    let top = 0;
    Object.defineProperty(area, "scrollHeight", { get: () => height, configurable: true });
    Object.defineProperty(area, "clientHeight", { get: () => 100, configurable: true });
    Object.defineProperty(area, "scrollTop", {
      get: () => top,
      set: (value: number) => (top = Math.min(value, height - 100)),
      configurable: true,
    });
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      callback(0);
      return 0;
    });
    const piece = (grow: number) => {
      height += grow;
      deliver(host, "stream-token", { token: " more" });
    };
    piece(0);
    expect(top).toBe(900);
    piece(0);
    top = 894; // six pixels up, then a piece that adds a line
    piece(22);
    expect(top).toBe(894);
    piece(22);
    expect(top).toBe(894);
    top = height - 100 - 5; // back within 10 px of the bottom
    piece(0);
    expect(top).toBe(height - 100);
    deliver(host, "stream-complete", {});
    top = 0;
    piece(22);
    expect(top).toBe(0);
  });

  // The area's geometry as the browser would give it: 100 px high, less the goal strip's height once
  // it shows. Scrolling fires "scroll" as the browser does, or, with `quietly`, not yet: the browser
  // sends it a frame later.
  function measuredArea(content: number, goalStrip: number) {
    const area = text();
    const visible = () => (screen.queryByTestId("goal-strip") ? 100 - goalStrip : 100);
    let top = 0;
    Object.defineProperty(area, "scrollHeight", { get: () => Math.max(content, visible()), configurable: true });
    Object.defineProperty(area, "clientHeight", { get: visible, configurable: true });
    const place = (value: number) => (top = Math.max(0, Math.min(value, Math.max(content, visible()) - visible())));
    Object.defineProperty(area, "scrollTop", {
      get: () => top,
      set: (value: number) => {
        place(value);
        area.dispatchEvent(new Event("scroll"));
      },
      configurable: true,
    });
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.dataset.testid === "goal-strip" ? goalStrip : 0;
    });
    return { area, top: () => top, quietly: place };
  }

  // The answer pipeline holds the answer back until the popup is ready: a quick one then comes
  // whole, its end within the same frame.
  it("follows an answer that comes whole with its end to its last line", async () => {
    await open();
    const { top } = measuredArea(1400, 36);
    deliver(host, "stream-token", { token: "a long answer" });
    deliver(host, "stream-complete", {});
    await settle();
    await nextFrame();
    expect(screen.queryByTestId("streaming-dot")).toBeNull();
    expect(top()).toBe(1300);
  });

  const completeWithAGoal = async () => {
    deliver(host, "stream-complete", {});
    deliver(host, "session-context-updated", { goal: "Plan a trip", exchangeCount: 1, hasHistory: true });
    await settle();
    expect(screen.getByTestId("goal-strip")).toBeInTheDocument();
  };

  it.each([
    ["at the end", [1300], 1336],
    ["scrolled up", [300], 300],
    // The follow's last step to the end, whose "scroll" has not come yet, after one that told of
    // a place the answer had grown past.
    ["at the end, told late", [1000, 1300], 1336],
  ])("keeps the end in view when the goal strip comes and the reader was %s", async (_, places, after) => {
    await open({ tokens: ["a long answer"] });
    const { area, top, quietly } = measuredArea(1400, 36);
    const [told, ...untold] = places;
    area.scrollTop = told;
    untold.forEach(quietly);
    await completeWithAGoal();
    expect(top()).toBe(after);
  });

  it("shows the end under the goal strip when the answer had just fit its area", async () => {
    await open({ tokens: ["a short answer"] });
    const { top } = measuredArea(90, 36);
    await completeWithAGoal();
    expect(top()).toBe(90 - 64);
  });
});
