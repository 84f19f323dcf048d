// Transcription against the fake speech services on 127.0.0.1, through Node's own fetch.
// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startVoiceFake, type FilePart, type VoiceFake } from "../../../../tests/fakes/voice.mjs";
import { audioFormat, transcribeAudio, type TranscriptionTransport } from "./transcription";

const WEBM = [0x1a, 0x45, 0xdf, 0xa3];
const MP4 = [0x00, 0x00, 0x00, 0x18, 0x66, 0x74, 0x79, 0x70, 0x6d, 0x70, 0x34, 0x32];

function recording(signature: number[], size = 4_000, type = "audio/webm"): Blob {
  const bytes = new Uint8Array(size);
  bytes.set(signature);
  return new Blob([bytes], { type });
}

let fake: VoiceFake;
let transport: TranscriptionTransport;

beforeAll(async () => {
  fake = await startVoiceFake();
  const origin = fake.url;
  transport = { hosts: { openai: origin, groq: origin, elevenlabs: origin } };
});
afterAll(() => fake.close());
beforeEach(() => {
  fake.requests.length = 0;
  fake.setScenario("normal");
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const file = (index = 0) => fake.requests[index]!.fields!.file as FilePart;

describe("transcribeAudio requests", () => {
  it.each([
    {
      model: "openai/whisper-1",
      path: "/v1/audio/transcriptions",
      fields: { model: "whisper-1" },
      auth: { authorization: "Bearer key-one", xiApiKey: null },
      language: undefined,
    },
    {
      model: "groq/whisper-large-v3-turbo",
      path: "/openai/v1/audio/transcriptions",
      fields: { model: "whisper-large-v3-turbo" },
      auth: { authorization: "Bearer key-one", xiApiKey: null },
      language: undefined,
    },
    {
      model: "elevenlabs/scribe_v1",
      path: "/v1/speech-to-text",
      fields: { model_id: "scribe_v1", diarize: "true" },
      auth: { authorization: null, xiApiKey: "key-one" },
      language: "eng",
    },
    {
      model: "OpenAI/gpt-4o-mini-transcribe",
      path: "/v1/audio/transcriptions",
      fields: { model: "gpt-4o-mini-transcribe" },
      auth: { authorization: "Bearer key-one", xiApiKey: null },
      language: undefined,
    },
  ])("$model goes to $path", async ({ model, path, fields, auth, language }) => {
    const result = await transcribeAudio(recording(WEBM), { model, apiKey: "key-one" }, transport);

    expect(result).toEqual({ success: true, text: "What is on my screen?", ...(language ? { language } : {}) });
    expect(fake.requests).toHaveLength(1);
    const [request] = fake.requests;
    expect(request).toMatchObject({ path, fields, ...auth });
    expect(request!.contentType).toMatch(/^multipart\/form-data; boundary=/);
    expect(file()).toMatchObject({ filename: "audio.webm", contentType: "audio/webm", size: 4_000 });
  });

  it("names the file after the container recorded, not the blob's label", async () => {
    await transcribeAudio(recording(MP4, 4_000, "audio/webm"), { model: "openai/whisper-1", apiKey: "k" }, transport);
    expect(file()).toMatchObject({ filename: "audio.mp4", contentType: "audio/mp4" });
  });

  it("sends a recording of exactly 1,000 bytes", async () => {
    const result = await transcribeAudio(recording(WEBM, 1_000), { model: "openai/whisper-1", apiKey: "k" }, transport);
    expect(result.success).toBe(true);
    expect(fake.requests).toHaveLength(1);
  });
});

describe("transcribeAudio failures before any request", () => {
  it.each([
    { name: "empty blob", audio: new Blob([]), model: "openai/whisper-1", error: "No speech detected - try recording for at least 1-2 seconds with clear audio" },
    { name: "999 bytes", audio: recording(WEBM, 999), model: "openai/whisper-1", error: "Audio recording too short - please record for at least 2-3 seconds" },
    { name: "no slash", audio: recording(WEBM), model: "whisper-1", error: "Invalid model format: whisper-1. Expected format: provider/model" },
    { name: "only slash at the end", audio: recording(WEBM), model: "openai/", error: "Invalid model format: openai/. Expected format: provider/model" },
    { name: "unknown provider", audio: recording(WEBM), model: "acme/ear-2", error: "Unsupported transcription provider: acme. Supported: openai, elevenlabs, groq" },
  ])("$name", async ({ audio, model, error }) => {
    expect(await transcribeAudio(audio, { model, apiKey: "k" }, transport)).toEqual({ success: false, error });
    expect(fake.requests).toHaveLength(0);
  });
});

describe("transcribeAudio provider answers", () => {
  const fast = { retryDelaysMs: [1, 1] };
  it.each([
    { scenario: "401", model: "openai/whisper-1", options: {}, extra: {}, attempts: 1, error: "Invalid transcription API key" },
    { scenario: "401", model: "elevenlabs/scribe_v1", options: {}, extra: {}, attempts: 1, error: "Invalid transcription API key" },
    // The provider's own wait replaces the default 2 s and 4 s.
    { scenario: "429", model: "groq/whisper-large-v3", options: { retryAfterMs: 5 }, extra: {}, attempts: 3, error: "Transcription rate limit exceeded" },
    {
      scenario: "500",
      model: "openai/whisper-1",
      options: {},
      extra: fast,
      attempts: 3,
      error: "Failed after 3 attempts. Last error: HTTP 500: The server had an error while processing your request",
    },
    { scenario: "empty", model: "openai/whisper-1", options: {}, extra: {}, attempts: 1, error: "No speech detected - try recording for at least 1-2 seconds with clear audio" },
    { scenario: "hang", model: "openai/whisper-1", options: {}, extra: { timeLimitMs: 200 }, attempts: 1, error: "Transcription timed out" },
    // The limit runs out during a retry wait.
    { scenario: "500", model: "openai/whisper-1", options: {}, extra: { timeLimitMs: 200, retryDelaysMs: [10_000] }, attempts: 1, error: "Transcription timed out" },
  ] as const)("$scenario from $model: $error", async ({ scenario, model, options, extra, attempts, error }) => {
    fake.setScenario(scenario, options);
    const result = await transcribeAudio(recording(WEBM), { model, apiKey: "k" }, { ...transport, ...extra });
    expect(result).toEqual({ success: false, error });
    expect(fake.requests).toHaveLength(attempts);
  });

  it("succeeds on a retry after one server failure", async () => {
    fake.setScenario("500", { times: 1 });
    const result = await transcribeAudio(recording(WEBM), { model: "openai/whisper-1", apiKey: "k" }, { ...transport, ...fast });
    expect(result).toEqual({ success: true, text: "What is on my screen?" });
    expect(fake.requests).toHaveLength(2);
  });

  it("reports an unreachable service as a network error, without retry", async () => {
    const gone = await startVoiceFake();
    await gone.close();
    const hosts = { openai: gone.url, groq: gone.url, elevenlabs: gone.url };
    const result = await transcribeAudio(recording(WEBM), { model: "openai/whisper-1", apiKey: "k" }, { hosts, ...fast });
    expect(result).toEqual({ success: false, error: "Network error during transcription" });
  });

  it("writes its lines as JSON of what is safe to show, never the key", async () => {
    fake.setScenario("401");
    await transcribeAudio(recording(WEBM), { model: "openai/whisper-1", apiKey: "sk-secret-value" }, transport);
    const lines = [...vi.mocked(console.log).mock.calls, ...vi.mocked(console.error).mock.calls];
    expect(lines.map(([prefix, record]) => [prefix, JSON.parse(record as string)])).toEqual([
      ["[transcribeAudio]", { model: "openai/whisper-1", hasApiKey: true, size: 4_000, type: "audio/webm" }],
      [
        "[transcribeAudio] Transcription failed:",
        expect.objectContaining({ status: 401, error: "Invalid transcription API key" }),
      ],
    ]);
    expect(JSON.stringify(lines)).not.toContain("secret");
  });
});

describe("audioFormat", () => {
  it.each([
    { bytes: WEBM, format: { extension: "webm", mediaType: "audio/webm" } },
    { bytes: MP4, format: { extension: "mp4", mediaType: "audio/mp4" } },
    { bytes: [0x4f, 0x67, 0x67, 0x53], format: { extension: "ogg", mediaType: "audio/ogg" } },
    { bytes: [0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x41, 0x56, 0x45], format: { extension: "wav", mediaType: "audio/wav" } },
    { bytes: [0x49, 0x44, 0x33, 4], format: { extension: "mp3", mediaType: "audio/mpeg" } },
    // Unknown first bytes: the recorder's label decides, WebM without one.
    { bytes: [0, 1, 2, 3, 4, 5, 6, 7], label: "audio/mp4;codecs=mp4a.40.2", format: { extension: "mp4", mediaType: "audio/mp4" } },
    { bytes: [0, 1, 2, 3, 4, 5, 6, 7], label: "", format: { extension: "webm", mediaType: "audio/webm" } },
  ])("$format.extension", ({ bytes, label, format }) => {
    expect(audioFormat(new Uint8Array(bytes), label)).toEqual(format);
  });
});
