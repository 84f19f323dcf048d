import { internals } from "./internals";

// Calls a host command or a "plugin:" service command; rejects with the host's error text.
export function invoke<T = unknown>(command: string, args?: unknown): Promise<T> {
  return internals().invoke<T>(command, args);
}
