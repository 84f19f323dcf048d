import { describe, expect, it } from "vitest";

import { createInternals } from "./internals";

// A host that answers nothing: each call's fetch settles only when its signal aborts.
function silentHost(): { fetch: (input: string, init: RequestInit) => Promise<Response>; started: string[] } {
  const started: string[] = [];
  const fetch = (input: string, init: RequestInit) =>
    new Promise<Response>((_resolve, reject) => {
      started.push(input);
      init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
    });
  return { fetch, started };
}

describe("calls the host can no longer answer", () => {
  it("reject with the host's reason, and later calls go out as usual", async () => {
    const host = silentHost();
    const bridge = createInternals({ invokeKey: "k", label: "main" }, host.fetch);
    const read = bridge.invoke("plugin:http|fetch_read_body", { rid: 1 });
    const emit = bridge.invoke("plugin:event|emit", { event: "stream-token" });
    await Promise.resolve();
    bridge.callsLost("The network process ended");
    await expect(read).rejects.toBe("The network process ended");
    await expect(emit).rejects.toBe("The network process ended");

    const answering = async () => new Response("42", { headers: { "Content-Type": "application/json" } });
    const ok = createInternals({ invokeKey: "k", label: "main" }, answering);
    ok.callsLost("nothing under way");
    await expect(ok.invoke("next")).resolves.toBe(42);
  });
});
