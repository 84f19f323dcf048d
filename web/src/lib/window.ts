import type { CommandReply, WindowCommands } from "./hostCommands";
import { internals } from "./internals";

type WindowCommand = { [K in keyof WindowCommands]: K extends `plugin:window|${infer C}` ? C : never }[keyof WindowCommands];

// This page's own window, addressed by its label.
export class AppWindow {
  constructor(readonly label: string) {}

  private call<C extends WindowCommand>(command: C): Promise<CommandReply<`plugin:window|${C}`>> {
    // Every window command takes the window's label alone.
    return internals().invoke(`plugin:window|${command}`, { label: this.label });
  }

  minimize() { return this.call("minimize"); }
  close() { return this.call("close"); }
  hide() { return this.call("hide"); }
  show() { return this.call("show"); }
  setFocus() { return this.call("set_focus"); }
  startDragging() { return this.call("start_dragging"); }
  toggleMaximize() { return this.call("internal_toggle_maximize"); }
  isFocused() { return this.call("is_focused"); }
  isVisible() { return this.call("is_visible"); }
  scaleFactor() { return this.call("scale_factor"); }
  title() { return this.call("title"); }
}

export function getCurrentWindow(): AppWindow {
  return new AppWindow(internals().label);
}
