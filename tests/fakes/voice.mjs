#!/usr/bin/env node
// Fake speech services on 127.0.0.1, speaking the request and response formats of OpenAI and
// Groq transcription, ElevenLabs speech to text, OpenAI speech and ElevenLabs text to speech.
// One server answers every path, so all three hosts of a test build may point at it.
//
//   node tests/fakes/voice.mjs --port 8790 [--scenario normal|401|429|500|hang|empty] [--transcript TEXT]
//
// It prints "voice fake listening on http://127.0.0.1:PORT" once ready and one line per request
// (key lengths only). Control paths: GET /__fake/requests (the recorded requests as JSON),
// POST /__fake/scenario {"scenario", "times"?, "transcript"?, "retryAfterMs"?}, POST /__fake/reset.
// Imported, startVoiceFake(options) gives the same server with its state at hand.
import { createServer } from "node:http";
import { pathToFileURL } from "node:url";

export const SCENARIOS = ["normal", "401", "429", "500", "hang", "empty"];

const TRANSCRIPTION_PATHS = new Map([
  ["/v1/audio/transcriptions", "openai"],
  ["/openai/v1/audio/transcriptions", "groq"],
  ["/v1/speech-to-text", "elevenlabs"],
]);
const ELEVENLABS_TTS = /^\/v1\/text-to-speech\/([^/]+)$/;

// One second of silent MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono: 39 frames of 417 bytes whose
// all-zero side information decodes to silence, so a real decoder can play it.
export function silentMp3() {
  const frame = Buffer.alloc(417);
  Buffer.from([0xff, 0xfb, 0x90, 0xc0]).copy(frame);
  return Buffer.concat(Array.from({ length: 39 }, () => frame));
}

const CORS = {
  "access-control-allow-origin": "*",
  "access-control-allow-methods": "POST, GET, OPTIONS",
  "access-control-allow-headers": "authorization, xi-api-key, content-type",
  "access-control-max-age": "600",
};

function splitBuffer(buffer, separator) {
  const pieces = [];
  let start = 0;
  for (let at = buffer.indexOf(separator, start); at !== -1; at = buffer.indexOf(separator, start)) {
    pieces.push(buffer.subarray(start, at));
    start = at + separator.length;
  }
  pieces.push(buffer.subarray(start));
  return pieces;
}

// multipart/form-data fields: text fields keep their value, file fields their name, type, size and first bytes.
export function parseMultipart(body, contentType) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? "");
  if (!boundary) return null;
  const fields = {};
  const parts = splitBuffer(body, Buffer.from(`--${boundary[1] ?? boundary[2]}`)).slice(1, -1);
  for (const part of parts) {
    const content = part.subarray(2, part.length - 2); // the CRLF after the boundary and before the next
    const headerEnd = content.indexOf("\r\n\r\n");
    if (headerEnd === -1) continue;
    const headers = content.subarray(0, headerEnd).toString("utf8");
    const data = content.subarray(headerEnd + 4);
    const name = /name="([^"]*)"/i.exec(headers)?.[1];
    if (name === undefined) continue;
    const filename = /filename="([^"]*)"/i.exec(headers)?.[1];
    if (filename === undefined) {
      fields[name] = data.toString("utf8");
    } else {
      fields[name] = {
        filename,
        contentType: /content-type:\s*([^\r\n]+)/i.exec(headers)?.[1]?.trim() ?? null,
        size: data.length,
        head: data.subarray(0, 16).toString("hex"),
      };
    }
  }
  return fields;
}

function errorBody(provider, status) {
  const texts = {
    400: ["invalid_request_error", "Missing or malformed request fields"],
    401: ["invalid_api_key", "Unauthorized"],
    429: ["rate_limit_exceeded", "Slow down: too many requests"],
    500: ["server_error", "The server had an error while processing your request"],
  };
  const [code, message] = texts[status];
  return provider === "elevenlabs" ? { detail: { status: code, message } } : { error: { message, type: code, param: null, code } };
}

function transcriptBody(provider, text, format) {
  if (provider === "elevenlabs") {
    const words = text.split(/\s+/).filter(Boolean).map((word, i) => ({ text: word, start: i * 0.4, end: i * 0.4 + 0.3, type: "word", speaker_id: "speaker_0" }));
    return { language_code: "eng", language_probability: 0.98, text, words };
  }
  if (format === "verbose_json") return { task: "transcribe", language: "english", duration: 2.5, text, segments: [] };
  return provider === "groq" ? { text, x_groq: { id: "req_fake" } } : { text };
}

function keyOf(headers) {
  const bearer = /^Bearer (.*)$/.exec(headers.authorization ?? "")?.[1];
  return bearer ?? headers["xi-api-key"] ?? null;
}

/** Starts the fake; resolves once it listens. */
export function startVoiceFake({ port = 0, scenario = "normal", transcript = "What is on my screen?", log = () => {} } = {}) {
  const state = { scenario, times: Infinity, transcript, retryAfterMs: null };
  const requests = [];
  const sockets = new Set();

  const setScenario = (name, { times = Infinity, transcript: text, retryAfterMs = null } = {}) => {
    if (!SCENARIOS.includes(name)) throw new Error(`unknown scenario ${name}`);
    Object.assign(state, { scenario: name, times, retryAfterMs, ...(text === undefined ? {} : { transcript: text }) });
  };
  // The scenario of this request; a limited one falls back to "normal" once used up.
  const take = () => {
    const current = state.scenario;
    if (current !== "normal" && --state.times <= 0) Object.assign(state, { scenario: "normal", times: Infinity });
    return current;
  };

  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => handle(request, Buffer.concat(chunks), response));
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });

  const send = (response, status, body, type = "application/json", extra = {}) => {
    response.writeHead(status, { ...CORS, "content-type": type, ...extra });
    response.end(type === "application/json" ? JSON.stringify(body) : body);
  };

  function handle(request, body, response) {
    const url = new URL(request.url, "http://127.0.0.1");
    if (request.method === "OPTIONS") return send(response, 204, "", "text/plain");
    if (url.pathname.startsWith("/__fake/")) return control(request.method, url.pathname, body, response);
    if (request.method !== "POST") return send(response, 405, { error: { message: "Method not allowed" } });

    const transcriber = TRANSCRIPTION_PATHS.get(url.pathname);
    const voice = ELEVENLABS_TTS.exec(url.pathname)?.[1];
    const provider = transcriber ?? (url.pathname === "/v1/audio/speech" ? "openai" : voice ? "elevenlabs" : null);
    if (!provider) return send(response, 404, { error: { message: `No route ${url.pathname}` } });
    const kind = transcriber ? "transcription" : "speech";
    const contentType = request.headers["content-type"] ?? "";
    let fields = null;
    if (kind === "transcription") fields = parseMultipart(body, contentType);
    else {
      try {
        fields = JSON.parse(body.toString("utf8"));
      } catch {
        fields = null;
      }
    }
    const apiKey = keyOf(request.headers);
    const scenarioNow = take();
    requests.push({
      kind,
      provider,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      voice: voice ?? null,
      contentType,
      authorization: request.headers.authorization ?? null,
      xiApiKey: request.headers["xi-api-key"] ?? null,
      fields,
      scenario: scenarioNow,
    });
    log(`${request.method} ${url.pathname} ${kind}/${provider} scenario=${scenarioNow} key-length=${apiKey?.length ?? 0}`);

    if (scenarioNow === "hang") return; // answered never; the socket closes with the server
    if (["401", "429", "500"].includes(scenarioNow)) {
      const status = Number(scenarioNow);
      const extra = state.retryAfterMs !== null && status !== 401 ? { "retry-after-ms": String(state.retryAfterMs) } : {};
      return send(response, status, errorBody(provider, status), "application/json", extra);
    }
    if (!fields || (kind === "transcription" && typeof fields.file !== "object")) {
      return send(response, 400, errorBody(provider, 400));
    }
    if (kind === "speech") return send(response, 200, silentMp3(), "audio/mpeg");
    const text = scenarioNow === "empty" ? "" : state.transcript;
    return send(response, 200, transcriptBody(provider, text, fields.response_format));
  }

  function control(method, path, body, response) {
    if (method === "GET" && path === "/__fake/requests") return send(response, 200, requests);
    if (method === "POST" && path === "/__fake/reset") {
      requests.length = 0;
      setScenario("normal");
      return send(response, 200, {});
    }
    if (method === "POST" && path === "/__fake/scenario") {
      try {
        const { scenario: name, ...options } = JSON.parse(body.toString("utf8"));
        setScenario(name, options);
        return send(response, 200, {});
      } catch (error) {
        return send(response, 400, { error: { message: String(error.message ?? error) } });
      }
    }
    return send(response, 404, { error: { message: `No control ${path}` } });
  }

  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      const actual = server.address().port;
      resolve({
        port: actual,
        url: `http://127.0.0.1:${actual}`,
        requests,
        setScenario,
        close: () =>
          new Promise((done) => {
            for (const socket of sockets) socket.destroy();
            server.close(() => done());
          }),
      });
    });
  });
}

function argument(name) {
  const at = process.argv.indexOf(`--${name}`);
  return at === -1 ? undefined : process.argv[at + 1];
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const fake = await startVoiceFake({
    port: Number(argument("port") ?? 0),
    scenario: argument("scenario") ?? "normal",
    ...(argument("transcript") === undefined ? {} : { transcript: argument("transcript") }),
    log: (line) => console.log(line),
  });
  console.log(`voice fake listening on ${fake.url}`);
  const stop = () => fake.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}
