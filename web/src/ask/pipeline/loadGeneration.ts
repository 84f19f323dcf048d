// The AI SDK, the provider clients and their schema validator make up most of the main page's
// script, and the settings need none of them: they load apart, once the settings have shown, so
// neither the start-up nor the first question waits for them. A question asked before that loads
// them itself; the module is fetched and run once either way.
export type Generation = typeof import("./generation");

export function loadGeneration(): Promise<Generation> {
  return import("./generation");
}
