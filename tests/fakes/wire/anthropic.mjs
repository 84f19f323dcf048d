// Anthropic Messages API streaming: POST /v1/messages, named events message_start,
// content_block_start/delta/stop, ping, message_delta, message_stop; failures as an "error" event.

const ERRORS = {
  400: ["invalid_request_error", "Invalid request"],
  401: ["authentication_error", "invalid x-api-key"],
  403: ["permission_error", "Your API key does not have permission to use the specified resource."],
  404: ["not_found_error", "model: unknown"],
  429: ["rate_limit_error", "Number of request tokens has exceeded your per-minute rate limit"],
  500: ["api_error", "Internal server error"],
  529: ["overloaded_error", "Overloaded"],
};

function errorObject(status, message) {
  const [type, text] = ERRORS[status] ?? ["api_error", "Error"];
  return { type, message: message ?? text };
}

export const anthropic = {
  name: "anthropic",
  sse: {},

  match(method, path) {
    return method === "POST" && path === "/v1/messages" ? { model: null } : null;
  },

  errorBody(status, message) {
    return { type: "error", error: errorObject(status, message) };
  },

  start(sse, state) {
    sse.event("message_start", {
      type: "message_start",
      message: {
        id: "msg_fake",
        type: "message",
        role: "assistant",
        content: [],
        model: state.model,
        stop_reason: null,
        stop_sequence: null,
        usage: { input_tokens: 12, output_tokens: 1 },
      },
    });
    sse.event("content_block_start", { type: "content_block_start", index: 0, content_block: { type: "text", text: "" } });
    sse.event("ping", { type: "ping" });
  },

  token(sse, text) {
    sse.event("content_block_delta", { type: "content_block_delta", index: 0, delta: { type: "text_delta", text } });
  },

  finish(sse, count) {
    sse.event("content_block_stop", { type: "content_block_stop", index: 0 });
    sse.event("message_delta", {
      type: "message_delta",
      delta: { stop_reason: "end_turn", stop_sequence: null },
      usage: { output_tokens: count },
    });
    sse.event("message_stop", { type: "message_stop" });
  },

  streamError(sse, status, message) {
    sse.event("error", { type: "error", error: errorObject(status, message) });
  },
};
