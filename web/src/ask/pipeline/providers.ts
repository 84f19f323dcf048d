// The provider client for one answer: the user's key, the chat transport and the build's host.
import { createAnthropic } from "@ai-sdk/anthropic";
import { createGoogleGenerativeAI } from "@ai-sdk/google";
import { createOpenAI } from "@ai-sdk/openai";
import { createOpenRouter } from "@openrouter/ai-sdk-provider";
import type { LanguageModel } from "ai";

import { normalizeModelName } from "./models";
import type { StreamSettings } from "./settings";

export type ChatFetch = typeof globalThis.fetch;

/** Origins of the chat APIs; the build's hosts file names them. */
export interface ChatHosts {
  gemini: string;
  openai: string;
  anthropic: string;
  openrouter: string;
}

export interface ChatTransport {
  fetch: ChatFetch;
  hosts: ChatHosts;
}

// Sent to OpenRouter for attribution; a build may name its own address in the hosts file.
export const OPENROUTER_APP_TITLE = "Ovra Desktop Companion";
export const DEFAULT_PRODUCT_ADDRESS = "https://ovra.app";

export function productAddress(): string {
  return typeof __OVRA_HOSTS__ !== "undefined" && __OVRA_HOSTS__.product ? __OVRA_HOSTS__.product : DEFAULT_PRODUCT_ADDRESS;
}

export interface ProviderModel {
  model: LanguageModel;
  /** The id the provider is asked for. */
  modelId: string;
}

export function getProviderModel(settings: StreamSettings, transport: ChatTransport): ProviderModel {
  const { provider, apiKey } = settings;
  const make = client(provider, apiKey, transport);
  const modelId = normalizeModelName(settings.model, provider);
  return { model: make(modelId), modelId };
}

function client(provider: string, apiKey: string, transport: ChatTransport): (modelId: string) => LanguageModel {
  const { fetch, hosts } = transport;
  console.log("[getProviderModel]", { provider, hasApiKey: apiKey !== "", apiKeyLength: apiKey.length });
  switch (provider) {
    case "google":
      return createGoogleGenerativeAI({ apiKey, fetch, baseURL: `${hosts.gemini}/v1beta` });
    case "openai":
      return createOpenAI({ apiKey, fetch, baseURL: `${hosts.openai}/v1` });
    case "anthropic":
      return createAnthropic({ apiKey, fetch, baseURL: `${hosts.anthropic}/v1` });
    case "openrouter":
      return createOpenRouter({
        apiKey,
        fetch,
        baseURL: `${hosts.openrouter}/api/v1`,
        headers: { "HTTP-Referer": productAddress(), "X-Title": OPENROUTER_APP_TITLE },
      });
    default:
      throw new Error(`Unsupported provider: ${provider}`);
  }
}
