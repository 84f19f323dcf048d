import { act, render, renderHook, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { nextTheme, readStoredTheme, THEME_STORAGE_KEY, useTheme } from "./theme";
import { ThemeToggle } from "./ThemeToggle";

beforeEach(() => localStorage.clear());

function SettingsHeader() {
  const { theme, toggleTheme } = useTheme();
  return <ThemeToggle theme={theme} onToggle={toggleTheme} />;
}

describe("theme", () => {
  it.each([
    [null, "dark"],
    ["light", "light"],
    ["dark", "dark"],
    ["sepia", "sepia"],
  ])("stored %j reads as %j", (stored, theme) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readStoredTheme()).toBe(theme);
  });

  it.each([
    ["dark", "light"],
    ["light", "dark"],
    ["sepia", "dark"],
  ])("%s switches to %s", (from, to) => {
    expect(nextTheme(from)).toBe(to);
  });

  it("toggles, stores the choice and is read back by the next page", () => {
    const { result } = renderHook(() => useTheme());
    expect(result.current.theme).toBe("dark");
    act(() => result.current.toggleTheme());
    expect(result.current.theme).toBe("light");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");
    expect(renderHook(() => useTheme()).result.current.theme).toBe("light");
  });

  it("the button names the mode it switches to and shows a moon only in the light theme", async () => {
    const user = userEvent.setup();
    const { container } = render(<SettingsHeader />);
    const button = screen.getByRole("button");
    expect(button).toHaveAttribute("title", "Switch to light mode");
    expect(container.querySelector('[data-icon="sun"]')).not.toBeNull();
    await user.click(button);
    expect(button).toHaveAttribute("title", "Switch to dark mode");
    expect(container.querySelector('[data-icon="moon"]')).not.toBeNull();
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");
  });
});
