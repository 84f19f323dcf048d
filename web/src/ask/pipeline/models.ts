// The model id each provider's API expects, and the output limit Anthropic's API requires.

export const MODEL_NAME_OVERRIDES: Readonly<Record<string, string>> = {
  "google/gemini-3-flash": "gemini-3-flash-preview",
  "google/gemini-3-pro": "gemini-3.1-pro-preview",
};

const VENDOR_PREFIX = /^(google|openai|anthropic)\//;

export function normalizeModelName(model: string, provider: string): string {
  if (provider === "openrouter") return model;
  const normalized = Object.hasOwn(MODEL_NAME_OVERRIDES, model)
    ? MODEL_NAME_OVERRIDES[model]
    : model.replace(VENDOR_PREFIX, "");
  if (normalized !== model) console.log(`[normalizeModelName] ${model} -> ${normalized}`);
  return normalized;
}

// First match wins, so the specific families come before their "claude-sonnet-4-" catch-alls.
const ANTHROPIC_OUTPUT_LIMITS: readonly (readonly [string, number])[] = [
  ["claude-sonnet-4-6", 128_000],
  ["claude-opus-4-6", 128_000],
  ["claude-sonnet-4-5", 64_000],
  ["claude-opus-4-5", 64_000],
  ["claude-haiku-4-5", 64_000],
  ["claude-opus-4-1", 32_000],
  ["claude-sonnet-4-", 64_000],
  ["claude-opus-4-", 32_000],
];

export const ANTHROPIC_DEFAULT_OUTPUT_LIMIT = 4_096;

export function anthropicOutputLimit(model: string): number {
  return ANTHROPIC_OUTPUT_LIMITS.find(([family]) => model.includes(family))?.[1] ?? ANTHROPIC_DEFAULT_OUTPUT_LIMIT;
}
