// The settings one answer is made with, read afresh from the settings record for every answer.
import type { Config } from "../../settings/config";
import type { QuestionMode } from "../../lib/handOffs";

export interface StreamSettings {
  provider: string;
  model: string;
  apiKey: string;
  personality: string;
  questionMode: QuestionMode;
}

export const DEFAULT_PROVIDER = "google";
export const DEFAULT_MODEL = "gemini-2.5-flash";
export const DEFAULT_PERSONALITY = "balanced";

// Markers the sentence table recognises; they carry no other text.
export const NO_CONFIG = "NO_CONFIG";
export const NO_API_KEY = "NO_API_KEY";

function orFallback(value: string | null | undefined, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

export function streamSettings(config: Config | null): StreamSettings {
  if (config === null || typeof config !== "object") throw new Error(NO_CONFIG);
  if (typeof config.apiKey !== "string" || config.apiKey === "") throw new Error(NO_API_KEY);
  return {
    provider: orFallback(config.provider, DEFAULT_PROVIDER),
    model: orFallback(config.model, DEFAULT_MODEL),
    apiKey: config.apiKey,
    personality: orFallback(config.personality, DEFAULT_PERSONALITY),
    questionMode: config.questionInput === "audio" ? "audio" : "text",
  };
}
