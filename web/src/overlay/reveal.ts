// How much of a received answer one frame shows. A burst of megabytes (an answer held back until
// the popup listened, or sent faster than it renders) is shown over several frames, a step each:
// its Markdown and layout would otherwise hold the web process, which the main page shares, for
// as long as the whole burst takes to render, with the Ask hotkey and every timer waiting behind.
export const REVEAL_STEP = 8_192;

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/**
 * Where the text shown next ends: all of it when the rest is within a step, otherwise at the last
 * line end within a step of `shown` (a finished line renders as it will stay), or at the step
 * itself, never between the halves of a surrogate pair.
 */
export function revealEnd(text: string, shown: number): number {
  const limit = shown + REVEAL_STEP;
  if (limit >= text.length) return text.length;
  const lineEnd = text.lastIndexOf("\n", limit - 1);
  if (lineEnd >= shown) return lineEnd + 1;
  return isHighSurrogate(text.charCodeAt(limit - 1)) ? limit + 1 : limit;
}
