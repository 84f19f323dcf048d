import { invoke } from "./core";
import { internals } from "./internals";

// This page's own window, addressed by its label.
export class AppWindow {
  constructor(readonly label: string) {}

  private call<T = void>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${command}`, { label: this.label, ...args });
  }

  minimize() { return this.call("minimize"); }
  close() { return this.call("close"); }
  hide() { return this.call("hide"); }
  show() { return this.call("show"); }
  setFocus() { return this.call("set_focus"); }
  startDragging() { return this.call("start_dragging"); }
  toggleMaximize() { return this.call("internal_toggle_maximize"); }
  isFocused() { return this.call<boolean>("is_focused"); }
  isVisible() { return this.call<boolean>("is_visible"); }
  scaleFactor() { return this.call<number>("scale_factor"); }
  title() { return this.call<string>("title"); }
}

export function getCurrentWindow(): AppWindow {
  return new AppWindow(internals().label);
}
