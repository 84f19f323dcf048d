// What one answer sends to its popup: every event in the order it was given, all held back until
// the popup listens, with one send in flight at a time. Pieces that arrive while a send is in flight
// (or while the popup loads) go out together as one "stream-token", so a fast stream costs one
// event per round trip instead of one per piece.
import type { AskBridge } from "../bridge";
import type { PageEventName, PageEvents } from "../../lib/events";

type Job = () => Promise<void>;

export class PopupChannel {
  #ready = false;
  #closed = false;
  #completeSent = false;
  #held: Job[] = [];
  #sends: Promise<void> = Promise.resolve();
  #queued = 0;
  // The text of the "stream-token" that is queued and not yet sent; later pieces join it.
  #openBatch: { token: string } | null = null;

  constructor(private readonly emit: AskBridge["emit"]) {}

  get ready(): boolean {
    return this.#ready;
  }

  /** The popup listens: what was held goes out, in order. Resolves once it has been sent. */
  open(): Promise<void> {
    if (!this.#ready && !this.#closed) {
      this.#ready = true;
      for (const job of this.#held.splice(0)) this.#chain(job);
    }
    return this.#sends;
  }

  /** Appends a piece of the answer. */
  text(piece: string): void {
    if (this.#closed) return;
    if (this.#openBatch) {
      this.#openBatch.token += piece;
      return;
    }
    const batch = { token: piece };
    this.#openBatch = batch;
    this.#queue(() => {
      if (this.#openBatch === batch) this.#openBatch = null;
      return this.emit("stream-token", batch);
    });
  }

  /** Sends another event after everything given so far; resolves once sent, or at once while held. */
  event<K extends PageEventName>(name: K, payload: PageEvents[K]): Promise<void> {
    // A piece after this event must not join a batch queued before it.
    this.#openBatch = null;
    return this.#queue(() => this.emit(name, payload));
  }

  /** "stream-complete", once per answer whatever ends it. */
  complete(): Promise<void> {
    if (this.#completeSent) return this.#ready ? this.#sends : Promise.resolve();
    this.#completeSent = true;
    return this.event("stream-complete", {});
  }

  /** The answer was cancelled: nothing more is sent; a send already in flight still finishes. */
  close(): void {
    this.#closed = true;
    this.#held = [];
    this.#openBatch = null;
  }

  #queue(job: Job): Promise<void> {
    if (this.#closed) return Promise.resolve();
    if (!this.#ready) {
      this.#held.push(job);
      return Promise.resolve();
    }
    return this.#chain(job);
  }

  // A send starts at once when none is in flight, and otherwise after the last one queued.
  #chain(job: Job): Promise<void> {
    const run = () => (this.#closed ? Promise.resolve() : job());
    const sent = this.#queued === 0 ? run() : this.#sends.then(run);
    this.#queued++;
    const done = () => void this.#queued--;
    this.#sends = sent.then(done, done);
    return this.#sends;
  }
}
