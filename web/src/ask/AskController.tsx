// The invisible ask controller of the main page.
export function AskController() {
  return null;
}
