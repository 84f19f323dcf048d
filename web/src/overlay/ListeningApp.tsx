// The listening card's page. Escape asks the ask controller to cancel; the card stays until the
// controller hides its window.
import { useEffect, useState } from "react";
import { readStoredTheme } from "../components/theme";
import { emit } from "../lib/events";
import { takeReplyContext } from "../lib/handOffs";
import { ListeningCard } from "./ListeningCard";
import { useRecordingFailure } from "./recordingFailure";

async function cancelListening(): Promise<void> {
  console.log("[ListeningApp] Cancelling listening mode");
  try {
    await emit("listening-cancel", {});
  } catch (error) {
    console.error("[ListeningApp] Failed to emit listening-cancel:", error);
  }
}

export function ListeningApp() {
  const [theme] = useState(readStoredTheme);
  const [replyingTo] = useState(() => takeReplyContext("[ListeningApp]"));
  const failure = useRecordingFailure()?.reason ?? null;
  useEffect(() => {
    if (failure) console.log(`[ListeningApp] Recording failed: ${failure}`);
  }, [failure]);
  return (
    <div className="h-screen w-screen" data-page="listening">
      <ListeningCard onCancel={() => void cancelListening()} replyingTo={replyingTo} theme={theme} failure={failure} />
    </div>
  );
}
