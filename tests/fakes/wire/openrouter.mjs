// OpenRouter chat completions streaming: POST /api/v1/chat/completions, "data:" chunks in the
// chat-completion form ending with "[DONE]", ": OPENROUTER PROCESSING" comments while waiting,
// and failures after the start as a chunk that carries "error" with finish reason "error".

const MESSAGES = {
  401: "No auth credentials found",
  402: "Insufficient credits. This account never purchased credits. Make sure your key is on the correct account or org, and if so, purchase more at https://openrouter.ai/settings/credits",
  403: "Key limit exceeded",
  404: "No endpoints found for unknown/model.",
  429: "google/gemini-2.0-flash-exp:free is temporarily rate-limited upstream. Please retry shortly, or add your own key to accumulate your rate limits: https://openrouter.ai/settings/integrations",
  500: "Internal Server Error",
};

function chunk(state, delta, finishReason, extra = {}) {
  return {
    id: "gen-fake",
    provider: "FakeProvider",
    model: state.model,
    object: "chat.completion.chunk",
    created: 1700000000,
    choices: [{ index: 0, delta, finish_reason: finishReason, native_finish_reason: finishReason, logprobs: null }],
    ...extra,
  };
}

export const openrouter = {
  name: "openrouter",
  sse: {},

  match(method, path) {
    return method === "POST" && path === "/api/v1/chat/completions" ? { model: null } : null;
  },

  errorBody(status, message) {
    return { error: { message: message ?? MESSAGES[status] ?? "Error", code: status } };
  },

  start(sse) {
    sse.comment("OPENROUTER PROCESSING");
    sse.comment("OPENROUTER PROCESSING");
  },

  token(sse, text, _index, state) {
    sse.data(chunk(state, { role: "assistant", content: text }, null));
  },

  finish(sse, count, state) {
    sse.data(
      chunk(state, { role: "assistant", content: "" }, "stop", {
        usage: { prompt_tokens: 12, completion_tokens: count, total_tokens: 12 + count },
      }),
    );
    sse.data("[DONE]");
  },

  streamError(sse, status, message, state) {
    sse.data(chunk(state, { content: "" }, "error", { error: { code: status, message: message ?? MESSAGES[status] ?? "Error" } }));
    sse.data("[DONE]");
  },
};
