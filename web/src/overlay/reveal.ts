// The received text that one frame shows. A burst of megabytes (an answer held back until the
// popup listened, or sent faster than it renders) is shown over several frames, a step each: its
// Markdown and layout would otherwise hold the web process, which the main page shares, for as long
// as the whole burst takes to render, with the Ask hotkey and every timer waiting behind.

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

// Where a step of at most `limit` characters ends, `head` being the first characters waiting (a
// step and one more) of `waiting` in all: all of them when they are within a step, otherwise after
// the last line end within a step (a finished line renders as it will stay), or at the step itself,
// never between the halves of a surrogate pair.
function stepEnd(head: string, waiting: number, limit: number): number {
  if (waiting <= limit) return waiting;
  const lineEnd = head.lastIndexOf("\n", limit - 1);
  if (lineEnd >= 0) return lineEnd + 1;
  return isHighSurrogate(head.charCodeAt(limit - 1)) ? limit + 1 : limit;
}

// Taken pieces leave the list in batches, so that a long answer's thousands of pieces are not
// moved along one by one.
const COMPACT_AFTER = 1_024;

/**
 * The received text that is not shown yet, as the pieces it came in. A step costs what it shows:
 * the text is never joined into one string, which would copy the whole rest for every frame.
 */
export class RevealQueue {
  #pieces: string[] = [];
  // The first piece not wholly shown, and how much of it is.
  #first = 0;
  #offset = 0;
  #waiting = 0;

  /** Characters received and not shown yet. */
  get waiting(): number {
    return this.#waiting;
  }

  push(piece: string): void {
    if (piece === "") return;
    this.#pieces.push(piece);
    this.#waiting += piece.length;
  }

  /** The text one frame shows next, at most `limit` characters (one more to keep a pair whole); "" when nothing waits. */
  take(limit: number): string {
    const step = Math.max(1, limit);
    return this.#consume(stepEnd(this.#peek(step + 1), this.#waiting, step));
  }

  // The first `count` characters waiting, or all of them when fewer wait.
  #peek(count: number): string {
    let head = "";
    for (let index = this.#first, offset = this.#offset; index < this.#pieces.length && head.length < count; index++) {
      head += this.#pieces[index].slice(offset, offset + count - head.length);
      offset = 0;
    }
    return head;
  }

  #consume(count: number): string {
    let taken = "";
    while (taken.length < count) {
      const piece = this.#pieces[this.#first];
      const end = Math.min(piece.length, this.#offset + count - taken.length);
      // A whole piece goes on as it is, without a copy.
      taken += this.#offset === 0 && end === piece.length ? piece : piece.slice(this.#offset, end);
      if (end < piece.length) {
        this.#offset = end;
      } else {
        this.#first++;
        this.#offset = 0;
      }
    }
    this.#waiting -= count;
    if (this.#first >= COMPACT_AFTER) {
      this.#pieces = this.#pieces.slice(this.#first);
      this.#first = 0;
    }
    return taken;
  }
}
