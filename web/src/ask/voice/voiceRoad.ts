// The voice road of the ask controller: the recording of a voice question, its stop, transcription
// and hand-over to the answer pipeline, the listening cancel, the switch from the typed card,
// and the failed voice question shown in the response popup.
import type { PageEventName, PageEvents } from "../events";
import type { Recording } from "./recorder";
import { clearRecordingFailure, publishRecordingFailure, recordingFailureOf } from "./recordingFailure";
import type { TranscriptionOptions, TranscriptionResult } from "./transcription";

/** The settings fields the voice road reads. */
export interface VoiceSettings {
  audioApiKey?: string | null;
  audioProvider?: string | null;
  transcriptionModel?: string | null;
  questionInput?: string | null;
}

export interface VoiceRoadDeps {
  invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  emit: <K extends PageEventName>(name: K, payload: PageEvents[K]) => Promise<void>;
  startRecording: () => Promise<Recording>;
  transcribe: (audio: Blob, options: TranscriptionOptions) => Promise<TranscriptionResult>;
  /** The controller's `openAsk`: settings checks, then the listening card through `startRecording` of the road. */
  openAsk: (source: string) => Promise<void>;
  captureScreenshot: () => Promise<string | null>;
  heldScreenshots: () => readonly string[];
  clearScreenshots: () => void;
  emitScreenshotUpdate: () => Promise<void>;
  handleTextCancel: () => Promise<void>;
  setQuestionMode: (mode: "audio") => void;
  isStreaming: () => boolean;
  /** Goal, history and `startStream` for the transcribed question; resolves when the answer has ended. */
  ask: (question: string, screenshots: string[]) => Promise<void>;
}

export interface VoiceRoadState {
  isRecording: boolean;
  isProcessingAudio: boolean;
  isCancellingListening: boolean;
  isPopupReady: boolean;
  hasRecorder: boolean;
  /** Why the last recording could not start, until the next start. */
  recordingFailure: string | null;
  errorBuffer: readonly string[];
}

export interface VoiceRoad {
  /** `openAskSurface` in voice mode: the listening card and a new recording. */
  startRecording(source: string): Promise<void>;
  /** The Ask hotkey in voice mode once the repeat window and the open popup are dealt with. */
  onHotkey(): Promise<void>;
  onListeningCancel(): Promise<void>;
  onSwitchToListening(): Promise<void>;
  onPopupReady(): void;
  /** After the controller has reloaded its question mode. */
  onConfigUpdated(): void;
  dispose(): void;
  state(): VoiceRoadState;
}

export const NO_AUDIO_KEY = "Add an Audio Provider API key in Settings to use voice questions.";
export const NO_TRANSCRIPTION_MODEL = "Select a transcription model in Settings.";
const SWITCH_FAILED = "Could not switch to voice. Try again.";

/** Why voice questions cannot be asked with these settings, or null. */
export function voiceSurfaceError(config: VoiceSettings | null): string | null {
  if (!config || (config.audioApiKey ?? "").trim() === "") return NO_AUDIO_KEY;
  if (!config.transcriptionModel) return NO_TRANSCRIPTION_MODEL;
  return null;
}

const USER_MESSAGES: readonly [readonly string[], string][] = [
  [["Audio API key not configured"], "Audio API key not configured. Please check Settings."],
  [["Transcription model not configured"], "Transcription model not configured. Please check Settings."],
  [["Failed to transcribe audio"], "Failed to transcribe audio. Please check your API key and try again."],
  [["401", "Invalid API key"], "Invalid transcription API key. Please check Settings."],
  [["Audio recording too short"], "Recording too short. Hold the hotkey for at least 2-3 seconds while speaking."],
];

/** The popup's message for a failed voice question. */
export function voiceFailureMessage(error: unknown): string {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : "";
  const row = USER_MESSAGES.find(([words]) => words.some((word) => text.includes(word)));
  return row ? row[1] : text || "Failed to process audio";
}

const log = (...parts: unknown[]) => console.log(...parts);
const logError = (...parts: unknown[]) => console.error(...parts);

export function createVoiceRoad(deps: VoiceRoadDeps): VoiceRoad {
  let isRecording = false;
  let isProcessingAudio = false;
  let isCancellingListening = false;
  let isPopupReady = false;
  let errorBuffer: string[] = [];
  let recordingFailure: string | null = null;
  let recording: Recording | null = null;
  // Each start, cancel and drop begins a new generation: a start that finishes late, and the
  // clean-up of an earlier question, then leave the current recording and its flags alone.
  let generation = 0;

  const discard = (target: Recording, failureLine: string) => {
    try {
      target.discard();
    } catch (error) {
      logError(failureLine, error);
    }
  };

  async function startRecording(source: string): Promise<void> {
    const id = ++generation;
    isRecording = false;
    isProcessingAudio = false;
    // A recording still running here would keep the microphone open unseen.
    if (recording) discard(recording, "Error stopping media recorder in cleanup:");
    recording = null;
    recordingFailure = null;
    clearRecordingFailure();
    try {
      await deps.invoke("show_listening_popup");
      log(`[OvraOverlay] Opened listening popup from ${source}`);
    } catch (error) {
      logError("[OvraOverlay] Failed to show listening popup:", error);
    }
    let started: Recording;
    try {
      started = await deps.startRecording();
    } catch (error) {
      logError("[OvraOverlay] Failed to start audio recording:", error);
      if (id !== generation) return;
      const failure = recordingFailureOf(error);
      recordingFailure = failure.reason;
      log(`[OvraOverlay] Recording failed: ${failure.reason}`);
      publishRecordingFailure(failure);
      return;
    }
    if (id !== generation) {
      log(`[OvraOverlay] Recording from ${source} was superseded before it started; dropped`);
      discard(started, "Error stopping media recorder in cleanup:");
      return;
    }
    recording = started;
    isRecording = true;
    log(`[OvraOverlay] Audio recording started from ${source}`);
  }

  async function quietly(command: string, failureLine?: string): Promise<boolean> {
    try {
      await deps.invoke(command);
      return true;
    } catch (error) {
      if (failureLine) logError(failureLine, error);
      return false;
    }
  }

  async function stopRecording(): Promise<void> {
    log("[OvraOverlay] Voice ask — stopping recording; isProcessingAudio:", isProcessingAudio);
    if (isProcessingAudio) {
      log("[OvraOverlay] Already processing audio, ignoring stop hotkey");
      return;
    }
    if (deps.isStreaming()) {
      log("[OvraOverlay] Stream already active, ignoring hotkey");
      return;
    }
    isProcessingAudio = true;
    isRecording = false;
    const id = generation;
    const own = recording;

    if (await quietly("hide_listening_popup", "[OvraOverlay] Failed to hide listening popup:")) {
      log("Listening popup hidden");
    }
    log("Showing loading spinner...");
    if (await quietly("show_loading_spinner", "[OvraOverlay] Failed to show loading spinner:")) {
      log("Loading spinner shown");
    }

    let blob: Blob | null = null;
    if (own) {
      try {
        blob = await own.stop();
        if (blob) log("Audio recording stopped, blob size:", blob.size);
      } catch (error) {
        logError("Failed to stop audio:", error);
      }
    }
    if (!blob || blob.size === 0) {
      log("[OvraOverlay] Empty audio blob - likely a ghost trigger, resetting.");
      await quietly("hide_loading_spinner");
      if (id === generation) isProcessingAudio = false;
      if (own && recording === own) recording = null;
      return;
    }

    try {
      await answerRecording(blob);
    } catch (error) {
      await showFailure(error);
    } finally {
      if (id === generation) {
        isProcessingAudio = false;
        isRecording = false;
      }
      if (own) {
        discard(own, "Error stopping media recorder in cleanup:");
        if (recording === own) recording = null;
      }
      log("[OvraOverlay] Audio processing complete, all state reset");
    }
  }

  async function answerRecording(blob: Blob): Promise<void> {
    log("[OvraOverlay] Starting parallel transcription and screenshot capture");
    const config = (await deps.invoke("load_config")) as VoiceSettings | null;
    log(
      "[OvraOverlay] Config loaded:",
      JSON.stringify({
        hasAudioApiKey: Boolean(config?.audioApiKey),
        audioApiKeyLength: config?.audioApiKey?.length ?? 0,
        audioProvider: config?.audioProvider,
        transcriptionModel: config?.transcriptionModel,
        questionInput: config?.questionInput,
      }),
    );
    if (!config || !config.audioApiKey) throw new Error("Audio API key not configured");
    if (!config.transcriptionModel) throw new Error("Transcription model not configured");

    const [transcription, finalScreenshot] = await Promise.all([
      deps.transcribe(blob, { model: config.transcriptionModel, apiKey: config.audioApiKey }),
      deps.captureScreenshot(),
    ]);
    log("[OvraOverlay] Parallel operations complete");
    if (!transcription.success) throw new Error(transcription.error || "Transcription failed");
    const question = transcription.text ?? "";
    log("[OvraOverlay] Transcription successful:", question);
    if (!finalScreenshot) throw new Error("Failed to capture final screenshot");
    await deps.ask(question, [...deps.heldScreenshots(), finalScreenshot]);
  }

  async function showFailure(error: unknown): Promise<void> {
    logError("[OvraOverlay] Error during transcription/screenshot:", error);
    const held = deps.heldScreenshots().length;
    if (held > 0) await deps.emit("screenshots-lost", { count: held, reason: "transcription_error" });
    deps.clearScreenshots();
    await deps.emitScreenshotUpdate();
    isPopupReady = false;
    errorBuffer = [];
    await quietly("hide_loading_spinner", "Failed to hide loading spinner:");
    if (await quietly("show_response_popup", "Failed to show error popup:")) {
      log("[OvraOverlay] Response popup shown for error");
    }
    errorBuffer.push(`❌ Transcription Error: ${voiceFailureMessage(error)}`);
    if (isPopupReady) {
      log("[OvraOverlay] Popup ready, flushing error immediately");
      const lines = errorBuffer;
      errorBuffer = [];
      for (const token of lines) await deps.emit("stream-token", { token });
      await deps.emit("stream-complete", {});
    } else {
      log("[OvraOverlay] Error buffered, will be flushed when popup is ready");
    }
  }

  async function onListeningCancel(): Promise<void> {
    log("[OvraOverlay] handleListeningCancel called");
    if (isCancellingListening) {
      log("[OvraOverlay] Already processing listening cancel, ignoring duplicate");
      return;
    }
    isCancellingListening = true;
    // Also turns away a recording whose start is still waiting for the microphone.
    generation++;
    const own = recording;
    try {
      if (!isRecording && !own) {
        await quietly("hide_listening_popup", "Failed to hide listening popup:");
        return;
      }
      isProcessingAudio = false;
      isRecording = false;
      deps.clearScreenshots();
      await deps.emitScreenshotUpdate();
      if (await quietly("hide_listening_popup", "Failed to hide listening popup:")) {
        log("[OvraOverlay] Listening popup closed (cancelled)");
      }
      if (own) {
        try {
          await own.stop();
        } catch (error) {
          logError("Failed to stop audio recorder during cancel:", error);
        }
      }
    } finally {
      if (own && recording === own) recording = null;
      isCancellingListening = false;
    }
  }

  async function onSwitchToListening(): Promise<void> {
    log("[OvraOverlay] input-switch-to-listening");
    let config: VoiceSettings | null = null;
    try {
      config = (await deps.invoke("load_config")) as VoiceSettings | null;
    } catch {
      config = null;
    }
    const refusal = voiceSurfaceError(config);
    if (refusal) {
      await deps.emit("input-switch-blocked", { message: refusal });
      return;
    }
    try {
      await deps.invoke("update_question_input", { questionInput: "audio" });
    } catch (error) {
      logError("[OvraOverlay] update_question_input:", error);
      await deps.emit("input-switch-blocked", { message: SWITCH_FAILED });
      return;
    }
    deps.setQuestionMode("audio");
    await deps.handleTextCancel();
    await startRecording("ctrl-shift-a");
  }

  function onPopupReady(): void {
    log("[OvraOverlay] Popup ready, flushing error buffer");
    isPopupReady = true;
    if (errorBuffer.length === 0) return;
    const lines = errorBuffer;
    errorBuffer = [];
    for (const token of lines) void deps.emit("stream-token", { token });
    void deps.emit("stream-complete", {});
    log(`[OvraOverlay] Flushed ${lines.length} buffered error tokens`);
  }

  function dropRecording(): void {
    generation++;
    isRecording = false;
    if (recording) discard(recording, "Error stopping media recorder in cleanup:");
    recording = null;
  }

  function onConfigUpdated(): void {
    if (isRecording) {
      dropRecording();
      void deps.invoke("hide_listening_popup").catch(() => {});
    }
    isProcessingAudio = false;
  }

  return {
    startRecording,
    async onHotkey() {
      if (isRecording) return stopRecording();
      return deps.openAsk("hotkey");
    },
    onListeningCancel,
    onSwitchToListening,
    onPopupReady,
    onConfigUpdated,
    dispose: dropRecording,
    state: () => ({
      isRecording,
      isProcessingAudio,
      isCancellingListening,
      isPopupReady,
      hasRecorder: recording !== null,
      recordingFailure,
      errorBuffer: [...errorBuffer],
    }),
  };
}
