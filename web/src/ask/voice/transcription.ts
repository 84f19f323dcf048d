// Speech to text for voice questions, sent by the page's own network access (the page's
// content-security policy admits the three services).
import type { HostKey } from "../../lib/hosts";
import {
  NetworkError,
  TimeoutError,
  errorMessage,
  errorStatus,
  sendRequest,
  type Fetch,
} from "./providerRequest";

export interface TranscriptionResult {
  success: boolean;
  text?: string;
  language?: string;
  durationInSeconds?: number;
  error?: string;
}

export interface TranscriptionOptions {
  model: string;
  apiKey: string;
}

/** Where and how requests go; the defaults are the page's own fetch and the build's hosts. */
export interface TranscriptionTransport {
  fetch?: Fetch;
  hosts?: Readonly<Record<string, string>>;
  timeLimitMs?: number;
  retryDelaysMs?: readonly number[];
}

export interface Transcript {
  text: string | undefined;
  language?: string;
  durationInSeconds?: number;
}

export interface TranscriptionRequest {
  model: string;
  audio: Uint8Array;
  /** The recording's label, for data whose first bytes name no container. */
  label?: string;
  transport: TranscriptionTransport;
}

export interface TranscriptionProvider {
  transcribe(request: TranscriptionRequest): Promise<Transcript>;
}

const TIME_LIMIT_MS = 30_000;
const MIN_RECORDING_BYTES = 1_000;
const SUPPORTED = ["openai", "elevenlabs", "groq"] as const;
type ProviderId = (typeof SUPPORTED)[number];

interface AudioFormat {
  extension: string;
  mediaType: string;
}

const MP4: AudioFormat = { extension: "mp4", mediaType: "audio/mp4" };
const WEBM: AudioFormat = { extension: "webm", mediaType: "audio/webm" };

const startsWith = (bytes: Uint8Array, signature: readonly number[], offset = 0) =>
  bytes.length >= offset + signature.length && signature.every((byte, i) => bytes[offset + i] === byte);

// The container as its first bytes tell it: the web engine may record WebM, Ogg or MP4 whatever
// the blob is labelled, and the providers read the file by its name and type.
export function audioFormat(bytes: Uint8Array, label = ""): AudioFormat {
  if (startsWith(bytes, [0x1a, 0x45, 0xdf, 0xa3])) return WEBM;
  if (startsWith(bytes, [0x4f, 0x67, 0x67, 0x53])) return { extension: "ogg", mediaType: "audio/ogg" };
  if (startsWith(bytes, [0x66, 0x74, 0x79, 0x70], 4)) return MP4;
  if (startsWith(bytes, [0x52, 0x49, 0x46, 0x46]) && startsWith(bytes, [0x57, 0x41, 0x56, 0x45], 8)) {
    return { extension: "wav", mediaType: "audio/wav" };
  }
  if (startsWith(bytes, [0x49, 0x44, 0x33]) || (bytes[0] === 0xff && ((bytes[1] ?? 0) & 0xe0) === 0xe0)) {
    return { extension: "mp3", mediaType: "audio/mpeg" };
  }
  return label.startsWith("audio/mp4") ? MP4 : WEBM;
}

function audioPart(audio: Uint8Array, label?: string): { blob: Blob; name: string } {
  const format = audioFormat(audio, label);
  return { blob: new Blob([audio as BlobPart], { type: format.mediaType }), name: `audio.${format.extension}` };
}

interface TranscriptBody {
  text?: unknown;
  language?: unknown;
  language_code?: unknown;
  duration?: unknown;
}

async function readTranscript(response: Response): Promise<Transcript> {
  const body = (await response.json()) as TranscriptBody;
  const language = body.language ?? body.language_code;
  return {
    text: typeof body.text === "string" ? body.text : undefined,
    ...(typeof language === "string" && language !== "" ? { language } : {}),
    ...(typeof body.duration === "number" ? { durationInSeconds: body.duration } : {}),
  };
}

interface ProviderShape {
  host: HostKey;
  path: string;
  modelField: string;
  extraFields: Readonly<Record<string, string>>;
  auth: (apiKey: string) => Record<string, string>;
}

const bearer = (apiKey: string) => ({ authorization: `Bearer ${apiKey}` });

const PROVIDERS: Readonly<Record<ProviderId, ProviderShape>> = {
  openai: { host: "openai", path: "/v1/audio/transcriptions", modelField: "model", extraFields: {}, auth: bearer },
  groq: { host: "groq", path: "/openai/v1/audio/transcriptions", modelField: "model", extraFields: {}, auth: bearer },
  elevenlabs: {
    host: "elevenlabs",
    path: "/v1/speech-to-text",
    modelField: "model_id",
    extraFields: { diarize: "true" },
    auth: (apiKey) => ({ "xi-api-key": apiKey }),
  },
};

/** The transcription client of a provider id, compared without regard to case. */
export function createTranscriptionProvider(providerId: string, apiKey: string): TranscriptionProvider {
  const id = providerId.toLowerCase();
  if (!(SUPPORTED as readonly string[]).includes(id)) {
    throw new Error(`Unsupported transcription provider: ${providerId}. Supported: ${SUPPORTED.join(", ")}`);
  }
  const shape = PROVIDERS[id as ProviderId];
  return {
    transcribe({ model, audio, label, transport }) {
      const hosts = transport.hosts ?? __OVRA_HOSTS__;
      const fetch = transport.fetch ?? ((input, init) => globalThis.fetch(input, init));
      const { blob, name } = audioPart(audio, label);
      // A fresh form per attempt: a body is read once.
      const init = (): RequestInit => {
        const form = new FormData();
        form.append(shape.modelField, model);
        form.append("file", blob, name);
        for (const [field, value] of Object.entries(shape.extraFields)) form.append(field, value);
        return { method: "POST", headers: shape.auth(apiKey), body: form };
      };
      return sendRequest(fetch, `${hosts[shape.host]}${shape.path}`, init, readTranscript, {
        timeLimitMs: transport.timeLimitMs ?? TIME_LIMIT_MS,
        ...(transport.retryDelaysMs ? { retryDelaysMs: transport.retryDelaysMs } : {}),
      });
    },
  };
}

// The failure as the user reads it; first match wins.
export function transcriptionErrorText(error: unknown): string {
  const message = errorMessage(error);
  const status = errorStatus(error);
  const has = (...words: string[]) => words.some((word) => message.includes(word));
  if (has("401", "authentication", "Incorrect API key") || status === 401) return "Invalid transcription API key";
  if (has("429", "rate limit", "quota") || status === 429) return "Transcription rate limit exceeded";
  if (has("timeout") || error instanceof TimeoutError) return "Transcription timed out";
  if (has("network", "fetch") || error instanceof NetworkError) return "Network error during transcription";
  if (has("empty", "no speech", "No transcript generated")) {
    return "No speech detected - try recording for at least 1-2 seconds with clear audio";
  }
  return message || "Failed to transcribe audio";
}

async function transcript(audio: Blob, options: TranscriptionOptions, transport: TranscriptionTransport) {
  if (audio.size === 0) throw new Error("Audio blob is empty");
  if (audio.size < MIN_RECORDING_BYTES) {
    throw new Error("Audio recording too short - please record for at least 2-3 seconds");
  }
  const [providerPart, modelPart] = options.model.split("/");
  if (!providerPart || !modelPart) {
    throw new Error(`Invalid model format: ${options.model}. Expected format: provider/model`);
  }
  const bytes = new Uint8Array(await audio.arrayBuffer());
  const provider = createTranscriptionProvider(providerPart, options.apiKey);
  const result = await provider.transcribe({ model: modelPart, audio: bytes, label: audio.type, transport });
  if (!result.text || result.text.trim() === "") {
    throw new Error("No transcript generated - audio may be empty or contain no speech");
  }
  return { ...result, text: result.text };
}

/** The transcript of a recording, or why there is none; never fails. */
export async function transcribeAudio(
  audio: Blob,
  options: TranscriptionOptions,
  transport: TranscriptionTransport = {},
): Promise<TranscriptionResult> {
  console.log(
    "[transcribeAudio]",
    JSON.stringify({ model: options.model, hasApiKey: options.apiKey !== "", size: audio.size, type: audio.type }),
  );
  try {
    return { success: true, ...(await transcript(audio, options, transport)) };
  } catch (failure) {
    const error = transcriptionErrorText(failure);
    // Lengths only: a provider's answer may quote the request.
    console.error(
      "[transcribeAudio] Transcription failed:",
      JSON.stringify({
        name: failure instanceof Error ? failure.name : typeof failure,
        status: errorStatus(failure),
        messageLength: errorMessage(failure).length,
        bodyLength: (failure as { bodyLength?: number } | null)?.bodyLength,
        error,
      }),
    );
    return { success: false, error };
  }
}
