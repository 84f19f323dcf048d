// The providers the program can use and the models it offers before any list is fetched.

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
  color: string;
  keyUrl: string;
}

export interface AIProvider extends ProviderBase {
  defaultModel: string;
}

export interface AudioProvider extends ProviderBase {
  transcriptionModels: readonly ModelChoice[];
  speechModels: readonly ModelChoice[];
  defaultTranscriptionModel: string;
  defaultSpeechModel: string;
}

export const AI_PROVIDERS: readonly AIProvider[] = [
  {
    id: "google",
    label: "Gemini",
    icon: "✦",
    iconPath: "/images/gemini.webp",
    color: "text-blue-400",
    keyUrl: "https://aistudio.google.com/apikey",
    defaultModel: "google/gemini-2.5-flash",
  },
  {
    id: "openai",
    label: "OpenAI",
    icon: "◎",
    iconPath: "/images/openai.png",
    iconPathLight: "/images/openai_light.webp",
    color: "text-emerald-400",
    keyUrl: "https://platform.openai.com/api-keys",
    defaultModel: "openai/gpt-4o",
  },
  {
    id: "anthropic",
    label: "Anthropic",
    icon: "◈",
    iconPath: "/images/claude.svg",
    color: "text-orange-400",
    keyUrl: "https://console.anthropic.com/settings/keys",
    defaultModel: "anthropic/claude-sonnet-4-5",
  },
  {
    id: "openrouter",
    label: "OpenRouter",
    icon: "⚡",
    iconPath: "/images/openrouter.png",
    iconPathLight: "/images/openrouter_light.png",
    color: "text-purple-400",
    keyUrl: "https://openrouter.ai/settings/keys",
    defaultModel: "anthropic/claude-3.7-sonnet",
  },
];

export const AUDIO_PROVIDERS: readonly AudioProvider[] = [
  {
    id: "openai",
    label: "OpenAI",
    icon: "◎",
    iconPath: "/images/openai.png",
    iconPathLight: "/images/openai_light.webp",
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

export const FALLBACK_MODELS: Readonly<Record<string, readonly ModelOption[]>> = {
  google: [
    { value: "google/gemini-2.5-flash", label: "Gemini 2.5 Flash", description: "Fast and efficient" },
    { value: "google/gemini-2.5-pro", label: "Gemini 2.5 Pro", description: "Most capable" },
    { value: "google/gemini-2.0-flash", label: "Gemini 2.0 Flash", description: "Previous generation" },
  ],
  openai: [
    { value: "openai/gpt-4o", label: "GPT-4o", description: "Latest multimodal model" },
    { value: "openai/gpt-4o-mini", label: "GPT-4o Mini", description: "Fast and affordable" },
    { value: "openai/gpt-4-turbo", label: "GPT-4 Turbo", description: "Previous flagship" },
  ],
  anthropic: [
    { value: "anthropic/claude-sonnet-4-5", label: "Claude Sonnet 4.5", description: "Balanced performance" },
    { value: "anthropic/claude-opus-4-5", label: "Claude Opus 4.5", description: "Most capable" },
    { value: "anthropic/claude-haiku-4-5", label: "Claude Haiku 4.5", description: "Fast and efficient" },
  ],
  openrouter: [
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
};

export function findAIProvider(id: string): AIProvider | undefined {
  return AI_PROVIDERS.find((p) => p.id === id);
}

export function findAudioProvider(id: string): AudioProvider | undefined {
  return AUDIO_PROVIDERS.find((p) => p.id === id);
}

/** The static list of a provider; empty for an id that has none. */
export function fallbackModels(providerId: string): ModelOption[] {
  return Object.hasOwn(FALLBACK_MODELS, providerId) ? [...FALLBACK_MODELS[providerId]] : [];
}
