// Microphone recording of one voice question.

/** A running recording. */
export interface Recording {
  /** Stops and answers the recorded data, or null when the recorder had already ended; releases the microphone. */
  stop(): Promise<Blob | null>;
  /** Drops the recording without waiting and releases the microphone. */
  discard(): void;
}

export interface MediaAccess {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createRecorder(stream: MediaStream, options: MediaRecorderOptions): MediaRecorder;
  isTypeSupported(type: string): boolean;
}

// WebKitGTK records only MP4; the others are offered by other engines.
export const PREFERRED_TYPES = ["audio/webm;codecs=opus", "audio/webm", "audio/ogg", "audio/mp4"] as const;

// A recorder that never reports its stop would hold the voice road in "processing" for good.
export const STOP_TIME_LIMIT_MS = 5_000;

const browserMedia: MediaAccess = {
  getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
  createRecorder: (stream, options) => new MediaRecorder(stream, options),
  isTypeSupported: (type) => typeof MediaRecorder !== "undefined" && MediaRecorder.isTypeSupported(type),
};

export function recordingType(media: MediaAccess): string | undefined {
  return PREFERRED_TYPES.find((type) => media.isTypeSupported(type));
}

function releaseTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/** Opens the microphone (audio only) and starts recording without a time slice. */
export async function startRecording(media: MediaAccess = browserMedia): Promise<Recording> {
  const stream = await media.getUserMedia({ audio: true });
  const type = recordingType(media);
  try {
    const recorder = media.createRecorder(stream, type ? { mimeType: type } : {});
    const chunks: Blob[] = [];
    recorder.addEventListener("dataavailable", (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    });
    recorder.start();
    return {
      async stop() {
        try {
          if (recorder.state === "inactive") return null;
          const stopped = new Promise<void>((resolve, reject) => {
            const timer = setTimeout(
              () => reject(new Error(`The recorder did not stop within ${STOP_TIME_LIMIT_MS} ms`)),
              STOP_TIME_LIMIT_MS,
            );
            recorder.addEventListener(
              "stop",
              () => {
                clearTimeout(timer);
                resolve();
              },
              { once: true },
            );
          });
          recorder.stop();
          await stopped;
          // Labelled with the container actually recorded, whatever was asked for.
          return new Blob(chunks, { type: recorder.mimeType || chunks[0]?.type || type || "" });
        } finally {
          releaseTracks(stream);
        }
      },
      discard() {
        try {
          if (recorder.state !== "inactive") recorder.stop();
        } finally {
          chunks.length = 0;
          releaseTracks(stream);
        }
      },
    };
  } catch (error) {
    releaseTracks(stream);
    throw error;
  }
}
