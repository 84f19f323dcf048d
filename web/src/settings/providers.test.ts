import { describe, expect, it } from "vitest";
import { AI_PROVIDERS, AUDIO_PROVIDERS, fallbackModels, FALLBACK_MODELS, findAIProvider, findAudioProvider } from "./providers";

describe("provider tables", () => {
  it("list the providers in button order", () => {
    expect(AI_PROVIDERS.map((p) => p.id)).toEqual(["google", "openai", "anthropic", "openrouter"]);
    expect(AUDIO_PROVIDERS.map((p) => p.id)).toEqual(["openai", "elevenlabs", "groq"]);
  });

  it.each([
    ["google", "google/gemini-2.5-flash"],
    ["openai", "openai/gpt-4o"],
    ["anthropic", "anthropic/claude-sonnet-4-5"],
    ["openrouter", "anthropic/claude-3.7-sonnet"],
  ])("%s defaults to %s, the first of its fallback list", (id, model) => {
    expect(findAIProvider(id)?.defaultModel).toBe(model);
    expect(fallbackModels(id)[0]?.value).toBe(model);
  });

  it.each([
    ["openai", "openai/whisper-1", "openai/tts-1"],
    ["elevenlabs", "elevenlabs/scribe_v1", "elevenlabs/eleven_turbo_v2_5"],
    ["groq", "groq/whisper-large-v3-turbo", ""],
  ])("audio provider %s defaults to %s and %j, among its offers", (id, transcription, speech) => {
    const provider = findAudioProvider(id)!;
    expect(provider.defaultTranscriptionModel).toBe(transcription);
    expect(provider.transcriptionModels[0]?.value).toBe(transcription);
    expect(provider.defaultSpeechModel).toBe(speech);
    expect(provider.speechModels[0]?.value ?? "").toBe(speech);
  });

  it("key links end in the providers' key pages", () => {
    const paths = [...AI_PROVIDERS, ...AUDIO_PROVIDERS].map((p) => new URL(p.keyUrl).pathname);
    expect(paths).toEqual(["/apikey", "/api-keys", "/settings/keys", "/settings/keys", "/api-keys", "/app/settings/api-keys", "/keys"]);
  });

  it("an unknown id finds nothing and has an empty fallback list", () => {
    expect(findAIProvider("groq")).toBeUndefined();
    expect(findAudioProvider("google")).toBeUndefined();
    expect(fallbackModels("groq")).toEqual([]);
    expect(fallbackModels("constructor")).toEqual([]);
  });

  it("hands out copies of the fallback lists", () => {
    fallbackModels("google").pop();
    expect(FALLBACK_MODELS.google).toHaveLength(3);
  });
});
