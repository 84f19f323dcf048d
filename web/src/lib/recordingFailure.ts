// Why a microphone recording could not start, told to the user by the listening card and the wizard.
// The controller, in the main page, records; the listening card, in its own window, learns of a
// failed start through the local storage every window shares: the card may not be listening yet when
// the microphone fails at once, and it reads the record at its start and hears later changes.

export type MicrophoneProblem = "no-microphone" | "refused" | "recorder";

export interface RecordingFailure {
  problem: MicrophoneProblem;
  /** What the user reads: "No microphone found", "Microphone access refused" or the recorder's error. */
  reason: string;
}

export const RECORDING_FAILURE_KEY = "ovra_recording_failure";

// WebKit answers a request for a microphone that does not exist with OverconstrainedError.
const NO_DEVICE_ERRORS = new Set(["NotFoundError", "OverconstrainedError", "DevicesNotFoundError"]);
const REFUSED_ERRORS = new Set(["NotAllowedError", "SecurityError", "PermissionDeniedError"]);

function errorName(error: unknown): string {
  return typeof error === "object" && error !== null && typeof (error as { name?: unknown }).name === "string"
    ? (error as { name: string }).name
    : "";
}

function errorText(error: unknown): string {
  if (error instanceof Error || (typeof error === "object" && error !== null && "message" in error)) {
    const { name, message } = error as { name?: unknown; message?: unknown };
    const text = typeof message === "string" ? message : "";
    const label = typeof name === "string" ? name : "";
    return label && text ? `${label}: ${text}` : label || text;
  }
  return typeof error === "string" ? error : "";
}

export function recordingFailureOf(error: unknown): RecordingFailure {
  const name = errorName(error);
  if (NO_DEVICE_ERRORS.has(name)) return { problem: "no-microphone", reason: "No microphone found" };
  if (REFUSED_ERRORS.has(name)) return { problem: "refused", reason: "Microphone access refused" };
  return { problem: "recorder", reason: errorText(error) || "The recorder failed" };
}

/** Tells the listening card of the current showing why nothing records. */
export function publishRecordingFailure(failure: RecordingFailure): void {
  try {
    localStorage.setItem(RECORDING_FAILURE_KEY, JSON.stringify(failure));
  } catch (error) {
    console.error("[OvraOverlay] Could not tell the listening card that recording failed:", error);
  }
}

/** Before each showing of the listening card: an earlier failure is not this one's. */
export function clearRecordingFailure(): void {
  localStorage.removeItem(RECORDING_FAILURE_KEY);
}

export function parseRecordingFailure(raw: string | null): RecordingFailure | null {
  if (raw === null) return null;
  try {
    const value = JSON.parse(raw) as Partial<RecordingFailure> | null;
    if (typeof value?.reason !== "string") return null;
    const problem = value.problem === "no-microphone" || value.problem === "refused" ? value.problem : "recorder";
    return { problem, reason: value.reason };
  } catch {
    return null;
  }
}
