// Small pieces shared by the settings screen and the wizard.
import { ChevronDown, RefreshCw, TriangleAlert } from "lucide-react";
import type { KeyboardEvent, ReactNode } from "react";
import { ModelSelect } from "../components/ModelSelect";
import type { Theme } from "../components/theme";
import { hotkeyReachLine, type HotkeyReach } from "./hotkeyReach";
import type { SettingsAppState } from "./useSettingsApp";

export function isLight(theme: Theme): boolean {
  return theme === "light";
}

/** Text tones of a theme: strong for headings, soft for notes, faint for hints. */
export function tones(theme: Theme) {
  return isLight(theme)
    ? { strong: "text-black/85", soft: "text-black/55", faint: "text-black/35" }
    : { strong: "text-white/90", soft: "text-white/55", faint: "text-white/35" };
}

export function capitalized(word: string): string {
  return word.charAt(0).toUpperCase() + word.slice(1);
}

export function cardClass(theme: Theme): string {
  return isLight(theme) ? "relative overflow-hidden rounded-[22px] border border-black/10 bg-white/70 shadow-sm" : "vantri-card";
}

export function inputClass(theme: Theme): string {
  return `w-full rounded-xl border px-4 py-2.5 text-sm outline-none transition-colors focus:border-zelt-blue/70 ${
    isLight(theme)
      ? "border-black/10 bg-white text-black/85 placeholder:text-black/30"
      : "border-white/10 bg-white/5 text-white/90 placeholder:text-white/30"
  }`;
}

export interface KeyFieldProps {
  value: string;
  onChange: (text: string) => void;
  placeholder: string;
  label: string;
  theme: Theme;
  id?: string;
  onEnter?: () => void;
}

/**
 * A key field the web view keeps out of its form data: a password field outside any form, with
 * completion, spelling and password-manager capture turned off.
 */
export function KeyField({ value, onChange, placeholder, label, theme, id, onEnter }: KeyFieldProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && onEnter) {
      event.preventDefault();
      onEnter();
    }
  };
  return (
    <input
      id={id}
      type="password"
      aria-label={label}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={onKeyDown}
      placeholder={placeholder}
      autoComplete="new-password"
      autoCorrect="off"
      autoCapitalize="off"
      spellCheck={false}
      data-lpignore="true"
      data-1p-ignore="true"
      data-bwignore="true"
      data-form-type="other"
      className={inputClass(theme)}
    />
  );
}

export interface SelectFieldProps {
  id: string;
  value: string;
  onChange: (value: string) => void;
  options: readonly { value: string; text: string }[];
  theme: Theme;
}

/** A native drop-down list drawn like the other fields instead of in the toolkit's own look. */
export function SelectField({ id, value, onChange, options, theme }: SelectFieldProps) {
  return (
    <div className="relative">
      <select
        id={id}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className={`${inputClass(theme)} appearance-none pr-10 ${isLight(theme) ? "[color-scheme:light]" : "[color-scheme:dark]"}`}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.text}
          </option>
        ))}
      </select>
      <ChevronDown size={16} className={`pointer-events-none absolute right-4 top-1/2 -translate-y-1/2 ${tones(theme).soft}`} />
    </div>
  );
}

/** The amber note that keys stay on this device; the sign is drawn, so it shows without an emoji font. */
export function LocalKeyNote({ children }: { children: ReactNode }) {
  return (
    <p className="flex items-start gap-1.5 text-xs text-amber-400">
      <TriangleAlert size={13} role="img" aria-label="⚠️" className="mt-px shrink-0" />
      <span>{children}</span>
    </p>
  );
}

/** A link to a provider's key page, opened in a new window. */
export function KeyLink({ href, children }: { href: string | undefined; children: ReactNode }) {
  return (
    <a
      href={href ?? "#"}
      target="_blank"
      rel="noopener noreferrer"
      className="text-xs font-medium text-zelt-blue transition-opacity hover:opacity-80"
    >
      {children}
    </a>
  );
}

export interface SegmentedProps<T extends string> {
  label: string;
  options: readonly { value: T; text: string }[];
  value: string;
  onChange: (value: T) => void;
  theme: Theme;
}

/** A row of buttons of which the current one is highlighted. */
export function Segmented<T extends string>({ label, options, value, onChange, theme }: SegmentedProps<T>) {
  const light = isLight(theme);
  return (
    <div
      role="group"
      aria-label={label}
      className={`inline-flex shrink-0 rounded-full border p-1 ${light ? "border-black/10 bg-black/5" : "border-white/10 bg-white/5"}`}
    >
      {options.map((option) => {
        const current = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            aria-pressed={current}
            onClick={() => onChange(option.value)}
            className={`rounded-full px-4 py-1.5 text-xs font-medium transition-colors ${
              current
                ? "bg-zelt-blue text-white shadow-[0_0_12px_rgba(34,126,255,0.35)]"
                : light
                  ? "text-black/60 hover:text-black/85"
                  : "text-white/60 hover:text-white/90"
            }`}
          >
            {option.text}
          </button>
        );
      })}
    </div>
  );
}

export function KeyCap({ children, theme, className = "" }: { children: ReactNode; theme: Theme; className?: string }) {
  return (
    <kbd
      className={`inline-flex items-center justify-center rounded-md border px-1.5 py-0.5 font-sans text-[11px] font-semibold ${
        isLight(theme) ? "border-black/15 bg-white text-black/70" : "border-white/15 bg-white/10 text-white/80"
      } ${className}`}
    >
      {children}
    </kbd>
  );
}

export interface ModelFieldProps {
  /** The model setting and the provider's model list, as the settings state holds them. */
  app: Pick<SettingsAppState, "values" | "set" | "availableModels" | "isLoadingModels" | "refreshModels">;
  emptyNote: string;
  theme: Theme;
}

/** "Model" with its refresh button and the searchable list of the provider's models. */
export function ModelField({ app, emptyNote, theme }: ModelFieldProps) {
  const { availableModels, isLoadingModels, refreshModels } = app;
  const tone = tones(theme);
  return (
    <div className="space-y-2">
      <div className="flex items-center justify-between">
        <span className={`text-xs font-medium ${tone.soft}`}>Model</span>
        <button
          type="button"
          title="Refresh model list"
          aria-label="Refresh model list"
          disabled={isLoadingModels}
          onClick={refreshModels}
          className={`rounded-full p-1 transition-colors disabled:opacity-50 ${tone.soft} ${
            isLight(theme) ? "hover:bg-black/5" : "hover:bg-white/10"
          }`}
        >
          <RefreshCw size={13} className={isLoadingModels ? "animate-spin" : ""} />
        </button>
      </div>
      <ModelSelect
        value={app.values.model}
        onChange={(model) => app.set("model", model)}
        options={availableModels}
        disabled={isLoadingModels}
        placeholder={isLoadingModels ? "Loading models..." : "Select a model..."}
        theme={theme}
      />
      {!isLoadingModels && availableModels.length === 0 && <p className="text-xs text-amber-400">{emptyNote}</p>}
    </div>
  );
}

/** What holds for the Ask hotkey on this desktop, where it is not simply heard everywhere. */
export function HotkeyReachNote({ reach, theme }: { reach: HotkeyReach | null; theme: Theme }) {
  const line = hotkeyReachLine(reach);
  if (line === null) return null;
  return (
    <p
      role="note"
      aria-label="Ask hotkey on this desktop"
      title={reach?.problem ?? undefined}
      className={`text-xs leading-relaxed ${tones(theme).soft}`}
    >
      {line}
    </p>
  );
}
