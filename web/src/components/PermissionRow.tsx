import { motion } from "motion/react";
import { AlertCircle, Check } from "lucide-react";
import type { Theme } from "./theme";

export interface PermissionRowProps {
  label: string;
  granted: boolean;
  description: string;
  theme?: Theme;
}

export function PermissionRow({ label, granted, description, theme = "dark" }: PermissionRowProps) {
  const light = theme === "light";
  return (
    <div
      data-granted={granted}
      className={`flex items-center justify-between gap-4 rounded-2xl border p-4 ${
        light ? "border-black/10 bg-white/80" : "border-white/10 bg-white/5"
      }`}
    >
      <div>
        <h3 className={`font-sora text-sm ${light ? "text-black/80" : "text-white/90"}`}>{label}</h3>
        <p className={`mt-1 text-xs ${light ? "text-black/50" : "text-white/50"}`}>{description}</p>
      </div>
      <motion.div
        animate={granted ? { scale: 1, opacity: 1 } : { scale: 0.9, opacity: 0.4 }}
        transition={{ duration: 0.5 }}
        className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-xl ${
          granted ? "bg-zelt-blue/15 text-zelt-blue shadow-[0_0_16px_rgba(34,126,255,0.35)]" : light ? "bg-black/5 text-black/60" : "bg-white/5 text-white/60"
        }`}
      >
        {granted ? <Check size={18} aria-label="Granted" /> : <AlertCircle size={18} aria-label="Not granted" />}
      </motion.div>
    </div>
  );
}
