// The ask controller's logic: the Ask hotkey with its repeat window, the transition lock around
// the popup's close-and-reopen paths, the input card, the screenshots, and the typed question
// handed with the session's history to the answer pipeline. The voice road plugs in through
// `VoiceRoad`; the React component only wires this to the page.
import type { BareCommandName, Monitor } from "../../lib/hostCommands";
import type { Config } from "../../settings/config";
import type { AskBridge } from "../bridge";
import type { PageEventName, PageEvents } from "../../lib/events";
import { ListenerSet } from "../bridge";
import { setInputSurface, setPendingSpinnerError, type QuestionMode } from "../../lib/handOffs";
import { formGoal, type AIMessage } from "../session";
import type { SessionContextApi } from "../useSessionContext";
import type { VoiceRoad, VoiceRoadDeps } from "../voice/voiceRoad";
import { voiceSurfaceError } from "../voice/voiceTexts";

export const TEXT_REPEAT_WINDOW_MS = 300;
export const VOICE_REPEAT_WINDOW_MS = 500;
export const TRANSITION_HOLD_MS = 800;
export const TRANSITION_QUIET_MS = 200;
export const REOPEN_AFTER_POPUP_MS = 300;
export const REOPEN_AFTER_RESET_MS = 200;
export const SCREENSHOT_LIMIT = 15;
export const THUMBNAIL_COUNT = 5;

export const NO_AI_KEY = "Add an AI API key in Settings to ask questions.";
export const FINAL_SCREENSHOT_FAILED = "Failed to capture final screenshot";

type MonitorList = { monitors: Monitor[] } | { error: unknown };

const LOG = "[OvraOverlay]";

/** What the controller uses of the answer pipeline. */
export interface Answers {
  startStream(
    question: string,
    images: readonly string[],
    history: readonly AIMessage[],
    callbacks: { onComplete?: (answer: string) => void | Promise<void> },
  ): Promise<void>;
  cancelAnswer(): void;
  /** An event for the answer's popup, delivered once the popup listens. */
  emitToPopup<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void>;
  readonly isStreaming: boolean;
}

/** The controller's steps the voice road shares; the page adds the microphone and transcription. */
export type SharedAskSteps = Omit<VoiceRoadDeps, "startRecording" | "transcribe">;

export interface AskFlowOptions {
  bridge: AskBridge;
  /** The session as the page holds it now. */
  session: () => SessionContextApi;
  answers: Answers;
  createVoiceRoad: (steps: SharedAskSteps) => VoiceRoad;
}

interface PreparedQuestion {
  text: string;
  goal: string | null;
  history: AIMessage[];
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function report(handler: string, work: Promise<unknown>): void {
  work.catch((error: unknown) => console.error(`${LOG} ${handler} failed:`, error));
}

export class AskFlow {
  #questionMode: QuestionMode = "text";
  #lastHotkeyAt = 0;
  #isResponsePopupOpen = false;
  #transitionBusy = false;
  #transitionDeadline = 0;
  #capturedScreenshots: string[] = [];
  #isCapturing = false;
  #isCancelling = false;

  readonly #bridge: AskBridge;
  readonly #session: () => SessionContextApi;
  readonly #answers: Answers;
  readonly #voice: VoiceRoad;
  readonly #listeners: ListenerSet;
  // Submissions are numbered: a newer one takes over from an older one still waiting on the host
  // or on its answer, and only the current one may clear the flag.
  #submission = 0;
  #activeSubmission: number | null = null;
  // Counts every manual capture, so an answer clears only the screenshots that went with it.
  #capturesTaken = 0;
  // The settings last read (at mount, on "config-updated" or for a card): a card opens without
  // waiting on the host for them. Undefined until a read has answered.
  #settings: Config | null | undefined = undefined;

  constructor(options: AskFlowOptions) {
    this.#bridge = options.bridge;
    this.#session = options.session;
    this.#answers = options.answers;
    this.#listeners = new ListenerSet(options.bridge, LOG);
    this.#voice = options.createVoiceRoad({
      invoke: (command, ...args) => this.#bridge.invoke(command, ...args),
      emit: (name, payload) => this.#bridge.emit(name, payload),
      openAsk: (source) => this.#openAsk(source),
      captureScreenshot: () => this.#captureScreenshot(),
      heldScreenshots: () => this.#capturedScreenshots,
      clearScreenshots: () => this.#clearScreenshots(),
      emitScreenshotUpdate: () => this.#emitScreenshotUpdate(),
      handleTextCancel: () => this.#handleTextCancel(),
      setQuestionMode: (mode) => {
        this.#questionMode = mode;
      },
      isStreaming: () => this.#answers.isStreaming,
      ask: (question, screenshots) => this.#askQuestion(question, screenshots),
    });
  }

  // The state as observers read it; only the events change it.

  get isSubmitting(): boolean {
    return this.#activeSubmission !== null;
  }

  get questionMode(): QuestionMode {
    return this.#questionMode;
  }

  get isResponsePopupOpen(): boolean {
    return this.#isResponsePopupOpen;
  }

  get capturedScreenshots(): readonly string[] {
    return this.#capturedScreenshots;
  }

  get isCapturing(): boolean {
    return this.#isCapturing;
  }

  async mount(): Promise<void> {
    console.log("OvraOverlay mounted, setting up listener...");
    const on = this.#listeners;
    await Promise.all([
      on.add("ask-hotkey-triggered", () => report("handleAskHotkey", this.#handleAskHotkey())),
      on.add("input-submit", (payload) => report("handleTextSubmit", this.#handleTextSubmit(payload?.text ?? ""))),
      on.add("input-cancel", () => report("handleTextCancel", this.#handleTextCancel())),
      on.add("input-switch-to-listening", () => report("handleSwitchToListening", this.#voice.onSwitchToListening())),
      on.add("listening-cancel", () => report("handleListeningCancel", this.#voice.onListeningCancel())),
      on.add("manual-screenshot-capture", () => report("captureManualScreenshot", this.#captureManualScreenshot())),
      on.add("popup-ready", () => this.#voice.onPopupReady()),
      on.add("response-popup-shown", () => {
        this.#isResponsePopupOpen = true;
        console.log(`${LOG} Response popup opened`);
      }),
      on.add("response-popup-hidden", () => {
        this.#isResponsePopupOpen = false;
        console.log(`${LOG} Response popup closed`);
      }),
      on.add("reply-requested", () => report("reply", this.#handleReplyRequested())),
      on.add("session-reset", () => {
        console.log(`${LOG} Received session-reset event`);
        this.#session().reset();
      }),
      on.add("session-reset-with-input", () => report("new session", this.#handleSessionResetWithInput())),
      on.add("config-updated", () => report("config reload", this.#handleConfigUpdated())),
    ]);
    await this.#loadQuestionMode("[OvraOverlay] questionInput loaded:", "[OvraOverlay] Failed to load question input:");
  }

  unmount(): void {
    this.#listeners.close();
    this.#voice.dispose();
    this.#clearScreenshots();
  }

  // --- transition lock ---

  #acquireTransition(reason: string): boolean {
    const now = Date.now();
    if (this.#transitionBusy || now < this.#transitionDeadline) {
      console.log(`${LOG} Ignoring duplicate popup transition from ${reason}`);
      return false;
    }
    this.#transitionBusy = true;
    this.#transitionDeadline = now + TRANSITION_HOLD_MS;
    return true;
  }

  #releaseTransition(): void {
    this.#transitionBusy = false;
    this.#transitionDeadline = Date.now() + TRANSITION_QUIET_MS;
  }

  async #transition(reason: string, path: () => Promise<void>): Promise<void> {
    if (!this.#acquireTransition(reason)) return;
    try {
      await path();
    } finally {
      this.#releaseTransition();
    }
  }

  // --- host commands ---

  /** Runs a command; a failure is logged with `failureLine` (or not at all when null) and reads as false. */
  async #command(command: BareCommandName, failureLine: string | null = `${LOG} Failed to ${command}:`): Promise<boolean> {
    try {
      await this.#bridge.invoke(command);
      return true;
    } catch (error) {
      if (failureLine !== null) console.error(failureLine, error);
      return false;
    }
  }

  async #loadConfig(): Promise<Config | null> {
    try {
      this.#settings = await this.#bridge.invoke("load_config");
      return this.#settings;
    } catch (error) {
      console.error(`${LOG} Failed to load config:`, error);
      return null;
    }
  }

  // --- the Ask hotkey ---

  async #handleAskHotkey(): Promise<void> {
    const now = Date.now();
    const window = this.#questionMode === "audio" ? VOICE_REPEAT_WINDOW_MS : TEXT_REPEAT_WINDOW_MS;
    if (now - this.#lastHotkeyAt < window) {
      console.log(`${LOG} Ignoring duplicate ask hotkey`);
      return;
    }
    this.#lastHotkeyAt = now;
    console.log("=== ASK HOTKEY ===");

    if (this.#isResponsePopupOpen) {
      console.log(`${LOG} Response popup is open, closing and reopening input`);
      await this.#transition("hotkey-response-popup", async () => {
        if (await this.#command("hide_response_popup", "Failed to hide response popup:")) this.#isResponsePopupOpen = false;
        await this.#command("hide_loading_spinner", null);
        this.#clearScreenshots();
        await this.#emitScreenshotUpdate();
        await sleep(REOPEN_AFTER_POPUP_MS);
        await this.#openAsk("hotkey close-response");
      });
      return;
    }
    if (this.#questionMode === "text") await this.#openAsk("hotkey");
    else await this.#voice.onHotkey();
  }

  /** The ask surface after the settings checks: the typed card, with the surface error the settings call for. */
  async #openAsk(source: string): Promise<void> {
    const config = await this.#settingsForAsk();
    if (this.#questionMode === "text") {
      setInputSurface("text", this.#surfaceError(config));
      await this.#command("show_input_textarea");
      console.log(`${LOG} Opened text ask from ${source}`);
      return;
    }
    const surfaceError = this.#surfaceError(config);
    if (surfaceError !== null) {
      // Nothing can be recorded: the typed card shows why.
      setInputSurface("audio", surfaceError);
      await this.#command("show_input_textarea");
      console.log(`${LOG} Opened input with voice config error from ${source}`);
      return;
    }
    setInputSurface("audio", null);
    await this.#voice.startRecording(source);
  }

  /** Why the ask surface of the current mode cannot take a question with these settings, or null. */
  #surfaceError(config: Config | null): string | null {
    if (this.#questionMode === "text") return config?.apiKey?.trim() ? null : NO_AI_KEY;
    return voiceSurfaceError(config);
  }

  // Settings that would turn the question away are read again: they may have changed without an
  // announcement (a settings file edited by hand).
  async #settingsForAsk(): Promise<Config | null> {
    const kept = this.#settings;
    if (kept !== undefined && this.#surfaceError(kept) === null) return kept;
    return this.#loadConfig();
  }

  // --- screenshots ---

  /** The monitor list, its failure held until the capture that needs it. */
  #listMonitors(): Promise<MonitorList> {
    return this.#bridge.invoke("plugin:screenshots|get_screenshotable_monitors").then(
      (monitors) => ({ monitors }),
      (error: unknown) => ({ error }),
    );
  }

  /** The first monitor as a PNG data URL, or null; `listing` is a monitor list asked for earlier. */
  async #captureScreenshot(listing: Promise<MonitorList> = this.#listMonitors()): Promise<string | null> {
    try {
      const listed = await listing;
      if ("error" in listed) throw listed.error;
      const { monitors } = listed;
      if (!Array.isArray(monitors) || monitors.length === 0) {
        console.log(`${LOG} No monitors found for screenshot capture`);
        return null;
      }
      const path = await this.#bridge.invoke("plugin:screenshots|get_monitor_screenshot", { id: monitors[0].id });
      const base64 = await this.#bridge.invoke("read_file_as_base64", { path });
      return `data:image/png;base64,${base64}`;
    } catch (error) {
      console.error(`${LOG} Failed to capture screenshot:`, error);
      return null;
    }
  }

  async #captureManualScreenshot(): Promise<void> {
    if (this.#isCapturing) return;
    if (this.#capturedScreenshots.length >= SCREENSHOT_LIMIT) {
      await this.#bridge.emit("screenshot-limit-reached", { limit: SCREENSHOT_LIMIT });
      return;
    }
    this.#isCapturing = true;
    try {
      const screenshot = await this.#captureScreenshot();
      if (screenshot === null) return;
      this.#capturedScreenshots.push(screenshot);
      this.#capturesTaken += 1;
      console.log(`${LOG} Manual screenshot captured. Count: ${this.#capturedScreenshots.length}`);
      await this.#emitScreenshotUpdate();
    } finally {
      this.#isCapturing = false;
    }
  }

  #emitScreenshotUpdate(): Promise<void> {
    return this.#bridge.emit("screenshot-captured", {
      count: this.#capturedScreenshots.length,
      thumbnails: this.#capturedScreenshots.slice(-THUMBNAIL_COUNT),
    });
  }

  #clearScreenshots(): void {
    this.#capturedScreenshots = [];
    this.#isCapturing = false;
    console.log(`${LOG} Captured screenshots cleared`);
  }

  // --- the typed question ---

  async #handleTextSubmit(text: string): Promise<void> {
    console.log(`${LOG} handleTextSubmit called with text:`, text);
    if (text.trim() === "") {
      console.log("Empty text, closing without submitting");
      this.#clearScreenshots();
      await this.#emitScreenshotUpdate();
      await this.#command("hide_input_textarea");
      return;
    }
    if (this.#activeSubmission !== null) {
      // The input card is already gone: the new question is taken, and the answer it replaces ends.
      console.log(`${LOG} New question while the last one is still being answered; that answer is cancelled`);
      this.#answers.cancelAnswer();
    }
    const id = ++this.#submission;
    this.#activeSubmission = id;
    const current = () => this.#activeSubmission === id;
    try {
      const question = this.#prepareQuestion(text);
      // Nothing on screen depends on the monitor list: it is asked for while the card goes and the
      // spinner comes, and only the capture itself waits for both.
      const monitors = this.#listMonitors();
      await this.#command("hide_input_textarea");
      console.log("Input textarea closed");
      if (!current()) return;
      console.log("Showing loading spinner...");
      await this.#command("show_loading_spinner");
      console.log("Loading spinner shown");
      if (!current()) return;
      const finalScreenshot = await this.#captureScreenshot(monitors);
      if (!current()) return;
      if (finalScreenshot === null) {
        await this.#failFinalScreenshot();
        return;
      }
      await this.#answer(question, [...this.#capturedScreenshots, finalScreenshot]);
    } finally {
      if (current()) this.#activeSubmission = null;
    }
  }

  /** A question of the voice road: goal, history and its answer; resolves when the answer has ended. */
  #askQuestion(text: string, screenshots: string[]): Promise<void> {
    return this.#answer(this.#prepareQuestion(text), screenshots);
  }

  // The first question of a session gives it its goal; every question takes the history along.
  #prepareQuestion(text: string): PreparedQuestion {
    const session = this.#session();
    let goal = session.goal;
    if (goal === null && !session.hasHistory) {
      goal = formGoal(text);
      session.setGoal(goal);
    }
    const history = session.getHistoryForAI();
    console.log(`${LOG} Retrieved history for AI:`, history.length, "messages");
    return { text, goal, history };
  }

  async #answer(question: PreparedQuestion, screenshots: string[]): Promise<void> {
    const capturesBefore = this.#capturesTaken;
    console.log(`${LOG} Starting AI stream with text input and history`);
    await this.#answers.startStream(question.text, screenshots, question.history, {
      onComplete: (answer) => this.#completeExchange(question, answer, capturesBefore),
    });
  }

  async #completeExchange(question: PreparedQuestion, answer: string, capturesBefore: number): Promise<void> {
    console.log(`${LOG} Stream completed, adding exchange to history`);
    const session = this.#session();
    const exchangeCount = Math.floor(session.getHistoryForAI().length / 2) + 1;
    session.addExchange(question.text, answer);
    // Screenshots taken for the next question while this answer arrived stay with that question.
    const newer = Math.min(this.#capturesTaken - capturesBefore, this.#capturedScreenshots.length);
    const kept = newer > 0 ? this.#capturedScreenshots.slice(-newer) : [];
    this.#clearScreenshots();
    this.#capturedScreenshots = kept;
    await this.#emitScreenshotUpdate();
    const context = { goal: question.goal, exchangeCount, hasHistory: true };
    await this.#answers.emitToPopup("session-context-updated", context);
    console.log(`${LOG} Session context updated:`, JSON.stringify(context));
  }

  async #failFinalScreenshot(): Promise<void> {
    console.error("Failed to capture screenshot:", FINAL_SCREENSHOT_FAILED);
    const held = this.#capturedScreenshots.length;
    if (held > 0) await this.#bridge.emit("screenshots-lost", { count: held, reason: "capture_error" });
    this.#clearScreenshots();
    await this.#emitScreenshotUpdate();
    // The new spinner page may start after the event below: it also finds the text stored.
    setPendingSpinnerError(FINAL_SCREENSHOT_FAILED);
    await this.#command("show_loading_spinner", "Failed to show loading spinner for error display:");
    await this.#bridge.emit("show-error", FINAL_SCREENSHOT_FAILED);
  }

  async #handleTextCancel(): Promise<void> {
    console.log(`${LOG} handleTextCancel called`);
    if (this.#isCancelling) {
      console.log(`${LOG} Already processing cancel, ignoring duplicate`);
      return;
    }
    this.#isCancelling = true;
    try {
      this.#clearScreenshots();
      await this.#emitScreenshotUpdate();
      if (await this.#command("hide_input_textarea")) console.log("Input textarea closed (cancelled)");
    } finally {
      this.#isCancelling = false;
    }
  }

  // --- the popup's reply and new-session keys ---

  #handleReplyRequested(): Promise<void> {
    console.log(`${LOG} Received reply-requested event`);
    return this.#transition("reply-requested", async () => {
      try {
        await this.#bridge.invoke("hide_response_popup");
        this.#isResponsePopupOpen = false;
        this.#clearScreenshots();
        await this.#emitScreenshotUpdate();
        console.log(`${LOG} Response popup closed`);
      } catch (error) {
        console.error(`${LOG} Failed to hide response popup:`, error);
      }
      await sleep(REOPEN_AFTER_POPUP_MS);
      console.log(`${LOG} Opening input mode after delay`);
      await this.#openAsk("reply");
    });
  }

  #handleSessionResetWithInput(): Promise<void> {
    console.log(`${LOG} Received session-reset-with-input event`);
    return this.#transition("session-reset-with-input", async () => {
      await sleep(REOPEN_AFTER_RESET_MS);
      this.#clearScreenshots();
      await this.#emitScreenshotUpdate();
      console.log(`${LOG} Opening input mode after session reset`);
      await this.#openAsk("session reset");
    });
  }

  // --- settings ---

  async #handleConfigUpdated(): Promise<void> {
    console.log(`${LOG} Config updated, reloading question input`);
    await this.#loadQuestionMode("[OvraOverlay] question input reloaded:", "[OvraOverlay] Failed to reload config fields:");
    this.#voice.onConfigUpdated();
  }

  async #loadQuestionMode(loadedLine: string, failureLine: string): Promise<void> {
    try {
      const config = await this.#bridge.invoke("load_config");
      this.#settings = config;
      if (config === null || typeof config !== "object") return;
      this.#questionMode = config.questionInput === "audio" ? "audio" : "text";
      console.log(loadedLine, config.questionInput);
    } catch (error) {
      console.error(failureLine, error);
    }
  }
}
