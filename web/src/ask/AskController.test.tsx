// The component's wiring: mounted (twice, as StrictMode does) it answers the host's events through
// the page bridge, and unmounted it listens to nothing.
import { render } from "@testing-library/react";
import { StrictMode } from "react";
import { beforeEach, expect, it, vi } from "vitest";

import { installFakeBridge } from "../lib/testing/fakeBridge";
import { listenEvent } from "../lib/eventWire";
import { AskController } from "./AskController";

vi.mock("../lib/core");
vi.mock("../lib/eventWire");

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

it("opens the input card on the Ask hotkey and removes its listeners when unmounted", async () => {
  const bridge = installFakeBridge({ load_config: () => null, show_input_textarea: () => null });
  const removed = vi.fn();
  const install = vi.mocked(listenEvent).getMockImplementation()!;
  vi.mocked(listenEvent).mockImplementation(async (event, handler) => {
    const unlisten = await install(event, handler);
    return () => {
      removed(event);
      unlisten();
    };
  });
  const view = render(
    <StrictMode>
      <AskController />
    </StrictMode>,
  );
  await vi.waitFor(() => expect(bridge.calls.filter(([, name]) => name === "load_config").length).toBeGreaterThan(0));
  bridge.send("ask-hotkey-triggered", null);
  await vi.waitFor(() => expect(bridge.calls.filter(([, name]) => name === "show_input_textarea")).toHaveLength(1));
  view.unmount();
  expect(removed.mock.calls.length).toBe(vi.mocked(listenEvent).mock.calls.length);
});
