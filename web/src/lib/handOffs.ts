// The letters the pages hand each other at a window's start, each in its own mailbox: the message a
// reply answers (popup to the next card), the input card's surface error (ask controller to input
// card) and the spinner's error (ask controller to the loading page).
import { fieldsOf, mailbox } from "./mailbox";

export const REPLY_CONTEXT_KEY = "ovra_reply_context";
export const INPUT_SURFACE_KEY = "ovra_input_surface";
export const PENDING_SPINNER_ERROR_KEY = "ovra_pending_spinner_error";

// Older spinner errors belong to an earlier question.
export const PENDING_ERROR_LIFETIME_MS = 10_000;

export type QuestionMode = "text" | "audio";

export interface ReplyContext {
  lastMessage: string;
  timestamp: number;
}

export interface InputSurface {
  questionMode: QuestionMode;
  errorMessage: string | null;
}

interface PendingError {
  text: string;
  at: number;
}

// Each reader needs one field of its letter; the rest of a record is not checked.
const replyContexts = mailbox<ReplyContext, string>(REPLY_CONTEXT_KEY, (record) => {
  const lastMessage = fieldsOf(record)?.lastMessage;
  return typeof lastMessage === "string" ? lastMessage : null;
});
const inputSurfaces = mailbox<InputSurface, string>(INPUT_SURFACE_KEY, (record) => {
  const errorMessage = fieldsOf(record)?.errorMessage;
  return typeof errorMessage === "string" ? errorMessage : null;
});
const spinnerErrors = mailbox<PendingError>(PENDING_SPINNER_ERROR_KEY, (record) => {
  const fields = fieldsOf(record);
  return typeof fields?.text === "string" && typeof fields.at === "number" ? { text: fields.text, at: fields.at } : null;
});

/** The popup's write when the user asks to reply; a failure is logged and the reply goes on. */
export function storeReplyContext(lastMessage: string, now: number = Date.now()): void {
  const context: ReplyContext = { lastMessage, timestamp: now };
  replyContexts.put(context, (error) => console.error("[Popup] Error storing reply context:", error));
}

/** A card's read at mount: the message being replied to. `logPrefix` names the reading page, e.g. "[InputApp]". */
export function takeReplyContext(logPrefix: string): string | null {
  return replyContexts.take((error) => console.error(`${logPrefix} Error loading reply context:`, error));
}

/** The ask controller's write before it shows the input card; a failure leaves the card without a surface error. */
export function setInputSurface(questionMode: QuestionMode, errorMessage: string | null): void {
  const surface: InputSurface = { questionMode, errorMessage };
  inputSurfaces.put(surface);
}

/** The input card's read at mount: the stored surface error. */
export function takeInputSurfaceError(): string | null {
  return inputSurfaces.take();
}

/** The spinner's error, for a loading page that starts after the "show-error" event went out. */
export function setPendingSpinnerError(text: string, now = Date.now()): void {
  spinnerErrors.put({ text, at: now });
}

/** The pending text; null when none or stale. */
export function takePendingSpinnerError(now = Date.now()): string | null {
  const pending = spinnerErrors.take();
  return pending !== null && now - pending.at <= PENDING_ERROR_LIFETIME_MS ? pending.text : null;
}
