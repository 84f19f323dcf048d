// The invisible ask controller of the main page (`OvraOverlay`): it turns the Ask hotkey into the
// overlay windows of one question. The logic lives in AskFlow and AnswerPipeline; this component
// gives them the page's bridge, the session and the voice road's microphone and transcription.
import { useEffect, useRef } from "react";

import { hostBridge } from "./bridge";
import { AskFlow } from "./controller/AskFlow";
import { AnswerPipeline } from "./pipeline/AnswerPipeline";
import { hostTransport } from "./pipeline/hostTransport";
import { useSessionContext } from "./useSessionContext";
import { startRecording } from "./voice/recorder";
import { speakAnswer } from "./voice/speakAnswer";
import { transcribeAudio } from "./voice/transcription";
import { createVoiceRoad } from "./voice/voiceRoad";

export function AskController() {
  const session = useSessionContext();
  const sessionRef = useRef(session);
  sessionRef.current = session;

  useEffect(() => {
    const answers = new AnswerPipeline({ bridge: hostBridge, transport: hostTransport(), speakAnswer });
    const flow = new AskFlow({
      bridge: hostBridge,
      session: () => sessionRef.current,
      answers,
      createVoiceRoad: (steps) =>
        createVoiceRoad({ ...steps, startRecording: () => startRecording(), transcribe: (audio, options) => transcribeAudio(audio, options) }),
    });
    void answers.attach();
    void flow.mount();
    return () => {
      flow.unmount();
      answers.dispose();
    };
  }, []);

  return null;
}
