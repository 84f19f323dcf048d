import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { AI_PROVIDERS, AUDIO_PROVIDERS } from "../settings/providers";
import { providerLogo, ProviderPicker, type ProviderEntry } from "./ProviderPicker";

const byId = (id: string) => [...AI_PROVIDERS, ...AUDIO_PROVIDERS].find((p) => p.id === id)!;

describe("providerLogo", () => {
  it.each([
    ["openai", "dark", "/images/openai_light.webp"],
    ["openai", "light", "/images/openai.png"],
    ["openrouter", "dark", "/images/openrouter.png"],
    ["openrouter", "light", "/images/openrouter_light.png"],
    ["groq", "light", "/images/grok_light.png"],
    ["google", "light", "/images/gemini.webp"],
    ["anthropic", "dark", "/images/claude.svg"],
    ["elevenlabs", "sepia", "/images/elevenlabs.png"],
  ])("%s in the %s theme shows %s", (id, theme, logo) => {
    expect(providerLogo(byId(id), theme)).toBe(logo);
  });
});

describe("ProviderPicker", () => {
  it("draws one button per provider in order and reports clicks, also on the selected one", async () => {
    const onSelect = vi.fn();
    const user = userEvent.setup();
    render(<ProviderPicker providers={AI_PROVIDERS} selected="anthropic" onSelect={onSelect} />);
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(["Gemini", "OpenAI", "Anthropic", "OpenRouter"]);
    expect(screen.getByRole("button", { name: "Anthropic" })).toHaveAttribute("aria-pressed", "true");
    await user.click(screen.getByRole("button", { name: "Anthropic" }));
    await user.click(screen.getByRole("button", { name: "OpenRouter" }));
    expect(onSelect.mock.calls).toEqual([["anthropic"], ["openrouter"]]);
  });

  it("shows the glyph in its colour when a provider has no logo", () => {
    const bare: ProviderEntry = { id: "local", label: "Local", icon: "◆", iconPath: "", color: "text-pink-400" };
    render(<ProviderPicker providers={[bare]} selected="" onSelect={() => {}} />);
    expect(screen.getByText("◆")).toHaveClass("text-pink-400");
    expect(screen.queryByRole("img")).not.toBeInTheDocument();
  });

  it("shows nothing without providers", () => {
    render(<ProviderPicker providers={[]} selected="google" onSelect={() => {}} />);
    expect(screen.queryAllByRole("button")).toEqual([]);
  });
});
