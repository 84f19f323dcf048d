// The provider client for one answer: the user's key, the chat transport and the build's host.
import type { LanguageModel } from "ai";

import type { HostKey } from "../../lib/hosts";
import { findAIProvider } from "../../settings/providers";
import * as kit from "./chatKit";
import { normalizeModelName } from "./models";
import type { StreamSettings } from "./settings";

export type ChatFetch = typeof globalThis.fetch;

/** Origins of the chat APIs by host key: the build's hosts, or a test's fakes of some of them. */
export type ChatHosts = Readonly<Partial<Record<HostKey, string>>>;

export interface ChatTransport {
  fetch: ChatFetch;
  hosts: ChatHosts;
}

export interface ProviderModel {
  model: LanguageModel;
  /** The id the provider is asked for. */
  modelId: string;
  /** The output limit its API requires, where it requires one. */
  maxOutputTokens?: number;
}

export function getProviderModel(settings: StreamSettings, transport: ChatTransport): ProviderModel {
  const { provider, apiKey } = settings;
  console.log("[getProviderModel]", { provider, hasApiKey: apiKey !== "", apiKeyLength: apiKey.length });
  const record = findAIProvider(provider);
  if (!record) throw new Error(`Unsupported provider: ${provider}`);
  const origin = transport.hosts[record.host];
  if (origin === undefined) throw new Error(`No host for provider: ${provider}`);
  const make = record.client(kit, { apiKey, fetch: transport.fetch, origin });
  const modelId = normalizeModelName(settings.model, provider);
  return { ...make(modelId), modelId };
}
