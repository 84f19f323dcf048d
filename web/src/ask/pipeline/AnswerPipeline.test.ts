// @vitest-environment node
// The answer pipeline against fake providers on 127.0.0.1 that speak the real streaming formats;
// Node's own fetch stands in for the host's HTTP service.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { DEFAULT_TOKENS, startFakeProviders, type FakeProviders, type ProviderName } from "../../../../tests/fakes/providers.mjs";
import type { Config } from "../../settings/config";
import { RecordingBridge } from "../testing/recordingBridge";
import { AnswerPipeline } from "./AnswerPipeline";
import { loadGeneration } from "./loadGeneration";
import { EMPTY_ANSWER_SENTENCE, OPENROUTER_PAGES, SILENCE_SENTENCE } from "./failures";
import type { ChatFetch, ChatHosts } from "./providers";

const KEY = "sk-test-abcdefghijklmnop7890";
const SCREENSHOT = "data:image/png;base64,iVBORw0KGgo=";
const ANSWER = DEFAULT_TOKENS.join("");

interface Case {
  provider: string;
  fake: ProviderName;
  model: string;
}

const PROVIDERS: Case[] = [
  { provider: "google", fake: "gemini", model: "google/gemini-2.5-flash" },
  { provider: "openai", fake: "openai", model: "openai/gpt-4o" },
  { provider: "anthropic", fake: "anthropic", model: "anthropic/claude-sonnet-4-5" },
  { provider: "openrouter", fake: "openrouter", model: "google/gemini-2.0-flash-exp:free" },
];

let fake: FakeProviders;

beforeAll(async () => {
  fake = await startFakeProviders();
  // The first answer loads the AI client; its transform here would eat the first test's time.
  await loadGeneration();
}, 60_000);
afterAll(() => fake.close());
afterEach(() => {
  fake.reset();
  vi.restoreAllMocks();
});

function config(provider: string, model: string, apiKey = KEY): Config {
  return {
    apiKey,
    personality: "minimalist",
    hotkey: "Alt+Space",
    launchOnStartup: false,
    provider,
    model,
    maxTokens: 4096,
    inputMode: "text",
    questionInput: "text",
    screenshotHotkey: "Ctrl+Shift+S",
    audioApiKey: null,
    audioProvider: null,
    transcriptionModel: null,
    audioModel: null,
  };
}

interface Setup {
  config?: Config | null | (() => never);
  /** The popup announces itself as soon as it is asked for (otherwise the test does). */
  popupAnnounces?: boolean;
  fetch?: ChatFetch;
  hosts?: ChatHosts;
  silenceLimitMs?: number;
}

async function pipelineFor(settings: Setup) {
  const bridge = new RecordingBridge().reply("load_config", settings.config === undefined ? null : settings.config);
  if (settings.popupAnnounces ?? true) {
    bridge.reply("show_response_popup", () => void setTimeout(() => bridge.fire("popup-ready", {}), 0));
  }
  const speakAnswer = vi.fn(async () => {});
  const pipeline = new AnswerPipeline({
    bridge,
    transport: { fetch: settings.fetch ?? globalThis.fetch, hosts: settings.hosts ?? fake.hosts },
    speakAnswer,
    silenceLimitMs: settings.silenceLimitMs,
  });
  await pipeline.attach();
  const onComplete = vi.fn();
  // The popup announces itself a moment after it is asked for, possibly after the answer has ended.
  const ask = async (question = "What is this?") => {
    await pipeline.startStream(question, [SCREENSHOT], [], { onComplete });
    await settled();
  };
  return { bridge, pipeline, speakAnswer, onComplete, ask };
}

// Sends of the relay chain settle after startStream in the hold-back cases.
const settled = () => new Promise((resolve) => setTimeout(resolve, 20));

function errorLine(sentence: string): string[] {
  return [`❌ Error: ${sentence}`, "<complete>"];
}

// What each provider's API must have been sent: path, key header, model, system prompt, question and image.
const WIRE: Record<ProviderName, (request: { path: string; headers: Record<string, unknown>; body: any }) => void> = {
  gemini(request) {
    expect(request.path).toBe("/v1beta/models/gemini-2.5-flash:streamGenerateContent");
    expect(request.headers["x-goog-api-key"]).toBe(KEY);
    expect(request.body.systemInstruction.parts[0].text).toMatch(/^You are Ovra, a desktop assistant/);
    expect(request.body.contents.at(-1).parts).toEqual([
      { text: "What is this?" },
      { inlineData: { mimeType: "image/png", data: "iVBORw0KGgo=" } },
    ]);
  },
  openai(request) {
    expect(request.headers.authorization).toBe(`Bearer ${KEY}`);
    expect(request.body.model).toBe("gpt-4o");
    expect(request.body.stream).toBe(true);
    expect(request.body.input[0]).toMatchObject({ role: "system" });
    expect(request.body.input.at(-1).content).toEqual([
      { type: "input_text", text: "What is this?" },
      { type: "input_image", image_url: SCREENSHOT },
    ]);
  },
  anthropic(request) {
    expect(request.headers["x-api-key"]).toBe(KEY);
    expect(request.headers["anthropic-version"]).toBe("2023-06-01");
    expect(request.body.model).toBe("claude-sonnet-4-5");
    expect(request.body.max_tokens).toBe(64_000);
    expect(request.body.messages.at(-1).content).toMatchObject([
      { type: "text", text: "What is this?" },
      { type: "image", source: { type: "base64", media_type: "image/png", data: "iVBORw0KGgo=" } },
    ]);
  },
  openrouter(request) {
    expect(request.headers.authorization).toBe(`Bearer ${KEY}`);
    expect(request.headers["x-title"]).toBe("Ovra Desktop Companion");
    expect(request.headers["http-referer"]).toMatch(/^https:\/\//);
    expect(request.body.model).toBe("google/gemini-2.0-flash-exp:free");
    expect(request.body.messages.at(-1).content).toMatchObject([
      { type: "text", text: "What is this?" },
      { type: "image_url", image_url: { url: SCREENSHOT } },
    ]);
  },
};

describe.each(PROVIDERS)("answer from $provider", ({ provider, fake: name, model }) => {
  it("relays the pieces in order after the spinner gives way to the popup, then completes", async () => {
    const { bridge, ask, onComplete, speakAnswer, pipeline } = await pipelineFor({ config: config(provider, model) });
    await ask();
    expect(bridge.popupText()).toEqual([ANSWER, "<complete>"]);
    expect(bridge.names().slice(0, 3)).toEqual(["invoke load_config", "invoke hide_loading_spinner", "invoke show_response_popup"]);
    expect(onComplete).toHaveBeenCalledExactlyOnceWith(ANSWER);
    expect(speakAnswer).toHaveBeenCalledWith(ANSWER, expect.objectContaining({ provider }));
    expect(pipeline.isStreaming).toBe(false);
    const [request] = fake.requests(name);
    WIRE[name](request);
  });

  it("sends history before the question", async () => {
    const { pipeline } = await pipelineFor({ config: config(provider, model) });
    await pipeline.startStream("And then?", [], [
      { role: "user", content: "First" },
      { role: "assistant", content: "Answer one" },
    ]);
    const text = JSON.stringify(fake.requests(name)[0].body);
    expect(text.indexOf("First")).toBeLessThan(text.indexOf("Answer one"));
    expect(text.indexOf("Answer one")).toBeLessThan(text.indexOf("And then?"));
  });

  it("holds every piece, and the events for the popup, back until the popup is ready", async () => {
    const { bridge, ask, onComplete, pipeline } = await pipelineFor({ config: config(provider, model), popupAnnounces: false });
    const context = { goal: "What is this?", exchangeCount: 1, hasHistory: true };
    // The answer ends, and the session moves on, before its popup has loaded.
    onComplete.mockImplementation(() => pipeline.emitToPopup("session-context-updated", context));
    await ask();
    expect(bridge.emitted("stream-token")).toEqual([]);
    expect(bridge.emitted("session-context-updated")).toEqual([]);
    expect(onComplete).toHaveBeenCalledOnce();
    bridge.fire("popup-ready", {});
    await settled();
    expect(bridge.popupText()).toEqual([ANSWER, "<complete>"]);
    expect(bridge.names().at(-1)).toBe("emit session-context-updated");
    expect(bridge.emitted("session-context-updated")).toEqual([context]);
  });

  it("keeps the order when the popup gets ready while pieces arrive", async () => {
    fake.setScenario(name, { kind: "slow", delayMs: 60 });
    const { bridge, ask } = await pipelineFor({ config: config(provider, model), popupAnnounces: false });
    bridge.reply("show_response_popup", () => void setTimeout(() => bridge.fire("popup-ready", {}), 70));
    await ask();
    expect(bridge.popupText()).toEqual([ANSWER, "<complete>"]);
  });

  it("stops mid-stream on stream-cancel: the connection closes and nothing more is sent", async () => {
    fake.setScenario(name, { kind: "slow", delayMs: 100, tokens: ["one ", "two ", "three ", "four ", "five"] });
    const { bridge, ask, onComplete, speakAnswer, pipeline } = await pipelineFor({ config: config(provider, model) });
    bridge.reply("show_response_popup", () => void setTimeout(() => {
      bridge.fire("popup-ready", {});
      bridge.fire("stream-cancel", {});
    }, 0));
    await ask();
    const record = await fake.waitFor((request) => request.provider === name && request.finished);
    expect(record.closedEarly).toBe(true);
    await settled();
    expect(bridge.popupText()).toEqual(["one "]);
    expect(bridge.names().filter((line) => line === "invoke show_response_popup")).toHaveLength(1);
    expect(onComplete).not.toHaveBeenCalled();
    expect(speakAnswer).not.toHaveBeenCalled();
    expect(pipeline.isStreaming).toBe(false);
  });

  it("appends the provider's failure after the pieces already shown", async () => {
    fake.setScenario(name, "500-midstream");
    const { bridge, ask, onComplete } = await pipelineFor({ config: config(provider, model) });
    await ask();
    const [text, ...rest] = bridge.popupText();
    expect(text!.startsWith(`${DEFAULT_TOKENS.slice(0, 2).join("")}❌ Error: `)).toBe(true);
    expect(rest).toEqual(["<complete>"]);
    expect(onComplete).not.toHaveBeenCalled();
  });

  it("ends an answer without text with a line in the popup and no exchange", async () => {
    fake.setScenario(name, "empty");
    const { bridge, ask, onComplete } = await pipelineFor({ config: config(provider, model) });
    await ask();
    expect(bridge.names()).toContain("invoke hide_loading_spinner");
    expect(bridge.popupText()).toEqual(errorLine(EMPTY_ANSWER_SENTENCE));
    expect(onComplete).not.toHaveBeenCalled();
  });

  it("gives up on a provider that sends nothing", async () => {
    fake.setScenario(name, "stall");
    const { bridge, ask, onComplete } = await pipelineFor({ config: config(provider, model), silenceLimitMs: 300 });
    await ask();
    expect(bridge.popupText()).toEqual(errorLine(SILENCE_SENTENCE));
    expect(onComplete).not.toHaveBeenCalled();
    const record = await fake.waitFor((request) => request.provider === name && request.finished);
    expect(record.closedEarly).toBe(true);
  });

  it("cancels the first answer when a second question comes", async () => {
    fake.setScenario(name, { kind: "slow", delayMs: 100, tokens: ["first ", "answer ", "goes ", "on"] }, { times: 1 });
    const { bridge, pipeline } = await pipelineFor({ config: config(provider, model) });
    const first = vi.fn();
    const second = vi.fn();
    const running = pipeline.startStream("one", [], [], { onComplete: first });
    await fake.waitFor((request) => request.provider === name && request.status === 200);
    await pipeline.startStream("two", [], [], { onComplete: second });
    await running;
    expect(fake.requests(name)[0].closedEarly).toBe(true);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledExactlyOnceWith(ANSWER);
    expect(bridge.popupText().slice(-2)).toEqual([ANSWER, "<complete>"]);
    expect(pipeline.isStreaming).toBe(false);
  });

  it("answers two questions in a row", async () => {
    const { bridge, ask, onComplete } = await pipelineFor({ config: config(provider, model) });
    await ask("one");
    await ask("two");
    expect(onComplete.mock.calls).toEqual([[ANSWER], [ANSWER]]);
    expect(bridge.popupText()).toEqual([ANSWER, "<complete>", ANSWER, "<complete>"]);
  });
});

describe("relaying a fast stream", () => {
  const { provider, fake: name, model } = PROVIDERS[1]!;
  const pieces = Array.from({ length: 2_000 }, (_, index) => `w${index} `);

  it("sends the pieces that arrive while a send is in flight together, nothing lost or doubled", async () => {
    fake.setScenario(name, { kind: "normal", tokens: pieces });
    const { bridge, ask, onComplete } = await pipelineFor({ config: config(provider, model) });
    bridge.sendTakes(5);
    await ask();
    expect(bridge.popupText()).toEqual([pieces.join(""), "<complete>"]);
    expect(bridge.emitted("stream-token").length).toBeLessThan(pieces.length / 2);
    expect(onComplete).toHaveBeenCalledExactlyOnceWith(pieces.join(""));
  });

  it("sends each piece of a slow stream as it comes", async () => {
    const slow = ["one ", "two ", "three"];
    fake.setScenario(name, { kind: "slow", delayMs: 40, tokens: slow });
    const { bridge, ask } = await pipelineFor({ config: config(provider, model) });
    await ask();
    expect(bridge.emitted("stream-token")).toEqual(slow.map((token) => ({ token })));
    expect(bridge.names().at(-1)).toBe("emit stream-complete");
  });
});

const QUOTA = "API quota exceeded. Please check your plan and billing details or try again later.";
const UNAVAILABLE = "AI provider is temporarily unavailable. Please try again.";
const INVALID_KEY = "Invalid API key. Please check your settings.";
const OPENROUTER_AUTH = `OpenRouter authentication failed. Please check your API key in settings. You can get a valid API key at ${OPENROUTER_PAGES.keys}`;

// Retried statuses answer three times; "retry-after-ms" keeps the waits short.
describe.each([
  ["google", "401", INVALID_KEY, 1],
  ["openai", "401", INVALID_KEY, 1],
  ["anthropic", "401", INVALID_KEY, 1],
  ["openrouter", "401", OPENROUTER_AUTH, 1],
  ["google", "429", QUOTA, 3],
  ["openai", "429", QUOTA, 3],
  ["anthropic", "429", QUOTA, 3],
  ["google", "500", UNAVAILABLE, 3],
  ["openai", "500", UNAVAILABLE, 3],
  ["anthropic", "500", UNAVAILABLE, 3],
])("%s answering HTTP %s", (provider, status, sentence, attempts) => {
  it("shows the sentence for the last attempt's status", async () => {
    const { fake: name, model } = PROVIDERS.find((entry) => entry.provider === provider)!;
    fake.setScenario(name, { kind: "error", status: Number(status), retryAfterMs: "1" });
    const { bridge, ask, onComplete } = await pipelineFor({ config: config(provider, model) });
    await ask();
    expect(bridge.names().slice(1, 3)).toEqual(["invoke hide_loading_spinner", "invoke show_response_popup"]);
    expect(bridge.popupText()).toEqual(errorLine(sentence));
    expect(fake.requests(name)).toHaveLength(attempts);
    expect(onComplete).not.toHaveBeenCalled();
  });
});

describe("OpenRouter rate limits", () => {
  it.each([
    ["google/gemini-2.0-flash-exp:free", true],
    ["anthropic/claude-3.7-sonnet", false],
  ])("%s: the free-model block shows only for free models", async (model, free) => {
    fake.setScenario("openrouter", { kind: "error", status: 429, retryAfterMs: "1" });
    const { bridge, ask } = await pipelineFor({ config: config("openrouter", model) });
    await ask();
    const [line] = bridge.popupText();
    expect(line).toContain("rate-limited upstream");
    expect(line).toContain("💡 Solutions:");
    expect(line.includes("📊 Free Model Limits:")).toBe(free);
    expect(line.endsWith(`📖 Learn more: ${OPENROUTER_PAGES.limits}`)).toBe(true);
  });
});

describe("failures before any request", () => {
  const refused = () => {
    throw "error sending request for url";
  };
  it.each([
    ["no settings", { config: null }, "Please configure your API key in Settings"],
    ["an empty key", { config: config("google", "", "") }, "Please configure your API key in Settings"],
    ["an unknown provider", { config: config("mistral", "mistral/large") }, "Unsupported provider: mistral"],
    ["a transport without the provider's host", { config: config("anthropic", "anthropic/claude-sonnet-4-5"), hosts: {} }, "No host for provider: anthropic"],
    ["a failing load_config", { config: () => { throw "Failed to read config: denied"; } }, "An error occurred while streaming"],
    ["a transport failure", { config: config("openai", "openai/gpt-4o"), fetch: refused as unknown as ChatFetch }, "An error occurred while streaming"],
    ["an OpenRouter transport failure", { config: config("openrouter", "openai/gpt-4o"), fetch: refused as unknown as ChatFetch }, "OpenRouter error: Unknown error"],
  ] as const)("%s ends with its sentence", async (_name, setup, sentence) => {
    const { bridge, ask } = await pipelineFor(setup as Setup);
    await ask();
    expect(bridge.names()).toEqual([
      "invoke load_config",
      "invoke hide_loading_spinner",
      "invoke show_response_popup",
      "emit stream-token",
      "emit stream-complete",
    ]);
    expect(bridge.popupText()).toEqual(errorLine(sentence));
    expect(fake.requests()).toEqual([]);
  });
});

describe("console lines", () => {
  it("carry the status and error type of a failure but no key material", async () => {
    const lines: string[] = [];
    for (const level of ["log", "error", "warn", "info"] as const) {
      vi.spyOn(console, level).mockImplementation((...parts: unknown[]) => void lines.push(parts.map((part) => JSON.stringify(part) ?? String(part)).join(" ")));
    }
    fake.setScenario("openai", "401");
    const { ask } = await pipelineFor({ config: config("openai", "openai/gpt-4o") });
    await ask();
    const text = lines.join("\n");
    expect(text).toContain('"status":401');
    expect(text).toContain('"type":"invalid_request_error"');
    expect(text).toContain(`"apiKeyLength":${KEY.length}`);
    expect(text).not.toContain(KEY);
    expect(text).not.toContain("7890");
  });
});
