// Raw HTML in an answer is shown as its characters: each HTML node of the syntax tree becomes text,
// a block of HTML a paragraph of text. Nothing of it ever reaches the page as markup.
import type { Nodes, Parent, Root } from "mdast";

const FLOW_PARENTS = new Set(["root", "blockquote", "listItem", "footnoteDefinition"]);

function rewrite(parent: Parent): void {
  parent.children = parent.children.map((child: Nodes) => {
    if (child.type === "html") {
      const text = { type: "text" as const, value: child.value, position: child.position };
      return FLOW_PARENTS.has(parent.type) ? { type: "paragraph" as const, children: [text], position: child.position } : text;
    }
    if ("children" in child) rewrite(child);
    return child;
  }) as Parent["children"];
}

export function remarkHtmlAsText() {
  return (tree: Root) => rewrite(tree);
}
