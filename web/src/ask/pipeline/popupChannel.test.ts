import { describe, expect, it } from "vitest";

import { PopupChannel } from "./popupChannel";

/** A host whose sends stay in flight until the test lets the oldest one finish. */
function slowHost() {
  const sent: string[] = [];
  const inFlight: Array<() => void> = [];
  const emit = (name: string, payload: unknown) => {
    sent.push(name === "stream-token" ? (payload as { token: string }).token : `<${name}>`);
    return new Promise<void>((resolve) => inFlight.push(resolve));
  };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    sent,
    channel: new PopupChannel(emit),
    /** Lets queued work run, so that the next send is in flight. */
    started: settle,
    /** Finishes the send in flight and lets the next one start. */
    async finishOne() {
      await settle();
      inFlight.shift()?.();
      await settle();
    },
    async finishAll() {
      for (let round = 0; round < 20 && (inFlight.length > 0 || round === 0); round++) await this.finishOne();
    },
  };
}

describe("PopupChannel", () => {
  it("sends the pieces that arrive while a send is in flight as one event, in order", async () => {
    const host = slowHost();
    void host.channel.open();
    host.channel.text("The ");
    await host.started();
    host.channel.text("quick ");
    host.channel.text("brown ");
    expect(host.sent).toEqual(["The "]);
    await host.finishOne();
    expect(host.sent).toEqual(["The ", "quick brown "]);
    host.channel.text("fox");
    void host.channel.complete();
    await host.finishAll();
    expect(host.sent).toEqual(["The ", "quick brown ", "fox", "<stream-complete>"]);
  });

  it("holds everything until the popup listens, then sends the held text as one event before the rest", async () => {
    const host = slowHost();
    host.channel.text("Partial ");
    host.channel.text("answer");
    void host.channel.event("stream-token", { token: "❌ Error: Network error." });
    void host.channel.complete();
    void host.channel.event("session-context-updated", { goal: "g", exchangeCount: 1, hasHistory: true });
    await host.finishAll();
    expect(host.sent).toEqual([]);
    void host.channel.open();
    await host.finishAll();
    expect(host.sent).toEqual(["Partial answer", "❌ Error: Network error.", "<stream-complete>", "<session-context-updated>"]);
  });

  it("keeps a piece that follows another event after it", async () => {
    const host = slowHost();
    void host.channel.open();
    host.channel.text("one ");
    host.channel.text("two ");
    host.channel.text("three ");
    void host.channel.event("session-context-updated", { goal: "g", exchangeCount: 1, hasHistory: true });
    host.channel.text("four");
    await host.finishAll();
    expect(host.sent).toEqual(["one ", "two three ", "<session-context-updated>", "four"]);
  });

  it("sends stream-complete once, however often the answer ends", async () => {
    const host = slowHost();
    void host.channel.open();
    void host.channel.complete();
    void host.channel.complete();
    await host.finishAll();
    expect(host.sent).toEqual(["<stream-complete>"]);
  });

  it("sends nothing more once closed; the send in flight is not taken back", async () => {
    const host = slowHost();
    void host.channel.open();
    host.channel.text("one ");
    await host.started();
    host.channel.text("two ");
    host.channel.close();
    host.channel.text("three");
    void host.channel.complete();
    await host.finishAll();
    expect(host.sent).toEqual(["one "]);
  });
});
