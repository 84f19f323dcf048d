// One streamed generation: the provider's model, the system prompt, the history and the question
// with its screenshots, read as a sequence of text pieces.
import { streamText, type ModelMessage } from "ai";

import { buildSystemPrompt } from "../prompts";
import type { AIMessage } from "../session";
import { findAIProvider } from "../../settings/providers";
import { describeFailure } from "./failures";
import { getProviderModel, type ChatTransport } from "./providers";
import type { StreamSettings } from "./settings";

const PNG_DATA_URL_PREFIX = "data:image/png;base64,";

function imagePart(screenshot: string) {
  const image = screenshot.startsWith(PNG_DATA_URL_PREFIX) ? screenshot.slice(PNG_DATA_URL_PREFIX.length) : screenshot;
  return { type: "image" as const, image, mediaType: "image/png" };
}

export function buildMessages(question: string, images: readonly string[], history: readonly AIMessage[]): ModelMessage[] {
  return [
    ...history.map(({ role, content }): ModelMessage => ({ role, content })),
    { role: "user", content: [{ type: "text", text: question }, ...images.map(imagePart)] },
  ];
}

function failure(error: unknown, settings: StreamSettings): unknown {
  console.error("[streamAIResponse] Stream failed:", describeFailure(error, settings.apiKey));
  return findAIProvider(settings.provider)?.explainFailure?.(error, settings.model) ?? error;
}

/** Text pieces of the answer; ends quietly once `signal` has fired, throws the provider's failure. */
export async function* streamAIResponse(
  question: string,
  images: readonly string[],
  settings: StreamSettings,
  signal: AbortSignal,
  history: readonly AIMessage[],
  transport: ChatTransport,
): AsyncGenerator<string> {
  let provider;
  try {
    provider = getProviderModel(settings, transport);
  } catch (error) {
    throw failure(error, settings);
  }
  const { model, maxOutputTokens } = provider;
  const result = streamText({
    model,
    system: buildSystemPrompt(settings.personality, settings.questionMode),
    messages: buildMessages(question, images, history),
    abortSignal: signal,
    ...(maxOutputTokens === undefined ? {} : { maxOutputTokens }),
    experimental_telemetry: { isEnabled: false },
    // Failures come through the stream and are logged here, without key material.
    onError: () => {},
  });
  for await (const part of result.fullStream) {
    if (signal.aborted) return;
    if (part.type === "error") throw failure(part.error, settings);
    if (part.type === "abort") return;
    if (part.type === "text-delta" && part.text.length > 0) yield part.text;
  }
}
