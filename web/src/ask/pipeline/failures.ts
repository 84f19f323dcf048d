// How a failed answer reads in the popup: the sentence table, OpenRouter's own explanations, and
// what a failure's log line may show.
import { APICallError } from "@ai-sdk/provider";

import { redactSecrets } from "./redact";
import { NO_API_KEY, NO_CONFIG } from "./settings";

/** A failure of our own whose popup sentence is fixed. */
export class AnswerFailure extends Error {
  constructor(readonly sentence: string) {
    super(sentence);
    this.name = "AnswerFailure";
  }
}

export const SILENCE_SENTENCE = "The AI provider sent nothing for 60 seconds. Please try again.";
export const EMPTY_ANSWER_SENTENCE = "The AI provider returned an empty answer. Please try again.";
export const GENERIC_SENTENCE = "An error occurred while streaming";
export const ERROR_LINE_PREFIX = "❌ Error: ";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

// A retried request's status is that of its last attempt.
function lastAttempt(error: unknown): unknown {
  if (isRecord(error) && error.name === "AI_RetryError" && "lastError" in error) return error.lastError;
  return error;
}

/**
 * The HTTP status a failure came with: the response's status for a failed request (the last
 * attempt's after retries), or the numeric code of an error that a provider sent inside its stream.
 */
export function statusOf(error: unknown): number | undefined {
  const attempt = lastAttempt(error);
  if (APICallError.isInstance(attempt)) return attempt.statusCode;
  if (isRecord(attempt) && !(attempt instanceof Error)) {
    const code = attempt.code;
    if (typeof code === "number" && code >= 100 && code < 600) return code;
  }
  return undefined;
}

/** The failure's message text; bare text from the host's transport carries none. */
export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (isRecord(error) && typeof error.message === "string") return error.message;
  return "";
}

/** The provider's name for the failure ("rate_limit_error", "RESOURCE_EXHAUSTED", ...), when it gave one. */
export function errorTypeOf(error: unknown): string | undefined {
  const attempt = lastAttempt(error);
  let detail: unknown = attempt;
  if (APICallError.isInstance(attempt) && attempt.responseBody) {
    try {
      detail = JSON.parse(attempt.responseBody) as unknown;
    } catch {
      return undefined;
    }
  }
  if (!isRecord(detail)) return undefined;
  const inner = isRecord(detail.error) ? detail.error : detail;
  for (const field of ["type", "status", "code"]) {
    const value = inner[field];
    if (typeof value === "string" && value !== "" && value !== "error") return value;
  }
  return undefined;
}

export function isAbortError(error: unknown): boolean {
  return isRecord(error) && error.name === "AbortError";
}

/** One line for the console: status, type and the message, without key material. */
export function describeFailure(error: unknown, apiKey?: string): Record<string, unknown> {
  return {
    name: isRecord(error) && typeof error.name === "string" ? error.name : typeof error,
    status: statusOf(error),
    type: errorTypeOf(error),
    message: redactSecrets(messageOf(error) || (typeof error === "string" ? error : ""), apiKey),
  };
}

// Where the OpenRouter texts send the user: the real site, whatever host a build talks to.
const OPENROUTER_SITE = "https://openrouter.ai";
export const OPENROUTER_PAGES = {
  keys: `${OPENROUTER_SITE}/settings/keys`,
  account: `${OPENROUTER_SITE}/account`,
  activity: `${OPENROUTER_SITE}/activity`,
  integrations: `${OPENROUTER_SITE}/settings/integrations`,
  limits: `${OPENROUTER_SITE}/docs/api/reference/limits`,
};

function rateLimitText(message: string, model: string): string {
  const free = model.includes(":free")
    ? [
        "📊 Free Model Limits:",
        "• 20 requests per minute",
        "• 200 requests per day (no credits purchased)",
        "• 2,000 requests per day (with $5+ credits)",
        "",
      ]
    : [];
  return [
    message,
    "",
    ...free,
    "💡 Solutions:",
    "• Wait a few moments and try again",
    "• Switch to a different model",
    `• Add credits at ${OPENROUTER_PAGES.account}`,
    `• Add your own API key at ${OPENROUTER_PAGES.integrations}`,
    "",
    `📖 Learn more: ${OPENROUTER_PAGES.limits}`,
  ].join("\n");
}

function creditsText(message: string): string {
  return [
    message,
    "",
    "💳 Your OpenRouter account has insufficient credits.",
    "",
    "Solutions:",
    `• Add credits at ${OPENROUTER_PAGES.account}`,
    "• Switch to a free model (models ending in ':free')",
    `• Check your usage at ${OPENROUTER_PAGES.activity}`,
  ].join("\n");
}

function causeCode(error: unknown): unknown {
  return isRecord(error) && isRecord(error.cause) ? error.cause.code : undefined;
}

/** OpenRouter's failures explained; the result carries only its message, no status. */
export function rewriteOpenRouterFailure(error: unknown, model: string): Error {
  const status = statusOf(error);
  const message = messageOf(error);
  const text = (() => {
    if (status === 401) {
      return `OpenRouter authentication failed. Please check your API key in settings. You can get a valid API key at ${OPENROUTER_PAGES.keys}`;
    }
    if (status === 403) {
      return `OpenRouter access forbidden. This may be due to insufficient credits, rate limits, or permissions. Please check your OpenRouter account at ${OPENROUTER_PAGES.account}`;
    }
    if (status === 404) {
      return `OpenRouter model not found: "${model}". The model may not exist or may have been removed. Please select a different model in settings.`;
    }
    if (message.includes("rate-limited") || message.includes("rate limit")) return rateLimitText(message, model);
    if (status === 402 || message.includes("credits") || message.includes("balance")) return creditsText(message);
    const code = causeCode(error);
    if (message.includes("fetch") || message.includes("network") || code === "ECONNREFUSED" || code === "ENOTFOUND") {
      return `Network error connecting to OpenRouter: ${message}. Please check your internet connection and try again.`;
    }
    return `OpenRouter error: ${message || "Unknown error"}`;
  })();
  return new Error(text);
}

/** The sentence shown after "❌ Error: ". */
export function sentenceFor(error: unknown, apiKey?: string): string {
  if (error instanceof AnswerFailure) return error.sentence;
  const status = statusOf(error);
  const message = messageOf(error);
  if (message.includes(NO_CONFIG) || message.includes(NO_API_KEY)) return "Please configure your API key in Settings";
  if (status === 401 || message.includes("401")) return "Invalid API key. Please check your settings.";
  if (status === 429 || ["429", "quota", "Quota exceeded"].some((part) => message.includes(part))) {
    return "API quota exceeded. Please check your plan and billing details or try again later.";
  }
  // Every server-side status reads as unavailable (502, 503, Anthropic's 529 "overloaded"), not only 500.
  if ((status !== undefined && status >= 500) || message.includes("500")) {
    return "AI provider is temporarily unavailable. Please try again.";
  }
  if (message.includes("network") || message.includes("fetch")) return "Network error. Please check your connection.";
  if (message.includes("Not Found") || status === 404) return "Model not found. Please check your model configuration.";
  if (message !== "") return redactSecrets(message, apiKey);
  return GENERIC_SENTENCE;
}
