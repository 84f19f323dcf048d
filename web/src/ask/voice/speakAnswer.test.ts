import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { speakAnswer, type SpeechModule, type SpeechSettings } from "./speakAnswer";
import { playAudio } from "./speech";

const VOICE: SpeechSettings = {
  questionInput: "audio",
  audioProvider: "openai",
  audioModel: "openai/tts-1",
  audioApiKey: "key-three",
};

function speechModule(overrides: Partial<SpeechModule> = {}) {
  return {
    textToSpeech: vi.fn(async () => new Uint8Array([0xff, 0xfb, 0x90, 0xc0])),
    playAudio: vi.fn(async () => ({}) as HTMLAudioElement),
    ...overrides,
  };
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("speakAnswer", () => {
  it.each([
    { name: "text mode", config: { ...VOICE, questionInput: "text" }, text: "Answer" },
    { name: "empty mode counts as text", config: { ...VOICE, questionInput: "" }, text: "Answer" },
    { name: "Groq has no speech", config: { ...VOICE, audioProvider: "groq", audioModel: "" }, text: "Answer" },
    { name: "no model", config: { ...VOICE, audioModel: null }, text: "Answer" },
    { name: "no key", config: { ...VOICE, audioApiKey: "" }, text: "Answer" },
    { name: "blank answer", config: VOICE, text: " \n\t" },
  ])("skips: $name", async ({ config, text }) => {
    const load = vi.fn(async () => speechModule());
    await speakAnswer(text, config, load);
    expect(load).not.toHaveBeenCalled();
    expect(console.log).toHaveBeenCalledWith("[useAIStream] Skipping TTS:", expect.any(String));
  });

  it("speaks the whole answer with the audio settings", async () => {
    const speech = speechModule();
    await speakAnswer("# Title\n\nAll of it.", VOICE, async () => speech);
    expect(speech.textToSpeech).toHaveBeenCalledWith("# Title\n\nAll of it.", {
      provider: "openai",
      model: "openai/tts-1",
      apiKey: "key-three",
    });
    expect(speech.playAudio).toHaveBeenCalledWith(new Uint8Array([0xff, 0xfb, 0x90, 0xc0]));
    expect(console.log).toHaveBeenCalledWith("[useAIStream] TTS playback started");
  });

  it.each([
    { name: "module fails to load", load: async () => Promise.reject(new Error("chunk missing")) },
    { name: "request fails", load: async () => speechModule({ textToSpeech: vi.fn(async () => Promise.reject(new Error("HTTP 401"))) }) },
    { name: "playback refused", load: async () => speechModule({ playAudio: vi.fn(async () => Promise.reject(new Error("NotAllowedError"))) }) },
  ])("logs and ends when the $name", async ({ load }) => {
    await expect(speakAnswer("Answer", VOICE, load)).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith("[useAIStream] TTS failed:", expect.any(Error));
  });
});

describe("playAudio", () => {
  it("releases the object URL when playback is refused", async () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL");
    vi.spyOn(HTMLMediaElement.prototype, "play").mockRejectedValue(new Error("NotAllowedError"));
    await expect(playAudio(new Uint8Array([1, 2, 3]))).rejects.toThrow("NotAllowedError");
    expect(revoke).toHaveBeenCalledWith(expect.stringMatching(/^blob:/));
  });

  it("resolves with the playing element and releases its URL when it ends", async () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL");
    vi.spyOn(HTMLMediaElement.prototype, "play").mockResolvedValue(undefined);
    const audio = await playAudio(new Uint8Array([1, 2, 3]));
    expect(audio.src).toMatch(/^blob:/);
    expect(revoke).not.toHaveBeenCalled();
    audio.dispatchEvent(new Event("ended"));
    expect(revoke).toHaveBeenCalledWith(audio.src);
  });
});
