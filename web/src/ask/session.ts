// The conversation the ask flow keeps in local storage, which every window shares: the session with
// its goal and history. The letters the pages hand each other are in lib/handOffs.ts.

export const SESSION_CONTEXT_KEY = "ovra_session_context";

export const SESSION_LIFETIME_MS = 4 * 60 * 60 * 1000;
export const HISTORY_LIMIT = 20;
export const GOAL_LENGTH = 60;

export interface HistoryEntry {
  role: "user" | "assistant";
  content: string;
  timestamp: number;
}

export interface SessionContext {
  sessionId: string;
  goal: string | null;
  history: HistoryEntry[];
  startedAt: number;
}

export interface AIMessage {
  role: HistoryEntry["role"];
  content: string;
}

export function createSession(now: number = Date.now()): SessionContext {
  return { sessionId: crypto.randomUUID(), goal: null, history: [], startedAt: now };
}

function isHistoryEntry(value: unknown): value is HistoryEntry {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    (entry.role === "user" || entry.role === "assistant") &&
    typeof entry.content === "string" &&
    typeof entry.timestamp === "number"
  );
}

/** The stored session while it is valid and at most four hours old, else a new one. */
export function loadSession(now: number = Date.now()): SessionContext {
  try {
    const raw = localStorage.getItem(SESSION_CONTEXT_KEY);
    if (raw === null) return createSession(now);
    const stored = JSON.parse(raw) as Record<string, unknown> | null;
    if (
      typeof stored !== "object" ||
      stored === null ||
      typeof stored.sessionId !== "string" ||
      stored.sessionId === "" ||
      typeof stored.startedAt !== "number" ||
      stored.startedAt === 0 ||
      !Array.isArray(stored.history)
    ) {
      console.warn("[useSessionContext] Invalid session structure, creating new session");
      return createSession(now);
    }
    if (now > stored.startedAt + SESSION_LIFETIME_MS) {
      console.log("[useSessionContext] Session expired, creating new session");
      return createSession(now);
    }
    // Entries that are not exchanges would travel to the provider as history: drop them.
    const session: SessionContext = {
      sessionId: stored.sessionId,
      goal: typeof stored.goal === "string" ? stored.goal : null,
      history: stored.history.filter(isHistoryEntry).slice(-HISTORY_LIMIT),
      startedAt: stored.startedAt,
    };
    console.log(
      "[useSessionContext] Loaded session from storage:",
      JSON.stringify({
        sessionId: session.sessionId,
        goal: session.goal,
        historyLength: session.history.length,
        startedAt: session.startedAt,
      }),
    );
    return session;
  } catch (error) {
    console.error("[useSessionContext] Error loading from storage:", error);
    return createSession(now);
  }
}

/**
 * Stores the session; false when storage refuses it (a long answer can exceed the quota). The
 * failure is logged unless `quiet`: a caller whose last save failed already said so.
 */
export function saveSession(session: SessionContext, quiet = false): boolean {
  try {
    localStorage.setItem(SESSION_CONTEXT_KEY, JSON.stringify(session));
    return true;
  } catch (error) {
    if (!quiet) console.error("[useSessionContext] Error saving to storage:", error, "(the session goes on in memory)");
    return false;
  }
}

/** The session with one more exchange, keeping the last 20 entries. */
export function withExchange(
  session: SessionContext,
  question: string,
  answer: string,
  now: number = Date.now(),
): SessionContext {
  let history: HistoryEntry[] = [
    ...session.history,
    { role: "user", content: question, timestamp: now },
    { role: "assistant", content: answer, timestamp: now + 1 },
  ];
  if (history.length > HISTORY_LIMIT) {
    history = history.slice(-HISTORY_LIMIT);
    console.log(`[useSessionContext] History trimmed to last ${HISTORY_LIMIT} messages`);
  }
  console.log("[useSessionContext] Added exchange, history length:", history.length);
  return { ...session, history };
}

export function exchangeCount(session: SessionContext): number {
  return Math.floor(session.history.length / 2);
}

export function historyForAI(session: SessionContext): AIMessage[] {
  return session.history.map(({ role, content }) => ({ role, content }));
}

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

/**
 * A session goal from its first question: the first 60 UTF-16 units, then "..." when the question is
 * longer. A character made of two units is never split; it is left out whole instead.
 */
export function formGoal(question: string): string {
  if (question.length <= GOAL_LENGTH) return question;
  const cut = isHighSurrogate(question.charCodeAt(GOAL_LENGTH - 1)) ? GOAL_LENGTH - 1 : GOAL_LENGTH;
  return `${question.slice(0, cut)}...`;
}
