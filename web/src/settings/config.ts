// The settings record as `load_config` replies it and `save_config` takes it.

export interface Config {
  apiKey: string;
  personality: string;
  hotkey: string;
  launchOnStartup: boolean;
  provider: string;
  model: string;
  maxTokens: number;
  inputMode: string;
  questionInput: string;
  screenshotHotkey: string;
  audioApiKey: string | null;
  audioProvider: string | null;
  transcriptionModel: string | null;
  audioModel: string | null;
}

/** The record for a log line: both keys left out, so no part of a key reaches the console. */
export function withoutKeys(config: Config | null): Omit<Config, "apiKey" | "audioApiKey"> | null {
  if (config === null || typeof config !== "object") return config;
  const { apiKey: _apiKey, audioApiKey: _audioApiKey, ...rest } = config;
  return rest;
}
