// A letter that one page leaves for the next one to start, in the local storage every window shares:
// an event sent before that page listens would be lost. The first reader takes the letter away.

/** Letters of type `Letter` go in; what a reader needs of one, `Taken`, comes out. */
export interface Mailbox<Letter, Taken = Letter> {
  /** Leaves `letter` in place of any earlier one; `refused` hears why storage would not keep it. */
  put(letter: Letter, refused?: (error: unknown) => void): void;
  /**
   * The letter, removed as it is taken; null when there is none or it holds nothing `read` accepts. A
   * stored text that does not parse is left for the next `put` to replace, and `unreadable` hears why.
   */
  take(unreadable?: (error: unknown) => void): Taken | null;
}

const ignore = (): void => {};

/** The mailbox under `key`; `read` takes from a parsed record what the reader needs, or null. */
export function mailbox<Letter, Taken = Letter>(
  key: string,
  read: (record: unknown) => Taken | null,
): Mailbox<Letter, Taken> {
  return {
    put(letter, refused = ignore) {
      try {
        localStorage.setItem(key, JSON.stringify(letter));
      } catch (error) {
        refused(error);
      }
    },
    take(unreadable = ignore) {
      try {
        const raw = localStorage.getItem(key);
        if (raw === null) return null;
        const record: unknown = JSON.parse(raw);
        localStorage.removeItem(key);
        return read(record);
      } catch (error) {
        unreadable(error);
        return null;
      }
    },
  };
}

/** The record's fields, for `read` functions; null when the record is not an object. */
export function fieldsOf(record: unknown): Record<string, unknown> | null {
  return typeof record === "object" && record !== null ? (record as Record<string, unknown>) : null;
}
