// OpenAI Responses API streaming: POST /v1/responses, named events from response.created to
// response.completed, every payload carrying its "type" and a "sequence_number".

const MESSAGES = {
  401: "Incorrect API key provided: sk-test****7890. You can find your API key at https://platform.openai.com/account/api-keys.",
  404: "The model `unknown` does not exist or you do not have access to it.",
  429: "Rate limit reached for requests. Please try again in 1s.",
  500: "The server had an error while processing your request. Sorry about that!",
};

const TYPES = { 401: "invalid_request_error", 404: "invalid_request_error", 429: "requests", 500: "server_error" };
const CODES = { 401: "invalid_api_key", 404: "model_not_found", 429: "rate_limit_exceeded", 500: null };

const ITEM_ID = "msg_fake";

function response(state, status, output, usage) {
  return {
    id: "resp_fake",
    object: "response",
    created_at: 1700000000,
    status,
    error: null,
    incomplete_details: null,
    model: state.model,
    output,
    usage,
  };
}

function message(text, status) {
  return {
    id: ITEM_ID,
    type: "message",
    status,
    role: "assistant",
    content: status === "completed" ? [{ type: "output_text", text, annotations: [] }] : [],
  };
}

function send(sse, state, type, fields) {
  sse.event(type, { type, sequence_number: state.sequence++, ...fields });
}

export const openai = {
  name: "openai",
  sse: {},

  match(method, path) {
    return method === "POST" && path === "/v1/responses" ? { model: null } : null;
  },

  errorBody(status, message) {
    return {
      error: { message: message ?? MESSAGES[status] ?? "Error", type: TYPES[status] ?? "server_error", param: null, code: CODES[status] ?? null },
    };
  },

  start(sse, state) {
    state.sequence = 0;
    state.text = "";
    send(sse, state, "response.created", { response: response(state, "in_progress", [], null) });
    send(sse, state, "response.in_progress", { response: response(state, "in_progress", [], null) });
    send(sse, state, "response.output_item.added", { output_index: 0, item: message("", "in_progress") });
    send(sse, state, "response.content_part.added", {
      item_id: ITEM_ID,
      output_index: 0,
      content_index: 0,
      part: { type: "output_text", text: "", annotations: [] },
    });
  },

  token(sse, text, _index, state) {
    state.text += text;
    send(sse, state, "response.output_text.delta", { item_id: ITEM_ID, output_index: 0, content_index: 0, delta: text, logprobs: [] });
  },

  finish(sse, count, state) {
    const item = message(state.text, "completed");
    send(sse, state, "response.output_text.done", { item_id: ITEM_ID, output_index: 0, content_index: 0, text: state.text, logprobs: [] });
    send(sse, state, "response.content_part.done", { item_id: ITEM_ID, output_index: 0, content_index: 0, part: item.content[0] });
    send(sse, state, "response.output_item.done", { output_index: 0, item });
    send(sse, state, "response.completed", {
      response: response(state, "completed", [item], {
        input_tokens: 12,
        input_tokens_details: { cached_tokens: 0 },
        output_tokens: count,
        output_tokens_details: { reasoning_tokens: 0 },
        total_tokens: 12 + count,
      }),
    });
  },

  streamError(sse, status, message, state) {
    send(sse, state, "error", { code: CODES[status] ?? "server_error", message: message ?? MESSAGES[status] ?? "Error", param: null });
  },
};
