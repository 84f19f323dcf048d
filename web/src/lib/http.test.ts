import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./core", () => ({ invoke: vi.fn() }));

import { invoke } from "./core";
import { fetch } from "./http";

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const REQUEST_ID = 7;
const BODY_ID = 8;

// The host's side of the five commands, with a body the test writes piece by piece.
class FakeHost {
  calls: [string, unknown][] = [];
  response = { status: 200, statusText: "OK", url: "https://api.example/v1", headers: [["content-type", "text/event-stream"]] };
  holdSend = false;
  failSend: string | null = null;
  private send: Deferred<unknown> | null = null;
  private read: Deferred<ArrayBuffer> | null = null;
  private pieces: ArrayBuffer[] = [];

  handle = async (command: string, args?: unknown): Promise<unknown> => {
    this.calls.push([command, args]);
    switch (command) {
      case "plugin:http|fetch":
        return REQUEST_ID;
      case "plugin:http|fetch_send":
        if (this.failSend) throw this.failSend;
        if (!this.holdSend) return { ...this.response, rid: BODY_ID };
        this.send = deferred();
        return this.send.promise;
      case "plugin:http|fetch_read_body": {
        const next = this.pieces.shift();
        if (next) return next;
        this.read = deferred();
        return this.read.promise;
      }
      case "plugin:http|fetch_cancel":
        this.send?.reject("Request cancelled");
        return null;
      case "plugin:http|fetch_cancel_body":
        this.read?.reject("Request cancelled");
        return null;
      default:
        throw `Command ${command} not found`;
    }
  };

  // The arguments of "fetch" as JSON, or as the raw bytes `<JSON> 0 <body>` when a body goes along.
  private fetchCall(): { clientConfig: Record<string, unknown>; body: Uint8Array | null } {
    const args = this.calls.find(([command]) => command === "plugin:http|fetch")?.[1];
    if (!(args instanceof Uint8Array)) return { ...(args as { clientConfig: Record<string, unknown> }), body: null };
    const end = args.indexOf(0);
    return { ...JSON.parse(new TextDecoder().decode(args.subarray(0, end))), body: args.subarray(end + 1) };
  }
  config(): Record<string, unknown> {
    return this.fetchCall().clientConfig;
  }
  body(): number[] | null {
    const { body } = this.fetchCall();
    return body && Array.from(body);
  }
  commands(): string[] {
    return this.calls.map(([command]) => command);
  }
  answer(): void {
    this.send?.resolve({ ...this.response, rid: BODY_ID });
  }
  write(text: string): void {
    const bytes = new TextEncoder().encode(text);
    const reply = new Uint8Array(bytes.length + 1);
    reply.set(bytes);
    this.deliver(reply.buffer);
  }
  end(): void {
    this.deliver(new Uint8Array([1]).buffer);
  }
  private deliver(reply: ArrayBuffer): void {
    const waiting = this.read;
    this.read = null;
    if (waiting) waiting.resolve(reply);
    else this.pieces.push(reply);
  }
}

let host: FakeHost;

beforeEach(() => {
  host = new FakeHost();
  vi.mocked(invoke).mockReset();
  vi.mocked(invoke).mockImplementation(host.handle as typeof invoke);
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("fetch through the host", () => {
  it("sends method, URL and headers, and leaves proxy, TLS and timeouts to the host", async () => {
    host.end();
    await fetch(new URL("https://api.example/v1/chat?alt=sse"), {
      method: "post",
      headers: { Authorization: "Bearer k", "X-Extra": "1" },
      body: "{}",
    });
    const config = host.config();
    expect(config.method).toBe("POST");
    expect(config.url).toBe("https://api.example/v1/chat?alt=sse");
    expect(config.headers).toEqual(
      expect.arrayContaining([
        ["authorization", "Bearer k"],
        ["x-extra", "1"],
      ]),
    );
    expect(config).not.toHaveProperty("proxy");
    expect(config).not.toHaveProperty("danger");
    expect(config).not.toHaveProperty("connectTimeout");
    expect(config).not.toHaveProperty("maxRedirections");
    expect(host.commands().slice(0, 2)).toEqual(["plugin:http|fetch", "plugin:http|fetch_send"]);
  });

  it.each([
    ["a string", "hé", [104, 195, 169], "text/plain;charset=UTF-8"],
    ["a Uint8Array", new Uint8Array([1, 2, 3]), [1, 2, 3], null],
    ["a view into a larger buffer", new Uint8Array([9, 1, 2, 9]).subarray(1, 3), [1, 2], null],
    ["an ArrayBuffer", new Uint8Array([4, 5]).buffer, [4, 5], null],
    ["URLSearchParams", new URLSearchParams({ a: "1", b: "x y" }), [...new TextEncoder().encode("a=1&b=x+y")],
      "application/x-www-form-urlencoded;charset=UTF-8"],
    ["a Blob", new Blob(["ab"], { type: "audio/wav" }), [97, 98], "audio/wav"],
  ])("sends %s as bytes", async (_, body, data, type) => {
    host.end();
    await fetch("https://api.example/v1", { method: "POST", body: body as BodyInit });
    const config = host.config();
    expect(config.data).toBeNull();
    expect(host.body()).toEqual(data);
    const headers = new Map(config.headers as [string, string][]);
    expect(headers.get("content-type") ?? null).toBe(type);
  });

  it("sends a large body once, as the call's raw bytes and never as a list of numbers", async () => {
    host.end();
    const body = new Uint8Array(2 * 1024 * 1024).map((_, index) => (index * 7) % 256);
    await fetch("https://api.example/v1", { method: "POST", body });
    const [, args] = host.calls.find(([command]) => command === "plugin:http|fetch")!;
    expect(args).toBeInstanceOf(Uint8Array);
    const framed = args as Uint8Array;
    const end = framed.indexOf(0);
    expect(new TextDecoder().decode(framed.subarray(0, end))).not.toMatch(/\[\s*\d+\s*,/);
    // Compared as whole buffers: an element-wise deep comparison of 2 MB takes minutes.
    expect(Buffer.compare(framed.subarray(end + 1), body)).toBe(0);
  });

  it("keeps a content type the caller set, and sends no body for a GET", async () => {
    host.end();
    await fetch("https://api.example/v1", { method: "POST", body: "{}", headers: { "Content-Type": "application/json" } });
    expect(new Map(host.config().headers as [string, string][]).get("content-type")).toBe("application/json");

    host = new FakeHost();
    vi.mocked(invoke).mockImplementation(host.handle as typeof invoke);
    host.end();
    await fetch("https://api.example/v1");
    expect(host.config().data).toBeNull();
    expect(host.body()).toBeNull();
    await expect(fetch("https://api.example/v1", { body: "x" })).rejects.toThrow(TypeError);
  });

  it("reads a Request's method, headers and body", async () => {
    host.end();
    const request = new Request("https://api.example/v1/speech", {
      method: "POST",
      headers: { "xi-api-key": "k" },
      body: "say",
    });
    await fetch(request);
    const config = host.config();
    expect(config.method).toBe("POST");
    expect(config.url).toBe("https://api.example/v1/speech");
    expect(new Map(config.headers as [string, string][]).get("xi-api-key")).toBe("k");
    expect(host.body()).toEqual([115, 97, 121]);
  });

  it("answers a response whose body streams piece by piece", async () => {
    host.response = {
      status: 201,
      statusText: "Created",
      url: "https://api.example/v1/final",
      headers: [["content-type", "text/event-stream"], ["x-request-id", "r1"]],
    };
    const response = await fetch("https://api.example/v1");
    expect(response.status).toBe(201);
    expect(response.statusText).toBe("Created");
    expect(response.url).toBe("https://api.example/v1/final");
    expect(response.redirected).toBe(true);
    expect(response.headers.get("x-request-id")).toBe("r1");

    const reader = response.body!.getReader();
    const decoder = new TextDecoder();
    host.write("data: one\n\n");
    expect(decoder.decode((await reader.read()).value)).toBe("data: one\n\n");
    const next = reader.read();
    await flush();
    host.write("data: two\n\n");
    expect(decoder.decode((await next).value)).toBe("data: two\n\n");
    host.end();
    expect((await reader.read()).done).toBe(true);
    expect(host.calls.filter(([, args]) => (args as { rid?: number }).rid === BODY_ID).length).toBe(3);
  });

  it("gives statuses without a body a null body and stops it at the host", async () => {
    host.response = { ...host.response, status: 204, statusText: "No Content" };
    const response = await fetch("https://api.example/v1");
    expect(response.status).toBe(204);
    expect(response.body).toBeNull();
    expect(host.commands()).toContain("plugin:http|fetch_cancel_body");
  });

  it("rejects with the host's error text as it is", async () => {
    host.failSend = "url not allowed on the configured scope: https://elsewhere.example/";
    await expect(fetch("https://elsewhere.example/")).rejects.toBe(
      "url not allowed on the configured scope: https://elsewhere.example/",
    );
  });

  it("follows no redirect when the caller handles them", async () => {
    host.end();
    await fetch("https://api.example/v1", { redirect: "manual" });
    expect(host.config().maxRedirections).toBe(0);
  });
});

describe("aborting", () => {
  it("refuses an already aborted signal without asking the host", async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(fetch("https://api.example/v1", { signal: controller.signal })).rejects.toMatchObject({
      name: "AbortError",
      message: "Request cancelled",
    });
    expect(host.calls).toEqual([]);
  });

  it("cancels the request before its response", async () => {
    host.holdSend = true;
    const controller = new AbortController();
    const pending = fetch("https://api.example/v1", { signal: controller.signal });
    await flush();
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError", message: "Request cancelled" });
    expect(host.calls).toContainEqual(["plugin:http|fetch_cancel", { rid: REQUEST_ID }]);
  });

  it("stops the body after the response", async () => {
    const controller = new AbortController();
    const response = await fetch("https://api.example/v1", { signal: controller.signal });
    const reader = response.body!.getReader();
    host.write("data: one\n\n");
    await reader.read();
    const next = reader.read();
    await flush();
    controller.abort();
    await expect(next).rejects.toMatchObject({ name: "AbortError", message: "Request cancelled" });
    expect(host.calls).toContainEqual(["plugin:http|fetch_cancel_body", { rid: BODY_ID }]);
    expect(host.commands()).not.toContain("plugin:http|fetch_cancel");
  });

  it("stops the body when the reader cancels it", async () => {
    const response = await fetch("https://api.example/v1");
    await response.body!.cancel();
    expect(host.calls).toContainEqual(["plugin:http|fetch_cancel_body", { rid: BODY_ID }]);
  });
});
