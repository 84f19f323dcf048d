// The colour theme, stored for every page under one local-storage key.
import { useCallback, useState } from "react";

export const THEME_STORAGE_KEY = "ovra-theme";
export const DEFAULT_THEME = "dark";

/** "dark" or "light"; a stored value other than these is kept as it is (most surfaces then look dark). */
export type Theme = "dark" | "light" | (string & {});

export function readStoredTheme(): Theme {
  try {
    return localStorage.getItem(THEME_STORAGE_KEY) ?? DEFAULT_THEME;
  } catch {
    return DEFAULT_THEME;
  }
}

export function storeTheme(theme: Theme): void {
  try {
    localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch (error) {
    console.error("Failed to save theme:", error);
  }
}

export function nextTheme(theme: Theme): Theme {
  return theme === "dark" ? "light" : "dark";
}

/** The theme read once when the page starts, and the toggle that switches and stores it. */
export function useTheme(): { theme: Theme; toggleTheme: () => void } {
  const [theme, setTheme] = useState<Theme>(readStoredTheme);
  const toggleTheme = useCallback(() => {
    const next = nextTheme(theme);
    setTheme(next);
    storeTheme(next);
  }, [theme]);
  return { theme, toggleTheme };
}
