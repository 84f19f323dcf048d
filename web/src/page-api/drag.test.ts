import { describe, expect, it } from "vitest";
import { dragAction } from "./drag";

document.body.innerHTML = `
  <header class="titlebar-drag">
    <span id="caption">Ovra</span>
    <button id="close" class="titlebar-no-drag"><svg id="icon"></svg></button>
    <div class="titlebar-no-drag"><div class="titlebar-drag"><span id="nested"></span></div></div>
  </header>
  <main id="content"></main>`;

const at = (id: string) => document.getElementById(id)!;

describe("dragAction", () => {
  it.each([
    { name: "press on the title bar", id: "caption", button: 0, detail: 1, action: "drag" },
    { name: "double press on the title bar", id: "caption", button: 0, detail: 2, action: "toggle-maximize" },
    { name: "press on a no-drag button", id: "close", button: 0, detail: 1, action: null },
    { name: "press inside a no-drag button", id: "icon", button: 0, detail: 1, action: null },
    { name: "drag region nested in a no-drag one", id: "nested", button: 0, detail: 1, action: "drag" },
    { name: "secondary button on the title bar", id: "caption", button: 2, detail: 1, action: null },
    { name: "press outside any drag region", id: "content", button: 0, detail: 1, action: null },
  ])("$name", ({ id, button, detail, action }) => {
    expect(dragAction({ button, detail, target: at(id) })).toBe(action);
  });
});
