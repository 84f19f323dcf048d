import { beforeEach, describe, expect, expectTypeOf, it, vi } from "vitest";
import { emit, listen } from "../lib/event";
import { autostartState, emitEvent, EVENT_NAMES, onEvent, type EventName } from "./events";

vi.mock("../lib/event", () => ({ emit: vi.fn(), listen: vi.fn() }));

beforeEach(() => vi.clearAllMocks());

describe("event catalogue", () => {
  it("names every event once, in the characters the shell accepts", () => {
    expect(EVENT_NAMES).toHaveLength(24);
    expect(new Set(EVENT_NAMES).size).toBe(EVENT_NAMES.length);
    for (const name of EVENT_NAMES) expect(name).toMatch(/^[A-Za-z0-9\-/:_]+$/);
    expectTypeOf<(typeof EVENT_NAMES)[number]>().toEqualTypeOf<EventName>();
  });

  it("sends page events with their payload", async () => {
    vi.mocked(emit).mockResolvedValue(undefined);
    await emitEvent("input-submit", { text: "why?" });
    await emitEvent("show-error", "Screenshot failed");
    expect(emit).toHaveBeenNthCalledWith(1, "input-submit", { text: "why?" });
    expect(emit).toHaveBeenNthCalledWith(2, "show-error", "Screenshot failed");
  });

  it("ignores a send that fails", async () => {
    vi.mocked(emit).mockRejectedValue(new Error("bridge gone"));
    await expect(emitEvent("popup-ready", {})).resolves.toBeUndefined();
  });

  it("hands listeners the payload and returns the unlisten function", async () => {
    const unlisten = vi.fn();
    vi.mocked(listen).mockImplementation(async (_name, handler) => {
      handler({ event: "stream-token", id: 1, payload: { token: "Hel" } });
      return unlisten;
    });
    const tokens: string[] = [];
    const stop = await onEvent("stream-token", ({ token }) => tokens.push(token));
    expect(listen).toHaveBeenCalledWith("stream-token", expect.any(Function));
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
