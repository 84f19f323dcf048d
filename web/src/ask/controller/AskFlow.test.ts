// The ask controller as sequences of events against a recording fake of the host, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Config } from "../../settings/config";
import { INPUT_SURFACE_KEY, PENDING_SPINNER_ERROR_KEY } from "../../lib/handOffs";
import { createSession, exchangeCount, historyForAI, withExchange, type SessionContext } from "../session";
import { RecordingBridge } from "../testing/recordingBridge";
import type { SessionContextApi } from "../useSessionContext";
import type { VoiceRoad } from "../voice/voiceRoad";
import { AskFlow, FINAL_SCREENSHOT_FAILED, NO_AI_KEY, TEXT_REPEAT_WINDOW_MS, type SharedAskSteps } from "./AskFlow";

const START = 1_000_000;

function settings(overrides: Partial<Config> = {}): Config {
  return {
    apiKey: "key",
    personality: "balanced",
    hotkey: "Alt+Space",
    launchOnStartup: false,
    provider: "google",
    model: "google/gemini-2.5-flash",
    maxTokens: 4096,
    inputMode: "text",
    questionInput: "text",
    screenshotHotkey: "Ctrl+Shift+S",
    audioApiKey: null,
    audioProvider: null,
    transcriptionModel: null,
    audioModel: null,
    ...overrides,
  };
}

function fakeSession(): SessionContextApi {
  let session: SessionContext = createSession(START);
  return {
    get goal() {
      return session.goal;
    },
    get history() {
      return session.history;
    },
    get sessionId() {
      return session.sessionId;
    },
    get exchangeCount() {
      return exchangeCount(session);
    },
    get hasHistory() {
      return session.history.length > 0;
    },
    setGoal: (goal) => {
      if (session.goal === null) session = { ...session, goal };
    },
    addExchange: (question, answer) => {
      session = withExchange(session, question, answer);
    },
    getHistoryForAI: () => historyForAI(session),
    reset: () => {
      session = createSession();
    },
  };
}

interface Deferred {
  resolve: () => void;
  onComplete?: (answer: string) => void | Promise<void>;
}

async function harness(config: Config | null = settings()) {
  const bridge = new RecordingBridge()
    .reply("load_config", () => config)
    .reply("plugin:screenshots|get_screenshotable_monitors", [{ id: 7 }, { id: 8 }])
    .reply("plugin:screenshots|get_monitor_screenshot", "/shots/monitor.png");
  let shots = 0;
  bridge.reply("read_file_as_base64", () => `SHOT${++shots}`);
  const session = fakeSession();
  const answers = {
    isStreaming: false,
    pending: [] as Deferred[],
    startStream: vi.fn(
      (_question: string, _images: readonly string[], _history: unknown, callbacks: { onComplete?: (answer: string) => void | Promise<void> }) =>
        new Promise<void>((resolve) => answers.pending.push({ resolve, onComplete: callbacks.onComplete })),
    ),
    cancelAnswer: vi.fn(),
    // The popup listens at once here; the pipeline's own tests hold events for a late popup.
    emitToPopup: (name: string, payload: unknown) => bridge.emit(name as never, payload as never),
  };
  const voiceCalls: string[] = [];
  let steps: SharedAskSteps | undefined;
  const voice: VoiceRoad = {
    startRecording: async (source) => void voiceCalls.push(`startRecording ${source}`),
    onHotkey: async () => {
      voiceCalls.push("onHotkey");
      await steps!.openAsk("hotkey");
    },
    onListeningCancel: async () => void voiceCalls.push("onListeningCancel"),
    onSwitchToListening: async () => void voiceCalls.push("onSwitchToListening"),
    onPopupReady: () => void voiceCalls.push("onPopupReady"),
    onConfigUpdated: () => void voiceCalls.push("onConfigUpdated"),
    dispose: () => void voiceCalls.push("dispose"),
    state: () => ({ isRecording: false, isProcessingAudio: false, isCancellingListening: false, isPopupReady: false, hasRecorder: false, recordingFailure: null, errorBuffer: [] }),
  };
  const flow = new AskFlow({
    bridge,
    session: () => session,
    answers,
    createVoiceRoad: (shared) => {
      steps = shared;
      return voice;
    },
  });
  await flow.mount();
  await vi.advanceTimersByTimeAsync(0);
  bridge.clear();

  /** Delivers an event, then lets everything it started run for `ms` of fake time. */
  const fire = async (...[name, payload, ms = 0]: [...Parameters<RecordingBridge["fire"]>, number?]) => {
    bridge.fire(name, payload);
    await vi.advanceTimersByTimeAsync(ms);
  };
  const commands = (name: string) => bridge.calls.filter((call) => call.kind === "invoke" && call.name === name);
  return { bridge, flow, session, answers, voiceCalls, fire, commands, steps: () => steps! };
}

function surface() {
  return JSON.parse(localStorage.getItem(INPUT_SURFACE_KEY) ?? "null") as { questionMode: string; errorMessage: string | null } | null;
}

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("Ask hotkey repeat window", () => {
  it.each([
    ["text", 299, 1],
    ["text", 300, 2],
    ["audio", 499, 1],
    ["audio", 500, 2],
  ])("in %s mode a press %i ms after the last one taken makes %i openings", async (mode, gap, openings) => {
    const { fire, voiceCalls, commands } = await harness(settings({ questionInput: mode, audioApiKey: "a", transcriptionModel: "openai/whisper-1" }));
    await fire("ask-hotkey-triggered", null, gap);
    await fire("ask-hotkey-triggered", null);
    const opened = mode === "text" ? commands("show_input_textarea").length : voiceCalls.filter((call) => call === "onHotkey").length;
    expect(opened).toBe(openings);
  });

  it("does not move the window for an ignored press", async () => {
    const { fire, commands } = await harness();
    await fire("ask-hotkey-triggered", null, 200);
    await fire("ask-hotkey-triggered", null, 100); // ignored, 200 ms after the first
    await fire("ask-hotkey-triggered", null); // 300 ms after the first
    expect(commands("show_input_textarea")).toHaveLength(2);
  });
});

describe("opening the ask surface", () => {
  const AUDIO_KEY_MISSING = "Add an Audio Provider API key in Settings to use voice questions.";
  const NO_MODEL = "Select a transcription model in Settings.";
  it.each([
    ["text mode with a key", settings(), { questionMode: "text", errorMessage: null }, "show_input_textarea"],
    ["text mode with a blank key", settings({ apiKey: "  " }), { questionMode: "text", errorMessage: NO_AI_KEY }, "show_input_textarea"],
    ["no settings", null, { questionMode: "text", errorMessage: NO_AI_KEY }, "show_input_textarea"],
    ["voice mode without an audio key", settings({ questionInput: "audio" }), { questionMode: "audio", errorMessage: AUDIO_KEY_MISSING }, "show_input_textarea"],
    [
      "voice mode without a transcription model",
      settings({ questionInput: "audio", audioApiKey: "a" }),
      { questionMode: "audio", errorMessage: NO_MODEL },
      "show_input_textarea",
    ],
    [
      "voice mode ready to record",
      settings({ questionInput: "audio", audioApiKey: "a", transcriptionModel: "openai/whisper-1" }),
      { questionMode: "audio", errorMessage: null },
      "startRecording hotkey",
    ],
  ])("%s", async (_name, config, expectedSurface, opened) => {
    const { fire, bridge, voiceCalls } = await harness(config);
    await fire("ask-hotkey-triggered", null);
    expect(surface()).toEqual(expectedSurface);
    expect([...bridge.names(), ...voiceCalls]).toContain(opened.startsWith("show") ? `invoke ${opened}` : opened);
  });

  it("opens the card with the settings it keeps, and reads again those that would turn the question away", async () => {
    const { fire, bridge } = await harness();
    await fire("ask-hotkey-triggered", null);
    expect(bridge.names()).toEqual(["invoke show_input_textarea"]);
    expect(surface()).toEqual({ questionMode: "text", errorMessage: null });

    // The key removed, as announced: the card reads the file once more, which now has one again.
    bridge.reply("load_config", settings({ apiKey: "" }));
    await fire("config-updated", {});
    bridge.reply("load_config", settings());
    bridge.clear();
    await vi.advanceTimersByTimeAsync(TEXT_REPEAT_WINDOW_MS);
    await fire("ask-hotkey-triggered", null);
    expect(bridge.names()).toEqual(["invoke load_config", "invoke show_input_textarea"]);
    expect(surface()).toEqual({ questionMode: "text", errorMessage: null });
  });

  it.each<[string, Config | null, { questionMode: string; errorMessage: string | null }, string]>([
    ["the key removed", settings({ apiKey: "" }), { questionMode: "text", errorMessage: NO_AI_KEY }, "invoke show_input_textarea"],
    ["the settings file gone", null, { questionMode: "text", errorMessage: NO_AI_KEY }, "invoke show_input_textarea"],
    [
      "voice questions chosen",
      settings({ questionInput: "audio", audioApiKey: "a", transcriptionModel: "openai/whisper-1" }),
      { questionMode: "audio", errorMessage: null },
      "startRecording hotkey",
    ],
  ])("opens the next card with the settings announced by config-updated: %s", async (_name, announced, expected, opened) => {
    const { fire, bridge, voiceCalls } = await harness();
    bridge.reply("load_config", announced);
    await fire("config-updated", {});
    bridge.clear();
    await fire("ask-hotkey-triggered", null);
    expect(surface()).toEqual(expected);
    expect([...bridge.names(), ...voiceCalls]).toContain(opened);
    // Announced settings that turn the question away are read once more at the hotkey; others are not.
    expect(bridge.names().filter((name) => name === "invoke load_config")).toHaveLength(expected.errorMessage ? 1 : 0);
  });

  it("treats a failing load_config as no settings", async () => {
    const { fire, bridge } = await harness(null);
    bridge.reply("load_config", () => {
      throw "Failed to read config: denied";
    });
    await fire("ask-hotkey-triggered", null);
    expect(surface()).toEqual({ questionMode: "text", errorMessage: NO_AI_KEY });
    expect(bridge.names()).toEqual(["invoke load_config", "invoke show_input_textarea"]);
  });
});

describe("Ask hotkey while the popup is open", () => {
  it("closes popup and spinner, clears the screenshots and reopens 300 ms later", async () => {
    const { fire, bridge, flow, commands } = await harness();
    await fire("manual-screenshot-capture", {});
    await fire("response-popup-shown", null);
    bridge.clear();
    await fire("ask-hotkey-triggered", null, 299);
    expect(bridge.names()).toEqual(["invoke hide_response_popup", "invoke hide_loading_spinner", "emit screenshot-captured"]);
    expect(bridge.emitted("screenshot-captured")).toEqual([{ count: 0, thumbnails: [] }]);
    expect(flow.isResponsePopupOpen).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(commands("show_input_textarea")).toHaveLength(1);
  });

  it("takes the same path when the popup closed itself, since nothing announced it", async () => {
    const { fire, bridge } = await harness();
    await fire("response-popup-shown", null);
    bridge.reply("hide_loading_spinner", () => {
      throw "no spinner";
    });
    await fire("ask-hotkey-triggered", null, 300);
    expect(bridge.names()).toEqual([
      "invoke hide_response_popup",
      "invoke hide_loading_spinner",
      "emit screenshot-captured",
      "invoke show_input_textarea",
    ]);
  });

  it("keeps the flag when hiding the popup fails", async () => {
    const { fire, bridge, flow } = await harness();
    await fire("response-popup-shown", null);
    bridge.reply("hide_response_popup", () => {
      throw "window busy";
    });
    await fire("ask-hotkey-triggered", null, 300);
    expect(flow.isResponsePopupOpen).toBe(true);
  });
});

describe("transition lock", () => {
  it("refuses a second reply while one runs and for 200 ms after it ended", async () => {
    const { fire, commands } = await harness();
    await fire("reply-requested", {}, 100);
    await fire("reply-requested", {}); // running
    await vi.advanceTimersByTimeAsync(200); // the first has ended at 300 ms
    expect(commands("hide_response_popup")).toHaveLength(1);
    await fire("reply-requested", {}, 199); // at 300 ms, then on to 499 ms
    expect(commands("hide_response_popup")).toHaveLength(1);
    await fire("reply-requested", {});
    expect(commands("hide_response_popup")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await fire("reply-requested", {});
    expect(commands("hide_response_popup")).toHaveLength(2);
  });

  it("refuses a new session while a reply runs", async () => {
    const { fire, commands } = await harness();
    await fire("reply-requested", {}, 50);
    await fire("session-reset-with-input", {}, 1_000);
    expect(commands("show_input_textarea")).toHaveLength(1);
  });
});

describe("manual screenshots", () => {
  it("holds fifteen, refuses the sixteenth and sends the last five as thumbnails", async () => {
    const { fire, bridge, commands } = await harness();
    for (let i = 0; i < 16; i += 1) await fire("manual-screenshot-capture", {});
    expect(commands("read_file_as_base64")).toHaveLength(15);
    expect(bridge.emitted("screenshot-limit-reached")).toEqual([{ limit: 15 }]);
    const updates = bridge.emitted("screenshot-captured");
    expect(updates).toHaveLength(15);
    expect(updates[14]).toEqual({
      count: 15,
      thumbnails: ["SHOT11", "SHOT12", "SHOT13", "SHOT14", "SHOT15"].map((shot) => `data:image/png;base64,${shot}`),
    });
    expect(commands("plugin:screenshots|get_monitor_screenshot")[0].payload).toEqual({ id: 7 });
    expect(commands("read_file_as_base64")[0].payload).toEqual({ path: "/shots/monitor.png" });
  });

  it("drops a capture asked for while one runs", async () => {
    const { bridge, commands } = await harness();
    bridge.fire("manual-screenshot-capture", {});
    bridge.fire("manual-screenshot-capture", {});
    await vi.advanceTimersByTimeAsync(0);
    expect(commands("read_file_as_base64")).toHaveLength(1);
    expect(bridge.emitted("screenshot-captured")).toHaveLength(1);
  });

  it.each([
    ["no monitor", "plugin:screenshots|get_screenshotable_monitors", () => []],
    ["a failed read", "read_file_as_base64", () => {
      throw "Failed to read file";
    }],
  ])("captures nothing with %s", async (_name, command, reply) => {
    const { fire, bridge, flow } = await harness();
    bridge.reply(command, reply);
    await fire("manual-screenshot-capture", {});
    expect(flow.capturedScreenshots).toEqual([]);
    expect(flow.isCapturing).toBe(false);
    expect(bridge.emitted("screenshot-captured")).toEqual([]);
  });
});

describe("typed question", () => {
  it("hides the card, shows the spinner, takes the final screenshot and asks with held screenshots first", async () => {
    const { fire, bridge, answers, session } = await harness();
    await fire("manual-screenshot-capture", {});
    bridge.clear();
    await fire("input-submit", { text: "Why does this fail?" });
    expect(bridge.names()).toEqual([
      "invoke plugin:screenshots|get_screenshotable_monitors",
      "invoke hide_input_textarea",
      "invoke show_loading_spinner",
      "invoke plugin:screenshots|get_monitor_screenshot",
      "invoke read_file_as_base64",
    ]);
    expect(answers.startStream).toHaveBeenCalledWith(
      "Why does this fail?",
      ["data:image/png;base64,SHOT1", "data:image/png;base64,SHOT2"],
      [],
      expect.anything(),
    );
    expect(session.goal).toBe("Why does this fail?");

    bridge.clear();
    await answers.pending[0].onComplete!("Because.");
    answers.pending[0].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(session.getHistoryForAI()).toEqual([
      { role: "user", content: "Why does this fail?" },
      { role: "assistant", content: "Because." },
    ]);
    expect(bridge.calls.map((call) => [call.name, call.payload])).toEqual([
      ["screenshot-captured", { count: 0, thumbnails: [] }],
      ["session-context-updated", { goal: "Why does this fail?", exchangeCount: 1, hasHistory: true }],
    ]);
  });

  it.each([
    ["the card's close", "hide_input_textarea"],
    ["the spinner's show", "show_loading_spinner"],
  ])("takes the final screenshot only once %s has been asked for", async (_name, command) => {
    const { fire, bridge, commands } = await harness();
    let answer = () => {};
    bridge.reply(command, () => new Promise<null>((resolve) => (answer = () => resolve(null))));
    await fire("input-submit", { text: "question" });
    expect(commands("plugin:screenshots|get_screenshotable_monitors")).toHaveLength(1);
    expect(commands("plugin:screenshots|get_monitor_screenshot")).toEqual([]);
    answer();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.names().slice(-2)).toEqual([
      "invoke plugin:screenshots|get_monitor_screenshot",
      "invoke read_file_as_base64",
    ]);
  });

  it("tells a failed monitor list as a failed final screenshot", async () => {
    const { fire, bridge, answers } = await harness();
    bridge.reply("plugin:screenshots|get_screenshotable_monitors", () => {
      throw "Failed to list monitors: cannot open the X display";
    });
    await fire("input-submit", { text: "question" });
    expect(bridge.names()).toContain("invoke show_loading_spinner");
    expect(bridge.emitted("show-error")).toEqual([FINAL_SCREENSHOT_FAILED]);
    expect(answers.startStream).not.toHaveBeenCalled();
  });

  it.each([
    ["exactly 60 characters", "a".repeat(60), "a".repeat(60)],
    ["61 characters", "b".repeat(61), `${"b".repeat(60)}...`],
  ])("takes a goal from a first question of %s, and never from a later one", async (_name, question, goal) => {
    const { fire, answers, session } = await harness();
    await fire("input-submit", { text: question });
    await answers.pending[0].onComplete!("answer");
    answers.pending[0].resolve();
    await fire("input-submit", { text: "a later question" });
    expect(session.goal).toBe(goal);
    expect(answers.startStream.mock.calls[1][2]).toEqual([
      { role: "user", content: question },
      { role: "assistant", content: "answer" },
    ]);
  });

  it("closes the card on an empty submission without asking", async () => {
    const { fire, bridge, answers } = await harness();
    await fire("manual-screenshot-capture", {});
    bridge.clear();
    await fire("input-submit", { text: "   " });
    expect(bridge.names()).toEqual(["emit screenshot-captured", "invoke hide_input_textarea"]);
    expect(bridge.emitted("screenshot-captured")).toEqual([{ count: 0, thumbnails: [] }]);
    expect(answers.startStream).not.toHaveBeenCalled();
  });

  it("shows the spinner error when the final screenshot fails and asks nothing", async () => {
    const { fire, bridge, answers, session } = await harness();
    await fire("manual-screenshot-capture", {});
    bridge.reply("read_file_as_base64", () => {
      throw "Failed to read file";
    });
    bridge.clear();
    await fire("input-submit", { text: "question" });
    expect(bridge.names().slice(-5)).toEqual([
      "invoke read_file_as_base64",
      "emit screenshots-lost",
      "emit screenshot-captured",
      "invoke show_loading_spinner",
      "emit show-error",
    ]);
    expect(bridge.emitted("screenshots-lost")).toEqual([{ count: 1, reason: "capture_error" }]);
    expect(bridge.emitted("show-error")).toEqual([FINAL_SCREENSHOT_FAILED]);
    expect(JSON.parse(localStorage.getItem(PENDING_SPINNER_ERROR_KEY)!).text).toBe(FINAL_SCREENSHOT_FAILED);
    expect(answers.startStream).not.toHaveBeenCalled();
    expect(session.getHistoryForAI()).toEqual([]);
  });

  it("sends no screenshots-lost when none were held", async () => {
    const { fire, bridge } = await harness();
    bridge.reply("plugin:screenshots|get_screenshotable_monitors", []);
    await fire("input-submit", { text: "question" });
    expect(bridge.emitted("screenshots-lost")).toEqual([]);
    expect(bridge.emitted("show-error")).toEqual([FINAL_SCREENSHOT_FAILED]);
  });

  it("takes a question submitted while the last answer still arrives, cancelling that answer", async () => {
    const { fire, answers, flow } = await harness();
    await fire("input-submit", { text: "first" });
    await fire("input-submit", { text: "second" });
    expect(answers.cancelAnswer).toHaveBeenCalledOnce();
    expect(answers.startStream.mock.calls.map((call) => call[0])).toEqual(["first", "second"]);
    answers.pending[0].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.isSubmitting).toBe(true);
    answers.pending[1].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.isSubmitting).toBe(false);
  });

  it("keeps screenshots taken for the next question while an answer arrives", async () => {
    const { fire, bridge, answers, flow } = await harness();
    await fire("manual-screenshot-capture", {});
    await fire("input-submit", { text: "first" });
    await fire("manual-screenshot-capture", {});
    bridge.clear();
    await answers.pending[0].onComplete!("answer");
    expect(flow.capturedScreenshots).toEqual(["data:image/png;base64,SHOT3"]);
    expect(bridge.emitted("screenshot-captured")).toEqual([{ count: 1, thumbnails: ["data:image/png;base64,SHOT3"] }]);
  });

  it("cancels: clears the screenshots and hides the card", async () => {
    const { fire, bridge } = await harness();
    await fire("manual-screenshot-capture", {});
    bridge.clear();
    await fire("input-cancel", {});
    expect(bridge.names()).toEqual(["emit screenshot-captured", "invoke hide_input_textarea"]);
    expect(bridge.emitted("screenshot-captured")).toEqual([{ count: 0, thumbnails: [] }]);
  });
});

describe("reply and new session", () => {
  it("reply: closes the popup, clears the screenshots and opens the card 300 ms later, session untouched", async () => {
    const { fire, bridge, flow, session, commands } = await harness();
    session.setGoal("goal");
    await fire("manual-screenshot-capture", {});
    await fire("response-popup-shown", null);
    bridge.clear();
    await fire("reply-requested", {}, 299);
    expect(bridge.names()).toEqual(["invoke hide_response_popup", "emit screenshot-captured"]);
    expect(flow.isResponsePopupOpen).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(commands("show_input_textarea")).toHaveLength(1);
    expect(session.goal).toBe("goal");
  });

  it("reply whose popup will not close keeps flag and screenshots", async () => {
    const { fire, bridge, flow } = await harness();
    await fire("manual-screenshot-capture", {});
    await fire("response-popup-shown", null);
    bridge.reply("hide_response_popup", () => {
      throw "window busy";
    });
    await fire("reply-requested", {}, 300);
    expect(flow.isResponsePopupOpen).toBe(true);
    expect(flow.capturedScreenshots).toHaveLength(1);
  });

  it("new session: resets, then reopens 200 ms later without touching the popup", async () => {
    const { fire, bridge, session, flow, commands } = await harness();
    session.setGoal("old goal");
    await fire("response-popup-shown", null);
    bridge.clear();
    await fire("session-reset", {});
    await fire("session-reset-with-input", {}, 199);
    expect(session.goal).toBeNull();
    expect(commands("show_input_textarea")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.names()).toEqual(["emit screenshot-captured", "invoke show_input_textarea"]);
    expect(flow.isResponsePopupOpen).toBe(true);
  });
});

describe("settings and the voice road", () => {
  it("reloads the mode on config-updated, then tells the voice road", async () => {
    const config = settings();
    const { fire, flow, voiceCalls, bridge } = await harness(config);
    bridge.reply("load_config", settings({ questionInput: "audio" }));
    await fire("config-updated", {});
    expect(flow.questionMode).toBe("audio");
    expect(voiceCalls).toEqual(["onConfigUpdated"]);
    bridge.reply("load_config", null);
    await fire("config-updated", {});
    expect(flow.questionMode).toBe("audio");
  });

  it("routes the voice events", async () => {
    const { fire, voiceCalls } = await harness();
    await fire("input-switch-to-listening", {});
    await fire("listening-cancel", null);
    await fire("popup-ready", {});
    expect(voiceCalls).toEqual(["onSwitchToListening", "onListeningCancel", "onPopupReady"]);
  });

  it("removes every listener and the screenshots when unmounted", async () => {
    const { fire, bridge, flow, voiceCalls } = await harness();
    await fire("manual-screenshot-capture", {});
    flow.unmount();
    expect(bridge.listenerCount()).toBe(0);
    expect(flow.capturedScreenshots).toEqual([]);
    expect(voiceCalls).toContain("dispose");
  });
});
