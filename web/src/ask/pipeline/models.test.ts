import { describe, expect, it, vi } from "vitest";

import { anthropicOutputLimit, normalizeModelName } from "./models";

describe("normalizeModelName", () => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  it.each([
    ["google/gemini-2.5-flash", "google", "gemini-2.5-flash"],
    ["google/gemini-3-flash", "google", "gemini-3-flash-preview"],
    ["google/gemini-3-pro", "google", "gemini-3.1-pro-preview"],
    ["google/gemini-3-flash", "openai", "gemini-3-flash-preview"],
    ["openai/gpt-4o", "openai", "gpt-4o"],
    ["anthropic/claude-sonnet-4-5", "anthropic", "claude-sonnet-4-5"],
    ["gemini-2.5-flash", "google", "gemini-2.5-flash"],
    ["Google/gemini-2.5-flash", "google", "Google/gemini-2.5-flash"],
    ["meta/llama-3", "google", "meta/llama-3"],
    ["google/openai/gpt-4o", "google", "openai/gpt-4o"],
    ["google/gemini-3-flash", "openrouter", "google/gemini-3-flash"],
    ["google/gemini-2.0-flash-exp:free", "openrouter", "google/gemini-2.0-flash-exp:free"],
  ])("%s for %s is sent as %s", (model, provider, expected) => {
    expect(normalizeModelName(model, provider)).toBe(expected);
  });
});

describe("anthropicOutputLimit", () => {
  it.each([
    ["claude-sonnet-4-6", 128_000],
    ["claude-opus-4-6-20260101", 128_000],
    ["claude-sonnet-4-5", 64_000],
    ["claude-opus-4-5", 64_000],
    ["claude-haiku-4-5-20251001", 64_000],
    ["claude-opus-4-1", 32_000],
    ["claude-sonnet-4-20250514", 64_000],
    ["claude-opus-4-20250514", 32_000],
    ["claude-3-7-sonnet-latest", 4_096],
    ["", 4_096],
  ])("%s: %i", (model, limit) => {
    expect(anthropicOutputLimit(model)).toBe(limit);
  });
});
