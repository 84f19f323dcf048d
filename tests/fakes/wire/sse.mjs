// Server-sent-event framing over a Node response, as the providers write it.

export class SseWriter {
  constructor(res, { lineEnd = "\n" } = {}) {
    this.res = res;
    this.lineEnd = lineEnd;
  }

  // A named event ("event:" line, then one "data:" line).
  event(name, data) {
    this.#write(`event: ${name}${this.lineEnd}data: ${JSON.stringify(data)}${this.lineEnd}${this.lineEnd}`);
  }

  // An unnamed event; a string is written as it stands (e.g. "[DONE]").
  data(value) {
    const text = typeof value === "string" ? value : JSON.stringify(value);
    this.#write(`data: ${text}${this.lineEnd}${this.lineEnd}`);
  }

  // A comment line, which clients skip (keep-alives).
  comment(text) {
    this.#write(`: ${text}${this.lineEnd}${this.lineEnd}`);
  }

  #write(text) {
    if (!this.res.destroyed) this.res.write(text);
  }
}
