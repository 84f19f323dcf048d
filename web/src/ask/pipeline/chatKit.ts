// The provider client packages, loaded with the answer generation: each provider record makes its
// client from these by a type-only reference, so the settings, which read the records, load none.
export { createAnthropic } from "@ai-sdk/anthropic";
export { createGoogleGenerativeAI } from "@ai-sdk/google";
export { createOpenAI } from "@ai-sdk/openai";
export { createOpenRouter } from "@openrouter/ai-sdk-provider";
export { anthropicOutputLimit } from "./models";

export type ChatKit = typeof import("./chatKit");
