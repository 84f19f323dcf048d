import { describe, expect, it } from "vitest";
import { buildSystemPrompt, PERSONALITY_PROMPTS, VOICE_MODE_PROMPT } from "./prompts";

describe("prompt texts", () => {
  it.each([
    ["minimalist", PERSONALITY_PROMPTS.minimalist, 900, 13],
    ["balanced", PERSONALITY_PROMPTS.balanced, 1097, 11],
    ["professor", PERSONALITY_PROMPTS.professor, 1146, 13],
    ["voice block", VOICE_MODE_PROMPT, 802, 13],
  ])("%s has its length and line count", (_name, prompt, length, lines) => {
    expect(prompt).toHaveLength(length);
    expect(prompt.split("\n")).toHaveLength(lines);
    expect(prompt).toBe(prompt.trim());
  });

  it("keeps the backquotes of the minimalist code rule", () => {
    expect(PERSONALITY_PROMPTS.minimalist.split("\n")[7]).toBe(
      "- Use inline `code` and code blocks for all code and commands. Bullets only when listing genuinely enumerable things.",
    );
  });
});

describe("buildSystemPrompt", () => {
  const { minimalist, balanced, professor } = PERSONALITY_PROMPTS;
  it.each([
    ["minimalist", "text", minimalist],
    ["professor", undefined, professor],
    ["balanced", "text", balanced],
    ["Minimalist", "text", balanced],
    ["", "text", balanced],
    ["toString", "text", balanced],
    ["professor", "audio", `${professor}\n\n${VOICE_MODE_PROMPT}`],
    ["unknown", "audio", `${balanced}\n\n${VOICE_MODE_PROMPT}`],
    ["minimalist", "Audio", minimalist],
    ["minimalist", "voice", minimalist],
  ])("personality %j in mode %j", (personality, mode, expected) => {
    expect(buildSystemPrompt(personality, mode)).toBe(expected);
  });

  it("professor in voice mode is 1,950 characters", () => {
    expect(buildSystemPrompt("professor", "audio")).toHaveLength(1950);
  });
});
