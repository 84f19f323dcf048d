import { APICallError } from "ai";
import { describe, expect, it } from "vitest";

import { AnswerFailure, GENERIC_SENTENCE, OPENROUTER_PAGES, rewriteOpenRouterFailure, sentenceFor } from "./failures";
import { redactSecrets } from "./redact";

function apiError(statusCode: number, message = "failed", responseBody?: string): APICallError {
  return new APICallError({ message, url: "https://example.test", requestBodyValues: {}, statusCode, responseBody });
}

function retried(last: unknown) {
  return Object.assign(new Error("Failed after 3 attempts. Last error: upstream"), { name: "AI_RetryError", lastError: last, errors: [last] });
}

describe("sentenceFor", () => {
  it.each([
    ["the NO_CONFIG marker", new Error("NO_CONFIG"), "Please configure your API key in Settings"],
    ["the NO_API_KEY marker", new Error("NO_API_KEY"), "Please configure your API key in Settings"],
    ["status 401", apiError(401), "Invalid API key. Please check your settings."],
    ["a message with 401", new Error("got 401 back"), "Invalid API key. Please check your settings."],
    ["status 429", apiError(429), "API quota exceeded. Please check your plan and billing details or try again later."],
    ["a message with quota", new Error("quota used up"), "API quota exceeded. Please check your plan and billing details or try again later."],
    ["status 429 after retries", retried(apiError(429)), "API quota exceeded. Please check your plan and billing details or try again later."],
    ["status 500", apiError(500), "AI provider is temporarily unavailable. Please try again."],
    ["status 503 after retries", retried(apiError(503)), "AI provider is temporarily unavailable. Please try again."],
    ["a network message", new TypeError("fetch failed"), "Network error. Please check your connection."],
    ["status 404", apiError(404), "Model not found. Please check your model configuration."],
    ["Not Found", new Error("Not Found"), "Model not found. Please check your model configuration."],
    ["an in-stream error object", { type: "overloaded_error", message: "Overloaded" }, "Overloaded"],
    ["another message", new Error("Unsupported provider: x"), "Unsupported provider: x"],
    ["bare text", "error sending request", GENERIC_SENTENCE],
    ["nothing", undefined, GENERIC_SENTENCE],
    ["a failure of our own", new AnswerFailure("fixed"), "fixed"],
  ])("%s", (_name, error, sentence) => {
    expect(sentenceFor(error)).toBe(sentence);
  });

  it("never shows key material from a provider's message", () => {
    expect(sentenceFor(new Error("Incorrect API key provided: sk-test****7890."), "sk-test-whole-key-7890")).toBe(
      "Incorrect API key provided: [redacted].",
    );
  });
});

describe("rewriteOpenRouterFailure", () => {
  it.each([
    [apiError(401), `OpenRouter authentication failed. Please check your API key in settings. You can get a valid API key at ${OPENROUTER_PAGES.keys}`],
    [apiError(403), `OpenRouter access forbidden. This may be due to insufficient credits, rate limits, or permissions. Please check your OpenRouter account at ${OPENROUTER_PAGES.account}`],
    [apiError(404), 'OpenRouter model not found: "vendor/model". The model may not exist or may have been removed. Please select a different model in settings.'],
    [new Error("boom"), "OpenRouter error: boom"],
    ["bare text", "OpenRouter error: Unknown error"],
    [Object.assign(new Error("connect failed"), { cause: { code: "ECONNREFUSED" } }), "Network error connecting to OpenRouter: connect failed. Please check your internet connection and try again."],
  ])("%#", (error, text) => {
    const rewritten = rewriteOpenRouterFailure(error, "vendor/model");
    expect(rewritten.message).toBe(text);
    // The explanation passes the sentence table as it stands.
    expect(sentenceFor(rewritten)).toBe(text);
  });

  it("explains missing credits", () => {
    expect(rewriteOpenRouterFailure(apiError(402, "Insufficient credits"), "m").message).toBe(
      [
        "Insufficient credits",
        "",
        "💳 Your OpenRouter account has insufficient credits.",
        "",
        "Solutions:",
        `• Add credits at ${OPENROUTER_PAGES.account}`,
        "• Switch to a free model (models ending in ':free')",
        `• Check your usage at ${OPENROUTER_PAGES.activity}`,
      ].join("\n"),
    );
  });

  it("gives free models their limits", () => {
    expect(rewriteOpenRouterFailure(new Error("is rate-limited"), "x/y:free").message).toBe(
      [
        "is rate-limited",
        "",
        "📊 Free Model Limits:",
        "• 20 requests per minute",
        "• 200 requests per day (no credits purchased)",
        "• 2,000 requests per day (with $5+ credits)",
        "",
        "💡 Solutions:",
        "• Wait a few moments and try again",
        "• Switch to a different model",
        `• Add credits at ${OPENROUTER_PAGES.account}`,
        `• Add your own API key at ${OPENROUTER_PAGES.integrations}`,
        "",
        `📖 Learn more: ${OPENROUTER_PAGES.limits}`,
      ].join("\n"),
    );
  });
});

describe("redactSecrets", () => {
  it.each([
    ["the configured key", "key is abcd-1234-efgh", "abcd-1234-efgh", "key is [redacted]"],
    ["an OpenAI key", "bad sk-proj-AbC123xyz", undefined, "bad [redacted]"],
    ["an Anthropic key", "sk-ant-api03-xyz987", undefined, "[redacted]"],
    ["a Google key", "AIzaSyA1234567890abcdef", undefined, "[redacted]"],
    ["a starred key", "key ****7890 refused", undefined, "key [redacted] refused"],
    ["plain text", "Rate limit reached for requests", undefined, "Rate limit reached for requests"],
  ])("%s", (_name, text, key, expected) => {
    expect(redactSecrets(text, key)).toBe(expected);
  });
});
