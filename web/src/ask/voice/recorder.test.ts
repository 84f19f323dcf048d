// The recorder over a stand-in for the engine's microphone and media recorder (neither runs here).
import { afterEach, describe, expect, it, vi } from "vitest";
import { STOP_TIME_LIMIT_MS, recordingType, startRecording, type MediaAccess } from "./recorder";

class FakeRecorder extends EventTarget {
  state: RecordingState = "inactive";
  constructor(
    readonly mimeType: string,
    private readonly data: Blob[],
    private readonly reportsStop = true,
  ) {
    super();
  }
  start() {
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    if (!this.reportsStop) return;
    setTimeout(() => {
      for (const data of this.data) this.dispatchEvent(Object.assign(new Event("dataavailable"), { data }));
      this.dispatchEvent(new Event("stop"));
    }, 0);
  }
}

function media({ supported = ["audio/mp4"], data = [new Blob(["abc"])], reportsStop = true, recordedType = "audio/mp4" } = {}) {
  const track = { stop: vi.fn() };
  const stream = { getTracks: () => [track] } as unknown as MediaStream;
  let recorder: FakeRecorder | undefined;
  const access: MediaAccess = {
    getUserMedia: vi.fn(async () => stream),
    createRecorder: vi.fn((_stream, options: MediaRecorderOptions) => {
      recorder = new FakeRecorder(options.mimeType ? recordedType : "", data, reportsStop);
      return recorder as unknown as MediaRecorder;
    }),
    isTypeSupported: (type) => supported.includes(type),
  };
  return { access, track, recorder: () => recorder! };
}

afterEach(() => vi.useRealTimers());

describe("recordingType", () => {
  it.each([
    { supported: ["audio/webm", "audio/webm;codecs=opus", "audio/mp4"], type: "audio/webm;codecs=opus" },
    { supported: ["audio/ogg", "audio/mp4"], type: "audio/ogg" },
    { supported: ["audio/mp4"], type: "audio/mp4" },
    { supported: [], type: undefined },
  ])("$type from $supported", ({ supported, type }) => {
    expect(recordingType(media({ supported }).access)).toBe(type);
  });
});

describe("startRecording", () => {
  it("asks for audio only and records in the type offered", async () => {
    const fake = media();
    await startRecording(fake.access);
    expect(fake.access.getUserMedia).toHaveBeenCalledWith({ audio: true });
    expect(fake.access.createRecorder).toHaveBeenCalledWith(expect.anything(), { mimeType: "audio/mp4" });
    expect(fake.recorder().state).toBe("recording");
  });

  it("uses the default format when no preferred type is offered", async () => {
    const fake = media({ supported: [] });
    await startRecording(fake.access);
    expect(fake.access.createRecorder).toHaveBeenCalledWith(expect.anything(), {});
  });

  it("stops into one blob labelled with the recorded container, skipping empty blocks, and releases the microphone", async () => {
    const fake = media({ data: [new Blob(["ab"]), new Blob([]), new Blob(["cd"])] });
    const recording = await startRecording(fake.access);
    const blob = await recording.stop();
    expect(blob!.type).toBe("audio/mp4");
    expect(await blob!.text()).toBe("abcd");
    expect(fake.track.stop).toHaveBeenCalled();
  });

  it("answers null for a recorder that has already ended", async () => {
    const fake = media();
    const recording = await startRecording(fake.access);
    fake.recorder().state = "inactive";
    expect(await recording.stop()).toBeNull();
    expect(fake.track.stop).toHaveBeenCalled();
  });

  it("fails a stop that the recorder never reports, and still releases the microphone", async () => {
    vi.useFakeTimers();
    const fake = media({ reportsStop: false });
    const recording = await startRecording(fake.access);
    const stopping = recording.stop();
    const failed = expect(stopping).rejects.toThrow(`The recorder did not stop within ${STOP_TIME_LIMIT_MS} ms`);
    await vi.advanceTimersByTimeAsync(STOP_TIME_LIMIT_MS);
    await failed;
    expect(fake.track.stop).toHaveBeenCalled();
  });

  it("discard stops the recorder and releases the microphone at once", async () => {
    const fake = media();
    const recording = await startRecording(fake.access);
    recording.discard();
    expect(fake.recorder().state).toBe("inactive");
    expect(fake.track.stop).toHaveBeenCalled();
  });

  it("releases the microphone when the recorder cannot be made", async () => {
    const fake = media();
    vi.mocked(fake.access.createRecorder).mockImplementation(() => {
      throw new Error("NotSupportedError");
    });
    await expect(startRecording(fake.access)).rejects.toThrow("NotSupportedError");
    expect(fake.track.stop).toHaveBeenCalled();
  });
});
