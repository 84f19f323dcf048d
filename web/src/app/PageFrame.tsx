import { forwardRef, type ReactNode } from "react";
import { TitleBar } from "../components/TitleBar";
import { ToastContainer } from "../components/Toast";
import type { Theme } from "../components/theme";
import type { ToastEntry } from "../components/useToasts";
import { isLight } from "./fields";

export interface PageFrameProps {
  theme: Theme;
  toasts: ToastEntry[];
  onCloseToast: (id: string) => void;
  children: ReactNode;
}

/** The main window's face: title bar, toasts and a content column that scrolls beneath the bar. */
export const PageFrame = forwardRef<HTMLDivElement, PageFrameProps>(function PageFrame(
  { theme, toasts, onCloseToast, children },
  scrollRef,
) {
  const light = isLight(theme);
  return (
    // Rounded like the window's frame: WebKit does not clip composited layers (the blurred shapes) to an
    // ancestor's rounded corners.
    <div className={`relative h-full w-full overflow-hidden rounded-[1.5rem] ${light ? "bg-background-7 text-black/85" : "bg-background-5 text-white/90"}`}>
      {light && (
        <div aria-hidden="true" className="pointer-events-none absolute inset-0 overflow-hidden">
          <div className="absolute -right-32 -top-32 h-96 w-96 rounded-full bg-zelt-blue/20 blur-3xl" />
          <div className="absolute -bottom-32 -left-32 h-96 w-96 rounded-full bg-ovra-coral/20 blur-3xl" />
        </div>
      )}
      <TitleBar theme={theme} />
      <ToastContainer toasts={toasts} onClose={onCloseToast} theme={theme} />
      <div ref={scrollRef} className={`custom-scrollbar relative h-full overflow-y-auto pt-12 ${light ? "light-mode" : ""}`}>
        <div className="mx-auto max-w-2xl px-8 pb-12 pt-8">{children}</div>
      </div>
    </div>
  );
});
