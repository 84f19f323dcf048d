import { AnimatePresence, motion } from "motion/react";
import { ChevronDown } from "lucide-react";
import type { ReactNode } from "react";
import type { Theme } from "./theme";

export interface AdvancedSectionProps {
  open: boolean;
  onToggle: () => void;
  children: ReactNode;
  theme?: Theme;
  compact?: boolean;
}

/** A folding section for the less-used model settings. */
export function AdvancedSection({ open, onToggle, children, theme = "dark", compact = false }: AdvancedSectionProps) {
  const light = theme === "light";
  const tone = light
    ? compact ? "text-black/60 hover:text-black/80" : "text-black/50 hover:text-black/70"
    : compact ? "text-white/60 hover:text-white/80" : "text-white/50 hover:text-white/70";
  return (
    <div>
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className={`flex items-center gap-1 text-xs font-medium transition-colors ${tone}`}
      >
        {open ? "Hide advanced" : "Advanced model settings"}
        <ChevronDown size={12} className={`transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      <AnimatePresence initial={false}>
        {open && (
          <motion.div
            initial={{ height: 0, opacity: 0 }}
            animate={{ height: "auto", opacity: 1 }}
            exit={{ height: 0, opacity: 0 }}
            transition={{ duration: 0.25, ease: "easeInOut" }}
            className="overflow-hidden"
          >
            <div className={compact ? "pt-2" : "pt-4"}>{children}</div>
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
