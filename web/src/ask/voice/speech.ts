// Answers read aloud: MP3 speech from the audio provider, through the host's HTTP service,
// played in this page. Loaded the first time an answer is spoken.
import { fetch as hostFetch } from "../../lib/http";
import { sendRequest, type Fetch } from "./providerRequest";

export interface SpeechOptions {
  provider: string;
  model: string;
  apiKey: string;
}

export interface SpeechTransport {
  fetch?: Fetch;
  hosts?: Readonly<Record<string, string>>;
  timeLimitMs?: number;
  retryDelaysMs?: readonly number[];
}

// A hung speech request would keep the answer "streaming", and a streaming answer turns the
// next voice question's stop press away; so the request has a limit, retries included.
export const SPEECH_TIME_LIMIT_MS = 30_000;
const ELEVENLABS_VOICE = "21m00Tcm4TlvDq8ikWAM";
const ELEVENLABS_FORMAT = "mp3_44100_128";

function modelName(model: string): string {
  return model.replace(/^(openai|elevenlabs)\//, "");
}

function speechRequest(text: string, options: SpeechOptions, hosts: Readonly<Record<string, string>>) {
  const model = modelName(options.model);
  const json = (body: unknown, headers: Record<string, string>) => (): RequestInit => ({
    method: "POST",
    headers: { "content-type": "application/json", ...headers },
    body: JSON.stringify(body),
  });
  switch (options.provider) {
    case "openai":
      return {
        url: `${hosts.openai}/v1/audio/speech`,
        init: json(
          { model, input: text, voice: "alloy", response_format: "mp3" },
          { authorization: `Bearer ${options.apiKey}` },
        ),
      };
    case "elevenlabs":
      return {
        url: `${hosts.elevenlabs}/v1/text-to-speech/${ELEVENLABS_VOICE}?output_format=${ELEVENLABS_FORMAT}`,
        init: json({ text, model_id: model }, { "xi-api-key": options.apiKey }),
      };
    default:
      throw new Error(`Unsupported TTS provider: ${options.provider}`);
  }
}

async function audioBytes(response: Response): Promise<Uint8Array> {
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes.length === 0) throw new Error("No audio data received from the speech service");
  return bytes;
}

/** The whole text as MP3 speech. */
export async function textToSpeech(
  text: string,
  options: SpeechOptions,
  transport: SpeechTransport = {},
): Promise<Uint8Array> {
  console.log(
    "[TTS] Converting text to speech:",
    JSON.stringify({ provider: options.provider, model: options.model, textLength: text.length }),
  );
  const { url, init } = speechRequest(text, options, transport.hosts ?? __OVRA_HOSTS__);
  return sendRequest(transport.fetch ?? hostFetch, url, init, audioBytes, {
    timeLimitMs: transport.timeLimitMs ?? SPEECH_TIME_LIMIT_MS,
    ...(transport.retryDelaysMs ? { retryDelaysMs: transport.retryDelaysMs } : {}),
  });
}

/** Starts playing MP3 bytes; resolves with the playing element once playback has begun. */
export function playAudio(bytes: Uint8Array): Promise<HTMLAudioElement> {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: "audio/mpeg" }));
  const audio = new Audio(url);
  let started = false;
  return new Promise((resolve, reject) => {
    const release = () => URL.revokeObjectURL(url);
    audio.addEventListener("ended", release, { once: true });
    audio.addEventListener(
      "error",
      () => {
        release();
        if (!started) reject(audio.error ?? new Error("Audio playback failed"));
      },
      { once: true },
    );
    audio.play().then(
      () => {
        started = true;
        resolve(audio);
      },
      (error: unknown) => {
        release();
        reject(error);
      },
    );
  });
}
