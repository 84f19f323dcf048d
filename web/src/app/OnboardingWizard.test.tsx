import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "./AppRoot";
import { installFakeBridge, rejecting, skipMotion, type FakeBridge } from "../lib/testing/fakeBridge";

vi.mock("../lib/core", () => ({ invoke: vi.fn() }));
vi.mock("../lib/eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));
vi.mock("../ask/AskController", () => ({ AskController: () => null }));
vi.mock("../ask/pipeline/loadGeneration", () => ({ loadGeneration: vi.fn(async () => ({})) }));

let bridge: FakeBridge;
let logged: string[];
const stopTrack = vi.fn();

// A granted microphone, or the error WebKit answers: refused, or no device at all.
function microphone(granted: boolean, refusal = new DOMException("Permission denied", "NotAllowedError")) {
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: {
      getUserMedia: vi.fn(async () => {
        if (!granted) throw refusal;
        return { getTracks: () => [{ stop: stopTrack }] };
      }),
    },
  });
}

async function firstRun(extra: FakeBridge["replies"] = {}) {
  bridge = installFakeBridge({
    load_config: () => null,
    set_autostart_enabled: (args) => (args as { enabled: boolean }).enabled,
    save_config: () => null,
    reregister_global_hotkeys: () => null,
    ask_hotkey_reach: () => ({ reach: "everywhere", assignedTrigger: null, problem: null, askCommand: null }),
    request_permissions: () => null,
    ...extra,
  });
  render(<AppRoot />);
  await waitFor(() => expect(logged).toContain("[AppRoot] mounted, showing onboarding"));
}

const button = (name: string) => screen.getByRole("button", { name });

beforeAll(skipMotion);

beforeEach(() => {
  localStorage.clear();
  stopTrack.mockClear();
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("Load failed"))));
  logged = [];
  for (const level of ["log", "error", "warn"] as const) {
    vi.spyOn(console, level).mockImplementation((...args) => void logged.push(args.map(String).join(" ")));
  }
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function grantAndContinue(user: ReturnType<typeof userEvent.setup>) {
  await user.click(button("Grant Permissions"));
  await waitFor(() => expect(button("Continue")).toBeEnabled());
  await user.click(button("Continue"));
}

describe("onboarding wizard", () => {
  it("walks the four steps and saves the first settings, then shows the settings screen", async () => {
    const user = userEvent.setup();
    microphone(true);
    await firstRun();
    expect(screen.getByRole("heading", { name: "System Permissions" })).toBeInTheDocument();
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "1");
    expect(button("Continue")).toBeDisabled();

    await user.click(button("Grant Permissions"));
    await waitFor(() => expect(button("Continue")).toBeEnabled());
    expect(stopTrack).toHaveBeenCalledTimes(1);
    expect(screen.getAllByLabelText("Granted")).toHaveLength(2);
    await user.click(button("Continue"));

    // Step 2: a key of spaces passes; the provider list names Gemini in full.
    expect(screen.getByRole("heading", { name: "AI Configuration" })).toBeInTheDocument();
    expect(screen.getByRole("option", { name: "Google Gemini" })).toBeInTheDocument();
    expect(button("Continue")).toBeDisabled();
    await user.type(screen.getByLabelText("API Key"), "  AIza-first-run");
    await user.selectOptions(screen.getByLabelText("Personality"), "minimalist");
    await user.click(button("Continue"));

    // Step 3: the recorder takes modifiers pressed one by one.
    expect(screen.getByRole("heading", { name: "Hotkey Setup" })).toBeInTheDocument();
    await user.click(button("Change"));
    expect(screen.getByText("Recording Ask hotkey…")).toBeInTheDocument();
    expect(screen.getByText("Press any key combination or click outside to cancel")).toBeInTheDocument();
    await waitFor(() => expect(logged).toContain("[HotkeyRecorder] listening"));
    await user.keyboard("{Control>}{Shift>}{Space}{/Shift}{/Control}");
    expect(screen.getByLabelText("Ask hotkey")).toHaveTextContent("Ctrl+Shift+Space");
    await user.click(button("Continue"));

    // Step 4: the "New" tile reads the piece after the first "+".
    expect(screen.getByRole("heading", { name: "Mastering Ovra" })).toBeInTheDocument();
    expect(screen.getByRole("region", { name: "Response Controls" })).toHaveTextContent("ShiftNew");
    const mark = bridge.calls.length;
    await user.click(button("Launch Ovra"));

    await screen.findByRole("heading", { name: "Settings" });
    expect(bridge.since(mark)).toEqual([
      ["invoke", "set_autostart_enabled", { enabled: true }],
      [
        "invoke",
        "save_config",
        {
          config: {
            apiKey: "  AIza-first-run",
            personality: "minimalist",
            hotkey: "Ctrl+Shift+Space",
            launchOnStartup: true,
            provider: "google",
            model: "google/gemini-2.5-flash",
            maxTokens: 1024,
            inputMode: "text",
            questionInput: "text",
            screenshotHotkey: "Tab",
            audioApiKey: "",
            audioProvider: "openai",
            transcriptionModel: "openai/whisper-1",
            audioModel: "openai/tts-1",
          },
        },
      ],
      ["emit", "config-updated", {}],
      ["invoke", "reregister_global_hotkeys", { req: { previousAsk: "Alt+Space", ask: "Ctrl+Shift+Space" } }],
      ["invoke", "ask_hotkey_reach", { hotkey: "Ctrl+Shift+Space" }],
    ]);
    expect(logged).toContain("[AppRoot] showing settings");
    expect(logged.join("\n")).not.toContain("AIza-first-run");

    // Reset Setup returns to the last step, values kept.
    await user.click(button("Reset Setup"));
    expect(screen.getByRole("heading", { name: "Mastering Ovra" })).toBeInTheDocument();
    expect(screen.getByRole("region", { name: "Activation" })).toHaveTextContent("Ctrl+Shift+Space");
  });

  it.each([
    ["refused", false, undefined, "Refused: voice questions need the microphone"],
    ["missing", false, new DOMException("Invalid constraint", "OverconstrainedError"), "No microphone found: voice questions need one"],
    ["failing", false, new DOMException("The device is busy", "NotReadableError"), "The microphone could not be opened (NotReadableError: The device is busy)"],
    ["granted", true, undefined, "Listen to voice commands: allowed"],
  ])("shows the microphone as %s, and Continue opens either way", async (_state, granted, refusal, note) => {
    const user = userEvent.setup();
    microphone(granted, refusal);
    await firstRun();
    await user.click(button("Grant Permissions"));
    await waitFor(() => expect(button("Continue")).toBeEnabled());
    const row = screen.getByRole("heading", { name: "Microphone" }).closest("[data-granted]")!;
    expect(row).toHaveAttribute("data-granted", String(granted));
    expect(row).toHaveTextContent(note);
    expect(screen.getByRole("heading", { name: "Screen Recording" }).closest("[data-granted]")).toHaveAttribute("data-granted", "true");
  });

  it("keeps Continue closed while the host's permission request fails", async () => {
    const user = userEvent.setup();
    microphone(true);
    await firstRun({ request_permissions: rejecting("request_permissions is not available yet") });
    await user.click(button("Grant Permissions"));
    await waitFor(() => expect(logged).toContain("Permission request failed: request_permissions is not available yet"));
    expect(button("Continue")).toBeDisabled();
  });

  it.each([
    ["start at login cannot be set", "set_autostart_enabled", ["set_autostart_enabled"], "Failed to update Start at Launch setting."],
    ["the file cannot be written", "save_config", ["set_autostart_enabled", "save_config"], null],
  ])("stays on the last step when %s", async (_case, command, sent, toast) => {
    const user = userEvent.setup();
    microphone(false);
    await firstRun({ [command]: rejecting(`${command} failed`) });
    await grantAndContinue(user);
    await user.type(screen.getByLabelText("API Key"), "k{Enter}");
    await user.click(button("Continue"));
    const mark = bridge.calls.length;
    await user.click(button("Launch Ovra"));
    await waitFor(() => expect(bridge.since(mark).map(([, name]) => name)).toEqual(sent));
    if (toast) await screen.findByText(toast);
    else await waitFor(() => expect(logged).toContain(`Failed to save config: ${command} failed`));
    expect(screen.getByRole("heading", { name: "Mastering Ovra" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(toast);
  });

  it("a refused hotkey is only logged and the settings screen follows", async () => {
    const user = userEvent.setup();
    microphone(false);
    await firstRun({ reregister_global_hotkeys: rejecting("Failed to register Ask hotkey: refused") });
    await grantAndContinue(user);
    await user.type(screen.getByLabelText("API Key"), "k{Enter}");
    await user.click(button("Continue"));
    await user.click(button("Launch Ovra"));
    await screen.findByRole("heading", { name: "Settings" });
    expect(logged).toContain("Failed to register global hotkeys: Failed to register Ask hotkey: refused");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("switching providers in the list brings the provider's default model and its remembered key", async () => {
    const user = userEvent.setup();
    microphone(false);
    await firstRun();
    await grantAndContinue(user);
    await user.type(screen.getByLabelText("API Key"), "gemini-key");
    await user.selectOptions(screen.getByLabelText("AI Provider"), "anthropic");
    expect(screen.getByLabelText("API Key")).toHaveValue("");
    expect(screen.getByRole("link", { name: "Get your key" })).toHaveAttribute("href", "https://console.anthropic.com/settings/keys");
    await user.selectOptions(screen.getByLabelText("AI Provider"), "google");
    expect(screen.getByLabelText("API Key")).toHaveValue("gemini-key");
    await user.click(button("Continue"));
    await user.click(button("Continue"));
    const mark = bridge.calls.length;
    await user.click(button("Launch Ovra"));
    await screen.findByRole("heading", { name: "Settings" });
    const [, , args] = bridge.since(mark).find(([, name]) => name === "save_config")!;
    expect(args).toMatchObject({ config: { provider: "google", model: "google/gemini-2.5-flash", apiKey: "gemini-key", hotkey: "Alt+Space" } });
  });

  it("says in one line why a settings file that could not be loaded gives the wizard, and where it is kept", async () => {
    const kept = "/home/u/.config/ovra/config.json.unreadable";
    await firstRun({
      load_config: rejecting("Failed to parse config: EOF while parsing a value at line 1 column 0"),
      unreadable_config: () => ({ reason: "EOF while parsing a value at line 1 column 0", keptAs: kept }),
    });
    const line = `The settings file could not be read (EOF while parsing a value at line 1 column 0); finishing setup keeps the old one as ${kept}.`;
    expect(await screen.findByRole("status")).toHaveTextContent(line);
    expect(logged).toContain(`[Onboarding] notice: ${line}`);
  });

  it.each([
    ["a first run", {}],
    ["a failed load the host cannot explain", { load_config: rejecting("Failed to read config: Is a directory"), unreadable_config: () => null }],
  ])("shows no such line on %s", async (_, replies) => {
    await firstRun(replies);
    expect(screen.queryByRole("status")).toBeNull();
  });
});
