import { Moon, Sun } from "lucide-react";
import type { Theme } from "./theme";

/** The settings header's theme button: a moon in the light theme, a sun otherwise. */
export function ThemeToggle({ theme = "dark", onToggle }: { theme?: Theme; onToggle: () => void }) {
  const light = theme === "light";
  return (
    <button
      type="button"
      title={`Switch to ${light ? "dark" : "light"} mode`}
      aria-label={`Switch to ${light ? "dark" : "light"} mode`}
      onClick={onToggle}
      className={`titlebar-no-drag group flex h-9 w-9 items-center justify-center rounded-full border transition-colors ${
        light ? "border-black/10 text-black/60 hover:bg-black/5" : "border-white/10 text-white/60 hover:bg-white/10"
      }`}
    >
      {light ? (
        <Moon size={16} data-icon="moon" />
      ) : (
        <Sun size={16} data-icon="sun" className="transition-transform duration-300 group-hover:rotate-90" />
      )}
    </button>
  );
}
