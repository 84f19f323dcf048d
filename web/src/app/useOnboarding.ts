// The wizard's own state: the step it stands at and the permissions it has asked for.
import { useState } from "react";
import { invoke } from "../lib/core";
import { recordingFailureOf, type RecordingFailure } from "../lib/recordingFailure";
import { errorText } from "./settingsValues";

export interface Permissions {
  screen: boolean;
  microphone: boolean;
  /** Why the microphone could not be had, once asked. */
  microphoneFailure: RecordingFailure | null;
}

/** Null when the microphone was granted, otherwise why not. */
async function askMicrophone(): Promise<RecordingFailure | null> {
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    // Only the permission is wanted: nothing is recorded.
    for (const track of stream.getTracks()) track.stop();
    console.log("Microphone permission granted");
    return null;
  } catch (error) {
    const failure = recordingFailureOf(error);
    console.log(failure.problem === "refused" ? "Microphone permission denied:" : "Microphone not available:", errorText(error));
    return failure;
  }
}

export function useOnboarding() {
  const [onboardingStep, setOnboardingStep] = useState(1);
  const [permissions, setPermissions] = useState<Permissions>({ screen: false, microphone: false, microphoneFailure: null });
  const [permissionsAsked, setPermissionsAsked] = useState(false);

  const handleGrantPermissions = async () => {
    const microphoneFailure = await askMicrophone();
    try {
      await invoke("request_permissions");
      setPermissions({ screen: true, microphone: microphoneFailure === null, microphoneFailure });
      setPermissionsAsked(true);
    } catch (error) {
      console.error("Permission request failed:", errorText(error));
    }
  };

  return { onboardingStep, setOnboardingStep, permissions, permissionsAsked, handleGrantPermissions };
}
