// The voice road of the ask controller: the recording of a voice question, its stop, transcription
// and hand-over to the answer pipeline, the listening cancel, the switch from the typed card,
// and the failed voice question shown in the response popup.
import type { PageEventName, PageEvents } from "../../lib/events";
import type { BareCommandName, Invoke } from "../../lib/hostCommands";
import { ignoreFailure } from "../../lib/ignoreFailure";
import { clearRecordingFailure, publishRecordingFailure, recordingFailureOf } from "../../lib/recordingFailure";
import type { Recording } from "./recorder";
import type { TranscriptionOptions, TranscriptionResult } from "./transcription";
import { SWITCH_FAILED, voiceFailureMessage, voiceSurfaceError } from "./voiceTexts";

/** The settings fields the voice road reads. */
export interface VoiceSettings {
  audioApiKey?: string | null;
  audioProvider?: string | null;
  transcriptionModel?: string | null;
  questionInput?: string | null;
}

export interface VoiceRoadDeps {
  invoke: Invoke;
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

const log = (...parts: unknown[]) => console.log(...parts);
const logError = (...parts: unknown[]) => console.error(...parts);

const CLEANUP_FAILED = "Error stopping media recorder in cleanup:";

export function createVoiceRoad(deps: VoiceRoadDeps): VoiceRoad {
  return new Road(deps);
}

// One voice question after another: a take is one recording from its start to its answer. Each
// start, cancel and drop begins a new generation: a start that finishes late, and the clean-up of
// an earlier take, then leave the current recording and its flags alone.
class Road implements VoiceRoad {
  readonly #deps: VoiceRoadDeps;
  #isRecording = false;
  #isProcessingAudio = false;
  #isCancellingListening = false;
  #isPopupReady = false;
  #errorBuffer: string[] = [];
  #recordingFailure: string | null = null;
  #recording: Recording | null = null;
  #generation = 0;

  constructor(deps: VoiceRoadDeps) {
    this.#deps = deps;
  }

  async startRecording(source: string): Promise<void> {
    const id = this.#beginTake();
    await this.#showListening(source);
    let started: Recording;
    try {
      started = await this.#deps.startRecording();
    } catch (error) {
      this.#recordingFailed(id, error);
      return;
    }
    if (id !== this.#generation) {
      log(`[OvraOverlay] Recording from ${source} was superseded before it started; dropped`);
      discard(started);
      return;
    }
    this.#recording = started;
    this.#isRecording = true;
    log(`[OvraOverlay] Audio recording started from ${source}`);
  }

  async onHotkey(): Promise<void> {
    if (this.#isRecording) return this.#stopAndAnswer();
    return this.#deps.openAsk("hotkey");
  }

  async onListeningCancel(): Promise<void> {
    log("[OvraOverlay] handleListeningCancel called");
    if (this.#isCancellingListening) {
      log("[OvraOverlay] Already processing listening cancel, ignoring duplicate");
      return;
    }
    this.#isCancellingListening = true;
    // Also turns away a recording whose start is still waiting for the microphone.
    this.#generation++;
    const own = this.#recording;
    try {
      if (!this.#isRecording && !own) {
        await this.#quietly("hide_listening_popup", "Failed to hide listening popup:");
        return;
      }
      this.#isProcessingAudio = false;
      this.#isRecording = false;
      this.#deps.clearScreenshots();
      await this.#deps.emitScreenshotUpdate();
      if (await this.#quietly("hide_listening_popup", "Failed to hide listening popup:")) {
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
      this.#forget(own);
      this.#isCancellingListening = false;
    }
  }

  async onSwitchToListening(): Promise<void> {
    log("[OvraOverlay] input-switch-to-listening");
    let config: VoiceSettings | null = null;
    try {
      config = await this.#deps.invoke("load_config");
    } catch {
      config = null;
    }
    const refusal = voiceSurfaceError(config);
    if (refusal) {
      await this.#deps.emit("input-switch-blocked", { message: refusal });
      return;
    }
    try {
      await this.#deps.invoke("update_question_input", { questionInput: "audio" });
    } catch (error) {
      logError("[OvraOverlay] update_question_input:", error);
      await this.#deps.emit("input-switch-blocked", { message: SWITCH_FAILED });
      return;
    }
    this.#deps.setQuestionMode("audio");
    await this.#deps.handleTextCancel();
    await this.startRecording("ctrl-shift-a");
  }

  onPopupReady(): void {
    log("[OvraOverlay] Popup ready, flushing error buffer");
    this.#isPopupReady = true;
    if (this.#errorBuffer.length === 0) return;
    const lines = this.#takeErrors();
    for (const token of lines) void this.#deps.emit("stream-token", { token });
    void this.#deps.emit("stream-complete", {});
    log(`[OvraOverlay] Flushed ${lines.length} buffered error tokens`);
  }

  onConfigUpdated(): void {
    if (this.#isRecording) {
      this.dispose();
      ignoreFailure(this.#deps.invoke("hide_listening_popup"));
    }
    this.#isProcessingAudio = false;
  }

  /** Drops the recording under way, if any. */
  dispose(): void {
    this.#generation++;
    this.#isRecording = false;
    if (this.#recording) discard(this.#recording);
    this.#recording = null;
  }

  state(): VoiceRoadState {
    return {
      isRecording: this.#isRecording,
      isProcessingAudio: this.#isProcessingAudio,
      isCancellingListening: this.#isCancellingListening,
      isPopupReady: this.#isPopupReady,
      hasRecorder: this.#recording !== null,
      recordingFailure: this.#recordingFailure,
      errorBuffer: [...this.#errorBuffer],
    };
  }

  // --- the start of a take ---

  /** A new generation, with nothing left of the last take: a recording still running here would keep the microphone open unseen. */
  #beginTake(): number {
    const id = ++this.#generation;
    this.#isRecording = false;
    this.#isProcessingAudio = false;
    if (this.#recording) discard(this.#recording);
    this.#recording = null;
    this.#recordingFailure = null;
    clearRecordingFailure();
    return id;
  }

  async #showListening(source: string): Promise<void> {
    try {
      await this.#deps.invoke("show_listening_popup");
      log(`[OvraOverlay] Opened listening popup from ${source}`);
    } catch (error) {
      logError("[OvraOverlay] Failed to show listening popup:", error);
    }
  }

  /** The listening card of this take learns why nothing records. */
  #recordingFailed(id: number, error: unknown): void {
    logError("[OvraOverlay] Failed to start audio recording:", error);
    if (id !== this.#generation) return;
    const failure = recordingFailureOf(error);
    this.#recordingFailure = failure.reason;
    log(`[OvraOverlay] Recording failed: ${failure.reason}`);
    publishRecordingFailure(failure);
  }

  // --- the stop of a take, and its answer ---

  async #stopAndAnswer(): Promise<void> {
    log("[OvraOverlay] Voice ask — stopping recording; isProcessingAudio:", this.#isProcessingAudio);
    if (this.#isProcessingAudio) {
      log("[OvraOverlay] Already processing audio, ignoring stop hotkey");
      return;
    }
    if (this.#deps.isStreaming()) {
      log("[OvraOverlay] Stream already active, ignoring hotkey");
      return;
    }
    this.#isProcessingAudio = true;
    this.#isRecording = false;
    const id = this.#generation;
    const own = this.#recording;

    await this.#swapListeningForSpinner();
    const blob = await stopRecording(own);
    if (!blob || blob.size === 0) {
      log("[OvraOverlay] Empty audio blob - likely a ghost trigger, resetting.");
      await this.#quietly("hide_loading_spinner");
      if (id === this.#generation) this.#isProcessingAudio = false;
      this.#forget(own);
      return;
    }

    try {
      await this.#answer(blob);
    } catch (error) {
      await this.#showFailure(error);
    } finally {
      if (id === this.#generation) {
        this.#isProcessingAudio = false;
        this.#isRecording = false;
      }
      if (own) {
        discard(own);
        this.#forget(own);
      }
      log("[OvraOverlay] Audio processing complete, all state reset");
    }
  }

  async #swapListeningForSpinner(): Promise<void> {
    if (await this.#quietly("hide_listening_popup", "[OvraOverlay] Failed to hide listening popup:")) {
      log("Listening popup hidden");
    }
    log("Showing loading spinner...");
    if (await this.#quietly("show_loading_spinner", "[OvraOverlay] Failed to show loading spinner:")) {
      log("Loading spinner shown");
    }
  }

  /** Transcribes the take beside the final screenshot and asks the question; throws what the popup then shows. */
  async #answer(blob: Blob): Promise<void> {
    log("[OvraOverlay] Starting parallel transcription and screenshot capture");
    const config: VoiceSettings | null = await this.#deps.invoke("load_config");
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
      this.#deps.transcribe(blob, { model: config.transcriptionModel, apiKey: config.audioApiKey }),
      this.#deps.captureScreenshot(),
    ]);
    log("[OvraOverlay] Parallel operations complete");
    if (!transcription.success) throw new Error(transcription.error || "Transcription failed");
    const question = transcription.text ?? "";
    log("[OvraOverlay] Transcription successful:", question);
    if (!finalScreenshot) throw new Error("Failed to capture final screenshot");
    await this.#deps.ask(question, [...this.#deps.heldScreenshots(), finalScreenshot]);
  }

  /** The failed take in the response popup: at once when the popup listens, else once it says it is ready. */
  async #showFailure(error: unknown): Promise<void> {
    logError("[OvraOverlay] Error during transcription/screenshot:", error);
    const held = this.#deps.heldScreenshots().length;
    if (held > 0) await this.#deps.emit("screenshots-lost", { count: held, reason: "transcription_error" });
    this.#deps.clearScreenshots();
    await this.#deps.emitScreenshotUpdate();
    this.#isPopupReady = false;
    this.#errorBuffer = [];
    await this.#quietly("hide_loading_spinner", "Failed to hide loading spinner:");
    if (await this.#quietly("show_response_popup", "Failed to show error popup:")) {
      log("[OvraOverlay] Response popup shown for error");
    }
    this.#errorBuffer.push(`❌ Transcription Error: ${voiceFailureMessage(error)}`);
    if (this.#isPopupReady) {
      log("[OvraOverlay] Popup ready, flushing error immediately");
      for (const token of this.#takeErrors()) await this.#deps.emit("stream-token", { token });
      await this.#deps.emit("stream-complete", {});
    } else {
      log("[OvraOverlay] Error buffered, will be flushed when popup is ready");
    }
  }

  // --- helpers ---

  #takeErrors(): string[] {
    const lines = this.#errorBuffer;
    this.#errorBuffer = [];
    return lines;
  }

  /** The take's recording is no longer the current one, unless a newer take has replaced it. */
  #forget(own: Recording | null): void {
    if (own && this.#recording === own) this.#recording = null;
  }

  /** Runs a command; a failure is logged with `failureLine`, when given, and reads as false. */
  async #quietly(command: BareCommandName, failureLine?: string): Promise<boolean> {
    try {
      await this.#deps.invoke(command);
      return true;
    } catch (error) {
      if (failureLine) logError(failureLine, error);
      return false;
    }
  }
}

function discard(recording: Recording): void {
  try {
    recording.discard();
  } catch (error) {
    logError(CLEANUP_FAILED, error);
  }
}

/** The take's audio, or null when there is none or the recorder failed to stop. */
async function stopRecording(own: Recording | null): Promise<Blob | null> {
  if (!own) return null;
  try {
    const blob = await own.stop();
    if (blob) log("Audio recording stopped, blob size:", blob.size);
    return blob;
  } catch (error) {
    logError("Failed to stop audio:", error);
    return null;
  }
}
