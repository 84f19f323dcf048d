// What the voice road tells the user: why the settings turn voice questions away, and the popup's
// line for a voice question that failed.
import type { VoiceSettings } from "./voiceRoad";

export const NO_AUDIO_KEY = "Add an Audio Provider API key in Settings to use voice questions.";
export const NO_TRANSCRIPTION_MODEL = "Select a transcription model in Settings.";
export const SWITCH_FAILED = "Could not switch to voice. Try again.";

/** Why voice questions cannot be asked with these settings, or null. */
export function voiceSurfaceError(config: VoiceSettings | null): string | null {
  if (!config || (config.audioApiKey ?? "").trim() === "") return NO_AUDIO_KEY;
  if (!config.transcriptionModel) return NO_TRANSCRIPTION_MODEL;
  return null;
}

const USER_MESSAGES: readonly [readonly string[], string][] = [
  [["Audio API key not configured"], "Audio API key not configured. Please check Settings."],
  [["Transcription model not configured"], "Transcription model not configured. Please check Settings."],
  [["Failed to transcribe audio"], "Failed to transcribe audio. Please check your API key and try again."],
  [["401", "Invalid API key"], "Invalid transcription API key. Please check Settings."],
  [["Audio recording too short"], "Recording too short. Hold the hotkey for at least 2-3 seconds while speaking."],
];

/** The popup's message for a failed voice question. */
export function voiceFailureMessage(error: unknown): string {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : "";
  const row = USER_MESSAGES.find(([words]) => words.some((word) => text.includes(word)));
  return row ? row[1] : text || "Failed to process audio";
}
