// The shell's own behaviour in every page: links open outside, title bars drag their window.
import { invoke } from "../lib/core";
import { getCurrentWindow } from "../lib/window";
import { installDragRegions } from "./drag";
import { installLinkHandling } from "./links";

const report = (what: string) => (error: unknown) => console.error(`[shell] ${what} failed:`, error);

export function installShellScripts(target: Window): void {
  installLinkHandling(target, (url) => {
    invoke("plugin:opener|open_url", { url }).catch(report(`opening ${url}`));
  });
  installDragRegions(target, (action) => {
    const window = getCurrentWindow();
    const done = action === "drag" ? window.startDragging() : window.toggleMaximize();
    done.catch(report(action));
  });
}
