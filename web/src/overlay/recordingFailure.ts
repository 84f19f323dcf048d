// The listening card's view of the controller's recording: the failure of this showing, read at the
// card's start and followed through the storage events of the other windows.
import { useEffect, useState } from "react";
import { parseRecordingFailure, RECORDING_FAILURE_KEY, type RecordingFailure } from "../lib/recordingFailure";

export function useRecordingFailure(): RecordingFailure | null {
  const [failure, setFailure] = useState(() => parseRecordingFailure(localStorage.getItem(RECORDING_FAILURE_KEY)));
  useEffect(() => {
    const follow = (event: StorageEvent) => {
      if (event.key === RECORDING_FAILURE_KEY || event.key === null) {
        setFailure(parseRecordingFailure(localStorage.getItem(RECORDING_FAILURE_KEY)));
      }
    };
    window.addEventListener("storage", follow);
    // A failure stored between the first read and this listener would otherwise go unseen.
    setFailure(parseRecordingFailure(localStorage.getItem(RECORDING_FAILURE_KEY)));
    return () => window.removeEventListener("storage", follow);
  }, []);
  return failure;
}
