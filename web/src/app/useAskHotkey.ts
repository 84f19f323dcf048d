// The Ask hotkey as the host registered it, how far it reaches on this desktop, and its recording.
import { useCallback, useState } from "react";
import { askHotkeyReach, type HotkeyReach } from "./hotkeyReach";
import { useHotkeyRecorder } from "./hotkeyRecorder";
import { DEFAULT_ASK_HOTKEY, errorText } from "./settingsValues";

export function useAskHotkey(onRecorded: (hotkey: string) => void) {
  const [registeredAskHotkey, setRegisteredAskHotkey] = useState(DEFAULT_ASK_HOTKEY);
  const [hotkeyReach, setHotkeyReach] = useState<HotkeyReach | null>(null);
  const [recordingTarget, setRecordingTarget] = useState<"ask" | null>(null);

  // What the hotkey line says: asked again after each registration, as the desktop may assign another trigger.
  const refreshHotkeyReach = useCallback(async (hotkey: string, live: () => boolean = () => true) => {
    try {
      const reach = await askHotkeyReach(hotkey);
      if (live()) setHotkeyReach(reach);
    } catch (error) {
      if (live()) console.error("Failed to ask how far the Ask hotkey reaches:", errorText(error));
    }
  }, []);

  useHotkeyRecorder(
    recordingTarget !== null,
    (hotkey) => {
      onRecorded(hotkey);
      setRecordingTarget(null);
    },
    () => setRecordingTarget(null),
  );

  return {
    registeredAskHotkey,
    setRegisteredAskHotkey,
    hotkeyReach,
    refreshHotkeyReach,
    recordingTarget,
    startHotkeyRecording: () => setRecordingTarget("ask"),
    stopHotkeyRecording: () => setRecordingTarget(null),
  };
}
