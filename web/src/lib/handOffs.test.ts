import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  INPUT_SURFACE_KEY,
  PENDING_ERROR_LIFETIME_MS,
  REPLY_CONTEXT_KEY,
  setInputSurface,
  setPendingSpinnerError,
  storeReplyContext,
  takeInputSurfaceError,
  takePendingSpinnerError,
  takeReplyContext,
} from "./handOffs";

const NOW = 1_700_000_000_000;

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("pending spinner error", () => {
  it.each([
    ["fresh", 0, "Failed to capture final screenshot"],
    ["at the limit", PENDING_ERROR_LIFETIME_MS, "Failed to capture final screenshot"],
    ["stale", PENDING_ERROR_LIFETIME_MS + 1, null],
  ])("is taken once when %s", (_name, age, expected) => {
    setPendingSpinnerError("Failed to capture final screenshot", 1000);
    expect(takePendingSpinnerError(1000 + age)).toBe(expected);
    expect(takePendingSpinnerError(1000 + age)).toBeNull();
  });

  it("ignores a malformed entry", () => {
    localStorage.setItem("ovra_pending_spinner_error", "{not json");
    expect(takePendingSpinnerError()).toBeNull();
  });
});

describe("input surface", () => {
  it("is written by the controller and read once by the card", () => {
    setInputSurface("text", "Add an AI API key in Settings to ask questions.");
    expect(JSON.parse(localStorage.getItem(INPUT_SURFACE_KEY)!)).toEqual({
      questionMode: "text",
      errorMessage: "Add an AI API key in Settings to ask questions.",
    });
    expect(takeInputSurfaceError()).toBe("Add an AI API key in Settings to ask questions.");
    expect(localStorage.getItem(INPUT_SURFACE_KEY)).toBeNull();
    expect(takeInputSurfaceError()).toBeNull();
  });

  it("with a null error shows nothing and is removed all the same", () => {
    setInputSurface("audio", null);
    expect(takeInputSurfaceError()).toBeNull();
    expect(localStorage.getItem(INPUT_SURFACE_KEY)).toBeNull();
  });

  it("that does not parse is ignored and stays", () => {
    localStorage.setItem(INPUT_SURFACE_KEY, "{oops");
    expect(takeInputSurfaceError()).toBeNull();
    expect(localStorage.getItem(INPUT_SURFACE_KEY)).toBe("{oops");
  });
});

describe("reply context", () => {
  it("is shown by exactly one card", () => {
    storeReplyContext("The answer so far", NOW);
    expect(JSON.parse(localStorage.getItem(REPLY_CONTEXT_KEY)!)).toEqual({ lastMessage: "The answer so far", timestamp: NOW });
    expect(takeReplyContext("[InputApp]")).toBe("The answer so far");
    expect(takeReplyContext("[ListeningApp]")).toBeNull();
  });

  it("that does not parse is logged by the reading page and stays", () => {
    localStorage.setItem(REPLY_CONTEXT_KEY, "{oops");
    expect(takeReplyContext("[ListeningApp]")).toBeNull();
    expect(console.error).toHaveBeenCalledWith("[ListeningApp] Error loading reply context:", expect.anything());
    expect(localStorage.getItem(REPLY_CONTEXT_KEY)).toBe("{oops");
  });
});

describe("a letter that storage refuses", () => {
  it.each([
    ["the reply context", () => storeReplyContext("The answer so far", NOW), "[Popup] Error storing reply context:"],
    ["the input surface", () => setInputSurface("text", null), null],
    ["the spinner error", () => setPendingSpinnerError("Failed to capture final screenshot", NOW), null],
  ])("%s is dropped without stopping the writer", (_name, write, line) => {
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    expect(write).not.toThrow();
    expect(localStorage.setItem).toHaveBeenCalledTimes(1);
    if (line === null) expect(console.error).not.toHaveBeenCalled();
    else expect(console.error).toHaveBeenCalledWith(line, expect.any(DOMException));
  });
});
