import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { act, renderHook, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  clearModelCache,
  fetchAvailableModels,
  MODEL_CACHE_PREFIX,
  MODEL_CACHE_TTL_MS,
  parseGatewayModels,
  parseOpenRouterModels,
  readModelCache,
  writeModelCache,
  type ModelListTarget,
} from "./models";
import { FALLBACK_MODELS, type ModelOption } from "./providers";
import { useModelList } from "./useModelList";

const NOW = 1_700_000_000_000;

function openRouterEntry(id: string, created: number, modalities = ["text", "image"], description = `About ${id}`) {
  return { id, name: `Name ${id}`, description, created, architecture: { input_modalities: modalities } };
}

function gatewayEntry(id: string, fields: Record<string, unknown> = {}) {
  return { id, name: `Name ${id}`, description: `About ${id}`, owned_by: id.split("/")[0], type: "language", ...fields };
}

const option = (id: string): ModelOption => ({ value: id, label: `Name ${id}`, description: `About ${id}` });

beforeEach(() => {
  localStorage.clear();
  for (const level of ["log", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("parseOpenRouterModels", () => {
  it("keeps the 50 newest models that take text and images", () => {
    const entries = Array.from({ length: 120 }, (_, i) => openRouterEntry(`v/m${i}`, i));
    entries.push(openRouterEntry("v/text-only", 1000, ["text"]), openRouterEntry("v/image-only", 1001, ["image"]));
    const models = parseOpenRouterModels({ data: entries });
    expect(models).toHaveLength(50);
    expect(models[0]!.value).toBe("v/m119");
    expect(models[49]!.value).toBe("v/m70");
  });

  it("describes a model without description by its name", () => {
    expect(parseOpenRouterModels({ data: [openRouterEntry("v/a", 1, undefined, "")] })).toEqual([
      { value: "v/a", label: "Name v/a", description: "Name v/a via OpenRouter" },
    ]);
  });

  it("skips malformed entries and counts a missing created as 0", () => {
    const data = [
      null,
      "text",
      { id: 7, architecture: { input_modalities: ["text", "image"] } },
      { id: "v/no-arch", name: "x" },
      { id: "v/bad-modalities", architecture: { input_modalities: "text,image" } },
      { ...openRouterEntry("v/old", 0), created: "soon" },
      openRouterEntry("v/new", 5),
    ];
    expect(parseOpenRouterModels({ data }).map((m) => m.value)).toEqual(["v/new", "v/old"]);
  });

  it.each([[null], [[]], [{}], [{ data: {} }], ["data"]])("refuses the body %j", (body) => {
    expect(() => parseOpenRouterModels(body)).toThrow();
  });
});

describe("parseGatewayModels", () => {
  it("keeps the provider's language models without image in the name, newest first", () => {
    const data = [
      gatewayEntry("google/a", { released: 10 }),
      gatewayEntry("google/b", { released: 30 }),
      gatewayEntry("google/c", { released: 20 }),
      gatewayEntry("google/embed", { type: "embedding" }),
      gatewayEntry("google/pic", { name: "Gemini Flash Image" }),
      gatewayEntry("openai/x", { released: 99 }),
    ];
    expect(parseGatewayModels({ data }, "google").map((m) => m.value)).toEqual(["google/b", "google/c", "google/a"]);
  });

  it("orders by created when released is missing and keeps catalogue order otherwise", () => {
    const data = [
      gatewayEntry("google/first"),
      gatewayEntry("google/c1", { created: 1 }),
      gatewayEntry("google/c2", { created: 2 }),
    ];
    expect(parseGatewayModels({ data }, "google").map((m) => m.value)).toEqual(["google/first", "google/c2", "google/c1"]);
  });

  it("skips entries without an id and labels a nameless one by its id", () => {
    const data = [{ owned_by: "google", type: "language" }, { id: "google/x", owned_by: "google", type: "language" }];
    expect(parseGatewayModels({ data }, "google")).toEqual([{ value: "google/x", label: "google/x", description: "" }]);
  });
});

describe("model cache", () => {
  const list = [option("google/a")];
  const key = `${MODEL_CACHE_PREFIX}google`;

  it.each([
    ["just written", 0, true],
    ["11 h 59 min old", MODEL_CACHE_TTL_MS - 60_000, true],
    ["12 h old", MODEL_CACHE_TTL_MS, false],
  ])("an entry %s is valid: %s", (_name, age, valid) => {
    writeModelCache("google", list, NOW - age);
    expect(readModelCache("google", NOW)).toEqual(valid ? list : null);
    expect(localStorage.getItem(key) !== null).toBe(valid);
  });

  it.each([
    ["of another provider", { data: list, timestamp: NOW, provider: "openai" }],
    ["without a timestamp", { data: list, provider: "google" }],
    ["with data that is not a list", { data: "x", timestamp: NOW, provider: "google" }],
    ["with malformed options", { data: [{ value: 1 }], timestamp: NOW, provider: "google" }],
    ["that is null", null],
  ])("an entry %s is removed", (_name, entry) => {
    localStorage.setItem(key, JSON.stringify(entry));
    expect(readModelCache("google", NOW)).toBeNull();
    expect(localStorage.getItem(key)).toBeNull();
  });

  it("leaves an entry that does not parse in place", () => {
    localStorage.setItem(key, "{broken");
    expect(readModelCache("google", NOW)).toBeNull();
    expect(console.error).toHaveBeenCalledWith("Failed to read cache:", expect.anything());
    expect(localStorage.getItem(key)).toBe("{broken");
  });

  it("clears an entry", () => {
    writeModelCache("google", list);
    clearModelCache("google");
    expect(localStorage.getItem(key)).toBeNull();
  });
});

// A fake of both catalogues on 127.0.0.1; each route answers from its handler.
type Route = (request: IncomingMessage, response: ServerResponse) => void;
const routes = new Map<string, Route>();
const requests: string[] = [];
const requestHeaders: IncomingMessage["headers"][] = [];
let server: Server;

function json(body: unknown, status = 200): Route {
  return (_request, response) => {
    response.writeHead(status, { "content-type": "application/json", "access-control-allow-origin": "*" });
    response.end(typeof body === "string" ? body : JSON.stringify(body));
  };
}

beforeAll(async () => {
  server = createServer((request, response) => {
    // happy-dom sends a preflight even for a plain GET; a browser would not.
    if (request.method === "OPTIONS") {
      response.writeHead(204, { "access-control-allow-origin": "*", "access-control-allow-methods": "GET" });
      response.end();
      return;
    }
    requests.push(request.url ?? "");
    requestHeaders.push(request.headers);
    const route = routes.get(request.url ?? "");
    if (route) route(request, response);
    else json({ error: "not found" }, 404)(request, response);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  vi.stubGlobal("__OVRA_HOSTS__", { ...__OVRA_HOSTS__, openrouter: origin, aiGateway: origin });
});
afterAll(async () => {
  vi.unstubAllGlobals();
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});
beforeEach(() => {
  routes.clear();
  requests.length = 0;
  requestHeaders.length = 0;
});

function recordingTarget(model: string) {
  const state = { model, models: null as ModelOption[] | null, loading: [] as boolean[] };
  const target: ModelListTarget = {
    isCurrent: () => true,
    setAvailableModels: (models) => (state.models = models),
    setIsLoadingModels: (loading) => state.loading.push(loading),
    setModel: (update) => (state.model = update(state.model)),
  };
  return { state, target };
}

describe("fetchAvailableModels", () => {
  it("shows a valid cached list at once without a request", async () => {
    writeModelCache("google", [option("google/cached")]);
    const { state, target } = recordingTarget("google/other");
    await fetchAvailableModels("google", target);
    expect(requests).toEqual([]);
    expect(state).toEqual({ model: "google/cached", models: [option("google/cached")], loading: [] });
  });

  it("refetches despite a valid entry when forced, and stores the new list", async () => {
    writeModelCache("google", [option("google/cached")]);
    routes.set("/v1/models", json({ data: [gatewayEntry("google/fresh", { released: 1 })] }));
    const { state, target } = recordingTarget("google/fresh");
    await fetchAvailableModels("google", target, true);
    expect(requests).toEqual(["/v1/models"]);
    expect(state.models).toEqual([option("google/fresh")]);
    expect(readModelCache("google")).toEqual([option("google/fresh")]);
    expect(state.loading).toEqual([true, false]);
  });

  it("replaces a selected model that the fetched list lacks by its newest", async () => {
    routes.set(
      "/v1/models",
      json({ data: [gatewayEntry("google/gemini-2.5-flash", { released: 1 }), gatewayEntry("google/gemini-3-pro", { released: 2 })] }),
    );
    const { state, target } = recordingTarget("google/gemini-3-flash");
    await fetchAvailableModels("google", target);
    expect(state.model).toBe("google/gemini-3-pro");
  });

  it("stores an empty list and keeps the selected model", async () => {
    routes.set("/v1/models", json({ data: [gatewayEntry("openai/gpt-5")] }));
    const { state, target } = recordingTarget("anthropic/claude-x");
    await fetchAvailableModels("anthropic", target);
    expect(state.models).toEqual([]);
    expect(state.model).toBe("anthropic/claude-x");
    expect(readModelCache("anthropic")).toEqual([]);
  });

  it.each([
    ["an error status", json({ error: "down" }, 503)],
    ["a body that is not JSON", json("<html>")],
    ["a body without a data list", json({ data: { models: [] } })],
  ])("serves the static list and keeps the model on %s from the gateway", async (_name, route) => {
    routes.set("/v1/models", route);
    const { state, target } = recordingTarget("google/not-in-fallback");
    await fetchAvailableModels("google", target);
    expect(state.models).toEqual(FALLBACK_MODELS.google);
    expect(state.model).toBe("google/not-in-fallback");
    expect(state.loading).toEqual([true, false]);
    expect(localStorage.getItem(`${MODEL_CACHE_PREFIX}google`)).toBeNull();
  });

  it("serves the static list and selects its first model when OpenRouter fails", async () => {
    routes.set("/api/v1/models", json({ error: "down" }, 500));
    const { state, target } = recordingTarget("somebody/unknown");
    await fetchAvailableModels("openrouter", target);
    expect(state.models).toEqual(FALLBACK_MODELS.openrouter);
    expect(state.model).toBe("anthropic/claude-3.7-sonnet");
  });

  it("fetches OpenRouter's list and caches it", async () => {
    routes.set("/api/v1/models", json({ data: [openRouterEntry("openai/gpt-4o", 2), openRouterEntry("x/y", 3)] }));
    const { state, target } = recordingTarget("openai/gpt-4o");
    await fetchAvailableModels("openrouter", target);
    expect(state.models?.map((m) => m.value)).toEqual(["x/y", "openai/gpt-4o"]);
    expect(state.model).toBe("openai/gpt-4o");
    expect(readModelCache("openrouter")).toEqual(state.models);
    // A plain request: no key and no header of the program's own.
    expect(Object.keys(requestHeaders[0]!)).not.toContain("authorization");
    expect(Object.keys(requestHeaders[0]!)).not.toContain("content-type");
  });

  it("applies nothing to a target that is no longer current", async () => {
    routes.set("/v1/models", json({ data: [gatewayEntry("google/new")] }));
    const { state, target } = recordingTarget("google/old");
    await fetchAvailableModels("google", { ...target, isCurrent: () => false });
    expect(state).toEqual({ model: "google/old", models: null, loading: [] });
    // The list still belongs to its provider, so it is cached for it.
    expect(readModelCache("google")).toEqual([option("google/new")]);
  });
});

describe("useModelList", () => {
  function useSettings(initialProvider: string) {
    const [provider, setProvider] = useState(initialProvider);
    const [model, setModel] = useState("google/gemini-3-flash");
    return { provider, setProvider, model, setModel, ...useModelList(provider, setModel) };
  }

  it("drops a list that arrives after the provider changed", async () => {
    let releaseGateway = () => {};
    routes.set("/v1/models", (request, response) => {
      releaseGateway = () => json({ data: [gatewayEntry("google/late", { released: 1 })] })(request, response);
    });
    routes.set("/api/v1/models", json({ data: [openRouterEntry("x/router", 1)] }));

    const { result } = renderHook(() => useSettings("google"));
    await waitFor(() => expect(requests).toContain("/v1/models"));
    expect(result.current.isLoadingModels).toBe(true);

    act(() => {
      result.current.setProvider("openrouter");
      result.current.setModel("x/router");
    });
    await waitFor(() => expect(result.current.availableModels.map((m) => m.value)).toEqual(["x/router"]));
    expect(result.current.isLoadingModels).toBe(false);

    releaseGateway();
    await waitFor(() => expect(readModelCache("google")).toEqual([option("google/late")]));
    expect(result.current.availableModels.map((m) => m.value)).toEqual(["x/router"]);
    expect(result.current.model).toBe("x/router");
    expect(result.current.isLoadingModels).toBe(false);
  });

  it("refresh drops the cached list and fetches it again", async () => {
    writeModelCache("google", [option("google/cached")]);
    routes.set("/v1/models", json({ data: [gatewayEntry("google/fresh")] }));
    const { result } = renderHook(() => useSettings("google"));
    await waitFor(() => expect(result.current.model).toBe("google/cached"));
    expect(requests).toEqual([]);

    act(() => result.current.refreshModels());
    await waitFor(() => expect(result.current.availableModels).toEqual([option("google/fresh")]));
    expect(result.current.model).toBe("google/fresh");
    expect(readModelCache("google")).toEqual([option("google/fresh")]);
  });
});
