// How much text the popup's next frame takes, from what its frames before cost. Markdown is parsed
// at a rate that depends on the machine, its load and the text (dense Markdown parses several
// times slower than prose), so a fixed step is either slow on a fast machine or, on a loaded one,
// a frame of a hundred milliseconds or more: all pages share one web process, and a card opened
// meanwhile waits behind it. The pace keeps each frame's work near a budget instead.

/** The work one frame aims at, leaving the rest of a 60 Hz frame to the other pages. */
export const FRAME_BUDGET_MS = 12;
/** The first frame's step, before any frame has been measured. */
export const FIRST_STEP = 8_192;
/**
 * The least a frame takes, so that a slow frame does not stall the answer: a frame's render and
 * layout cost about as much for a few hundred characters as for a few thousand.
 */
export const MIN_STEP = 2_048;
/** The most a frame takes, whatever a quick frame suggests. */
export const MAX_STEP = 65_536;

// A shorter time than this is taken as this long: a clock's resolution, not a real cost.
const LEAST_MEASURED_MS = 0.25;

export class RevealPace {
  #step = FIRST_STEP;
  // Characters a millisecond, averaged over the frames so far; 0 before the first.
  #rate = 0;

  /** Characters the next frame may take. */
  get step(): number {
    return this.#step;
  }

  /**
   * A frame parsed and laid out `parsed` characters (its new text and the open blocks it parsed
   * again) in `ms`; the next frame parses `open` characters again before any new one.
   */
  measured(parsed: number, ms: number, open: number): void {
    const rate = parsed / Math.max(ms, LEAST_MEASURED_MS);
    // Half of each new figure: one frame held up by a collection or another page is not the rate.
    this.#rate = this.#rate === 0 ? rate : (this.#rate + rate) / 2;
    const withinBudget = Math.min(MAX_STEP, Math.max(MIN_STEP, Math.round(this.#rate * FRAME_BUDGET_MS) - open));
    // An open block that alone costs a frame (one long paragraph or code block, or a text kept
    // whole) is parsed again by every frame: steps at least its size make that cost grow with the
    // text rather than with its square.
    this.#step = Math.max(withinBudget, open);
  }
}
