// How an answer's Markdown elements look, and the safe forms of its links and images.
import type { MouseEvent, ReactNode } from "react";
import type { Components } from "react-markdown";
import { invoke } from "../../lib/core";

const OPENABLE_SCHEMES = new Set(["http:", "https:", "mailto:"]);

/**
 * Link and image targets: absolute http, https and mailto URLs, normalized, and the page's own
 * fragment links (footnotes). Every other target is emptied.
 */
export function safeUrl(value: string): string {
  if (value.startsWith("#")) return value;
  try {
    const url = new URL(value);
    return OPENABLE_SCHEMES.has(url.protocol) ? url.href : "";
  } catch {
    return "";
  }
}

function isOpenable(href: string | undefined): href is string {
  return href !== undefined && href !== "" && !href.startsWith("#");
}

// Answer links open in the user's browser, never in the overlay's own web view.
function openInBrowser(event: MouseEvent<HTMLAnchorElement>, href: string | undefined): void {
  if (href?.startsWith("#")) return;
  event.preventDefault();
  if (isOpenable(href)) invoke("plugin:opener|open_url", { url: href }).catch(() => {});
}

function Link({ href, title, className, children }: { href?: string; title?: string; className: string; children?: ReactNode }) {
  return (
    <a
      href={href || undefined}
      title={title}
      target={isOpenable(href) ? "_blank" : undefined}
      rel="noopener noreferrer"
      className={className}
      onClick={(event) => openInBrowser(event, href)}
    >
      {children}
    </a>
  );
}

function looks(light: boolean) {
  const pick = (dark: string, lightLook: string) => (light ? lightLook : dark);
  return {
    strong: pick("text-white", "text-black"),
    item: pick("text-white/90", "text-black/90"),
    quote: pick("text-white/80", "text-black/80"),
    frame: pick("border border-white/10", "border-2 border-black/10"),
    cell: pick("border border-white/10", "border border-black/10"),
    head: pick("bg-white/5", "bg-black/5"),
    rule: pick("border-white/10", "border-black/10"),
    codeBlock: pick("bg-white/5 text-white/90", "bg-black/5 text-black/90"),
    codeInline: pick("bg-white/10", "bg-black/10"),
  };
}

const LINK_LOOK = "text-zelt-blue underline transition-colors duration-150 hover:text-ovra-coral";

function elements(light: boolean): Components {
  const look = looks(light);
  return {
    p: ({ children }) => <p className="my-2">{children}</p>,
    h1: ({ children }) => <h1 className={`mt-4 mb-2 text-[18px] font-bold ${look.strong}`}>{children}</h1>,
    h2: ({ children }) => <h2 className={`mt-3 mb-2 text-[16px] font-bold ${look.strong}`}>{children}</h2>,
    h3: ({ children }) => <h3 className={`mt-2 mb-1 text-[14px] font-bold ${look.strong}`}>{children}</h3>,
    ul: ({ children, className }) => <ul className={`my-2 list-inside list-disc space-y-1 ${className ?? ""}`}>{children}</ul>,
    ol: ({ children, start, className }) => (
      <ol start={start} className={`my-2 list-inside list-decimal space-y-1 ${className ?? ""}`}>
        {children}
      </ol>
    ),
    li: ({ children, className }) => <li className={`${look.item} ${className ?? ""}`}>{children}</li>,
    blockquote: ({ children }) => (
      <blockquote className={`my-2 border-l-2 border-zelt-blue/50 pl-3 italic ${look.quote}`}>{children}</blockquote>
    ),
    table: ({ children }) => (
      <div className="my-2 overflow-x-auto">
        <table className={`min-w-full border-separate border-spacing-0 overflow-hidden rounded-lg ${look.frame}`}>{children}</table>
      </div>
    ),
    th: ({ children, style }) => (
      <th style={style} className={`px-3 py-2 text-left font-semibold ${look.cell} ${look.head}`}>
        {children}
      </th>
    ),
    td: ({ children, style }) => (
      <td style={style} className={`px-3 py-2 ${look.cell}`}>
        {children}
      </td>
    ),
    hr: () => <hr className={`my-3 ${look.rule}`} />,
    strong: ({ children }) => <strong className={`font-semibold ${look.strong}`}>{children}</strong>,
    em: ({ children }) => <em className="italic">{children}</em>,
    a: ({ href, title, children }) => (
      <Link href={href} title={title} className={LINK_LOOK}>
        {children}
      </Link>
    ),
    // No image loads from an answer (no tracking pixels): a remote one becomes a link to it.
    img: ({ src, alt, title }) => {
      const target = typeof src === "string" ? src : "";
      const label = alt || title || target;
      return isOpenable(target) ? (
        <Link href={target} title={title} className={LINK_LOOK}>
          {label}
        </Link>
      ) : (
        <span>{alt}</span>
      );
    },
    pre: ({ children }) => <pre className="m-0 whitespace-pre font-sans">{children}</pre>,
    code: ({ children, className }) =>
      className?.includes("language-") ? (
        <code className={`my-2 block overflow-x-auto rounded-lg p-3 font-sans text-[12px] ${look.frame} ${look.codeBlock} ${className}`}>
          {children}
        </code>
      ) : (
        <code className={`rounded px-1.5 py-0.5 font-sans text-[12px] text-zelt-blue ${look.codeInline} ${className ?? ""}`}>
          {children}
        </code>
      ),
  };
}

const DARK = elements(false);
const LIGHT = elements(true);

export function markdownElements(theme: string): Components {
  return theme === "light" ? LIGHT : DARK;
}
