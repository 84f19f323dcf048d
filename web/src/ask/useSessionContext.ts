import { useCallback, useEffect, useRef, useState } from "react";
import {
  createSession,
  exchangeCount,
  historyForAI,
  loadSession,
  saveSession,
  withExchange,
  type AIMessage,
  type HistoryEntry,
  type SessionContext,
} from "./session";

export interface SessionContextApi {
  goal: string | null;
  history: HistoryEntry[];
  sessionId: string;
  exchangeCount: number;
  hasHistory: boolean;
  setGoal: (goal: string) => void;
  addExchange: (question: string, answer: string) => void;
  getHistoryForAI: () => AIMessage[];
  reset: () => void;
}

/** The ask controller's session, loaded once when the main page starts and saved after every change. */
export function useSessionContext(): SessionContextApi {
  const [session, setSession] = useState<SessionContext>(() => loadSession());
  // Calls made in one turn (goal, then exchange) must see each other's changes before React re-renders.
  const current = useRef(session);
  // While storage keeps refusing the session, the page has said so once and works from memory.
  const stored = useRef(true);
  const store = useCallback((next: SessionContext) => {
    stored.current = saveSession(next, !stored.current);
  }, []);

  const commit = useCallback(
    (next: SessionContext) => {
      current.current = next;
      store(next);
      setSession(next);
    },
    [store],
  );

  useEffect(() => {
    store(current.current);
  }, [store]);

  const setGoal = useCallback(
    (goal: string) => {
      if (current.current.goal !== null) {
        console.log("[useSessionContext] Goal already set, ignoring");
        return;
      }
      console.log("[useSessionContext] Setting goal:", goal);
      commit({ ...current.current, goal });
    },
    [commit],
  );

  const addExchange = useCallback(
    (question: string, answer: string) => commit(withExchange(current.current, question, answer)),
    [commit],
  );

  const getHistoryForAI = useCallback(() => historyForAI(current.current), []);

  const reset = useCallback(() => {
    console.log("[useSessionContext] Resetting session");
    commit(createSession());
  }, [commit]);

  return {
    goal: session.goal,
    history: session.history,
    sessionId: session.sessionId,
    exchangeCount: exchangeCount(session),
    hasHistory: session.history.length > 0,
    setGoal,
    addExchange,
    getHistoryForAI,
    reset,
  };
}
