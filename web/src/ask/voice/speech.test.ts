// Speech requests against the fake speech services on 127.0.0.1, through Node's own fetch.
// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { silentMp3, startVoiceFake, type VoiceFake } from "../../../../tests/fakes/voice.mjs";
import { textToSpeech, type SpeechTransport } from "./speech";

let fake: VoiceFake;
let transport: SpeechTransport;

beforeAll(async () => {
  fake = await startVoiceFake();
  transport = {
    fetch: (input, init) => globalThis.fetch(input, init),
    hosts: { openai: fake.url, elevenlabs: fake.url },
    retryDelaysMs: [1, 1],
  };
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.requests.length = 0;
  fake.setScenario("normal");
  vi.spyOn(console, "log").mockImplementation(() => {});
});

const ANSWER = "**Yes.** The chart shows\n- growth";

describe("textToSpeech", () => {
  it.each([
    {
      provider: "openai",
      model: "openai/tts-1-hd",
      request: {
        path: "/v1/audio/speech",
        query: {},
        authorization: "Bearer key-two",
        fields: { model: "tts-1-hd", input: ANSWER, voice: "alloy", response_format: "mp3" },
      },
    },
    {
      provider: "elevenlabs",
      model: "elevenlabs/eleven_flash_v2_5",
      request: {
        path: "/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM",
        query: { output_format: "mp3_44100_128" },
        xiApiKey: "key-two",
        fields: { text: ANSWER, model_id: "eleven_flash_v2_5" },
      },
    },
    // Either prefix comes off, whatever the provider.
    {
      provider: "openai",
      model: "elevenlabs/tts-1",
      request: { path: "/v1/audio/speech", fields: { model: "tts-1" } },
    },
  ])("$provider with $model", async ({ provider, model, request }) => {
    const bytes = await textToSpeech(ANSWER, { provider, model, apiKey: "key-two" }, transport);
    expect(Buffer.from(bytes).equals(silentMp3())).toBe(true);
    expect(fake.requests).toHaveLength(1);
    expect(fake.requests[0]).toMatchObject({ ...request, contentType: "application/json" });
    expect(fake.requests[0]!.fields).toEqual(expect.objectContaining(request.fields));
  });

  it.each([
    { scenario: "401", attempts: 1, error: "HTTP 401: authentication failed" },
    { scenario: "429", attempts: 3, error: "Failed after 3 attempts. Last error: HTTP 429: Slow down: too many requests" },
    { scenario: "500", attempts: 3, error: "Failed after 3 attempts. Last error: HTTP 500: The server had an error while processing your request" },
  ] as const)("fails on $scenario after $attempts attempts", async ({ scenario, attempts, error }) => {
    fake.setScenario(scenario);
    await expect(textToSpeech("Hi", { provider: "openai", model: "openai/tts-1", apiKey: "k" }, transport)).rejects.toThrow(error);
    expect(fake.requests).toHaveLength(attempts);
  });

  it("gives up on a hung request at its time limit", async () => {
    fake.setScenario("hang");
    const hung = textToSpeech("Hi", { provider: "elevenlabs", model: "eleven_turbo_v2_5", apiKey: "k" }, { ...transport, timeLimitMs: 200 });
    await expect(hung).rejects.toMatchObject({ name: "TimeoutError" });
  });

  it("refuses a provider without speech", async () => {
    await expect(textToSpeech("Hi", { provider: "groq", model: "", apiKey: "k" }, transport)).rejects.toThrow(
      "Unsupported TTS provider: groq",
    );
    expect(fake.requests).toHaveLength(0);
  });
});
