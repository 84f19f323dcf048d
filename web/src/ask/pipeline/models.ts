// The model id each provider's API expects, and the output limit Anthropic's API requires.
import { findAIProvider, vendorModelId } from "../../settings/providers";

/** A stored model id as `provider`'s API expects it; an unknown provider gets the vendor's form. */
export function normalizeModelName(model: string, provider: string): string {
  const normalized = (findAIProvider(provider)?.apiModelId ?? vendorModelId)(model);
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
