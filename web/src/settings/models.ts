// The model lists offered by the selector: fetched from the public catalogues, cached per provider
// in local storage, with the static lists standing in when a list cannot be had.
import { fallbackModels, findAIProvider, type ModelListSource, type ModelOption } from "./providers";

export const MODEL_CACHE_PREFIX = "ai_models_cache_";
export const MODEL_CACHE_TTL_MS = 12 * 60 * 60 * 1000;
const OPENROUTER_LIST_LIMIT = 50;

export interface ModelListCache {
  data: ModelOption[];
  timestamp: number;
  provider: string;
}

type Json = Record<string, unknown>;

function isObject(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function finite(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function isModelOption(value: unknown): value is ModelOption {
  return (
    isObject(value) &&
    typeof value.value === "string" &&
    typeof value.label === "string" &&
    typeof value.description === "string"
  );
}

/** The entries of a catalogue reply, or an error when the body is not `{ data: [...] }`. */
function catalogueEntries(body: unknown): Json[] {
  if (!isObject(body) || !Array.isArray(body.data)) throw new Error("catalogue reply has no data list");
  return body.data.filter(isObject);
}

/** Models of OpenRouter's public list that take text and images, newest first, at most 50. */
export function parseOpenRouterModels(body: unknown): ModelOption[] {
  const entries = catalogueEntries(body).flatMap((entry) => {
    const id = text(entry.id);
    if (!id) return [];
    const architecture = isObject(entry.architecture) ? entry.architecture : {};
    const modalities = Array.isArray(architecture.input_modalities) ? architecture.input_modalities : [];
    if (!modalities.includes("text") || !modalities.includes("image")) return [];
    const name = text(entry.name) ?? id;
    return [{ id, name, description: text(entry.description) ?? "", created: finite(entry.created) ?? 0 }];
  });
  return entries
    .sort((a, b) => b.created - a.created)
    .slice(0, OPENROUTER_LIST_LIMIT)
    .map((e) => ({ value: e.id, label: e.name, description: e.description || `${e.name} via OpenRouter` }));
}

/** The gateway catalogue's language models of one provider, newest first. */
export function parseGatewayModels(body: unknown, provider: string): ModelOption[] {
  const entries = catalogueEntries(body).flatMap((entry) => {
    const id = text(entry.id);
    if (!id || entry.owned_by !== provider || entry.type !== "language") return [];
    const name = text(entry.name) ?? id;
    if (name.toLowerCase().includes("image")) return [];
    return [
      {
        option: { value: id, label: name, description: text(entry.description) ?? "" },
        released: finite(entry.released),
        created: finite(entry.created),
      },
    ];
  });
  entries.sort((a, b) => {
    if (a.released !== undefined && b.released !== undefined) return b.released - a.released;
    if (a.created !== undefined && b.created !== undefined) return b.created - a.created;
    return 0;
  });
  return entries.map((e) => e.option);
}

function cacheKey(provider: string): string {
  return MODEL_CACHE_PREFIX + provider;
}

/** The cached list of a provider while it is valid; an expired, foreign or malformed entry is removed. */
export function readModelCache(provider: string, now: number = Date.now()): ModelOption[] | null {
  let cache: unknown;
  try {
    const raw = localStorage.getItem(cacheKey(provider));
    if (raw === null) return null;
    cache = JSON.parse(raw);
  } catch (error) {
    console.error("Failed to read cache:", error);
    return null;
  }
  const valid =
    isObject(cache) &&
    cache.provider === provider &&
    finite(cache.timestamp) !== undefined &&
    now - (cache.timestamp as number) < MODEL_CACHE_TTL_MS &&
    Array.isArray(cache.data) &&
    cache.data.every(isModelOption);
  if (!valid) {
    try {
      localStorage.removeItem(cacheKey(provider));
    } catch (error) {
      console.error("Failed to clear cache:", error);
    }
    return null;
  }
  console.log(`Using cached models for ${provider}`);
  return (cache as ModelListCache).data;
}

export function writeModelCache(provider: string, data: ModelOption[], now: number = Date.now()): void {
  const entry: ModelListCache = { data, timestamp: now, provider };
  try {
    localStorage.setItem(cacheKey(provider), JSON.stringify(entry));
    console.log(`Cached ${data.length} models for ${provider}`);
  } catch (error) {
    console.error("Failed to save cache:", error);
  }
}

export function clearModelCache(provider: string): void {
  try {
    localStorage.removeItem(cacheKey(provider));
    console.log(`Cleared cache for ${provider}`);
  } catch (error) {
    console.error("Failed to clear cache:", error);
  }
}

// The web view's own fetch, as a plain request: both catalogues are public and admitted by the page's policy.
// The origins are the build's host settings, read at call time.
async function fetchCatalogue(url: string): Promise<unknown> {
  const response = await window.fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`.trimEnd());
  return response.json();
}

/** How one source's list is had, and what stands in when it cannot be. */
interface ListSource {
  /** The list of `provider`; throws when it cannot be had. */
  fetch(provider: string): Promise<ModelOption[]>;
  failureLine: string;
  /** Whether the fallback list, standing in after a failure, may replace the selected model. */
  fallbackSelectsFirst: boolean;
}

const LIST_SOURCES: Readonly<Record<ModelListSource, ListSource>> = {
  openrouter: {
    async fetch() {
      const models = parseOpenRouterModels(await fetchCatalogue(`${__OVRA_HOSTS__.openrouter}/api/v1/models`));
      console.log(`[fetchAvailableModels] Fetched ${models.length} OpenRouter models with text+image support`);
      return models;
    },
    failureLine: "Failed to fetch OpenRouter models:",
    fallbackSelectsFirst: true,
  },
  gateway: {
    async fetch(provider) {
      const body = await fetchCatalogue(`${__OVRA_HOSTS__.aiGateway}/v1/models`);
      console.log(`[fetchAvailableModels] Filtering for provider: ${provider}`);
      const total = isObject(body) && Array.isArray(body.data) ? body.data.length : 0;
      console.log(`[fetchAvailableModels] Total models from API: ${total}`);
      const models = parseGatewayModels(body, provider);
      console.log(`[fetchAvailableModels] Filtered models for ${provider}: ${models.length}`);
      if (models.length > 0) {
        console.log("[fetchAvailableModels] First models:", models.slice(0, 3).map((m) => m.value));
      }
      return models;
    },
    failureLine: "Failed to fetch models:",
    fallbackSelectsFirst: false,
  },
};

/** Where one model-list request puts its result; a superseded request reports `isCurrent` false. */
export interface ModelListTarget {
  isCurrent(): boolean;
  setAvailableModels(models: ModelOption[]): void;
  setIsLoadingModels(loading: boolean): void;
  /** Receives an update of the selected model, applied to its value at the time the list arrives. */
  setModel(update: (current: string) => string): void;
}

function firstUnlessPresent(models: ModelOption[]): (current: string) => string {
  return (current) =>
    models.length === 0 || models.some((m) => m.value === current) ? current : models[0].value;
}

/**
 * Fills the target's list for `provider` and may replace its selected model; never fails.
 * Once the target is no longer current nothing is applied to it (the cache is still written, since the
 * list belongs to the provider it was fetched for).
 */
export async function fetchAvailableModels(
  provider: string,
  target: ModelListTarget,
  force = false,
): Promise<void> {
  const apply = (models: ModelOption[], selectFirst: boolean) => {
    if (!target.isCurrent()) return;
    target.setAvailableModels(models);
    if (selectFirst) target.setModel(firstUnlessPresent(models));
  };

  if (!force) {
    const cached = readModelCache(provider);
    if (cached) {
      apply(cached, true);
      return;
    }
  }

  if (target.isCurrent()) target.setIsLoadingModels(true);
  const source = LIST_SOURCES[findAIProvider(provider)?.modelList ?? "gateway"];
  try {
    const models = await source.fetch(provider);
    writeModelCache(provider, models);
    apply(models, true);
  } catch (error) {
    console.error(source.failureLine, error);
    apply(fallbackModels(provider), source.fallbackSelectsFirst);
  } finally {
    if (target.isCurrent()) target.setIsLoadingModels(false);
  }
}
