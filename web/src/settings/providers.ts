// The providers the program can use: one record each, which the settings, the wizard, the model lists
// and the answer pipeline read. A chat provider is a record in AI_PROVIDERS and its host, marked as a
// chat host, in config/hosts.json.
import type { LanguageModel } from "ai";

import { rewriteOpenRouterFailure } from "../ask/pipeline/failures";
import type { ChatKit } from "../ask/pipeline/chatKit";
import type { ChatFetch } from "../ask/pipeline/providers";
import type { HostKey } from "../lib/hosts";

/** One entry of a model list: the fallback lists, the fetched and cached lists and the selector use it. */
export interface ModelOption {
  value: string;
  label: string;
  description: string;
}

export interface ModelChoice {
  value: string;
  label: string;
}

export interface ProviderBase {
  id: string;
  label: string;
  icon: string;
  iconPath: string;
  iconPathLight?: string;
  /** The theme `iconPathLight` serves; the light one unless said. */
  alternativeLogoTheme?: "dark" | "light";
  color: string;
  keyUrl: string;
}

/** Where a provider's model list comes from: OpenRouter's own list, or the gateway's catalogue. */
export type ModelListSource = "openrouter" | "gateway";

/** What a client is made for: the user's key, the chat transport's fetch and the provider's origin. */
export interface ChatClientOptions {
  apiKey: string;
  fetch: ChatFetch;
  origin: string;
}

/** A provider's model for one answer, with the call settings its API requires. */
export interface ChatModel {
  model: LanguageModel;
  maxOutputTokens?: number;
}

export interface AIProvider extends ProviderBase {
  /** Its API's origin: a chat host of the build's hosts file. */
  host: HostKey;
  /** Its name in the wizard's list, where that differs from the label. */
  fullLabel?: string;
  defaultModel: string;
  /** The models offered before, or instead of, a fetched list; the first is the default. */
  fallbackModels: readonly ModelOption[];
  modelList: ModelListSource;
  /** The id its API expects for a stored model id. */
  apiModelId: (model: string) => string;
  /** Its client, made from the packages of `kit`, which load with the answer generation. */
  client: (kit: ChatKit, options: ChatClientOptions) => (modelId: string) => ChatModel;
  /** Its own explanation of a failed answer, where it has one. */
  explainFailure?: (error: unknown, model: string) => Error;
}

/** Stored ids that a vendor's API knows under another name. */
export const MODEL_NAME_OVERRIDES: Readonly<Record<string, string>> = {
  "google/gemini-3-flash": "gemini-3-flash-preview",
  "google/gemini-3-pro": "gemini-3.1-pro-preview",
};

const VENDOR_PREFIX = /^(google|openai|anthropic)\//;

/** The id a vendor's own API expects: the stored id without its vendor part, or its override. */
export function vendorModelId(model: string): string {
  return Object.hasOwn(MODEL_NAME_OVERRIDES, model) ? MODEL_NAME_OVERRIDES[model] : model.replace(VENDOR_PREFIX, "");
}

// Sent to OpenRouter for attribution; a build may name its own address in the hosts file.
export const OPENROUTER_APP_TITLE = "Ovra Desktop Companion";
export const DEFAULT_PRODUCT_ADDRESS = "https://ovra.app";

export function productAddress(): string {
  return typeof __OVRA_HOSTS__ !== "undefined" && __OVRA_HOSTS__.product ? __OVRA_HOSTS__.product : DEFAULT_PRODUCT_ADDRESS;
}

/** A client factory of the kit that takes nothing but the key, the fetch and the API's base URL. */
type PlainFactory = (options: {
  apiKey: string;
  fetch: ChatFetch;
  baseURL: string;
}) => (modelId: string) => LanguageModel;

/** The client of `factory` with its API at `path` below the provider's origin, and no call settings. */
function clientAt(path: string, factory: (kit: ChatKit) => PlainFactory): AIProvider["client"] {
  return (kit, { apiKey, fetch, origin }) => {
    const provider = factory(kit)({ apiKey, fetch, baseURL: `${origin}${path}` });
    return (modelId) => ({ model: provider(modelId) });
  };
}

export const AI_PROVIDERS: readonly AIProvider[] = [
  {
    id: "google",
    label: "Gemini",
    fullLabel: "Google Gemini",
    icon: "✦",
    iconPath: "/images/gemini.webp",
    color: "text-blue-400",
    keyUrl: "https://aistudio.google.com/apikey",
    host: "gemini",
    defaultModel: "google/gemini-2.5-flash",
    fallbackModels: [
      { value: "google/gemini-2.5-flash", label: "Gemini 2.5 Flash", description: "Fast and efficient" },
      { value: "google/gemini-2.5-pro", label: "Gemini 2.5 Pro", description: "Most capable" },
      { value: "google/gemini-2.0-flash", label: "Gemini 2.0 Flash", description: "Previous generation" },
    ],
    modelList: "gateway",
    apiModelId: vendorModelId,
    client: clientAt("/v1beta", (kit) => kit.createGoogleGenerativeAI),
  },
  {
    id: "openai",
    label: "OpenAI",
    icon: "◎",
    iconPath: "/images/openai.png",
    iconPathLight: "/images/openai_light.webp",
    // Its default logo is dark, so the alternative serves the dark theme.
    alternativeLogoTheme: "dark",
    color: "text-emerald-400",
    keyUrl: "https://platform.openai.com/api-keys",
    host: "openai",
    defaultModel: "openai/gpt-4o",
    fallbackModels: [
      { value: "openai/gpt-4o", label: "GPT-4o", description: "Latest multimodal model" },
      { value: "openai/gpt-4o-mini", label: "GPT-4o Mini", description: "Fast and affordable" },
      { value: "openai/gpt-4-turbo", label: "GPT-4 Turbo", description: "Previous flagship" },
    ],
    modelList: "gateway",
    apiModelId: vendorModelId,
    client: clientAt("/v1", (kit) => kit.createOpenAI),
  },
  {
    id: "anthropic",
    label: "Anthropic",
    icon: "◈",
    iconPath: "/images/claude.svg",
    color: "text-orange-400",
    keyUrl: "https://console.anthropic.com/settings/keys",
    host: "anthropic",
    defaultModel: "anthropic/claude-sonnet-4-5",
    fallbackModels: [
      { value: "anthropic/claude-sonnet-4-5", label: "Claude Sonnet 4.5", description: "Balanced performance" },
      { value: "anthropic/claude-opus-4-5", label: "Claude Opus 4.5", description: "Most capable" },
      { value: "anthropic/claude-haiku-4-5", label: "Claude Haiku 4.5", description: "Fast and efficient" },
    ],
    modelList: "gateway",
    apiModelId: vendorModelId,
    // Its API requires an output limit on every request.
    client: (kit, { apiKey, fetch, origin }) => {
      const anthropic = kit.createAnthropic({ apiKey, fetch, baseURL: `${origin}/v1` });
      return (modelId) => ({ model: anthropic(modelId), maxOutputTokens: kit.anthropicOutputLimit(modelId) });
    },
  },
  {
    id: "openrouter",
    label: "OpenRouter",
    icon: "⚡",
    iconPath: "/images/openrouter.png",
    iconPathLight: "/images/openrouter_light.png",
    color: "text-purple-400",
    keyUrl: "https://openrouter.ai/settings/keys",
    host: "openrouter",
    defaultModel: "anthropic/claude-3.7-sonnet",
    fallbackModels: [
      {
        value: "anthropic/claude-3.7-sonnet",
        label: "Claude 3.7 Sonnet",
        description: "Balanced performance with vision support",
      },
      { value: "openai/gpt-4o", label: "GPT-4o", description: "Latest multimodal model with vision" },
      {
        value: "google/gemini-2.0-flash-exp:free",
        label: "Gemini 2.0 Flash",
        description: "Fast and free with vision support",
      },
      { value: "anthropic/claude-opus-4", label: "Claude Opus 4", description: "Most capable with vision support" },
      { value: "google/gemini-2.5-pro-exp", label: "Gemini 2.5 Pro", description: "Advanced reasoning with vision" },
    ],
    modelList: "openrouter",
    // It routes by the stored id itself, vendor part and all.
    apiModelId: (model) => model,
    client: (kit, { apiKey, fetch, origin }) => {
      const openrouter = kit.createOpenRouter({
        apiKey,
        fetch,
        baseURL: `${origin}/api/v1`,
        headers: { "HTTP-Referer": productAddress(), "X-Title": OPENROUTER_APP_TITLE },
      });
      return (modelId) => ({ model: openrouter(modelId) });
    },
    explainFailure: rewriteOpenRouterFailure,
  },
];

export interface AudioProvider extends ProviderBase {
  transcriptionModels: readonly ModelChoice[];
  speechModels: readonly ModelChoice[];
  defaultTranscriptionModel: string;
  defaultSpeechModel: string;
}

export const AUDIO_PROVIDERS: readonly AudioProvider[] = [
  {
    id: "openai",
    label: "OpenAI",
    icon: "◎",
    iconPath: "/images/openai.png",
    iconPathLight: "/images/openai_light.webp",
    alternativeLogoTheme: "dark",
    color: "text-emerald-400",
    keyUrl: "https://platform.openai.com/api-keys",
    transcriptionModels: [
      { value: "openai/whisper-1", label: "Whisper-1" },
      { value: "openai/gpt-4o-transcribe", label: "GPT-4o Transcribe" },
      { value: "openai/gpt-4o-mini-transcribe", label: "GPT-4o Mini Transcribe" },
    ],
    speechModels: [
      { value: "openai/tts-1", label: "TTS-1 (Fast)" },
      { value: "openai/tts-1-hd", label: "TTS-1 HD (High Quality)" },
    ],
    defaultTranscriptionModel: "openai/whisper-1",
    defaultSpeechModel: "openai/tts-1",
  },
  {
    id: "elevenlabs",
    label: "ElevenLabs",
    icon: "♪",
    iconPath: "/images/elevenlabs.png",
    iconPathLight: "/images/elevenlabs_light.png",
    color: "text-purple-400",
    keyUrl: "https://elevenlabs.io/app/settings/api-keys",
    transcriptionModels: [
      { value: "elevenlabs/scribe_v1", label: "Scribe v1" },
      { value: "elevenlabs/scribe_v1_experimental", label: "Scribe v1 Experimental" },
    ],
    speechModels: [
      { value: "elevenlabs/eleven_turbo_v2_5", label: "Turbo v2.5 (Fast)" },
      { value: "elevenlabs/eleven_flash_v2_5", label: "Flash v2.5" },
      { value: "elevenlabs/eleven_multilingual_v2", label: "Multilingual v2" },
    ],
    defaultTranscriptionModel: "elevenlabs/scribe_v1",
    defaultSpeechModel: "elevenlabs/eleven_turbo_v2_5",
  },
  {
    id: "groq",
    label: "Groq",
    icon: "⚡",
    iconPath: "/images/grok.webp",
    iconPathLight: "/images/grok_light.png",
    color: "text-yellow-400",
    keyUrl: "https://console.groq.com/keys",
    transcriptionModels: [
      { value: "groq/whisper-large-v3-turbo", label: "Whisper Large v3 Turbo" },
      { value: "groq/whisper-large-v3", label: "Whisper Large v3" },
    ],
    speechModels: [],
    defaultTranscriptionModel: "groq/whisper-large-v3-turbo",
    defaultSpeechModel: "",
  },
];

export const FALLBACK_MODELS: Readonly<Record<string, readonly ModelOption[]>> = Object.fromEntries(
  AI_PROVIDERS.map((provider) => [provider.id, provider.fallbackModels]),
);

export function findAIProvider(id: string): AIProvider | undefined {
  return AI_PROVIDERS.find((p) => p.id === id);
}

export function findAudioProvider(id: string): AudioProvider | undefined {
  return AUDIO_PROVIDERS.find((p) => p.id === id);
}

/** The static list of a provider; empty for an id that has none. */
export function fallbackModels(providerId: string): ModelOption[] {
  return [...(findAIProvider(providerId)?.fallbackModels ?? [])];
}
