import { useCallback, useMemo, useState } from "react";

export type ToastType = "success" | "error" | "info";

export interface ToastEntry {
  id: string;
  message: string;
  type: ToastType;
}

function toastId(): string {
  return `toast-${Date.now()}-${Math.random()}`;
}

/** The toasts of one screen; there is no limit on how many are shown at once. */
export function useToasts() {
  const [toasts, setToasts] = useState<ToastEntry[]>([]);

  const showToast = useCallback((message: string, type: ToastType = "info"): string => {
    const id = toastId();
    setToasts((list) => [...list, { id, message, type }]);
    return id;
  }, []);

  const hideToast = useCallback((id: string) => {
    setToasts((list) => list.filter((toast) => toast.id !== id));
  }, []);

  const shortcuts = useMemo(
    () => ({
      success: (message: string) => showToast(message, "success"),
      error: (message: string) => showToast(message, "error"),
      info: (message: string) => showToast(message, "info"),
    }),
    [showToast],
  );

  return { toasts, showToast, hideToast, ...shortcuts };
}

export type Toasts = ReturnType<typeof useToasts>;
