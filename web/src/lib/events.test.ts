import { beforeEach, describe, expect, expectTypeOf, it, vi } from "vitest";
import { listenEvent, sendEvent } from "./eventWire";
import { autostartState, emit, EVENT_NAMES, listen, type EventName } from "./events";

vi.mock("./eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));

beforeEach(() => vi.clearAllMocks());

describe("event catalogue", () => {
  it("names every event once, in the characters the shell accepts", () => {
    expect(EVENT_NAMES).toHaveLength(24);
    expect(new Set(EVENT_NAMES).size).toBe(EVENT_NAMES.length);
    for (const name of EVENT_NAMES) expect(name).toMatch(/^[A-Za-z0-9\-/:_]+$/);
    expectTypeOf<(typeof EVENT_NAMES)[number]>().toEqualTypeOf<EventName>();
  });

  it("sends page events with their payload", async () => {
    vi.mocked(sendEvent).mockResolvedValue(undefined);
    await emit("input-submit", { text: "why?" });
    await emit("show-error", "Screenshot failed");
    expect(sendEvent).toHaveBeenNthCalledWith(1, "input-submit", { text: "why?" });
    expect(sendEvent).toHaveBeenNthCalledWith(2, "show-error", "Screenshot failed");
  });

  it("passes on a send that fails, for the sender to decide", async () => {
    vi.mocked(sendEvent).mockRejectedValue("bridge gone");
    await expect(emit("popup-ready", {})).rejects.toBe("bridge gone");
  });

  it("hands listeners the payload and returns the unlisten function", async () => {
    const unlisten = vi.fn();
    vi.mocked(listenEvent).mockImplementation(async (_name, handler) => {
      handler({ event: "stream-token", id: 1, payload: { token: "Hel" } });
      return unlisten;
    });
    const tokens: string[] = [];
    const stop = await listen("stream-token", ({ token }) => tokens.push(token));
    expect(listenEvent).toHaveBeenCalledWith("stream-token", expect.any(Function));
    expect(tokens).toEqual(["Hel"]);
    expect(stop).toBe(unlisten);
  });

  it.each([
    [true, true],
    [false, false],
    ["TRUE", true],
    ["false", false],
    [null, false],
    [1, false],
  ])("autostart payload %j reads as %s", (payload, state) => {
    expect(autostartState(payload)).toBe(state);
  });
});
