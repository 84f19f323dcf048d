// Types of voice.mjs for the page tests.
export type Scenario = "normal" | "401" | "429" | "500" | "hang" | "empty";

export interface FilePart {
  filename: string;
  contentType: string | null;
  size: number;
  /** The first 16 bytes, in hexadecimal. */
  head: string;
}

export interface RecordedRequest {
  kind: "transcription" | "speech";
  provider: "openai" | "groq" | "elevenlabs";
  path: string;
  query: Record<string, string>;
  voice: string | null;
  contentType: string;
  authorization: string | null;
  xiApiKey: string | null;
  /** Multipart fields of a transcription, the JSON body of a speech request. */
  fields: Record<string, string | FilePart | unknown> | null;
  scenario: Scenario;
}

export interface ScenarioOptions {
  times?: number;
  transcript?: string;
  retryAfterMs?: number | null;
}

export interface VoiceFake {
  port: number;
  url: string;
  requests: RecordedRequest[];
  setScenario(name: Scenario, options?: ScenarioOptions): void;
  close(): Promise<void>;
}

export const SCENARIOS: readonly Scenario[];
export function silentMp3(): Buffer;
export function parseMultipart(body: Buffer, contentType: string | undefined): Record<string, string | FilePart> | null;
export function startVoiceFake(options?: {
  port?: number;
  scenario?: Scenario;
  transcript?: string;
  log?: (line: string) => void;
}): Promise<VoiceFake>;
