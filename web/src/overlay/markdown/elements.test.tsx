import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../../lib/core";
import { blocksOf } from "./blocks";
import { safeUrl } from "./elements";
import { GROUP_ATTRIBUTE, StreamingMarkdown } from "./Markdown";

vi.mock("../../lib/core", () => ({ invoke: vi.fn(() => Promise.resolve()) }));

beforeEach(() => vi.mocked(invoke).mockClear());

const show = (text: string, theme = "dark") => render(<StreamingMarkdown blocks={blocksOf(text)} theme={theme} />).container;

const XSS_CORPUS = [
  "<script>window.__pwned = 1</script>",
  "before\n\n<script>\nwindow.__pwned = 2\n\n</script>\n\nafter",
  '<img src="https://tracker.example/p.gif" onerror="window.__pwned = 3">',
  'text <b onmouseover="window.__pwned = 4">hover</b> <a href="javascript:window.__pwned=5">x</a>',
  "[click](javascript:window.__pwned=6) [js2](JaVaScRiPt:alert(1)) [tab](jav&#x09;ascript:alert(1))",
  "<javascript:alert(1)> [data](data:text/html,<script>alert(1)</script>) [vb](vbscript:msgbox)",
  "![pixel](https://tracker.example/pixel.png) ![local](/images/x.png) ![data](data:image/png;base64,AAAA)",
  '<svg onload="window.__pwned = 7"><script>window.__pwned = 8</script></svg>',
  '<iframe src="https://evil.example"></iframe>\n\n<style>body{display:none}</style>',
  "[ref]: javascript:alert(1)\n\n[link][ref] and ![img][ref]",
  '<div style="background:url(https://tracker.example/bg)">styled</div>',
];

describe("answers that try to run or load something", () => {
  it.each(XSS_CORPUS)("%j renders inert", (answer) => {
    const root = show(answer);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
    expect(root.querySelectorAll("script, iframe, svg, style, img, object, embed")).toHaveLength(0);
    for (const element of root.querySelectorAll("*")) {
      for (const { name, value } of element.attributes) {
        expect(name).not.toMatch(/^on/i);
        if (name === "href" || name === "src") expect(value).toMatch(/^(https?:|mailto:|#)/);
        expect(name).not.toBe("style");
      }
    }
  });

  it("shows raw HTML as its characters", () => {
    const root = show("An <b>HTML</b> tag\n\n<div>block</div>");
    expect(root.querySelector(`b, div:not([${GROUP_ATTRIBUTE}])`)).toBeNull();
    expect(root).toHaveTextContent("An <b>HTML</b> tag");
    expect(root).toHaveTextContent("<div>block</div>");
  });

  it.each([
    ["https://example.com/a?b=c", "https://example.com/a?b=c"],
    ["http://example.com", "http://example.com/"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["#user-content-fn-1", "#user-content-fn-1"],
    ["javascript:alert(1)", ""],
    [" java\tscript:alert(1)", ""],
    ["data:text/html,x", ""],
    ["file:///etc/passwd", ""],
    ["ovra://localhost/popup.html", ""],
    ["relative/path", ""],
  ])("target %j becomes %j", (target, safe) => {
    expect(safeUrl(target)).toBe(safe);
  });
});

describe("links and images", () => {
  it("opens a link in the browser, not in the page", () => {
    show("See [the docs](https://example.com/docs).");
    const link = screen.getByRole("link", { name: "the docs" });
    expect(link).toHaveAttribute("target", "_blank");
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: "https://example.com/docs" });
  });

  it("keeps an emptied link inert", () => {
    show("[bad](javascript:alert(1))");
    const link = screen.getByText("bad");
    expect(link).not.toHaveAttribute("href");
    fireEvent.click(link);
    expect(invoke).not.toHaveBeenCalled();
  });

  it("turns a remote image into a link to it and drops other images to their text", () => {
    show("![a chart](https://example.com/chart.png) ![inline](data:image/png;base64,AAAA)");
    expect(screen.getByRole("link", { name: "a chart" })).toHaveAttribute("href", "https://example.com/chart.png");
    expect(screen.getByText("inline").tagName).toBe("SPAN");
  });
});

describe("element looks", () => {
  it("renders tables, task lists, strikethrough and autolinks", () => {
    const root = show("| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n\n~~gone~~ www.example.com");
    expect(root.querySelector("table")?.parentElement).toHaveClass("overflow-x-auto");
    expect(root.querySelectorAll("th")).toHaveLength(2);
    expect(root.querySelector("input[type=checkbox]")).toBeChecked();
    expect(root.querySelector("del")).toHaveTextContent("gone");
    expect(screen.getByRole("link", { name: "www.example.com" })).toHaveAttribute("href", "http://www.example.com/");
  });

  it.each([
    ["```py\nprint(1)\n```", "block"],
    ["```\nplain\n```", "inline"],
    ["some `code` here", "inline"],
  ])("%j gets the %s code look", (answer, look) => {
    const code = show(answer).querySelector("code")!;
    expect(code.classList.contains("block")).toBe(look === "block");
    expect(code.classList.contains("text-zelt-blue")).toBe(look === "inline");
  });

  it.each([
    ["dark", "border-white/10"],
    ["light", "border-black/10"],
  ])("the %s look frames tables with %s", (theme, border) => {
    expect(show("| a |\n|---|\n| 1 |", theme).querySelector("table")).toHaveClass(border);
  });
});
