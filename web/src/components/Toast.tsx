import { AnimatePresence, motion } from "motion/react";
import { AlertCircle, Check, X } from "lucide-react";
import { useEffect, useRef } from "react";
import type { Theme } from "./theme";
import type { ToastEntry, ToastType } from "./useToasts";

export interface ToastProps {
  message: string;
  type: ToastType;
  onClose: () => void;
  /** Milliseconds until the toast closes itself; 0 or less keeps it until closed. */
  duration?: number;
  theme?: Theme;
}

const motionFrom = { opacity: 0, y: -20, scale: 0.95 };

export function Toast({ message, type, onClose, duration = 3000, theme = "dark" }: ToastProps) {
  // The wait starts when the toast appears and does not restart when its parent re-renders.
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (duration <= 0) return;
    const timer = setTimeout(() => close.current(), duration);
    return () => clearTimeout(timer);
  }, [duration]);

  const light = theme === "light";
  const accent = type === "error" ? "bg-ovra-coral" : "bg-zelt-blue";
  const iconTint = type === "error" ? "text-ovra-coral bg-ovra-coral/15" : "text-zelt-blue bg-zelt-blue/15";
  const surface =
    theme === "dark"
      ? "border-white/10 text-white/90 bg-[radial-gradient(circle_at_top_left,var(--color-background-3),var(--color-background-5))] opacity-95"
      : light
        ? "border-black/10 bg-white/95 text-black/80 shadow-lg"
        : "border-white/10 bg-background-5/95 text-white/90";

  return (
    <motion.div
      layout
      role={type === "error" ? "alert" : "status"}
      data-toast-type={type}
      initial={motionFrom}
      animate={{ opacity: 1, y: 0, scale: 1 }}
      exit={motionFrom}
      transition={{ duration: 0.2, ease: "easeOut" }}
      className={`pointer-events-auto relative flex min-w-[280px] max-w-[420px] items-center gap-3 overflow-hidden rounded-2xl border py-3 pl-5 pr-3 backdrop-blur-xl ${surface}`}
    >
      <span className={`absolute inset-y-0 left-0 w-1 ${accent}`} />
      <span className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-xl ${iconTint}`}>
        {type === "success" ? <Check size={16} /> : <AlertCircle size={16} />}
      </span>
      <p className="flex-1 text-sm">{message}</p>
      <button
        type="button"
        aria-label="Close notification"
        onClick={onClose}
        className={`rounded-full p-1 transition-colors ${light ? "text-black/40 hover:bg-black/5" : "text-white/40 hover:bg-white/10"}`}
      >
        <X size={14} />
      </button>
    </motion.div>
  );
}

export interface ToastContainerProps {
  toasts: ToastEntry[];
  onClose: (id: string) => void;
  theme?: Theme;
}

/** A column at the top centre, below the title bar, that lets clicks through except on its toasts. */
export function ToastContainer({ toasts, onClose, theme = "dark" }: ToastContainerProps) {
  return (
    <div className="pointer-events-none fixed inset-x-0 top-20 z-[2000] flex flex-col items-center gap-2">
      <AnimatePresence initial={false}>
        {toasts.map((toast) => (
          <Toast key={toast.id} message={toast.message} type={toast.type} theme={theme} onClose={() => onClose(toast.id)} />
        ))}
      </AnimatePresence>
    </div>
  );
}
