// For tests: an answer's markup as the document holds it (written out again by the DOM, so that
// markup from a string and from a page compare alike), the plain boxes that hold its groups of
// parts taken away.
import { GROUP_ATTRIBUTE } from "./Markdown";

export function ungrouped(html: string): string {
  const template = document.createElement("template");
  template.innerHTML = html;
  for (const group of template.content.querySelectorAll(`[${GROUP_ATTRIBUTE}]`)) group.replaceWith(...group.childNodes);
  return template.innerHTML;
}
