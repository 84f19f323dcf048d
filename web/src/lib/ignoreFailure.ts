/** For a call whose failure no one acts on, such as an event the listeners may simply miss. */
export function ignoreFailure(promise: Promise<unknown>): void {
  promise.catch(() => {});
}
