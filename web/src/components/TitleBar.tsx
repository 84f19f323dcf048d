import { Minus, X } from "lucide-react";
import { getCurrentWindow } from "../lib/window";
import type { Theme } from "./theme";

async function windowAction(action: "minimize" | "close"): Promise<void> {
  try {
    await getCurrentWindow()[action]();
  } catch (error) {
    console.error(action === "minimize" ? "Failed to minimize:" : "Failed to close:", error);
  }
}

/** The borderless main window's own title bar: its drag area, caption and window buttons. */
export function TitleBar({ theme = "dark" }: { theme?: Theme }) {
  const light = theme === "light";
  const button = `titlebar-no-drag flex h-7 w-7 items-center justify-center rounded-full transition-colors ${
    light ? "text-black/50 hover:bg-black/5" : "text-white/50 hover:bg-white/10"
  }`;
  return (
    <header
      className={`titlebar-drag fixed inset-x-0 top-0 z-[1000] flex h-12 select-none items-center justify-between rounded-t-[1.5rem] border-b px-5 backdrop-blur-xl ${
        light ? "border-black/5 bg-white/60" : "border-white/5 bg-background-6/60"
      }`}
    >
      <div className="flex items-center gap-2.5">
        <span className="relative flex h-2 w-2">
          <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-gradient-to-br from-ovra-coral to-zelt-purple opacity-60 blur-[1px]" />
          <span className="animate-pulse-slow relative inline-flex h-2 w-2 rounded-full bg-gradient-to-br from-ovra-coral to-zelt-purple" />
        </span>
        <span
          className={`text-[10px] font-bold uppercase tracking-[0.25em] ${light ? "text-black/70" : "text-white/70"}`}
        >
          Ovra<span className={`font-light ${light ? "text-black/40" : "text-white/40"}`}>OS</span>
        </span>
      </div>
      <div className="flex items-center gap-1.5">
        <button type="button" aria-label="Minimize" className={button} onClick={() => void windowAction("minimize")}>
          <Minus size={14} />
        </button>
        <button
          type="button"
          aria-label="Close"
          className={`${button} hover:bg-ovra-coral/20 hover:text-ovra-coral`}
          onClick={() => void windowAction("close")}
        >
          <X size={14} />
        </button>
      </div>
    </header>
  );
}
