// The spinner's error, kept where the loading page finds it when it starts: an event sent
// before the page listens is lost, so the ask controller also leaves the text here.
export const PENDING_SPINNER_ERROR_KEY = "ovra_pending_spinner_error";

interface PendingError {
  text: string;
  at: number;
}

// Older texts belong to an earlier question.
export const PENDING_ERROR_LIFETIME_MS = 10_000;

export function setPendingSpinnerError(text: string, now = Date.now()): void {
  localStorage.setItem(PENDING_SPINNER_ERROR_KEY, JSON.stringify({ text, at: now } satisfies PendingError));
}

// The pending text, removed as it is taken; null when none or stale.
export function takePendingSpinnerError(now = Date.now()): string | null {
  const raw = localStorage.getItem(PENDING_SPINNER_ERROR_KEY);
  if (raw === null) return null;
  localStorage.removeItem(PENDING_SPINNER_ERROR_KEY);
  try {
    const pending = JSON.parse(raw) as Partial<PendingError>;
    if (typeof pending.text !== "string" || typeof pending.at !== "number") return null;
    return now - pending.at <= PENDING_ERROR_LIFETIME_MS ? pending.text : null;
  } catch {
    return null;
  }
}
