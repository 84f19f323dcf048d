#!/usr/bin/env node
// Fake AI providers on 127.0.0.1 that speak the real streaming wire formats of Gemini, the OpenAI
// Responses API, Anthropic Messages and OpenRouter chat completions, one server for all four
// (their paths do not overlap). Each request plays the scenario chosen for its provider.
//
// From Node (Vitest):   const fake = await startFakeProviders();  fake.url, fake.setScenario(...)
// From anything else:   node tests/fakes/providers.mjs --port 0   prints "FAKE PROVIDERS READY <url>"
//                       and is steered over HTTP under /__fake/ (see handleControl).
// OpenAI serves chat and audio from one host: with --voice-url (voiceUrl), its audio paths are
// passed on to the voice fake (voice.mjs), which records and answers them.

import http from "node:http";
import { EventEmitter } from "node:events";
import { pathToFileURL } from "node:url";

import { anthropic } from "./wire/anthropic.mjs";
import { gemini } from "./wire/gemini.mjs";
import { openai } from "./wire/openai.mjs";
import { openrouter } from "./wire/openrouter.mjs";
import { SseWriter } from "./wire/sse.mjs";

export const PROVIDERS = { gemini, openai, anthropic, openrouter };
export const DEFAULT_TOKENS = ["Hello", ", ", "world", "!"];
export const READY_LINE = "FAKE PROVIDERS READY";

const SLOW_DELAY_MS = 150;

// A scenario by name ("normal", "slow", "stall", "empty", "401", "429", "500", "500-midstream")
// or as an object {kind, tokens, repeat, delayMs, status, retryAfter, retryAfterMs, message, afterTokens};
// `repeat` sends the tokens that many times over, so that a long answer need not cross as a long list.
export function normalizeScenario(scenario) {
  const given = typeof scenario === "string" ? { kind: scenario } : { ...scenario };
  const named = /^(\d{3})(-midstream)?$/.exec(given.kind ?? "");
  if (named) {
    given.status = Number(named[1]);
    given.kind = named[2] ? "midstream-error" : "error";
  }
  const kind = given.kind ?? "normal";
  if (!["normal", "slow", "stall", "empty", "error", "midstream-error"].includes(kind)) {
    throw new Error(`unknown scenario: ${given.kind}`);
  }
  return {
    kind,
    tokens: Array.from({ length: given.repeat ?? 1 }, () => given.tokens ?? DEFAULT_TOKENS).flat(),
    delayMs: given.delayMs ?? (kind === "slow" ? SLOW_DELAY_MS : 0),
    status: given.status ?? 500,
    retryAfter: given.retryAfter,
    retryAfterMs: given.retryAfterMs,
    message: given.message,
    afterTokens: given.afterTokens ?? (kind === "midstream-error" ? 2 : 0),
  };
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function sendJson(res, status, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body), ...headers });
  res.end(body);
}

const OPENAI_AUDIO_PATHS = new Set(["/v1/audio/transcriptions", "/v1/audio/speech"]);

function passOn(req, res, origin) {
  const onward = http.request(new URL(req.url, origin), { method: req.method, headers: req.headers }, (answer) => {
    res.writeHead(answer.statusCode ?? 502, answer.headers);
    answer.pipe(res);
  });
  onward.on("error", (error) => sendJson(res, 502, { error: { message: String(error.message ?? error) } }));
  req.pipe(onward);
}

export class FakeProviders {
  #server;
  #voiceUrl;
  #scenarios = new Map(); // provider name → { scenario, remaining }
  #records = [];
  #changes = new EventEmitter();

  constructor(server, voiceUrl) {
    this.#server = server;
    this.#voiceUrl = voiceUrl;
    const { port } = server.address();
    this.port = port;
    this.url = `http://127.0.0.1:${port}`;
  }

  /** The origins a build's hosts file needs, all pointing here. */
  get hosts() {
    return { gemini: this.url, openai: this.url, anthropic: this.url, openrouter: this.url };
  }

  /**
   * Plays `scenario` for the provider ("*" for all four) on the next `times` requests, or on every
   * request until changed when `times` is not given; afterwards requests play "normal".
   */
  setScenario(provider, scenario, { times } = {}) {
    const names = provider === "*" ? Object.keys(PROVIDERS) : [provider];
    for (const name of names) {
      if (!PROVIDERS[name]) throw new Error(`unknown provider: ${name}`);
      this.#scenarios.set(name, { scenario: normalizeScenario(scenario), remaining: times ?? Infinity });
    }
  }

  reset() {
    this.#scenarios.clear();
    this.#records = [];
  }

  /** Requests received so far, oldest first, optionally of one provider. */
  requests(provider) {
    return this.#records.filter((record) => provider === undefined || record.provider === provider);
  }

  /** Resolves with the first request record that satisfies `predicate`, now or when it comes. */
  waitFor(predicate, timeoutMs = 10_000) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const found = this.#records.find(predicate);
        if (!found) return false;
        clearTimeout(timer);
        this.#changes.off("change", check);
        resolve(found);
        return true;
      };
      const timer = setTimeout(() => {
        this.#changes.off("change", check);
        reject(new Error("fake providers: no matching request in time"));
      }, timeoutMs);
      if (!check()) this.#changes.on("change", check);
    });
  }

  close() {
    return new Promise((resolve) => {
      this.#server.close(() => resolve());
      this.#server.closeAllConnections();
    });
  }

  #take(provider) {
    const entry = this.#scenarios.get(provider);
    if (!entry) return normalizeScenario("normal");
    entry.remaining -= 1;
    if (entry.remaining <= 0) this.#scenarios.delete(provider);
    return entry.scenario;
  }

  #changed() {
    this.#changes.emit("change");
  }

  async handle(req, res) {
    // When the request's head came in, on the clock of the bench's time.monotonic() (CLOCK_MONOTONIC).
    const arrivedAt = Number(process.hrtime.bigint()) / 1e9;
    const url = new URL(req.url, "http://127.0.0.1");
    if (this.#voiceUrl && OPENAI_AUDIO_PATHS.has(url.pathname)) return passOn(req, res, this.#voiceUrl);
    const text = await readBody(req);
    if (url.pathname.startsWith("/__fake/")) return this.#handleControl(req.method, url, parseJson(text), res);

    for (const wire of Object.values(PROVIDERS)) {
      const route = wire.match(req.method, url.pathname);
      if (!route) continue;
      const body = parseJson(text);
      const record = {
        id: this.#records.length + 1,
        provider: wire.name,
        method: req.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: { ...req.headers },
        body,
        status: null,
        finished: false,
        closedEarly: false,
        // Tells the TCP connections apart: requests on one connection share it.
        clientPort: req.socket.remotePort,
        arrivedAt,
      };
      this.#records.push(record);
      res.on("close", () => {
        record.closedEarly = !res.writableFinished;
        record.finished = true;
        this.#changed();
      });
      this.#changed();
      const state = { model: route.model ?? body?.model ?? "unknown" };
      return this.#play(wire, this.#take(wire.name), state, record, res);
    }
    sendJson(res, 404, { error: { message: `no fake route for ${req.method} ${url.pathname}` } });
  }

  async #play(wire, scenario, state, record, res) {
    const gone = new Promise((resolve) => res.on("close", resolve));
    const pause = (ms) => Promise.race([new Promise((resolve) => setTimeout(resolve, ms)), gone]);

    if (scenario.kind === "error") {
      const headers = {};
      if (scenario.retryAfter !== undefined) headers["retry-after"] = String(scenario.retryAfter);
      if (scenario.retryAfterMs !== undefined) headers["retry-after-ms"] = String(scenario.retryAfterMs);
      record.status = scenario.status;
      this.#changed();
      return sendJson(res, scenario.status, wire.errorBody(scenario.status, scenario.message), headers);
    }

    record.status = 200;
    res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache", connection: "keep-alive" });
    res.flushHeaders();
    this.#changed();
    const sse = new SseWriter(res, wire.sse);
    wire.start(sse, state);

    const count = { normal: Infinity, slow: Infinity, empty: 0 }[scenario.kind] ?? scenario.afterTokens;
    const tokens = scenario.tokens.slice(0, count);
    // Piece n is due delayMs * n after the first, so a delay below the timers' one millisecond still
    // gives its rate: the pieces already due go out together.
    const first = performance.now();
    for (const [index, token] of tokens.entries()) {
      const wait = first + index * scenario.delayMs - performance.now();
      if (index > 0 && wait > 0) await pause(wait);
      if (res.destroyed) return;
      wire.token(sse, token, index, state);
      // When each piece left, on the clock of the bench's time.monotonic() (CLOCK_MONOTONIC).
      (record.tokenSentAt ??= []).push(Number(process.hrtime.bigint()) / 1e9);
    }

    if (scenario.kind === "stall") return gone; // holds the connection until the client lets go
    if (scenario.kind === "midstream-error") wire.streamError(sse, scenario.status, scenario.message, state);
    else wire.finish(sse, tokens.length, state);
    res.end();
  }

  // POST /__fake/scenario {provider ("*" by default), scenario, times?}; POST /__fake/reset;
  // GET /__fake/requests[?provider=NAME] (records with bodies); GET /__fake/health.
  #handleControl(method, url, body, res) {
    const route = `${method} ${url.pathname}`;
    try {
      if (route === "POST /__fake/scenario") {
        this.setScenario(body?.provider ?? "*", body?.scenario ?? "normal", { times: body?.times ?? undefined });
        return sendJson(res, 200, { ok: true });
      }
      if (route === "POST /__fake/reset") {
        this.reset();
        return sendJson(res, 200, { ok: true });
      }
      if (route === "GET /__fake/requests") return sendJson(res, 200, this.requests(url.searchParams.get("provider") ?? undefined));
      if (route === "GET /__fake/health") return sendJson(res, 200, { ok: true });
    } catch (error) {
      return sendJson(res, 400, { error: String(error.message ?? error) });
    }
    sendJson(res, 404, { error: `unknown control route ${route}` });
  }
}

export function startFakeProviders({ port = 0, host = "127.0.0.1", voiceUrl = null } = {}) {
  return new Promise((resolve, reject) => {
    let fake;
    const server = http.createServer((req, res) => {
      fake.handle(req, res).catch((error) => {
        if (!res.headersSent) sendJson(res, 500, { error: { message: String(error) } });
        else res.destroy();
      });
    });
    // A provider keeps an idle connection open for minutes; Node's 5 s would close it between questions.
    server.keepAliveTimeout = 120_000;
    server.once("error", reject);
    server.listen(port, host, () => {
      fake = new FakeProviders(server, voiceUrl);
      resolve(fake);
    });
  });
}

function argument(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

async function main(args) {
  const fake = await startFakeProviders({
    port: Number(argument(args, "--port", "0")),
    host: argument(args, "--host", "127.0.0.1"),
    voiceUrl: argument(args, "--voice-url", null),
  });
  process.stdout.write(`${READY_LINE} ${fake.url}\n`);
  const stop = () => fake.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main(process.argv.slice(2)).catch((error) => {
    process.stderr.write(`fake providers: ${error.message ?? error}\n`);
    process.exit(1);
  });
}
