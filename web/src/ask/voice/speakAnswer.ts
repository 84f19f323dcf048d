// The spoken-answer step of a finished answer in voice mode. The speech code is a chunk of its
// own, loaded the first time an answer is spoken.

/** The settings fields that decide whether and how an answer is spoken. */
export interface SpeechSettings {
  questionInput?: string | null;
  audioProvider?: string | null;
  audioModel?: string | null;
  audioApiKey?: string | null;
}

export type SpeechModule = Pick<typeof import("./speech"), "textToSpeech" | "playAudio">;

const SPEAKING_PROVIDERS = ["openai", "elevenlabs"];

/** Reads the answer aloud when the settings say so; ends once playback has started, was skipped or failed. */
export async function speakAnswer(
  text: string,
  config: SpeechSettings,
  loadSpeech: () => Promise<SpeechModule> = () => import("./speech"),
): Promise<void> {
  const provider = config.audioProvider ?? "";
  const supported = SPEAKING_PROVIDERS.includes(provider);
  const model = config.audioModel ?? "";
  const apiKey = config.audioApiKey ?? "";
  const hasText = text.trim() !== "";
  if (config.questionInput !== "audio" || !supported || !model || !apiKey || !hasText) {
    console.log(
      "[useAIStream] Skipping TTS:",
      JSON.stringify({ provider, supported, hasModel: model !== "", hasApiKey: apiKey !== "", hasText }),
    );
    return;
  }
  console.log("[useAIStream] Triggering TTS playback:", JSON.stringify({ provider, model, textLength: text.length }));
  try {
    const speech = await loadSpeech();
    const bytes = await speech.textToSpeech(text, { provider, model, apiKey });
    await speech.playAudio(bytes);
    console.log("[useAIStream] TTS playback started");
  } catch (error) {
    console.error("[useAIStream] TTS failed:", error);
  }
}
