// Links in our pages open in the user's own programs through the opener service, never in the
// window itself. Only the clicks that would otherwise open a new browsing context are taken:
// a primary click, without Meta or Alt, not handled by the page, on a link with an address whose
// target is "_blank" or with Ctrl or Shift held; other clicks are left to the page.

const OPENABLE = new Set(["http:", "https:", "mailto:", "tel:"]);

type LinkClick = Pick<MouseEvent, "button" | "metaKey" | "altKey" | "ctrlKey" | "shiftKey" | "defaultPrevented" | "target">;

function anchorOf(target: EventTarget | null): Element | null {
  if (!target || typeof (target as Element).closest !== "function") return null;
  return (target as Element).closest("a");
}

/** The address a click should open outside the page, or null when the click is not ours. */
export function linkToOpen(event: LinkClick, baseUrl: string): string | null {
  if (event.button !== 0 || event.metaKey || event.altKey || event.defaultPrevented) return null;
  const anchor = anchorOf(event.target);
  // SVG links keep their address in href too, but not as a string property: read the attribute.
  const href = anchor?.getAttribute("href");
  if (!anchor || !href) return null;
  const newContext = anchor.getAttribute("target") === "_blank" || event.ctrlKey || event.shiftKey;
  if (!newContext) return null;
  let url: URL;
  try {
    url = new URL(href, baseUrl);
  } catch {
    return null;
  }
  return OPENABLE.has(url.protocol) ? url.href : null;
}

/** Sends every click `linkToOpen` takes to `open` instead of letting the page navigate. */
export function installLinkHandling(target: Window, open: (url: string) => void): void {
  // On the window, in the bubbling phase: the page's own handlers have had their turn.
  target.addEventListener("click", (event) => {
    const url = linkToOpen(event, target.document.baseURI);
    if (url === null) return;
    event.preventDefault();
    open(url);
  });
}
