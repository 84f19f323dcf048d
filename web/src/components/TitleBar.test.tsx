import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { getCurrentWindow } from "../lib/window";
import { TitleBar } from "./TitleBar";

vi.mock("../lib/window", () => ({ getCurrentWindow: vi.fn() }));

function fakeWindow(failure?: Error) {
  const action = () => vi.fn(() => (failure ? Promise.reject(failure) : Promise.resolve()));
  const win = { minimize: action(), close: action() };
  vi.mocked(getCurrentWindow).mockReturnValue(win as unknown as ReturnType<typeof getCurrentWindow>);
  return win;
}

afterEach(() => vi.restoreAllMocks());

describe("TitleBar", () => {
  it("is the drag area and its buttons are not", () => {
    const { container } = render(<TitleBar />);
    expect(container.firstElementChild).toHaveClass("titlebar-drag");
    for (const name of ["Minimize", "Close"]) expect(screen.getByRole("button", { name })).toHaveClass("titlebar-no-drag");
    expect(container).toHaveTextContent("OvraOS");
  });

  it.each([
    ["Minimize", "minimize"],
    ["Close", "close"],
  ] as const)("%s asks the window service", async (name, action) => {
    const win = fakeWindow();
    render(<TitleBar />);
    await userEvent.setup().click(screen.getByRole("button", { name }));
    expect(win[action]).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Minimize", "Failed to minimize:"],
    ["Close", "Failed to close:"],
  ])("a failure of %s is only logged", async (name, message) => {
    const failure = new Error("window gone");
    fakeWindow(failure);
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<TitleBar theme="light" />);
    await userEvent.setup().click(screen.getByRole("button", { name }));
    await waitFor(() => expect(logged).toHaveBeenCalledWith(message, failure));
  });
});
