// The ask flow's page records in local storage, which every window shares: the session with its goal
// and history, the reply context handed from the popup to the next card, and the input surface.

export const SESSION_CONTEXT_KEY = "ovra_session_context";
export const REPLY_CONTEXT_KEY = "ovra_reply_context";
export const INPUT_SURFACE_KEY = "ovra_input_surface";

export const SESSION_LIFETIME_MS = 4 * 60 * 60 * 1000;
export const HISTORY_LIMIT = 20;
export const GOAL_LENGTH = 60;

export type QuestionMode = "text" | "audio";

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

export interface ReplyContext {
  lastMessage: string;
  timestamp: number;
}

export interface InputSurface {
  questionMode: QuestionMode;
  errorMessage: string | null;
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

export function setInputSurface(questionMode: QuestionMode, errorMessage: string | null): void {
  const surface: InputSurface = { questionMode, errorMessage };
  try {
    localStorage.setItem(INPUT_SURFACE_KEY, JSON.stringify(surface));
  } catch {
    // The card then simply shows no surface error.
  }
}

/**
 * The input card's read at mount: the stored surface error, removing the record. A record that does not
 * parse is left for the next write to replace.
 */
export function takeInputSurfaceError(): string | null {
  try {
    const raw = localStorage.getItem(INPUT_SURFACE_KEY);
    if (raw === null) return null;
    const surface = JSON.parse(raw) as Partial<InputSurface> | null;
    localStorage.removeItem(INPUT_SURFACE_KEY);
    return typeof surface?.errorMessage === "string" ? surface.errorMessage : null;
  } catch {
    return null;
  }
}

/** The popup's write when the user asks to reply; a failure is logged and the reply goes on. */
export function storeReplyContext(lastMessage: string, now: number = Date.now()): void {
  const context: ReplyContext = { lastMessage, timestamp: now };
  try {
    localStorage.setItem(REPLY_CONTEXT_KEY, JSON.stringify(context));
  } catch (error) {
    console.error("[Popup] Error storing reply context:", error);
  }
}

/**
 * A card's read at mount: the message being replied to, removing the record so only one card shows it.
 * `logPrefix` names the reading page, e.g. "[InputApp]". A record that does not parse stays stored.
 */
export function takeReplyContext(logPrefix: string): string | null {
  try {
    const raw = localStorage.getItem(REPLY_CONTEXT_KEY);
    if (raw === null) return null;
    const context = JSON.parse(raw) as Partial<ReplyContext> | null;
    localStorage.removeItem(REPLY_CONTEXT_KEY);
    return typeof context?.lastMessage === "string" ? context.lastMessage : null;
  } catch (error) {
    console.error(`${logPrefix} Error loading reply context:`, error);
    return null;
  }
}
