import { act, fireEvent, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hotkeyFromKey, useHotkeyRecorder, type RecordedKey } from "./hotkeyRecorder";

const press = (key: string, held: Partial<Omit<RecordedKey, "key">> = {}): RecordedKey => ({
  key,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...held,
});

describe("hotkeyFromKey", () => {
  it.each([
    [press(" "), "Space"],
    [press(" ", { altKey: true }), "Alt+Space"],
    [press("a", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+A"],
    [press("k", { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), "Ctrl+Alt+Shift+Meta+K"],
    [press("!", { shiftKey: true }), "Shift+!"],
    [press("Escape"), "Escape"],
    [press("F9"), "F9"],
    [press("arrowUp", { ctrlKey: true }), "Ctrl+ArrowUp"],
    [press("Shift", { shiftKey: true }), null],
    [press("Control", { ctrlKey: true }), null],
  ])("%o records %j", (event, text) => {
    expect(hotkeyFromKey(event)).toBe(text);
  });
});

describe("useHotkeyRecorder", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "log").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function recorder() {
    const onRecorded = vi.fn();
    const onCancel = vi.fn();
    const hook = renderHook(({ recording }) => useHotkeyRecorder(recording, onRecorded, onCancel), {
      initialProps: { recording: true },
    });
    return { onRecorded, onCancel, hook };
  }

  it("ignores keys in its first 100 ms, then records the first key that is not a modifier", () => {
    const { onRecorded, onCancel } = recorder();
    fireEvent.keyDown(window, { key: "x" });
    fireEvent.click(document.body);
    act(() => vi.advanceTimersByTime(99));
    fireEvent.keyDown(window, { key: "y" });
    expect(onRecorded).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    fireEvent.keyDown(window, { key: "Control", ctrlKey: true });
    fireEvent.keyDown(window, { key: "Shift", ctrlKey: true, shiftKey: true });
    expect(onRecorded).not.toHaveBeenCalled();
    const event = new KeyboardEvent("keydown", { key: "A", ctrlKey: true, shiftKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(onRecorded).toHaveBeenCalledWith("Ctrl+Shift+A");
    expect(onCancel).not.toHaveBeenCalled();
  });

  it("a click cancels; once stopped nothing is heard", () => {
    const { onRecorded, onCancel, hook } = recorder();
    act(() => vi.advanceTimersByTime(100));
    fireEvent.click(document.body);
    expect(onCancel).toHaveBeenCalledTimes(1);
    hook.rerender({ recording: false });
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(document.body);
    expect(onRecorded).not.toHaveBeenCalled();
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("stopping before it is armed installs nothing", () => {
    const { onRecorded, hook } = recorder();
    hook.rerender({ recording: false });
    act(() => vi.advanceTimersByTime(500));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onRecorded).not.toHaveBeenCalled();
  });
});
