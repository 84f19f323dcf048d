// Chat requests of the running program: sent by the host's HTTP service to the build's hosts.
import { fetch as hostFetch } from "../../lib/http";
import type { ChatFetch, ChatHosts, ChatTransport } from "./providers";

export function hostTransport(): ChatTransport {
  const hosts: ChatHosts = {
    gemini: __OVRA_HOSTS__.gemini,
    openai: __OVRA_HOSTS__.openai,
    anthropic: __OVRA_HOSTS__.anthropic,
    openrouter: __OVRA_HOSTS__.openrouter,
  };
  return { fetch: hostFetch as ChatFetch, hosts };
}
