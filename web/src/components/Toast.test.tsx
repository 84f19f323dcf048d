import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { Toast, ToastContainer } from "./Toast";
import { useToasts } from "./useToasts";

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});
afterEach(() => vi.useRealTimers());

describe("useToasts", () => {
  it("appends toasts of each type with distinct ids, also within one millisecond", () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    const { result } = renderHook(() => useToasts());
    let ids: string[] = [];
    act(() => {
      ids = [
        result.current.showToast("plain"),
        result.current.success("saved"),
        result.current.error("failed"),
        result.current.info("note"),
      ];
    });
    expect(new Set(ids).size).toBe(4);
    for (const id of ids) expect(id).toMatch(/^toast-1700000000000-0\.\d+/);
    expect(result.current.toasts.map((t) => [t.message, t.type])).toEqual([
      ["plain", "info"],
      ["saved", "success"],
      ["failed", "error"],
      ["note", "info"],
    ]);
    act(() => result.current.hideToast(ids[1]!));
    expect(result.current.toasts.map((t) => t.message)).toEqual(["plain", "failed", "note"]);
  });
});

describe("Toast", () => {
  it("closes once after its duration, however often its parent re-renders", () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    const { rerender } = render(<Toast message="Saved" type="success" onClose={onClose} />);
    act(() => vi.advanceTimersByTime(1500));
    rerender(<Toast message="Saved" type="success" onClose={() => onClose()} />);
    act(() => vi.advanceTimersByTime(1499));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(10_000));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("stays without a duration and closes from its button at once", () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    render(<Toast message="Sticky" type="error" onClose={onClose} duration={0} />);
    act(() => vi.advanceTimersByTime(60_000));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close notification" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("alert")).toHaveTextContent("Sticky");
  });
});

describe("ToastContainer", () => {
  it("draws each entry and closes it by id", () => {
    const onClose = vi.fn();
    render(
      <ToastContainer
        toasts={[
          { id: "toast-1-0.1", message: "One", type: "info" },
          { id: "toast-1-0.2", message: "Two", type: "error" },
        ]}
        onClose={onClose}
      />,
    );
    expect(screen.getByText("One")).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole("button", { name: "Close notification" })[1]!);
    expect(onClose).toHaveBeenCalledWith("toast-1-0.2");
  });
});
