import { invoke } from "./core";
import { ignoreFailure } from "./ignoreFailure";
import type { HttpClientConfig as ClientConfig, HttpResponseHead as HostResponse } from "./hostCommands";

// A fetch that goes through the host's HTTP service, for the provider factories
// (createOpenAI({ fetch }) and the rest): the host sends the request within the granted URL
// scope and hands the body back piece by piece, so streamed answers arrive as they are written.

interface PreparedRequest {
  config: ClientConfig;
  body: Uint8Array | null;
}

const CANCELLED = "Request cancelled";
const END_OF_BODY = 1;
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);
const NORMALIZED_METHODS = new Set(["DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"]);

// An abort reads as one everywhere (the AI SDK tells aborts from failures by the name) and
// carries the service's text.
function cancelledError(): DOMException {
  return new DOMException(CANCELLED, "AbortError");
}

function normalizeMethod(method: string): string {
  const upper = method.toUpperCase();
  return NORMALIZED_METHODS.has(upper) ? upper : method;
}

function setDefaultType(headers: Headers, type: string): void {
  if (!headers.has("content-type")) headers.set("content-type", type);
}

// The request body as bytes, with the content type a standard fetch would give it.
async function bodyBytes(body: BodyInit, headers: Headers): Promise<Uint8Array> {
  if (typeof body === "string") {
    setDefaultType(headers, "text/plain;charset=UTF-8");
    return new TextEncoder().encode(body);
  }
  if (body instanceof URLSearchParams) {
    setDefaultType(headers, "application/x-www-form-urlencoded;charset=UTF-8");
    return new TextEncoder().encode(body.toString());
  }
  if (body instanceof ArrayBuffer) return new Uint8Array(body);
  if (ArrayBuffer.isView(body)) return new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
  // Blob, FormData, ReadableStream: encoded by the platform as its own fetch would.
  const encoded = new Response(body);
  const type = encoded.headers.get("content-type");
  if (type) setDefaultType(headers, type);
  return new Uint8Array(await encoded.arrayBuffer());
}

async function prepare(input: string | URL | Request, init: RequestInit): Promise<PreparedRequest> {
  const request = input instanceof Request ? input : null;
  const method = normalizeMethod(init.method ?? request?.method ?? "GET");
  const url = request ? request.url : new URL(input as string | URL).href;
  const headers = new Headers(init.headers ?? request?.headers);
  let data: Uint8Array | null = null;
  if (init.body != null) {
    data = await bodyBytes(init.body, headers);
  } else if (init.body === undefined && request?.body) {
    data = new Uint8Array(await request.arrayBuffer());
  }
  if (data && (method === "GET" || method === "HEAD")) {
    throw new TypeError("Request with GET/HEAD method cannot have body.");
  }
  // "manual" and "error" both get the redirect response itself.
  const redirect = init.redirect ?? request?.redirect ?? "follow";
  const config: ClientConfig = {
    method,
    url,
    // Lower case as the standard Headers gives them, whatever the page's engine keeps.
    headers: [...headers.entries()].map(([name, value]) => [name.toLowerCase(), value]),
    data: null,
    ...(redirect === "follow" ? {} : { maxRedirections: 0 }),
  };
  return { config, body: data };
}

// A body crosses the bridge once, as the call's raw bytes after its arguments and a zero byte
// (JSON text holds none); a request without one sends its arguments as JSON.
function fetchArguments({ config, body }: PreparedRequest): Uint8Array | { clientConfig: ClientConfig } {
  if (!body) return { clientConfig: config };
  const args = new TextEncoder().encode(JSON.stringify({ clientConfig: config }));
  const framed = new Uint8Array(args.length + 1 + body.length);
  framed.set(args);
  framed.set(body, args.length + 1);
  return framed;
}

function bodyStream(rid: number, signal: AbortSignal | null): ReadableStream<Uint8Array> {
  let finished = false;
  let onAbort = (): void => {};
  const finish = (): void => {
    finished = true;
    signal?.removeEventListener("abort", onAbort);
  };
  const stop = (): void => {
    if (finished) return;
    finish();
    ignoreFailure(invoke("plugin:http|fetch_cancel_body", { rid }));
  };
  return new ReadableStream<Uint8Array>({
    start(controller) {
      onAbort = () => {
        stop();
        controller.error(cancelledError());
      };
      signal?.addEventListener("abort", onAbort, { once: true });
    },
    async pull(controller) {
      if (finished) return;
      let reply: ArrayBuffer;
      try {
        reply = await invoke("plugin:http|fetch_read_body", { rid });
      } catch (error) {
        finish();
        controller.error(error === CANCELLED ? cancelledError() : error);
        return;
      }
      if (finished) return;
      const bytes = new Uint8Array(reply);
      if (bytes.length === 0 || bytes[bytes.length - 1] === END_OF_BODY) {
        finish();
        controller.close();
        return;
      }
      controller.enqueue(bytes.subarray(0, bytes.length - 1));
    },
    cancel() {
      stop();
    },
  });
}

// Rejects with the host's error text as it is; an abort rejects with an AbortError whose
// message is "Request cancelled", and so does the body stream once it is aborted.
export async function fetch(input: string | URL | Request, init: RequestInit = {}): Promise<Response> {
  const signal = init.signal ?? (input instanceof Request ? input.signal : null);
  if (signal?.aborted) throw cancelledError();
  const request = await prepare(input, init);
  const { config } = request;

  const rid = await invoke("plugin:http|fetch", fetchArguments(request));
  if (signal?.aborted) {
    ignoreFailure(invoke("plugin:http|fetch_cancel", { rid }));
    throw cancelledError();
  }
  const onAbort = (): void => ignoreFailure(invoke("plugin:http|fetch_cancel", { rid }));
  signal?.addEventListener("abort", onAbort, { once: true });
  let reply: HostResponse;
  try {
    reply = await invoke("plugin:http|fetch_send", { rid });
  } catch (error) {
    throw signal?.aborted ? cancelledError() : error;
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }

  const nullBody = NULL_BODY_STATUSES.has(reply.status);
  if (signal?.aborted || nullBody) {
    ignoreFailure(invoke("plugin:http|fetch_cancel_body", { rid: reply.rid }));
    if (signal?.aborted) throw cancelledError();
  }
  const response = new Response(nullBody ? null : bodyStream(reply.rid, signal), {
    status: reply.status,
    statusText: reply.statusText,
    headers: reply.headers,
  });
  Object.defineProperty(response, "url", { value: reply.url });
  Object.defineProperty(response, "redirected", { value: reply.url !== config.url });
  return response;
}
