// The voice road over a fake recorder and a fake controller: every host command, event and
// controller call goes to one trace, so each case states the whole sequence it expects.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Invoke } from "../../lib/hostCommands";
import type { Recording } from "./recorder";
import { RECORDING_FAILURE_KEY } from "../../lib/recordingFailure";
import type { TranscriptionResult } from "./transcription";
import { createVoiceRoad, type VoiceRoad, type VoiceSettings } from "./voiceRoad";

const CONFIG: VoiceSettings = { audioApiKey: "key-four", transcriptionModel: "openai/whisper-1", audioProvider: "openai", questionInput: "audio" };
const SPOKEN: TranscriptionResult = { success: true, text: "What is this chart?" };
const AUDIO = new Blob([new Uint8Array(2_000)], { type: "audio/mp4" });

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

class FakeRecording implements Recording {
  discarded = false;
  stopped = false;
  constructor(private readonly result: () => Promise<Blob | null>) {}
  stop() {
    this.stopped = true;
    return this.result();
  }
  discard() {
    this.discarded = true;
  }
}

interface Setup {
  config?: VoiceSettings | null;
  transcription?: TranscriptionResult;
  finalScreenshot?: string | null;
  held?: string[];
  failing?: string[];
  blob?: () => Promise<Blob | null>;
  streaming?: boolean;
  microphone?: () => Promise<Recording>;
  onInvoke?: (command: string, road: VoiceRoad) => void;
  ask?: () => Promise<void>;
}

function harness(setup: Setup = {}) {
  const trace: string[] = [];
  const held = [...(setup.held ?? [])];
  const recordings: FakeRecording[] = [];
  const world = { streaming: setup.streaming ?? false, config: setup.config === undefined ? CONFIG : setup.config };
  const failing = new Set(setup.failing ?? []);
  const road: VoiceRoad = createVoiceRoad({
    // Answers every command: the settings to load_config, null to the others.
    invoke: (async (command: string, args?: unknown) => {
      trace.push(args ? `${command} ${JSON.stringify(args)}` : command);
      setup.onInvoke?.(command, road);
      if (failing.has(command)) throw `${command} refused`;
      return command === "load_config" ? world.config : null;
    }) as Invoke,
    emit: async (name, payload) => {
      trace.push(`${name} ${JSON.stringify(payload)}`);
    },
    startRecording: async () => {
      if (setup.microphone) return setup.microphone();
      const recording = new FakeRecording(setup.blob ?? (async () => AUDIO));
      recordings.push(recording);
      return recording;
    },
    transcribe: async (audio, options) => {
      trace.push(`transcribe ${audio.size} ${options.model}`);
      return setup.transcription ?? SPOKEN;
    },
    openAsk: async (source) => {
      trace.push(`openAsk ${source}`);
      await road.startRecording(source);
    },
    captureScreenshot: async () => (setup.finalScreenshot === undefined ? "final" : setup.finalScreenshot),
    heldScreenshots: () => held,
    clearScreenshots: () => {
      held.length = 0;
      trace.push("clearScreenshots");
    },
    emitScreenshotUpdate: async () => {
      trace.push(`screenshot-captured ${held.length}`);
    },
    handleTextCancel: async () => {
      trace.push("handleTextCancel");
    },
    setQuestionMode: (mode) => trace.push(`questionMode ${mode}`),
    isStreaming: () => world.streaming,
    ask: async (question, screenshots) => {
      trace.push(`ask ${question} [${screenshots.join(",")}]`);
      await setup.ask?.();
    },
  });
  // The trace from here on.
  const mark = () => {
    const start = trace.length;
    return () => trace.slice(start);
  };
  return { road, trace, held, recordings, world, mark };
}

const IDLE = { isRecording: false, isProcessingAudio: false, isCancellingListening: false, hasRecorder: false };
const START = ["openAsk hotkey", "show_listening_popup"];
const STOP = ["hide_listening_popup", "show_loading_spinner"];
const FAILURE_POPUP = ["hide_loading_spinner", "show_response_popup"];

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("a voice question from start to stop", () => {
  it.each<{ name: string; setup: Setup; after: string[]; errorLine?: string; held?: number }>([
    {
      name: "answered",
      setup: { held: ["one"] },
      after: ["load_config", "transcribe 2000 openai/whisper-1", "ask What is this chart? [one,final]"],
      held: 1,
    },
    {
      name: "empty recording (ghost trigger)",
      setup: { held: ["one"], blob: async () => new Blob([]) },
      after: ["hide_loading_spinner"],
      held: 1,
    },
    {
      name: "recorder that fails to stop",
      setup: { blob: async () => Promise.reject(new Error("The recorder did not stop within 5000 ms")) },
      after: ["hide_loading_spinner"],
      held: 0,
    },
    {
      name: "no settings",
      setup: { config: null, held: ["one", "two"] },
      after: ["load_config", 'screenshots-lost {"count":2,"reason":"transcription_error"}', "clearScreenshots", "screenshot-captured 0", ...FAILURE_POPUP],
      errorLine: "Audio API key not configured. Please check Settings.",
    },
    {
      name: "no transcription model",
      setup: { config: { ...CONFIG, transcriptionModel: "" } },
      after: ["load_config", "clearScreenshots", "screenshot-captured 0", ...FAILURE_POPUP],
      errorLine: "Transcription model not configured. Please check Settings.",
    },
    {
      name: "settings that cannot be read",
      setup: { failing: ["load_config"] },
      after: ["load_config", "clearScreenshots", "screenshot-captured 0", ...FAILURE_POPUP],
      errorLine: "load_config refused",
    },
    {
      name: "key refused by the provider",
      setup: { transcription: { success: false, error: "Invalid transcription API key" } },
      after: ["load_config", "transcribe 2000 openai/whisper-1", "clearScreenshots", "screenshot-captured 0", ...FAILURE_POPUP],
      errorLine: "Invalid transcription API key",
    },
    {
      name: "recording too short",
      setup: { transcription: { success: false, error: "Audio recording too short - please record for at least 2-3 seconds" } },
      after: ["load_config", "transcribe 2000 openai/whisper-1", "clearScreenshots", "screenshot-captured 0", ...FAILURE_POPUP],
      errorLine: "Recording too short. Hold the hotkey for at least 2-3 seconds while speaking.",
    },
    {
      name: "transcription without a reason",
      setup: { transcription: { success: false } },
      after: ["load_config", "transcribe 2000 openai/whisper-1", "clearScreenshots", "screenshot-captured 0", ...FAILURE_POPUP],
      errorLine: "Transcription failed",
    },
    {
      name: "final screenshot missing",
      setup: { finalScreenshot: null, held: ["one"] },
      after: [
        "load_config",
        "transcribe 2000 openai/whisper-1",
        'screenshots-lost {"count":1,"reason":"transcription_error"}',
        "clearScreenshots",
        "screenshot-captured 0",
        ...FAILURE_POPUP,
      ],
      errorLine: "Failed to capture final screenshot",
    },
  ])("$name", async ({ setup, after, errorLine, held }) => {
    const { road, trace, recordings, held: heldNow, mark } = harness(setup);
    await road.onHotkey();
    expect(trace).toEqual(START);
    expect(road.state()).toMatchObject({ isRecording: true, hasRecorder: true });

    await road.onHotkey();
    expect(trace.slice(START.length)).toEqual([...STOP, ...after]);
    expect(road.state()).toMatchObject(IDLE);
    expect(recordings[0]!.stopped).toBe(true);
    if (held !== undefined) expect(heldNow).toHaveLength(held);
    // The failure line waits for the popup, then goes out as one answer.
    expect(road.state().errorBuffer).toEqual(errorLine ? [`❌ Transcription Error: ${errorLine}`] : []);
    const flush = mark();
    road.onPopupReady();
    await Promise.resolve();
    expect(flush()).toEqual(
      errorLine ? [`stream-token ${JSON.stringify({ token: `❌ Transcription Error: ${errorLine}` })}`, "stream-complete {}"] : [],
    );
  });

  it("writes the settings it read as JSON of what is safe to show, never the key", async () => {
    const { road } = harness({ held: ["one"] });
    await road.onHotkey();
    await road.onHotkey();
    const line = vi.mocked(console.log).mock.calls.find(([prefix]) => prefix === "[OvraOverlay] Config loaded:");
    expect(JSON.parse(line![1] as string)).toEqual({
      hasAudioApiKey: true,
      audioApiKeyLength: CONFIG.audioApiKey!.length,
      audioProvider: "openai",
      transcriptionModel: "openai/whisper-1",
      questionInput: "audio",
    });
    expect(JSON.stringify(vi.mocked(console.log).mock.calls)).not.toContain(CONFIG.audioApiKey);
  });

  it("sends the failure at once when the popup announced itself before the line was ready", async () => {
    const { road, mark } = harness({
      config: null,
      onInvoke: (command, self) => command === "show_response_popup" && self.onPopupReady(),
    });
    await road.onHotkey();
    const after = mark();
    await road.onHotkey();
    expect(after().slice(-3)).toEqual([
      "show_response_popup",
      `stream-token ${JSON.stringify({ token: "❌ Transcription Error: Audio API key not configured. Please check Settings." })}`,
      "stream-complete {}",
    ]);
    expect(road.state().errorBuffer).toEqual([]);
  });

  it("ignores the stop press while an answer is still running; the recording goes on", async () => {
    const { road, mark, recordings, world } = harness({ streaming: true });
    await road.onHotkey();
    const after = mark();
    await road.onHotkey();
    expect(after()).toEqual([]);
    expect(road.state()).toMatchObject({ isRecording: true, hasRecorder: true });
    expect(recordings[0]!.stopped).toBe(false);

    world.streaming = false;
    await road.onHotkey();
    expect(after()).toContain("ask What is this chart? [final]");
  });

  it.each([
    ["no device", new DOMException("Invalid constraint", "OverconstrainedError"), "no-microphone", "No microphone found"],
    ["no device found", new DOMException("", "NotFoundError"), "no-microphone", "No microphone found"],
    ["refused", new DOMException("The request is not allowed", "NotAllowedError"), "refused", "Microphone access refused"],
    ["a recorder error", new DOMException("No supported format", "NotSupportedError"), "recorder", "NotSupportedError: No supported format"],
  ])("leaves the card open without a recording when the microphone fails (%s) and tells the card why; the next press opens it again", async (_, error, problem, reason) => {
    const { road, trace } = harness({ microphone: async () => Promise.reject(error) });
    await road.onHotkey();
    expect(road.state()).toMatchObject({ ...IDLE, recordingFailure: reason });
    expect(JSON.parse(localStorage.getItem(RECORDING_FAILURE_KEY) ?? "null")).toEqual({ problem, reason });
    await road.onHotkey();
    expect(trace).toEqual([...START, ...START]);
  });

  it("clears an earlier failure when the next recording starts", async () => {
    let fail = true;
    const { road } = harness({
      microphone: async () => (fail ? Promise.reject(new DOMException("", "NotFoundError")) : new FakeRecording(async () => AUDIO)),
    });
    await road.onHotkey();
    fail = false;
    await road.onHotkey();
    expect(road.state()).toMatchObject({ isRecording: true, recordingFailure: null });
    expect(localStorage.getItem(RECORDING_FAILURE_KEY)).toBeNull();
  });
});

describe("questions that overlap", () => {
  it("the clean-up of an answered question leaves the next recording alone", async () => {
    const answer = deferred();
    const { road, recordings, mark } = harness({ ask: () => answer.promise });
    await road.onHotkey();
    const firstQuestion = road.onHotkey();
    await vi.waitFor(() => expect(road.state().isProcessingAudio).toBe(true));

    // No recording runs while the first answer arrives, so the press opens the listening card again.
    await road.onHotkey();
    expect(road.state()).toMatchObject({ isRecording: true, hasRecorder: true });
    answer.resolve();
    await firstQuestion;

    expect(recordings).toHaveLength(2);
    expect(recordings[1]!.discarded).toBe(false);
    expect(road.state()).toMatchObject({ isRecording: true, hasRecorder: true });
    const after = mark();
    await road.onHotkey();
    expect(after()).toContain("ask What is this chart? [final]");
    expect(recordings[1]!.stopped).toBe(true);
  });

  it("a second press while the microphone is still opening keeps only the newer recording", async () => {
    const microphones = [deferred<Recording>(), deferred<Recording>()];
    const made = [new FakeRecording(async () => AUDIO), new FakeRecording(async () => AUDIO)];
    let asked = 0;
    const { road } = harness({ microphone: () => microphones[asked++]!.promise });
    const first = road.onHotkey();
    await vi.waitFor(() => expect(asked).toBe(1));
    const second = road.onHotkey();
    await vi.waitFor(() => expect(asked).toBe(2));
    microphones[1]!.resolve(made[1]!);
    await second;
    microphones[0]!.resolve(made[0]!);
    await first;

    expect(made[0]!.discarded).toBe(true);
    expect(made[1]!.discarded).toBe(false);
    expect(road.state()).toMatchObject({ isRecording: true, hasRecorder: true });
  });
});

describe("listening cancel", () => {
  it("stops the recording, clears the screenshots and closes the card; nothing is transcribed", async () => {
    const { road, recordings, mark } = harness({ held: ["one"] });
    await road.onHotkey();
    const after = mark();
    await road.onListeningCancel();
    expect(after()).toEqual(["clearScreenshots", "screenshot-captured 0", "hide_listening_popup"]);
    expect(recordings[0]!.stopped).toBe(true);
    expect(road.state()).toMatchObject(IDLE);
  });

  it("runs once for the two events of one Escape press", async () => {
    const stopping = deferred<Blob | null>();
    const { road, mark } = harness({ blob: () => stopping.promise });
    await road.onHotkey();
    const after = mark();
    const first = road.onListeningCancel();
    await vi.waitFor(() => expect(after()).toContain("hide_listening_popup"));
    await road.onListeningCancel();
    stopping.resolve(null);
    await first;
    expect(after().filter((line) => line === "hide_listening_popup")).toHaveLength(1);
    expect(road.state()).toMatchObject(IDLE);
  });

  it("only closes the card when nothing is recorded", async () => {
    const { road, trace } = harness();
    await road.onListeningCancel();
    expect(trace).toEqual(["hide_listening_popup"]);
  });

  it("turns away a recording whose microphone opens after the cancel", async () => {
    const microphone = deferred<Recording>();
    const late = new FakeRecording(async () => AUDIO);
    const { road } = harness({ microphone: () => microphone.promise });
    const start = road.onHotkey();
    await road.onListeningCancel();
    microphone.resolve(late);
    await start;
    expect(late.discarded).toBe(true);
    expect(road.state()).toMatchObject(IDLE);
  });
});

describe("switch from the typed card to voice", () => {
  it.each([
    { name: "no settings", config: null, failing: [], sent: "Add an Audio Provider API key in Settings to use voice questions." },
    { name: "blank key", config: { ...CONFIG, audioApiKey: "  " }, failing: [], sent: "Add an Audio Provider API key in Settings to use voice questions." },
    { name: "no transcription model", config: { ...CONFIG, transcriptionModel: null }, failing: [], sent: "Select a transcription model in Settings." },
    { name: "settings unreadable", config: CONFIG, failing: ["load_config"], sent: "Add an Audio Provider API key in Settings to use voice questions." },
    { name: "mode not stored", config: CONFIG, failing: ["update_question_input"], sent: "Could not switch to voice. Try again." },
  ])("refused: $name", async ({ config, failing, sent }) => {
    const { road, trace } = harness({ config, failing });
    await road.onSwitchToListening();
    expect(trace.at(-1)).toBe(`input-switch-blocked ${JSON.stringify({ message: sent })}`);
    expect(trace).not.toContain("handleTextCancel");
    expect(road.state()).toMatchObject(IDLE);
  });

  it("stores the voice mode, closes the typed card and starts a recording", async () => {
    const { road, trace } = harness();
    await road.onSwitchToListening();
    expect(trace).toEqual([
      "load_config",
      'update_question_input {"questionInput":"audio"}',
      "questionMode audio",
      "handleTextCancel",
      "show_listening_popup",
    ]);
    expect(road.state()).toMatchObject({ isRecording: true, hasRecorder: true });
  });
});

describe("settings change", () => {
  it("drops a running recording and closes the card", async () => {
    const { road, recordings, mark } = harness();
    await road.onHotkey();
    const after = mark();
    road.onConfigUpdated();
    await Promise.resolve();
    expect(after()).toEqual(["hide_listening_popup"]);
    expect(recordings[0]!.discarded).toBe(true);
    expect(road.state()).toMatchObject(IDLE);
  });

  it("leaves the road alone when nothing records", async () => {
    const { road, trace } = harness();
    road.onConfigUpdated();
    expect(trace).toEqual([]);
    expect(road.state()).toMatchObject(IDLE);
  });
});
