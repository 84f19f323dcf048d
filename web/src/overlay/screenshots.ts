// What the input and listening cards share about screenshots: the key that asks for one, and the
// count and thumbnails the ask controller reports.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../lib/core";
import { useOverlayEvent } from "./useOverlayEvent";

export const DEFAULT_SCREENSHOT_KEY = "Tab";

export async function loadScreenshotKey(): Promise<string> {
  try {
    const config = await invoke("load_config");
    const key = typeof config?.screenshotHotkey === "string" ? config.screenshotHotkey.trim() : "";
    return key === "" ? DEFAULT_SCREENSHOT_KEY : key;
  } catch {
    return DEFAULT_SCREENSHOT_KEY;
  }
}

/** The screenshot key, "Tab" until the first load answers; loaded again on every "config-updated". */
export function useScreenshotKey(): string {
  const [key, setKey] = useState(DEFAULT_SCREENSHOT_KEY);
  // Only the newest load may set the key: an older, slower reply must not undo a newer one.
  const latest = useRef(0);
  const reload = () => {
    const request = ++latest.current;
    void loadScreenshotKey().then((loaded) => {
      if (request === latest.current) setKey(loaded);
    });
  };
  useEffect(() => {
    reload();
    return () => {
      latest.current++;
    };
  }, []);
  useOverlayEvent("config-updated", reload);
  return key;
}

export interface Screenshots {
  count: number;
  thumbnails: string[];
}

export function useScreenshots(): Screenshots {
  const [shots, setShots] = useState<Screenshots>({ count: 0, thumbnails: [] });
  useOverlayEvent("screenshot-captured", (payload) => {
    const count = typeof payload?.count === "number" ? payload.count : 0;
    const thumbnails = Array.isArray(payload?.thumbnails)
      ? payload.thumbnails.filter((url): url is string => typeof url === "string")
      : [];
    setShots({ count, thumbnails });
  });
  return shots;
}
