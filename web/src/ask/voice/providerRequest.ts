// One request to an audio provider: its failures as errors that keep the HTTP status, the
// provider's retries, and a time limit that covers the request, its retries and their waits.

export type Fetch = (input: string, init: RequestInit) => Promise<Response>;

const RETRIED_STATUSES = new Set([408, 409, 429]);
const MAX_RETRY_AFTER_MS = 60_000;
export const DEFAULT_RETRY_DELAYS_MS: readonly number[] = [2_000, 4_000];

/** A response with a failure status. */
export class ProviderError extends Error {
  override name = "ProviderError";
  constructor(
    message: string,
    readonly status: number,
    readonly bodyLength: number,
    readonly retryAfterMs: number | null,
  ) {
    super(message);
  }
}

/** The request could not reach the service at all (no connection, refused by the page's policy). */
export class NetworkError extends Error {
  override name = "NetworkError";
}

/** The time limit ran out. */
export class TimeoutError extends Error {
  override name = "TimeoutError";
}

/** Every retry was used up; keeps the last failure's status. */
export class RetriesExhaustedError extends Error {
  override name = "RetryError";
  readonly status: number | undefined;
  constructor(attempts: number, readonly lastError: Error) {
    super(`Failed after ${attempts} attempts. Last error: ${lastError.message}`);
    this.status = lastError instanceof ProviderError ? lastError.status : undefined;
  }
}

export function errorMessage(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "";
}

export function errorStatus(error: unknown): number | undefined {
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status === "number" ? status : undefined;
}

function retryAfterMs(headers: Headers): number | null {
  const ms = Number.parseFloat(headers.get("retry-after-ms") ?? "");
  if (Number.isFinite(ms) && ms >= 0 && ms < MAX_RETRY_AFTER_MS) return ms;
  const seconds = Number.parseFloat(headers.get("retry-after") ?? "");
  if (Number.isFinite(seconds) && seconds >= 0 && seconds * 1000 < MAX_RETRY_AFTER_MS) return seconds * 1000;
  return null;
}

// The provider's own sentence: OpenAI and Groq give {"error": {"message"}}, ElevenLabs
// {"detail": {"message"}} or {"detail": text}.
function providerMessage(body: string): string | null {
  try {
    const parsed = JSON.parse(body) as { error?: { message?: unknown } | string; detail?: { message?: unknown } | string };
    const candidates = [
      typeof parsed.error === "string" ? parsed.error : parsed.error?.message,
      typeof parsed.detail === "string" ? parsed.detail : parsed.detail?.message,
    ];
    return (candidates.find((text) => typeof text === "string" && text.trim() !== "") as string | undefined) ?? null;
  } catch {
    return body.trim() === "" ? null : body.trim().slice(0, 500);
  }
}

/** The error of a failed response. Authentication answers keep no provider text: some echo a masked key. */
export async function providerError(response: Response): Promise<ProviderError> {
  const body = await response.text().catch(() => "");
  const status = response.status;
  const detail =
    status === 401 || status === 403 ? "authentication failed" : (providerMessage(body) ?? response.statusText);
  return new ProviderError(`HTTP ${status}: ${detail || "request failed"}`, status, body.length, retryAfterMs(response.headers));
}

function isRetried(status: number): boolean {
  return RETRIED_STATUSES.has(status) || status >= 500;
}

function abortReason(signal: AbortSignal): Error {
  return signal.reason instanceof Error ? signal.reason : new TimeoutError("Request timeout");
}

function sleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(abortReason(signal));
    const onAbort = () => {
      clearTimeout(timer);
      reject(abortReason(signal));
    };
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

export interface RequestPolicy {
  timeLimitMs: number;
  retryDelaysMs?: readonly number[];
}

/**
 * Sends a request, retrying failure statuses that may pass, and reads the successful response
 * with `read`. Everything runs under one time limit; its expiry is a TimeoutError.
 */
export async function sendRequest<T>(
  fetch: Fetch,
  url: string,
  init: () => RequestInit,
  read: (response: Response) => Promise<T>,
  policy: RequestPolicy,
): Promise<T> {
  const delays = policy.retryDelaysMs ?? DEFAULT_RETRY_DELAYS_MS;
  const controller = new AbortController();
  const timer = setTimeout(
    () => controller.abort(new TimeoutError(`Request timeout after ${policy.timeLimitMs} ms`)),
    policy.timeLimitMs,
  );
  const { signal } = controller;
  // The engine rejects an aborted fetch with its own AbortError; the limit's reason is what counts.
  const guarded = async <R>(step: () => Promise<R>): Promise<R> => {
    try {
      return await step();
    } catch (error) {
      if (signal.aborted) throw abortReason(signal);
      throw error;
    }
  };
  try {
    for (let attempt = 0; ; attempt++) {
      let response: Response;
      try {
        response = await fetch(url, { ...init(), signal });
      } catch (error) {
        if (signal.aborted) throw abortReason(signal);
        // Engines word this differently ("Load failed", "fetch failed"); one wording for all.
        throw new NetworkError(`Failed to fetch: ${errorMessage(error) || "no response"}`);
      }
      if (response.ok) return await guarded(() => read(response));
      const failure = await guarded(() => providerError(response));
      if (!isRetried(failure.status)) throw failure;
      if (attempt >= delays.length) {
        throw attempt === 0 ? failure : new RetriesExhaustedError(attempt + 1, failure);
      }
      await sleep(failure.retryAfterMs ?? delays[attempt]!, signal);
    }
  } finally {
    clearTimeout(timer);
  }
}
