// Drag regions for borderless windows. WebKitGTK ignores the CSS app-region, so a primary press
// inside an element of the class "titlebar-drag" asks the host to move the window, and a double
// press toggles maximize; an element of the class "titlebar-no-drag" within such a region (its
// buttons) keeps its clicks. The nearer of the two marks decides.

export type DragAction = "drag" | "toggle-maximize";

type Press = Pick<MouseEvent, "button" | "detail" | "target">;

export function dragAction(event: Press): DragAction | null {
  if (event.button !== 0) return null;
  const target = event.target as Element | null;
  if (!target || typeof target.closest !== "function") return null;
  const marked = target.closest(".titlebar-drag, .titlebar-no-drag");
  if (!marked || !marked.classList.contains("titlebar-drag")) return null;
  return event.detail === 2 ? "toggle-maximize" : "drag";
}

export function installDragRegions(target: Window, act: (action: DragAction) => void): void {
  target.addEventListener("mousedown", (event) => {
    const action = dragAction(event);
    if (action) act(action);
  });
}
