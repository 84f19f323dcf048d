// The values the settings screen and the wizard edit, how a loaded record fills them and the record a save writes.
import type { Config } from "../settings/config";
import { fallbackModels, findAIProvider, type ModelOption } from "../settings/providers";

export const PERSONALITIES = ["minimalist", "balanced", "professor"] as const;
/** The Ask hotkey the host registers at start when it finds no settings. */
export const DEFAULT_ASK_HOTKEY = "Alt+Space";
export const DEFAULT_PROVIDER = "google";
const UNKNOWN_PROVIDER_MODEL = "google/gemini-2.5-flash";
const SAVED_MAX_TOKENS = 1024;

export type QuestionInput = "text" | "audio";

export interface SettingsValues {
  apiKey: string;
  personality: string;
  hotkey: string;
  provider: string;
  model: string;
  questionInput: QuestionInput;
  screenshotHotkey: string;
  audioApiKey: string;
  audioProvider: string;
  transcriptionModel: string;
  audioModel: string;
}

export function defaultModelOf(provider: string): string {
  return findAIProvider(provider)?.defaultModel ?? UNKNOWN_PROVIDER_MODEL;
}

export const INITIAL_VALUES: SettingsValues = {
  apiKey: "",
  personality: "balanced",
  hotkey: DEFAULT_ASK_HOTKEY,
  provider: DEFAULT_PROVIDER,
  // A model id of the provider's own table, so a first run that never gets a list still saves a usable id.
  model: defaultModelOf(DEFAULT_PROVIDER),
  questionInput: "text",
  screenshotHotkey: "Tab",
  audioApiKey: "",
  audioProvider: "openai",
  transcriptionModel: "openai/whisper-1",
  audioModel: "openai/tts-1",
};

/** A loaded value, or the fallback when it is missing, null or empty. */
function or(value: string | null | undefined, fallback: string): string {
  return value === undefined || value === null || value === "" ? fallback : value;
}

function isPersonality(value: unknown): boolean {
  return (PERSONALITIES as readonly unknown[]).includes(value);
}

/** The screen's values from a loaded record; `launchOnStartup` is the record's own. */
export function valuesFromConfig(config: Config): SettingsValues & { launchOnStartup: boolean } {
  const provider = or(config.provider, DEFAULT_PROVIDER);
  return {
    provider,
    apiKey: or(config.apiKey, ""),
    model: or(config.model, defaultModelOf(provider)),
    personality: isPersonality(config.personality) ? config.personality : "balanced",
    hotkey: or(config.hotkey, DEFAULT_ASK_HOTKEY),
    questionInput: config.questionInput === "audio" ? "audio" : "text",
    screenshotHotkey: or(config.screenshotHotkey, "Tab"),
    launchOnStartup: config.launchOnStartup,
    audioApiKey: or(config.audioApiKey, ""),
    audioProvider: or(config.audioProvider, "openai"),
    transcriptionModel: or(config.transcriptionModel, "openai/whisper-1"),
    audioModel: or(config.audioModel, "openai/tts-1"),
  };
}

/** The whole record a save writes, keys in the file's order. */
export function buildConfigRecord(values: SettingsValues, launchOnStartup: boolean): Config {
  return {
    apiKey: values.apiKey,
    personality: values.personality,
    hotkey: values.hotkey,
    launchOnStartup,
    provider: values.provider,
    model: values.model,
    maxTokens: SAVED_MAX_TOKENS,
    inputMode: values.questionInput,
    questionInput: values.questionInput,
    screenshotHotkey: values.screenshotHotkey.trim() || "Tab",
    audioApiKey: values.audioApiKey,
    audioProvider: values.audioProvider,
    transcriptionModel: values.transcriptionModel,
    audioModel: values.audioModel,
  };
}

/**
 * The model a first run saves: the chosen one when it belongs to the provider's list or table, else the
 * provider's default, so an id the provider does not know (or one without its vendor part) is never saved.
 */
export function modelOfProvider(provider: string, model: string, availableModels: readonly ModelOption[]): string {
  const known = [...availableModels, ...fallbackModels(provider)].some((option) => option.value === model);
  if (known) return model;
  if (findAIProvider(provider)) return defaultModelOf(provider);
  return availableModels[0]?.value ?? model;
}

export function providerLabelForToast(provider: string): string {
  return findAIProvider(provider)?.label ?? "the selected provider";
}

/** The key of the "New" tile: the hotkey's piece after its first "+", or "Space". */
export function newQueryKey(hotkey: string): string {
  return hotkey.split("+")[1]?.trim() || "Space";
}

/** A start-at-login state from an "autostart-updated" payload; undefined for a payload to ignore. */
export function autostartFromPayload(payload: unknown): boolean | undefined {
  if (typeof payload === "boolean") return payload;
  if (typeof payload === "string") return payload.toLowerCase() === "true";
  return undefined;
}

/** The host's error text of a failed call. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// The host's save errors open with its own wording; the toast names only the cause after it.
const HOST_SAVE_WORDING = /^Failed to (?:write|serialize) config: /;

/** The toast of a failed save: "Failed to save settings: No space left on device". */
export function saveFailureText(error: unknown): string {
  const cause = errorText(error).replace(HOST_SAVE_WORDING, "").trim();
  return cause === "" ? "Failed to save settings" : `Failed to save settings: ${cause}`;
}
