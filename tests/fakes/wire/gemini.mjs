// Gemini generate-content streaming: POST /v1beta/models/{model}:streamGenerateContent?alt=sse.
// Each event is one whole response chunk; the stream just ends, without a terminator.

const PATH = /^\/v1beta\/(models\/[^/:]+|[^:]+):streamGenerateContent$/;

const STATUS_NAMES = {
  400: "INVALID_ARGUMENT",
  401: "UNAUTHENTICATED",
  403: "PERMISSION_DENIED",
  404: "NOT_FOUND",
  429: "RESOURCE_EXHAUSTED",
  500: "INTERNAL",
  503: "UNAVAILABLE",
};

const MESSAGES = {
  401: "Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid authentication credential.",
  404: "models/unknown is not found for API version v1beta, or is not supported for generateContent.",
  429: "Resource has been exhausted (e.g. check quota).",
  500: "An internal error has occurred. Please retry or report in https://developers.generativeai.google/guide/troubleshooting",
};

function errorObject(status, message) {
  return { code: status, message: message ?? MESSAGES[status] ?? "Error", status: STATUS_NAMES[status] ?? "UNKNOWN" };
}

function usage(count) {
  return { promptTokenCount: 12, candidatesTokenCount: count, totalTokenCount: 12 + count };
}

export const gemini = {
  name: "gemini",
  sse: { lineEnd: "\r\n" },

  match(method, path) {
    const found = method === "POST" && PATH.exec(path);
    return found ? { model: found[1].replace(/^models\//, "") } : null;
  },

  errorBody(status, message) {
    return { error: errorObject(status, message) };
  },

  start() {},

  token(sse, text, index, { model }) {
    sse.data({
      candidates: [{ content: { parts: [{ text }], role: "model" }, index: 0 }],
      usageMetadata: usage(index + 1),
      modelVersion: model,
      responseId: "fake-gemini-response",
    });
  },

  finish(sse, count, { model }) {
    sse.data({
      candidates: [{ content: { parts: [{ text: "" }], role: "model" }, finishReason: "STOP", index: 0 }],
      usageMetadata: usage(count),
      modelVersion: model,
      responseId: "fake-gemini-response",
    });
  },

  // Gemini reports a failure inside the stream as a chunk holding only the error.
  streamError(sse, status, message) {
    sse.data({ error: errorObject(status, message) });
  },
};
