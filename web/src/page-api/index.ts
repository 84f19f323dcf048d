// The page-global API installed into every page before its own scripts: the bridge itself and
// `window.__OVRA__`, whose modules forward to the host's service commands.
import { listenEvent, listenEventOnce, sendEvent, sendEventTo } from "../lib/eventWire";
import { internals } from "../lib/internals";
import { getCurrentWindow } from "../lib/window";
import { installShellScripts } from "./shellScripts";

// Calls by any name: the global API serves scripts that name their own commands and events.
const invoke = (command: string, args?: unknown) => internals().invoke(command, args);

const snakeCase = (name: string) => name.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);

// A module whose every method `fooBar(args)` calls "plugin:<module>|foo_bar".
function forwarder(module: string): Record<string, (args?: Record<string, unknown>) => Promise<unknown>> {
  return new Proxy(
    {},
    {
      get: (_target, property) =>
        typeof property === "string" ? (args?: Record<string, unknown>) => invoke(`plugin:${module}|${snakeCase(property)}`, args) : undefined,
    },
  );
}

const coreModules = ["app", "dpi", "image", "menu", "mocks", "path", "tray", "webview", "webviewWindow"];
const serviceModules: Record<string, string> = {
  autostart: "autostart",
  dialog: "dialog",
  fs: "fs",
  globalShortcut: "global-shortcut",
  http: "http",
  notification: "notification",
  opener: "opener",
};

export function installPageApi(): void {
  internals();
  const api: Record<string, unknown> = {
    core: { invoke },
    event: { listen: listenEvent, once: listenEventOnce, emit: sendEvent, emitTo: sendEventTo },
    window: { getCurrentWindow },
  };
  for (const module of coreModules) api[module] = forwarder(snakeCase(module));
  for (const [property, module] of Object.entries(serviceModules)) api[property] = forwarder(module);
  Object.defineProperty(window, "__OVRA__", { value: Object.freeze(api), configurable: false });
  installShellScripts(window);
}

if (typeof window !== "undefined" && window.__OVRA_BOOT__) installPageApi();
