import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { loadGeneration } from "../ask/pipeline/loadGeneration";
import type { Config } from "../settings/config";
import { AppRoot } from "./AppRoot";
import { installFakeBridge, rejecting, skipMotion, type FakeBridge } from "../lib/testing/fakeBridge";

vi.mock("../lib/core", () => ({ invoke: vi.fn() }));
vi.mock("../lib/eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));
vi.mock("../ask/AskController", () => ({ AskController: () => null }));
vi.mock("../ask/pipeline/loadGeneration", () => ({ loadGeneration: vi.fn(async () => ({})) }));

const STORED: Config = {
  apiKey: "sk-openai-stored",
  personality: "professor",
  hotkey: "Ctrl+Shift+Space",
  launchOnStartup: false,
  provider: "openai",
  model: "openai/gpt-4o-mini",
  maxTokens: 2048,
  inputMode: "text",
  questionInput: "text",
  screenshotHotkey: "Tab",
  audioApiKey: null,
  audioProvider: null,
  transcriptionModel: null,
  audioModel: null,
};

let bridge: FakeBridge;
let consoleLines: unknown[][];

function hostWith(config: Config | null, extra: FakeBridge["replies"] = {}) {
  bridge = installFakeBridge({
    load_config: () => config,
    get_autostart_enabled: () => true,
    set_autostart_enabled: (args) => (args as { enabled: boolean }).enabled,
    save_config: () => null,
    reregister_global_hotkeys: () => null,
    ask_hotkey_reach: () => ({ reach: "everywhere", assignedTrigger: null, problem: null, askCommand: null }),
    request_permissions: () => null,
    ...extra,
  });
}

async function showSettings(config: Config = STORED) {
  hostWith(config);
  render(<AppRoot />);
  await screen.findByRole("heading", { name: "Settings" });
  await waitFor(() => expect(bridge.calls.some(([, name]) => name === "get_autostart_enabled")).toBe(true));
  return bridge.calls.length;
}

const saveButton = () => screen.getByRole("button", { name: "Save Settings" });

beforeAll(skipMotion);

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("Load failed"))));
  consoleLines = [];
  for (const level of ["log", "error", "warn", "info"] as const) {
    vi.spyOn(console, level).mockImplementation((...args) => void consoleLines.push(args));
  }
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function loggedText(): string {
  return consoleLines.map((line) => line.map(String).join(" ")).join("\n");
}

describe("settings screen", () => {
  it("loads the record, then saves it with the host calls in order", async () => {
    const user = userEvent.setup();
    const mark = await showSettings({ ...STORED, screenshotHotkey: "" });
    expect(screen.getByRole("switch", { name: "Start at Launch" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("group", { name: "Personality" })).toHaveTextContent("MinimalistBalancedProfessor");
    expect(within(screen.getByRole("group", { name: "Personality" })).getByRole("button", { name: "Professor" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    await user.clear(screen.getByPlaceholderText("Tab"));
    await user.type(screen.getByPlaceholderText("Tab"), "   ");
    await user.click(saveButton());

    await screen.findByText("Settings saved successfully!");
    expect(bridge.since(mark)).toEqual([
      ["invoke", "set_autostart_enabled", { enabled: true }],
      [
        "invoke",
        "save_config",
        {
          config: {
            ...STORED,
            launchOnStartup: true,
            maxTokens: 1024,
            screenshotHotkey: "Tab",
            audioApiKey: "",
            audioProvider: "openai",
            transcriptionModel: "openai/whisper-1",
            audioModel: "openai/tts-1",
          },
        },
      ],
      ["emit", "config-updated", {}],
      ["invoke", "reregister_global_hotkeys", { req: { previousAsk: "Ctrl+Shift+Space", ask: "Ctrl+Shift+Space" } }],
      ["invoke", "ask_hotkey_reach", { hotkey: "Ctrl+Shift+Space" }],
    ]);
    // The field keeps what was typed; only the saved value falls back.
    expect(screen.getByPlaceholderText("Tab")).toHaveValue("   ");
    expect(loggedText()).toContain("Global hotkeys re-registered successfully");
    expect(loggedText()).not.toContain("sk-openai-stored");
    expect(loggedText()).toContain("[AppRoot] mounted, showing settings");
  });

  it("loads the AI client once, after the settings have shown", async () => {
    vi.mocked(loadGeneration).mockClear();
    await showSettings();
    await waitFor(() => expect(loadGeneration).toHaveBeenCalledOnce());
  });

  it("a refused hotkey shows the host's text and keeps the registered one for the next save", async () => {
    const user = userEvent.setup();
    const mark = await showSettings();
    bridge.replies.reregister_global_hotkeys = rejecting("Failed to register Ask hotkey: AlreadyRegistered");

    await user.click(screen.getByRole("button", { name: "Change" }));
    expect(screen.getByLabelText("Ask hotkey")).toHaveTextContent("Press keys…");
    expect(screen.getByRole("button", { name: "Rec…" })).toBeDisabled();
    await waitFor(() => expect(loggedText()).toContain("[HotkeyRecorder] listening"));
    fireEvent.keyDown(window, { key: "K", ctrlKey: true, shiftKey: true });
    expect(screen.getByLabelText("Ask hotkey")).toHaveTextContent("Ctrl+Shift+K");

    await user.click(saveButton());
    await screen.findByText(
      "Settings saved but failed to update hotkeys: Failed to register Ask hotkey: AlreadyRegistered. Please restart the app.",
    );
    await user.click(saveButton());
    await waitFor(() => expect(bridge.since(mark).filter(([, name]) => name === "reregister_global_hotkeys")).toHaveLength(2));
    for (const [, , args] of bridge.since(mark).filter(([, name]) => name === "reregister_global_hotkeys")) {
      expect(args).toEqual({ req: { previousAsk: "Ctrl+Shift+Space", ask: "Ctrl+Shift+K" } });
    }
    expect(loggedText()).toContain("Failed to re-register hotkeys:");

    // Once the host takes it, the new hotkey is the one released next time.
    bridge.replies.reregister_global_hotkeys = () => null;
    await user.click(saveButton());
    await screen.findByText("Settings saved successfully!");
    await user.click(saveButton());
    await waitFor(() =>
      expect(bridge.calls.filter(([, name]) => name === "reregister_global_hotkeys").at(-1)).toEqual([
        "invoke",
        "reregister_global_hotkeys",
        { req: { previousAsk: "Ctrl+Shift+K", ask: "Ctrl+Shift+K" } },
      ]),
    );
  });

  const SAVE_CALLS = ["set_autostart_enabled", "save_config"];
  it.each([
    ["an X11 session", { reach: "everywhere" }, null],
    [
      "a desktop that binds no hotkey for Ovra",
      { reach: "x11-windows", problem: "no GlobalShortcuts", askCommand: "/usr/lib/ovra/ovra --ask" },
      "This desktop lets you bind a key for Ovra only in its own keyboard settings: bind Ctrl+Shift+Space there to " +
        "the command /usr/lib/ovra/ovra --ask. Until then Ctrl+Shift+Space works only while an Ovra window or another " +
        "X11 window has the focus.",
    ],
    [
      "a desktop that assigned another trigger",
      { reach: "desktop", assignedTrigger: "Meta+O" },
      "This desktop assigned Meta+O to Ask Ovra; change it in the desktop's keyboard settings.",
    ],
  ])("on %s the hotkey line says what holds", async (_case, reach, line) => {
    hostWith(STORED, { ask_hotkey_reach: () => reach });
    render(<AppRoot />);
    await screen.findByRole("heading", { name: "Settings" });
    await waitFor(() => expect(bridge.calls.some(([, name]) => name === "get_autostart_enabled")).toBe(true));
    expect(bridge.calls.find(([, name]) => name === "ask_hotkey_reach")).toEqual([
      "invoke",
      "ask_hotkey_reach",
      { hotkey: "Ctrl+Shift+Space" },
    ]);
    expect(screen.queryByRole("note", { name: "Ask hotkey on this desktop" })?.textContent ?? null).toBe(line);
  });

  it.each([
    ["start at login cannot be set", "set_autostart_enabled", "Failed to update Start at Launch setting.", ["set_autostart_enabled"]],
    ["the folder is full", "save_config", "Failed to save settings: No space left on device", SAVE_CALLS,
      "Failed to write config: No space left on device"],
    ["the folder is read-only", "save_config", "Failed to save settings: Read-only file system", SAVE_CALLS,
      "Failed to write config: Read-only file system"],
    ["the record cannot be written out", "save_config", "Failed to save settings: invalid UTF-8", SAVE_CALLS,
      "Failed to serialize config: invalid UTF-8"],
  ])("when %s it says so and goes no further", async (_case, command, message, sent, hostError = `${command} failed`) => {
    const user = userEvent.setup();
    const mark = await showSettings();
    bridge.replies[command] = rejecting(hostError);
    await user.click(saveButton());
    await screen.findByText(message);
    expect(bridge.since(mark).map(([, name]) => name)).toEqual(sent);
  });

  it("validates the keys before saving", async () => {
    const user = userEvent.setup();
    const mark = await showSettings({ ...STORED, provider: "google", apiKey: "", model: "google/gemini-2.5-pro" });
    const key = screen.getByLabelText("Gemini API Key");
    expect(saveButton()).toBeDisabled();

    await user.type(key, "   ");
    expect(saveButton()).toBeEnabled();
    await user.click(saveButton());
    await screen.findByText("Please enter an API Key for Gemini.");
    expect(bridge.since(mark)).toEqual([]);

    await user.type(key, "AIza");
    await user.click(screen.getByRole("button", { name: "Voice" }));
    expect(saveButton()).toBeDisabled();
    expect(screen.getByText("Audio Mode requires a Transcription API Key")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Text" }));
    expect(saveButton()).toBeEnabled();
    expect(screen.queryByText("Audio Mode requires a Transcription API Key")).not.toBeInTheDocument();
  });

  it("brings back a key typed for a provider and saves only the selected one", async () => {
    const user = userEvent.setup();
    const mark = await showSettings();
    const picker = within(screen.getByRole("region", { name: "AI Provider" }));
    await user.click(picker.getByRole("button", { name: "Anthropic" }));
    expect(screen.getByLabelText("Anthropic API Key")).toHaveValue("");
    await user.type(screen.getByLabelText("Anthropic API Key"), "sk-ant-typed");
    await user.click(picker.getByRole("button", { name: "OpenAI" }));
    expect(screen.getByLabelText("OpenAI API Key")).toHaveValue("sk-openai-stored");
    await user.click(picker.getByRole("button", { name: "Anthropic" }));
    expect(screen.getByLabelText("Anthropic API Key")).toHaveValue("sk-ant-typed");

    await user.click(screen.getByRole("button", { name: "Voice" }));
    const audio = within(screen.getByRole("region", { name: "Audio Provider" }));
    await user.click(audio.getByRole("button", { name: "Groq" }));
    await user.type(screen.getByLabelText("Groq API Key"), "gsk-audio");
    await user.click(audio.getByRole("button", { name: "Advanced model settings" }));
    expect(audio.getByText("Transcription")).toBeInTheDocument();
    expect(audio.queryByText("Speech (TTS)")).not.toBeInTheDocument();

    await user.click(saveButton());
    await screen.findByText("Settings saved successfully!");
    const saved = bridge.since(mark).find(([, name]) => name === "save_config")![2] as { config: Config };
    expect(saved.config).toMatchObject({
      provider: "anthropic",
      apiKey: "sk-ant-typed",
      model: "anthropic/claude-sonnet-4-5",
      inputMode: "audio",
      questionInput: "audio",
      audioProvider: "groq",
      audioApiKey: "gsk-audio",
      transcriptionModel: "groq/whisper-large-v3-turbo",
      audioModel: "",
    });
    expect(loggedText()).not.toMatch(/sk-ant-typed|gsk-audio|sk-openai-stored/);
  });

  it("keeps key fields out of the web view's form data", async () => {
    await showSettings();
    for (const field of [screen.getByLabelText("OpenAI API Key")]) {
      expect(field).toHaveAttribute("type", "password");
      expect(field).toHaveAttribute("autocomplete", "new-password");
      expect(field).toHaveAttribute("data-lpignore", "true");
      expect(field.closest("form")).toBeNull();
    }
  });

  it.each([
    [false, "TRUE", "true"],
    [true, "no", "false"],
    [true, false, "false"],
    [true, 1, "true"],
    [true, null, "true"],
  ])("start at login %s, then autostart-updated %j: %s", async (start, payload, shown) => {
    const user = userEvent.setup();
    await showSettings();
    const toggle = screen.getByRole("switch", { name: "Start at Launch" });
    if (!start) await user.click(toggle);
    act(() => bridge.send("autostart-updated", payload));
    expect(toggle).toHaveAttribute("aria-checked", shown);
  });

  it("opens the shortcuts help with the hotkey shown; only the dimmed area and the cross close it", async () => {
    const user = userEvent.setup();
    await showSettings();
    await user.click(screen.getByRole("button", { name: "View keyboard shortcuts" }));
    const dialog = screen.getByRole("dialog", { name: "Keyboard Shortcuts" });
    expect(within(dialog).getByText("Ctrl+Shift+Space (while response open)")).toBeInTheDocument();
    expect(within(dialog).getAllByRole("region").map((group) => group.getAttribute("aria-label"))).toEqual([
      "Activation",
      "Input Window",
      "Response Popup",
      "Session Mode",
    ]);
    await user.keyboard("{Escape}");
    await user.click(within(dialog).getByText("Keyboard Shortcuts"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await user.click(screen.getByTestId("shortcuts-backdrop"));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());

    await user.click(screen.getByRole("button", { name: "View keyboard shortcuts" }));
    act(() => bridge.send("open-settings", null));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
  });

  it("Reset Setup brings back the wizard at its first step and changes nothing", async () => {
    const user = userEvent.setup();
    const mark = await showSettings();
    expect(screen.getByText("~/.config/ovra/config.json")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Reset Setup" }));
    expect(screen.getByRole("heading", { name: "System Permissions" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Continue" })).toBeDisabled();
    expect(bridge.since(mark)).toEqual([]);
    expect(loggedText()).toContain("[AppRoot] showing onboarding");
  });
});
