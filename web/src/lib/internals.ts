// The page's end of the host bridge: calls travel as POSTs on the "ipc" scheme, events come
// back as one fixed call of `dispatch`. Installed once per page by the page API script.

export interface Boot {
  invokeKey: string;
  label: string;
  /** Built ahead of its use: the page waits until its window is taken for a show. */
  spare?: boolean;
}

export interface EventMessage {
  event: string;
  payload: unknown;
  handlers: number[];
}

export type RawHandler = (event: string, payload: unknown) => void;

export interface Internals {
  readonly label: string;
  invoke<T = unknown>(command: string, args?: unknown): Promise<T>;
  registerHandler(handler: RawHandler): number;
  /** False when the handler was gone already: dropped by a start over, with its host listener. */
  unregisterHandler(id: number): boolean;
  dispatch(message: EventMessage): void;
  /**
   * Settles once the window is taken for a show: at once for a window that was not built ahead.
   * After a start over, for the next show.
   */
  whenShown(): Promise<void>;
  /** The host's call when a spare's window is taken for a show, just before it is mapped. */
  shown(): void;
  /**
   * The host's call when the window is closed and kept, hidden, for a later show: the page drops
   * what it showed and waits for `shown` again. Its listeners are gone on the host's side.
   */
  startOver(): void;
  /** Runs `listener` on each start over, once the next show is awaited; returns its removal. */
  onStartOver(listener: () => void): () => void;
  /** The host's call when the calls under way can no longer be answered: each rejects with `reason`. */
  callsLost(reason: string): void;
}

type Fetch = (input: string, init: RequestInit) => Promise<Response>;

const IPC_BASE = "ipc://localhost/";
const KEY_HEADER = "Ovra-Invoke-Key";

// WebKitGTK crashes on Blob or File request bodies, so every body leaves as an ArrayBuffer.
async function encodeBody(args: unknown): Promise<{ body: ArrayBuffer; type: string }> {
  if (args instanceof ArrayBuffer) return { body: args, type: "application/octet-stream" };
  if (ArrayBuffer.isView(args)) {
    // A view of a whole buffer leaves as it is: request bodies of several MB are not copied twice.
    const whole = args.byteOffset === 0 && args.byteLength === args.buffer.byteLength;
    const view = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return { body: (whole ? args.buffer : view.slice().buffer) as ArrayBuffer, type: "application/octet-stream" };
  }
  if (typeof Blob !== "undefined" && args instanceof Blob) {
    return { body: await args.arrayBuffer(), type: "application/octet-stream" };
  }
  const text = JSON.stringify(args ?? {});
  return { body: new TextEncoder().encode(text).buffer as ArrayBuffer, type: "application/json" };
}

async function decodeReply(response: Response): Promise<unknown> {
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
  const text = await response.text();
  return text === "" ? null : JSON.parse(text);
}

export function createInternals(boot: Boot, fetchImpl: Fetch = (input, init) => fetch(input, init)): Internals {
  const handlers = new Map<number, RawHandler>();
  let nextHandler = 1;
  let markShown = () => {};
  const awaitShow = () => new Promise<void>((resolve) => (markShown = resolve));
  let nextShow = boot.spare ? awaitShow() : Promise.resolve();
  const startOverListeners = new Set<() => void>();
  const underWay = new Set<AbortController>();

  return {
    label: boot.label,

    async invoke<T>(command: string, args?: unknown): Promise<T> {
      const { body, type } = await encodeBody(args);
      const call = new AbortController();
      underWay.add(call);
      try {
        const response = await fetchImpl(IPC_BASE + encodeURIComponent(command), {
          method: "POST",
          body,
          headers: { "Content-Type": type, [KEY_HEADER]: boot.invokeKey },
          signal: call.signal,
        });
        const value = await decodeReply(response);
        // Failures arrive as the host's error text; reject with it as it is.
        if (!response.ok) throw value;
        return value as T;
      } catch (error) {
        throw call.signal.aborted ? call.signal.reason : error;
      } finally {
        underWay.delete(call);
      }
    },

    registerHandler(handler: RawHandler): number {
      const id = nextHandler++;
      handlers.set(id, handler);
      return id;
    },

    unregisterHandler(id: number): boolean {
      return handlers.delete(id);
    },

    dispatch(message: EventMessage): void {
      for (const id of message.handlers) {
        const handler = handlers.get(id);
        if (!handler) continue;
        try {
          handler(message.event, message.payload);
        } catch (error) {
          console.error(`[events] handler for ${message.event} failed:`, error);
        }
      }
    },

    whenShown: () => nextShow,

    shown(): void {
      markShown();
    },

    startOver(): void {
      // The host dropped this window's listeners; their page ends must not outlive it. Calls under
      // way still get their answers, which the old tree no longer hears.
      handlers.clear();
      nextShow = awaitShow();
      for (const listener of startOverListeners) {
        try {
          listener();
        } catch (error) {
          console.error("[internals] start over failed:", error);
        }
      }
    },

    onStartOver(listener: () => void): () => void {
      startOverListeners.add(listener);
      return () => startOverListeners.delete(listener);
    },

    callsLost(reason: string): void {
      for (const call of underWay) call.abort(reason);
      underWay.clear();
    },
  };
}

declare global {
  interface Window {
    __OVRA_BOOT__?: Boot;
    __OVRA_INTERNALS__?: Internals;
  }
}

// The page's one bridge: the installed one, or one made from the host's boot values.
export function internals(): Internals {
  if (!window.__OVRA_INTERNALS__) {
    const boot = window.__OVRA_BOOT__;
    if (!boot) throw new Error("the host bridge is not available in this page");
    Object.defineProperty(window, "__OVRA_INTERNALS__", { value: createInternals(boot), configurable: false });
  }
  return window.__OVRA_INTERNALS__!;
}
