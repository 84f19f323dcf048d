// The answer pipeline of the main page: one streamed answer at a time, relayed to the response
// popup as it arrives, held back until the popup says it listens, and ended by a completion, a
// cancellation (silent) or one error line.
import type { Config } from "../../settings/config";
import type { AskBridge } from "../bridge";
import { ListenerSet } from "../bridge";
import type { PageEventName, PageEvents } from "../../lib/events";
import type { AIMessage } from "../session";
import { loadGeneration } from "./loadGeneration";
import { AnswerFailure, EMPTY_ANSWER_SENTENCE, ERROR_LINE_PREFIX, SILENCE_SENTENCE, describeFailure, isAbortError, sentenceFor } from "./failures";
import type { ChatTransport } from "./providers";
import { PopupChannel } from "./popupChannel";
import { streamSettings } from "./settings";
import { SILENCE_LIMIT_MS, SilenceWatchdog } from "./watchdog";

export const COMPLETE_DELAY_MS = 50;

export interface StreamCallbacks {
  onComplete?: (answer: string) => void | Promise<void>;
}

/** The spoken answer of a voice question; ends once playback has started, was skipped or failed. */
export type SpeakAnswer = (answer: string, config: Config) => Promise<void>;

export interface AnswerPipelineOptions {
  bridge: AskBridge;
  transport: ChatTransport;
  speakAnswer: SpeakAnswer;
  silenceLimitMs?: number;
}

const LOG = "[useAIStream]";

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** The state of one answer. A superseded answer keeps its own object, so it cannot touch the next. */
class Answer {
  readonly abort = new AbortController();
  readonly popup: PopupChannel;
  streaming = true;
  cancelled = false;
  silent = false;
  firstTokenSeen = false;
  popupAsked = false;
  popupRequested = false;
  fullText = "";

  constructor(emit: AskBridge["emit"]) {
    this.popup = new PopupChannel(emit);
  }

  cancel(): void {
    this.cancelled = true;
    this.streaming = false;
    this.popup.close();
    this.abort.abort();
  }
}

export class AnswerPipeline {
  readonly #bridge: AskBridge;
  readonly #transport: ChatTransport;
  readonly #speak: SpeakAnswer;
  readonly #silenceLimitMs: number;
  readonly #listeners: ListenerSet;
  #current: Answer | null = null;

  constructor(options: AnswerPipelineOptions) {
    this.#bridge = options.bridge;
    this.#transport = options.transport;
    this.#speak = options.speakAnswer;
    this.#silenceLimitMs = options.silenceLimitMs ?? SILENCE_LIMIT_MS;
    this.#listeners = new ListenerSet(options.bridge, LOG);
  }

  /** Installs the "popup-ready" and "stream-cancel" listeners for the page's life. */
  attach(): Promise<void> {
    return Promise.all([
      this.#listeners.add("popup-ready", () => void this.#onPopupReady()),
      this.#listeners.add("stream-cancel", () => this.cancelAnswer()),
    ]).then(() => {});
  }

  dispose(): void {
    this.#listeners.close();
    this.cancelAnswer();
  }

  get isStreaming(): boolean {
    return this.#current?.streaming ?? false;
  }

  /** Runs one answer; resolves when it has ended, however it ended. Failures show in the popup. */
  async startStream(
    question: string,
    images: readonly string[],
    history: readonly AIMessage[],
    callbacks: StreamCallbacks = {},
  ): Promise<void> {
    if (this.#current?.streaming) {
      console.log(`${LOG} Cancelling existing stream`);
      this.#current.cancel();
    }
    const answer = new Answer((name, payload) => this.#bridge.emit(name, payload));
    this.#current = answer;
    let config: Config | null = null;
    try {
      config = await this.#bridge.invoke("load_config");
      await this.#relay(answer, question, images, history, config, callbacks);
    } catch (error) {
      await this.#fail(answer, error, config?.apiKey);
    } finally {
      answer.streaming = false;
    }
  }

  /** "stream-cancel": the running answer ends without another word. */
  cancelAnswer(): void {
    const answer = this.#current;
    if (!answer) return;
    if (answer.streaming) console.log(`${LOG} Aborting stream`);
    answer.cancel();
    this.#current = null;
  }

  async #relay(
    answer: Answer,
    question: string,
    images: readonly string[],
    history: readonly AIMessage[],
    config: Config | null,
    callbacks: StreamCallbacks,
  ): Promise<void> {
    if (answer.cancelled) return;
    const settings = streamSettings(config);
    const watchdog = new SilenceWatchdog(this.#silenceLimitMs, () => {
      answer.silent = true;
      answer.abort.abort();
    });
    const transport = { ...this.#transport, fetch: watchdog.watch(this.#transport.fetch) };
    try {
      const { streamAIResponse } = await loadGeneration();
      const pieces = streamAIResponse(question, images, settings, answer.abort.signal, history, transport);
      for await (const piece of pieces) {
        if (answer.abort.signal.aborted) break;
        answer.fullText += piece;
        if (!answer.firstTokenSeen) {
          answer.firstTokenSeen = true;
          await this.#hideSpinner();
          await this.#ensureResponsePopup(answer, "first-token");
        }
        if (answer.cancelled) return;
        // Not awaited: reading goes on while a send is in flight, and what arrives meanwhile goes as one event.
        answer.popup.text(piece);
      }
    } finally {
      watchdog.stop();
    }
    if (answer.silent) throw new AnswerFailure(SILENCE_SENTENCE);
    if (answer.cancelled) return;
    // An answer without text would leave the spinner up and add an empty exchange.
    if (answer.fullText === "") throw new AnswerFailure(EMPTY_ANSWER_SENTENCE);
    await sleep(COMPLETE_DELAY_MS);
    if (answer.cancelled) return;
    await answer.popup.complete();
    await callbacks.onComplete?.(answer.fullText);
    if (config !== null && !answer.cancelled) await this.#speak(answer.fullText, config);
  }

  async #fail(answer: Answer, error: unknown, apiKey: string | undefined): Promise<void> {
    if (answer.silent) error = new AnswerFailure(SILENCE_SENTENCE);
    else if (answer.cancelled) return;
    else if (isAbortError(error)) {
      console.log(`${LOG} Stream cancelled by user`);
      return;
    }
    console.error(`${LOG} Stream error:`, describeFailure(error, apiKey));
    const sentence = sentenceFor(error, apiKey);
    answer.streaming = false;
    await this.#hideSpinner();
    await this.#ensureResponsePopup(answer, "error");
    if (answer.cancelled) return;
    void answer.popup.event("stream-token", { token: `${ERROR_LINE_PREFIX}${sentence}` });
    await answer.popup.complete();
  }

  async #hideSpinner(): Promise<void> {
    try {
      await this.#bridge.invoke("hide_loading_spinner");
    } catch (error) {
      console.error(`${LOG} Failed to hide loading spinner:`, error);
    }
  }

  async #ensureResponsePopup(answer: Answer, reason: "first-token" | "error"): Promise<void> {
    if (answer.popupRequested || answer.cancelled) return;
    answer.popupAsked = true;
    try {
      await this.#bridge.invoke("show_response_popup");
      answer.popupRequested = true;
      console.log(`${LOG} Response popup requested (${reason})`);
    } catch (error) {
      console.error(`${LOG} Failed to show response popup (${reason}):`, error);
    }
  }

  // Only a popup this answer asked for can be ready for it: a late "popup-ready" from an earlier
  // answer's popup would otherwise release pieces before the new popup listens.
  async #onPopupReady(): Promise<void> {
    const answer = this.#current;
    if (!answer || !answer.popupAsked) return;
    await answer.popup.open();
  }

  /**
   * Sends an event to the current answer's popup, in order after its pieces, once the popup
   * listens: an answer can end before its popup has loaded, and an event sent then is lost.
   * Nothing is sent when there is no answer or its popup never comes.
   */
  emitToPopup<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void> {
    const answer = this.#current;
    if (!answer || answer.cancelled) return Promise.resolve();
    return answer.popup.event(name, payload);
  }
}
