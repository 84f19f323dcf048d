import { useEffect } from "react";
import { OnboardingWizard } from "./OnboardingWizard";
import { SettingsScreen } from "./SettingsScreen";
import { useSettingsApp } from "./useSettingsApp";

export type MainScreen = "onboarding" | "settings";

export interface SettingsAppProps {
  /** Told which screen shows, once the settings have been read at start and on every change after. */
  onScreenDecided?: (screen: MainScreen) => void;
}

/** The visible part of the main window: the wizard until settings exist, the settings screen after. */
export function SettingsApp({ onScreenDecided }: SettingsAppProps) {
  const app = useSettingsApp();
  const screen: MainScreen = app.isConfigured ? "settings" : "onboarding";
  useEffect(() => {
    if (app.loadSettled) onScreenDecided?.(screen);
  }, [app.loadSettled, screen, onScreenDecided]);
  return screen === "settings" ? <SettingsScreen app={app} /> : <OnboardingWizard app={app} />;
}
