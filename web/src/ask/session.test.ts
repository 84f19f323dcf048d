import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  exchangeCount,
  formGoal,
  historyForAI,
  loadSession,
  SESSION_CONTEXT_KEY,
  SESSION_LIFETIME_MS,
  withExchange,
  type SessionContext,
} from "./session";

const NOW = 1_700_000_000_000;

function stored(session: unknown): void {
  localStorage.setItem(SESSION_CONTEXT_KEY, typeof session === "string" ? session : JSON.stringify(session));
}

const existing: SessionContext = {
  sessionId: "5d0c3a2e-7b7e-4e39-9d69-3a3c4b8f1e11",
  goal: "Fix the build",
  history: [
    { role: "user", content: "why?", timestamp: NOW - 10 },
    { role: "assistant", content: "because", timestamp: NOW - 9 },
  ],
  startedAt: NOW - 1000,
};

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("loadSession", () => {
  it("keeps a valid stored session", () => {
    stored(existing);
    expect(loadSession(NOW)).toEqual(existing);
  });

  it.each([
    ["exactly four hours old", SESSION_LIFETIME_MS, true],
    ["four hours and 1 ms old", SESSION_LIFETIME_MS + 1, false],
  ])("a session %s is kept: %s", (_name, age, kept) => {
    stored({ ...existing, startedAt: NOW - age });
    expect(loadSession(NOW).sessionId === existing.sessionId).toBe(kept);
  });

  it.each([
    ["no key", undefined],
    ["startedAt 0", { ...existing, startedAt: 0 }],
    ["no sessionId", { ...existing, sessionId: undefined }],
    ["empty sessionId", { ...existing, sessionId: "" }],
    ["history not a list", { ...existing, history: {} }],
    ["startedAt not a number", { ...existing, startedAt: "yesterday" }],
    ["text that does not parse", "{not json"],
    ["JSON null", "null"],
    ["a bare number", "42"],
  ])("starts a new session for %s", (_name, record) => {
    if (record !== undefined) stored(record);
    const session = loadSession(NOW);
    expect(session.sessionId).toMatch(/^[0-9a-f-]{36}$/);
    expect(session.sessionId).not.toBe(existing.sessionId);
    expect(session).toMatchObject({ goal: null, history: [], startedAt: NOW });
  });

  it("drops history entries that are not exchanges", () => {
    stored({ ...existing, history: [...existing.history, null, { role: "system", content: "x", timestamp: 1 }, "text"] });
    expect(loadSession(NOW).history).toEqual(existing.history);
  });
});

describe("withExchange", () => {
  it("appends the user and assistant entries one millisecond apart", () => {
    const next = withExchange({ ...existing, history: [] }, "q", "a", NOW);
    expect(next.history).toEqual([
      { role: "user", content: "q", timestamp: NOW },
      { role: "assistant", content: "a", timestamp: NOW + 1 },
    ]);
  });

  it("keeps the last ten exchanges: the eleventh drops the first", () => {
    let session: SessionContext = { ...existing, history: [] };
    for (let i = 1; i <= 11; i++) session = withExchange(session, `q${i}`, `a${i}`, NOW + i * 10);
    expect(session.history).toHaveLength(20);
    expect(exchangeCount(session)).toBe(10);
    expect(session.history[0]).toMatchObject({ role: "user", content: "q2" });
    expect(session.history[19]).toMatchObject({ role: "assistant", content: "a11" });
  });

  it("gives the provider roles and contents only", () => {
    expect(historyForAI(existing)).toEqual([
      { role: "user", content: "why?" },
      { role: "assistant", content: "because" },
    ]);
  });

  it("counts whole exchanges only", () => {
    expect(exchangeCount({ ...existing, history: existing.history.slice(0, 1) })).toBe(0);
  });
});

describe("formGoal", () => {
  const sixty = "x".repeat(60);
  it.each([
    ["short", "Why does this fail?", "Why does this fail?"],
    ["exactly 60", sixty, sixty],
    ["61", `${sixty}y`, `${sixty}...`],
    ["emoji across the cut", `${"x".repeat(59)}😀tail`, `${"x".repeat(59)}...`],
    ["emoji ending at the cut", `${"x".repeat(58)}😀tail`, `${"x".repeat(58)}😀...`],
    ["emoji that makes the text exactly 60", `${"x".repeat(58)}😀`, `${"x".repeat(58)}😀`],
    ["empty", "", ""],
  ])("%s", (_name, question, goal) => {
    expect(formGoal(question)).toBe(goal);
  });
});
