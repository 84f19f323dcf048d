// Ends an answer whose provider has gone silent: every request, response and body piece on the
// chat transport counts as a sign of life, so the waits between retries and a slow first token
// are fine while a connection that stays quiet is not.
//
// Silence is what the page could have heard and did not. The clock is read in small steps, and a
// step that comes late (the page's thread was held, by a render in a page that shares it, say)
// counts as no more than two steps: the body pieces that came meanwhile wait behind that thread
// too, and one late timer must not end an answer whose bytes are already there. Nor does the clock
// run while the reader is still busy with a piece it was handed.
import type { ChatFetch } from "./providers";

export const SILENCE_LIMIT_MS = 60_000;

// The limit is checked this many times over; a step that came late counts as at most LATE_STEPS.
const STEPS = 20;
const LATE_STEPS = 2;

export class SilenceWatchdog {
  readonly #stepMs: number;
  #check: ReturnType<typeof setInterval> | undefined;
  #silentMs = 0;
  // A body piece was handed to the reader, which has not asked for the next one yet.
  #holding = false;
  #lastCheck = performance.now();

  constructor(
    private readonly limitMs: number,
    private readonly onSilence: () => void,
  ) {
    this.#stepMs = limitMs / STEPS;
    this.#check = setInterval(() => this.#step(), this.#stepMs);
  }

  touch(): void {
    this.#silentMs = 0;
  }

  stop(): void {
    clearInterval(this.#check);
    this.#check = undefined;
  }

  #step(): void {
    const now = performance.now();
    if (!this.#holding) this.#silentMs += Math.min(now - this.#lastCheck, LATE_STEPS * this.#stepMs);
    this.#lastCheck = now;
    if (this.#check === undefined || this.#silentMs < this.limitMs) return;
    this.stop();
    this.onSilence();
  }

  /** The transport with every step of its traffic reported to this watchdog. */
  watch(fetch: ChatFetch): ChatFetch {
    const watched = async (input: Parameters<ChatFetch>[0], init?: Parameters<ChatFetch>[1]): Promise<Response> => {
      // A new request waits for the provider, whatever became of an earlier body.
      this.#holding = false;
      this.touch();
      const response = await fetch(input, init);
      this.touch();
      if (!response.body) return response;
      // Pulled only as the reader asks: while it still works on a piece handed over, the page is
      // not waiting for the provider.
      const source = response.body.getReader();
      const body = new ReadableStream<Uint8Array>(
        {
          pull: async (controller) => {
            this.#holding = false;
            let read: ReadableStreamReadResult<Uint8Array>;
            try {
              read = await source.read();
            } catch (error) {
              controller.error(error);
              return;
            }
            this.touch();
            if (read.done) {
              controller.close();
              return;
            }
            this.#holding = true;
            controller.enqueue(read.value);
          },
          cancel: (reason) => source.cancel(reason),
        },
        { highWaterMark: 0 },
      );
      const relayed = new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
      Object.defineProperty(relayed, "url", { value: response.url });
      return relayed;
    };
    return watched as ChatFetch;
  }
}
