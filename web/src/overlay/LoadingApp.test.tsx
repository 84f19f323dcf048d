import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setPendingSpinnerError } from "../lib/handOffs";
import { getCurrentWindow } from "../lib/window";
import { LoadingApp } from "./LoadingApp";
import { deliver, settle, startHost, type PageHost } from "./pageTest";

vi.mock("../lib/core", () => ({ invoke: vi.fn() }));
vi.mock("../lib/eventWire", () => ({ sendEvent: vi.fn(), listenEvent: vi.fn() }));
vi.mock("../lib/window", () => ({ getCurrentWindow: vi.fn() }));

let host: PageHost;
const close = vi.fn(() => Promise.resolve());

async function open() {
  host = startHost();
  vi.mocked(getCurrentWindow).mockReturnValue({ close } as unknown as ReturnType<typeof getCurrentWindow>);
  vi.spyOn(console, "log").mockImplementation(() => {});
  render(<LoadingApp />);
  await settle();
}

beforeEach(() => {
  localStorage.clear();
  close.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("loading spinner", () => {
  it("turns until an error comes, shows it and closes its window 3 s later", async () => {
    await open();
    expect(screen.getByRole("progressbar", { name: "Loading" })).toBeInTheDocument();
    deliver(host, "show-error", "Screenshot failed");
    expect(screen.getByRole("alert")).toHaveTextContent("Screenshot failed");
    expect(screen.queryByRole("progressbar")).toBeNull();
    await settle(2_999);
    expect(close).not.toHaveBeenCalled();
    await settle(1);
    expect(close).toHaveBeenCalledTimes(1);
    expect(host.sent()).toEqual([]);
  });

  it("shows the later of two errors and closes 3 s after the first", async () => {
    await open();
    deliver(host, "show-error", "first");
    await settle(1_000);
    deliver(host, "show-error", "second");
    expect(screen.getByRole("alert")).toHaveTextContent("second");
    await settle(2_000);
    expect(close).toHaveBeenCalled();
  });

  it("shows an error left for it before it listened", async () => {
    localStorage.clear();
    setPendingSpinnerError("Capture failed", Date.now());
    await open();
    expect(screen.getByRole("alert")).toHaveTextContent("Capture failed");
    await settle(3_000);
    expect(close).toHaveBeenCalled();
  });

  it("ignores a failed close", async () => {
    close.mockRejectedValueOnce("window gone");
    await open();
    deliver(host, "show-error", "x");
    await settle(3_000);
    expect(close).toHaveBeenCalledTimes(1);
  });
});
