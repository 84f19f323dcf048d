// Chat requests of the running program: sent by the host's HTTP service to the build's hosts.
import { fetch as hostFetch } from "../../lib/http";
import type { ChatFetch, ChatTransport } from "./providers";

export function hostTransport(): ChatTransport {
  return { fetch: hostFetch as ChatFetch, hosts: __OVRA_HOSTS__ };
}
