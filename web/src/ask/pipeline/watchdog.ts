// Ends an answer whose provider has gone silent: every request, response and body piece on the
// chat transport counts as a sign of life, so the waits between retries and a slow first token
// are fine while a connection that stays quiet is not.
import type { ChatFetch } from "./providers";

export const SILENCE_LIMIT_MS = 60_000;

export class SilenceWatchdog {
  #timer: ReturnType<typeof setTimeout> | undefined;
  #stopped = false;

  constructor(
    private readonly limitMs: number,
    private readonly onSilence: () => void,
  ) {
    this.touch();
  }

  touch(): void {
    if (this.#stopped) return;
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#stopped = true;
      this.onSilence();
    }, this.limitMs);
  }

  stop(): void {
    this.#stopped = true;
    clearTimeout(this.#timer);
  }

  /** The transport with every step of its traffic reported to this watchdog. */
  watch(fetch: ChatFetch): ChatFetch {
    const watched = async (input: Parameters<ChatFetch>[0], init?: Parameters<ChatFetch>[1]): Promise<Response> => {
      this.touch();
      const response = await fetch(input, init);
      this.touch();
      if (!response.body) return response;
      const body = response.body.pipeThrough(
        new TransformStream<Uint8Array, Uint8Array>({
          transform: (chunk, controller) => {
            this.touch();
            controller.enqueue(chunk);
          },
        }),
      );
      const relayed = new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
      Object.defineProperty(relayed, "url", { value: response.url });
      return relayed;
    };
    return watched as ChatFetch;
  }
}
