import { beforeEach, describe, expect, it } from "vitest";

import { PENDING_ERROR_LIFETIME_MS, setPendingSpinnerError, takePendingSpinnerError } from "./pendingError";

describe("pending spinner error", () => {
  beforeEach(() => localStorage.clear());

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
