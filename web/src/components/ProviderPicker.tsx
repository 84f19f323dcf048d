import type { ProviderBase } from "../settings/providers";
import type { Theme } from "./theme";

export type ProviderEntry = Pick<
  ProviderBase,
  "id" | "label" | "icon" | "iconPath" | "iconPathLight" | "alternativeLogoTheme" | "color"
>;

/** The logo a provider shows in a theme: its alternative in the theme that serves, else its default. */
export function providerLogo(provider: ProviderEntry, theme: Theme): string | undefined {
  const alternative = theme === (provider.alternativeLogoTheme ?? "light");
  return (alternative && provider.iconPathLight) || provider.iconPath || undefined;
}

export interface ProviderPickerProps {
  providers: readonly ProviderEntry[];
  selected: string;
  onSelect: (id: string) => void;
  theme?: Theme;
}

export function ProviderPicker({ providers, selected, onSelect, theme = "dark" }: ProviderPickerProps) {
  const light = theme === "light";
  return (
    <div className="flex flex-wrap gap-2">
      {providers.map((provider) => {
        const isSelected = provider.id === selected;
        const logo = providerLogo(provider, theme);
        return (
          <button
            key={provider.id}
            type="button"
            aria-pressed={isSelected}
            onClick={() => onSelect(provider.id)}
            className={`flex items-center gap-2 rounded-full border px-3 py-1.5 text-xs font-medium transition-colors ${
              isSelected
                ? "border-zelt-blue/60 bg-zelt-blue/15 text-zelt-blue"
                : light
                  ? "border-black/10 bg-black/5 text-black/70 hover:bg-black/10"
                  : "border-white/10 bg-white/5 text-white/70 hover:bg-white/10"
            }`}
          >
            {logo ? (
              <img src={logo} alt="" className="h-4 w-4 object-contain" />
            ) : (
              <span className={`text-sm leading-none ${provider.color}`}>{provider.icon}</span>
            )}
            {provider.label}
          </button>
        );
      })}
    </div>
  );
}
