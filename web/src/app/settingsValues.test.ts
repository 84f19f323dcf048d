import { describe, expect, it } from "vitest";
import type { Config } from "../settings/config";
import { fallbackModels } from "../settings/providers";
import { modelOfProvider, newQueryKey, valuesFromConfig } from "./settingsValues";

const record: Config = {
  apiKey: "",
  personality: "grumpy",
  hotkey: "",
  launchOnStartup: true,
  provider: "",
  model: "",
  maxTokens: 1024,
  inputMode: "audio",
  questionInput: "text",
  screenshotHotkey: "",
  audioApiKey: null,
  audioProvider: "",
  transcriptionModel: null,
  audioModel: "",
};

describe("valuesFromConfig", () => {
  it("falls back for missing, null and empty values and reads only questionInput", () => {
    expect(valuesFromConfig(record)).toEqual({
      provider: "google",
      apiKey: "",
      model: "google/gemini-2.5-flash",
      personality: "balanced",
      hotkey: "Alt+Space",
      questionInput: "text",
      screenshotHotkey: "Tab",
      launchOnStartup: true,
      audioApiKey: "",
      audioProvider: "openai",
      transcriptionModel: "openai/whisper-1",
      audioModel: "openai/tts-1",
    });
  });

  it.each([
    ["openai", "openai/gpt-4o"],
    ["mystery", "google/gemini-2.5-flash"],
  ])("a record of provider %s without a model gets %s", (provider, model) => {
    expect(valuesFromConfig({ ...record, provider }).model).toBe(model);
  });
});

describe("modelOfProvider", () => {
  const catalogue = [{ value: "google/gemini-3-pro", label: "Gemini 3 Pro", description: "" }];
  it.each([
    ["a catalogue model", "google", "google/gemini-3-pro", catalogue, "google/gemini-3-pro"],
    ["a table model", "google", "google/gemini-2.0-flash", [], "google/gemini-2.0-flash"],
    ["an id without its vendor part", "google", "gemini-3.1-pro", catalogue, "google/gemini-2.5-flash"],
    ["another provider's model", "anthropic", "google/gemini-2.5-pro", fallbackModels("anthropic"), "anthropic/claude-sonnet-4-5"],
  ])("%s", (_case, provider, model, available, saved) => {
    expect(modelOfProvider(provider, model, available)).toBe(saved);
  });
});

describe("newQueryKey", () => {
  it.each([
    ["Ctrl+Shift+Space", "Shift"],
    ["Alt+Space", "Space"],
    ["F9", "Space"],
    ["Alt+ ", "Space"],
  ])("%s gives %s", (hotkey, key) => {
    expect(newQueryKey(hotkey)).toBe(key);
  });
});
