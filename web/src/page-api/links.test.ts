import { afterEach, describe, expect, it, vi } from "vitest";
import { installLinkHandling, linkToOpen } from "./links";

const BASE = "ovra://localhost/index.html";

function link(href: string | null, target?: string): HTMLElement {
  const anchor = document.createElement("a");
  if (href !== null) anchor.setAttribute("href", href);
  if (target) anchor.setAttribute("target", target);
  const inner = document.createElement("span");
  anchor.appendChild(inner);
  document.body.appendChild(anchor);
  return inner;
}

type Case = {
  name: string;
  href: string | null;
  target?: string;
  click?: Partial<Pick<MouseEvent, "button" | "metaKey" | "altKey" | "ctrlKey" | "shiftKey" | "defaultPrevented">>;
  opens: string | null;
};

const cases: Case[] = [
  { name: "https link with target _blank", href: "https://example.com/a?b=1", target: "_blank", opens: "https://example.com/a?b=1" },
  { name: "http link with Ctrl", href: "http://example.com/", click: { ctrlKey: true }, opens: "http://example.com/" },
  { name: "mailto link with Shift", href: "mailto:someone@example.com", click: { shiftKey: true }, opens: "mailto:someone@example.com" },
  { name: "tel link with target _blank", href: "tel:+123456", target: "_blank", opens: "tel:+123456" },
  { name: "plain click without _blank, Ctrl or Shift", href: "https://example.com/", opens: null },
  { name: "other target than _blank", href: "https://example.com/", target: "_self", opens: null },
  { name: "middle button", href: "https://example.com/", target: "_blank", click: { button: 1 }, opens: null },
  { name: "Meta held", href: "https://example.com/", target: "_blank", click: { metaKey: true }, opens: null },
  { name: "Alt held", href: "https://example.com/", target: "_blank", click: { altKey: true }, opens: null },
  { name: "already handled by the page", href: "https://example.com/", target: "_blank", click: { defaultPrevented: true }, opens: null },
  { name: "no address", href: null, target: "_blank", opens: null },
  { name: "empty address", href: "", target: "_blank", opens: null },
  { name: "javascript: scheme", href: "javascript:alert(1)", target: "_blank", opens: null },
  { name: "file: scheme", href: "file:///etc/passwd", target: "_blank", opens: null },
  { name: "relative link of our own origin", href: "settings.html", target: "_blank", opens: null },
];

describe("linkToOpen", () => {
  afterEach(() => document.body.replaceChildren());

  it.each(cases)("$name", ({ href, target, click, opens }) => {
    const inner = link(href, target);
    const event = {
      button: 0, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false, defaultPrevented: false,
      ...click, target: inner,
    };
    expect(linkToOpen(event, BASE)).toBe(opens);
  });

  it("ignores clicks outside any link", () => {
    const div = document.createElement("div");
    document.body.appendChild(div);
    const event = { button: 0, metaKey: false, altKey: false, ctrlKey: true, shiftKey: false, defaultPrevented: false, target: div };
    expect(linkToOpen(event, BASE)).toBeNull();
  });
});

describe("installLinkHandling", () => {
  it("opens a taken click instead of navigating, and leaves others to the page", () => {
    const open = vi.fn();
    installLinkHandling(window, open);
    const taken = link("https://example.com/x", "_blank");
    const takenClick = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    taken.dispatchEvent(takenClick);
    expect(open).toHaveBeenCalledWith("https://example.com/x");
    expect(takenClick.defaultPrevented).toBe(true);

    // Seen after the handler; then stopped, so the test document does not navigate.
    let leftPrevented: boolean | null = null;
    window.addEventListener("click", (event) => {
      leftPrevented = event.defaultPrevented;
      event.preventDefault();
    });
    const left = link("https://example.com/y");
    left.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
    expect(open).toHaveBeenCalledTimes(1);
    expect(leftPrevented).toBe(false);
  });
});
