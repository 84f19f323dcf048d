import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SESSION_CONTEXT_KEY, type SessionContext } from "./session";
import { useSessionContext } from "./useSessionContext";

function storedSession(): SessionContext {
  return JSON.parse(localStorage.getItem(SESSION_CONTEXT_KEY)!) as SessionContext;
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("useSessionContext", () => {
  it("saves a new session right after loading", () => {
    const { result } = renderHook(() => useSessionContext());
    expect(storedSession()).toMatchObject({ sessionId: result.current.sessionId, goal: null, history: [] });
    expect(result.current.getHistoryForAI()).toEqual([]);
    expect(result.current.hasHistory).toBe(false);
  });

  it("sets the goal once and sees it in the same turn as the exchange", () => {
    const { result } = renderHook(() => useSessionContext());
    act(() => {
      result.current.setGoal("First goal");
      result.current.setGoal("Second goal");
      result.current.addExchange("question", "answer");
    });
    expect(result.current.goal).toBe("First goal");
    expect(console.log).toHaveBeenCalledWith("[useSessionContext] Goal already set, ignoring");
    expect(result.current.exchangeCount).toBe(1);
    expect(result.current.hasHistory).toBe(true);
    expect(storedSession()).toMatchObject({ goal: "First goal", history: [{ content: "question" }, { content: "answer" }] });
  });

  it("survives a restart of the page and resets to a fresh session", () => {
    const first = renderHook(() => useSessionContext());
    act(() => first.result.current.addExchange("q", "a"));
    const id = first.result.current.sessionId;
    first.unmount();

    const { result } = renderHook(() => useSessionContext());
    expect(result.current.sessionId).toBe(id);
    expect(result.current.getHistoryForAI()).toEqual([
      { role: "user", content: "q" },
      { role: "assistant", content: "a" },
    ]);
    act(() => result.current.reset());
    expect(result.current.sessionId).not.toBe(id);
    expect(result.current.history).toEqual([]);
    expect(storedSession().sessionId).toBe(result.current.sessionId);
  });

  it("keeps a session that storage cannot hold in memory and says so once", () => {
    // Storage as a full quota refuses it: anything larger than 64 KB.
    const setItem = localStorage.setItem.bind(localStorage);
    vi.spyOn(localStorage, "setItem").mockImplementation((key: string, value: string) => {
      if (value.length > 64 * 1024) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      setItem(key, value);
    });
    const failures = vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = renderHook(() => useSessionContext());
    const long = "word ".repeat(200_000);
    act(() => {
      result.current.addExchange("first", long);
      result.current.addExchange("second", "short");
    });
    expect(result.current.getHistoryForAI().map(({ content }) => content)).toEqual(["first", long, "second", "short"]);
    expect(result.current.exchangeCount).toBe(2);
    expect(failures).toHaveBeenCalledTimes(1);
    expect(String(failures.mock.calls[0][1])).toContain("QuotaExceededError");

    // Once the session fits again it is stored, and a later refusal is said again.
    act(() => result.current.reset());
    expect(storedSession().sessionId).toBe(result.current.sessionId);
    act(() => result.current.addExchange("third", long));
    expect(failures).toHaveBeenCalledTimes(2);
  });
});
