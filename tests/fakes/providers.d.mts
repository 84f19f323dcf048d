// Types of providers.mjs for the page tests.
export type ProviderName = "gemini" | "openai" | "anthropic" | "openrouter";

export type ScenarioKind = "normal" | "slow" | "stall" | "empty" | "error" | "midstream-error";

export interface ScenarioOptions {
  kind?: ScenarioKind;
  /** Text pieces of the answer, one event each. */
  tokens?: string[];
  /** Pause between pieces ("slow": 150 ms by default). */
  delayMs?: number;
  /** Status of "error", or the code inside the stream of "midstream-error". */
  status?: number;
  retryAfter?: string;
  retryAfterMs?: string;
  /** Replaces the provider's usual error message. */
  message?: string;
  /** Pieces sent before a "midstream-error" (2) or a "stall" (0). */
  afterTokens?: number;
}

/** A name ("normal", "slow", "stall", "empty", "401", "429", "500", "500-midstream") or options. */
export type Scenario = string | ScenarioOptions;

export interface RequestRecord {
  id: number;
  provider: ProviderName;
  method: string;
  path: string;
  query: Record<string, string>;
  /** Names in lower case. */
  headers: Record<string, string | string[] | undefined>;
  body: any;
  status: number | null;
  /** The connection has closed, completed or not. */
  finished: boolean;
  /** The client went away before the reply was complete (a cancelled stream). */
  closedEarly: boolean;
  /** The client's TCP port: requests on one connection share it. */
  clientPort: number;
  /** CLOCK_MONOTONIC seconds at which each answer piece was written, once any was. */
  tokenSentAt?: number[];
}

export interface FakeProviders {
  readonly port: number;
  readonly url: string;
  readonly hosts: Record<"gemini" | "openai" | "anthropic" | "openrouter", string>;
  setScenario(provider: ProviderName | "*", scenario: Scenario, options?: { times?: number }): void;
  reset(): void;
  requests(provider?: ProviderName): RequestRecord[];
  waitFor(predicate: (record: RequestRecord) => boolean, timeoutMs?: number): Promise<RequestRecord>;
  close(): Promise<void>;
}

export const DEFAULT_TOKENS: readonly string[];
export const READY_LINE: string;
export function normalizeScenario(scenario: Scenario): Required<Omit<ScenarioOptions, "retryAfter" | "retryAfterMs" | "message">> &
  Pick<ScenarioOptions, "retryAfter" | "retryAfterMs" | "message">;
export function startFakeProviders(options?: { port?: number; host?: string }): Promise<FakeProviders>;
