// Pieces the overlay cards share: the card surface, its light-look glow, the app badge, key hints,
// the reply strip and the screenshot thumbnails. "light" selects the light look; anything else is dark.
// Motion is plain CSS (the style sheet's animate-* keyframes): an overlay page loads no animation library.
import type { AnimationEvent, CSSProperties, ReactNode, Ref } from "react";

export const isLight = (theme: string) => theme === "light";

export function OverlayCard({
  theme,
  className,
  children,
  ref,
  style,
  lightCorners = "rounded-[32px]",
  glow = "bg-zelt-blue/10",
  entry = "animate-card-enter",
  ...rest
}: {
  theme: string;
  className: string;
  children: ReactNode;
  /** Inline values that the card's own classes move between (the popup's size). */
  style?: CSSProperties;
  lightCorners?: "rounded-[32px]" | "rounded-xl";
  glow?: "bg-zelt-blue/10" | "bg-zelt-blue/5";
  entry?: "animate-card-enter" | "animate-card-enter-quick";
  ref?: Ref<HTMLDivElement>;
  id?: string;
  tabIndex?: number;
  onMouseDown?: () => void;
  onClick?: () => void;
  onAnimationEnd?: (event: AnimationEvent<HTMLDivElement>) => void;
  "data-testid"?: string;
}) {
  const surface = isLight(theme)
    ? `relative overflow-hidden ${lightCorners} border-2 border-black/10 bg-white/90 shadow-[0_8px_32px_rgba(0,0,0,0.12)]`
    : "vantri-card";
  return (
    <div ref={ref} style={style} {...rest} className={`${surface} ${entry} origin-top-left outline-none ${className}`}>
      {isLight(theme) && <Glow tint={glow} />}
      {children}
    </div>
  );
}

function Glow({ tint }: { tint: string }) {
  return (
    <div
      aria-hidden
      className={`pointer-events-none absolute top-0 right-0 h-16 w-16 blur-xl ${tint}`}
      data-testid="card-glow"
    />
  );
}

export function AppBadge({ children, className = "h-6 w-6 rounded-lg" }: { children: ReactNode; className?: string }) {
  return (
    <div className={`flex shrink-0 items-center justify-center bg-gradient-to-br from-ovra-coral to-zelt-purple text-white ${className}`}>
      {children}
    </div>
  );
}

export function KeyCap({ theme, children }: { theme: string; children: ReactNode }) {
  return (
    <kbd
      className={`rounded px-1.5 py-0.5 font-sans text-[9px] ${isLight(theme) ? "bg-black/5 text-black/40" : "bg-white/5 text-white/30"}`}
    >
      {children}
    </kbd>
  );
}

export function KeyHint({ theme, keys, label }: { theme: string; keys: string; label: string }) {
  return (
    <span className="flex items-center gap-1.5">
      <KeyCap theme={theme}>{keys}</KeyCap>
      <span className={`text-[9px] tracking-wider uppercase ${isLight(theme) ? "text-black/30" : "text-white/30"}`}>{label}</span>
    </span>
  );
}

/** The line between a card's rows. */
export const rule = (theme: string) => (isLight(theme) ? "border-black/5" : "border-white/5");

export function ReplyStrip({ theme, excerpt, lines }: { theme: string; excerpt: string; lines: 1 | 2 }) {
  const light = isLight(theme);
  return (
    <div className={`shrink-0 border-b px-4 py-1.5 ${light ? "border-black/5 bg-black/[0.02]" : "border-white/5 bg-white/[0.02]"}`}>
      <div className="flex items-center gap-1.5">
        <span className="h-1 w-1 rounded-full bg-zelt-blue" />
        <span className={`text-[9px] leading-none tracking-wider uppercase ${light ? "text-black/40" : "text-white/40"}`}>
          Replying to Ovra
        </span>
      </div>
      <p
        data-testid="reply-excerpt"
        className={`mt-1 text-[12px] leading-4 ${lines === 1 ? "truncate" : "line-clamp-2"} ${light ? "text-black/50" : "text-white/50"}`}
      >
        {excerpt}
      </p>
    </div>
  );
}

/** Received thumbnails in order, then "+N" for the screenshots beyond them. */
export function ThumbnailStrip({
  theme,
  count,
  thumbnails,
  size,
}: {
  theme: string;
  count: number;
  thumbnails: readonly string[];
  size: 28 | 32;
}) {
  if (thumbnails.length === 0) return null;
  const light = isLight(theme);
  const circle = `${size === 32 ? "h-8 w-8" : "h-7 w-7"} shrink-0 overflow-hidden rounded-full border-2 ${
    light ? "border-white" : "border-[#0f131b]"
  } not-first:-ml-2`;
  const extra = count - thumbnails.length;
  return (
    <div
      className={`flex shrink-0 items-center overflow-x-auto overflow-y-hidden border-t px-4 ${size === 32 ? "py-2" : "py-1"} ${rule(theme)}`}
      data-testid="thumbnail-strip"
    >
      {thumbnails.map((url, index) => (
        <div key={`${index}:${url.length}`} className={`${circle} animate-thumb-enter`}>
          <img src={url} alt={`Screenshot ${index + 1}`} className="h-full w-full object-cover grayscale" />
        </div>
      ))}
      {extra > 0 && (
        <div
          className={`${circle} flex items-center justify-center text-[9px] font-medium ${light ? "bg-black text-white" : "bg-white/90 text-black"}`}
        >
          +{extra}
        </div>
      )}
    </div>
  );
}
