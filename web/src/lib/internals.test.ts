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

  // The host tells of lost calls once they are all under way, and an error path calls again at once
  // (the answer pipeline hides the spinner and sends its error line): those calls are the host's to answer.
  it("leave the calls made by the rejections' handlers to be answered", async () => {
    const host = silentHost();
    let answer = false;
    const echo = (input: string) => new Response(JSON.stringify(input), { headers: { "Content-Type": "application/json" } });
    const fetch = (input: string, init: RequestInit) => (answer ? Promise.resolve(echo(input)) : host.fetch(input, init));
    const bridge = createInternals({ invokeKey: "k", label: "main" }, fetch);
    const errorPath = (command: string) =>
      bridge.invoke(command).then(
        () => "answered",
        (reason: unknown) => {
          answer = true;
          return Promise.all([reason, bridge.invoke("hide_loading_spinner"), bridge.invoke("plugin:event|emit")]);
        },
      );
    const pending = [errorPath("plugin:http|fetch_read_body"), errorPath("plugin:event|emit")];
    await Promise.resolve();
    bridge.callsLost("lost");
    const ipc = "ipc://localhost/";
    for (const settled of await Promise.all(pending)) {
      expect(settled).toEqual(["lost", `${ipc}hide_loading_spinner`, `${ipc}plugin%3Aevent%7Cemit`]);
    }
  });
});

describe("a page kept for a later show", () => {
  it("waits for its next show and drops the handlers the host forgot", async () => {
    const bridge = createInternals({ invokeKey: "k", label: "input-textarea", spare: true }, silentHost().fetch);
    const heard: string[] = [];
    const old = bridge.registerHandler((event) => heard.push(event));
    bridge.shown();
    await bridge.whenShown();
    let startedOver = 0;
    bridge.onStartOver(() => (startedOver += 1));

    bridge.startOver();
    expect(startedOver).toBe(1);
    bridge.dispatch({ event: "ask-hotkey-triggered", payload: null, handlers: [old] });
    expect(heard).toEqual([]);
    // Its unlisten finds nothing left to tell the host.
    expect(bridge.unregisterHandler(old)).toBe(false);

    let shownAgain = false;
    void bridge.whenShown().then(() => (shownAgain = true));
    await Promise.resolve();
    expect(shownAgain).toBe(false);
    bridge.shown();
    await Promise.resolve();
    expect(shownAgain).toBe(true);

    const next = bridge.registerHandler((event) => heard.push(event));
    bridge.dispatch({ event: "ask-hotkey-triggered", payload: null, handlers: [next] });
    expect(heard).toEqual(["ask-hotkey-triggered"]);
  });
});
