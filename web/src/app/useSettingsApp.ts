// The state of the main window's page: the settings form, start at login, the wizard and the Ask
// hotkey, put together with the load at start and the one save both screens run.
import { useEffect, useState } from "react";
import { useTheme } from "../components/theme";
import { useToasts } from "../components/useToasts";
import { invoke } from "../lib/core";
import type { UnreadableSettings } from "../lib/hostCommands";
import { withoutKeys } from "../settings/config";
import { saveSettings, type SaveSteps } from "./saveSequence";
import { DEFAULT_ASK_HOTKEY, errorText, modelOfProvider, providerLabelForToast, saveFailureText, valuesFromConfig } from "./settingsValues";
import { useAskHotkey } from "./useAskHotkey";
import { useHostEvent } from "./useHostEvent";
import { useOnboarding } from "./useOnboarding";
import { useSettingsForm } from "./useSettingsForm";
import { useStartAtLogin } from "./useStartAtLogin";

function asUnreadableSettings(reply: unknown): UnreadableSettings | null {
  if (typeof reply !== "object" || reply === null) return null;
  const { reason, keptAs } = reply as Record<string, unknown>;
  return typeof reason === "string" && typeof keptAs === "string" ? { reason, keptAs } : null;
}

export function useSettingsApp() {
  const [isConfigured, setIsConfigured] = useState(false);
  // The load at start has answered (with a record, null or a failure).
  const [loadSettled, setLoadSettled] = useState(false);
  const [unreadableSettings, setUnreadableSettings] = useState<UnreadableSettings | null>(null);
  const [modelAdvancedOpen, setModelAdvancedOpen] = useState(false);
  const [audioAdvancedOpen, setAudioAdvancedOpen] = useState(false);
  const [showShortcuts, setShowShortcuts] = useState(false);
  const { theme, toggleTheme } = useTheme();
  const toasts = useToasts();
  const form = useSettingsForm();
  const startAtLogin = useStartAtLogin(toasts);
  const onboarding = useOnboarding();
  const hotkey = useAskHotkey((recorded) => form.set("hotkey", recorded));
  const { takeLoaded } = form;
  const { refreshHotkeyReach, setRegisteredAskHotkey } = hotkey;
  const { setLaunchOnStartup, read: readStartAtLogin } = startAtLogin;

  useEffect(() => {
    let live = true;
    void (async () => {
      console.log("Attempting to load config...");
      let registered = DEFAULT_ASK_HOTKEY;
      try {
        const config = await invoke("load_config");
        if (!live) return;
        console.log("Config loaded:", JSON.stringify(withoutKeys(config)));
        if (config) {
          const { launchOnStartup: launch, ...loaded } = valuesFromConfig(config);
          takeLoaded(loaded, config);
          setLaunchOnStartup(launch);
          setRegisteredAskHotkey(loaded.hotkey);
          registered = loaded.hotkey;
          setIsConfigured(true);
          console.log("Config applied, showing settings");
        } else {
          console.log("No existing config found");
        }
      } catch (error) {
        if (!live) return;
        console.error("Failed to load config:", errorText(error));
        try {
          const unreadable = asUnreadableSettings(await invoke("unreadable_config"));
          if (live) setUnreadableSettings(unreadable);
        } catch (reason) {
          if (live) console.error("Failed to ask why the settings file cannot be read:", errorText(reason));
        }
        if (live) setLoadSettled(true);
        return;
      }
      setLoadSettled(true);
      await refreshHotkeyReach(registered, () => live);
      await readStartAtLogin(() => live);
    })();
    return () => {
      live = false;
    };
  }, [takeLoaded, setLaunchOnStartup, setRegisteredAskHotkey, refreshHotkeyReach, readStartAtLogin]);

  // Coming from the tray's "Settings" item: the screen is shown as it stands, without a dialog or a recording over it.
  useHostEvent("open-settings", () => {
    setShowShortcuts(false);
    hotkey.stopHotkeyRecording();
  });

  const saveSteps = (logRecord: boolean): SaveSteps => ({
    launchOnStartup: startAtLogin.launchOnStartup,
    applyStartAtLogin: startAtLogin.apply,
    written: () => setUnreadableSettings(null),
    previousAsk: hotkey.registeredAskHotkey,
    registered: setRegisteredAskHotkey,
    refreshHotkeyReach,
    logRecord,
  });

  const handleSaveSettings = async () => {
    const saved = form.values;
    if (saved.apiKey.trim() === "") {
      toasts.error(`Please enter an API Key for ${providerLabelForToast(saved.provider)}.`);
      return;
    }
    form.rememberSavedKeys(saved);
    const outcome = await saveSettings(saved, saveSteps(false));
    if (outcome.failed === "write") {
      console.error(errorText(outcome.error));
      toasts.error(saveFailureText(outcome.error));
    } else if (outcome.failed === "hotkey") {
      console.error("Failed to re-register hotkeys:", errorText(outcome.error));
      toasts.error(`Settings saved but failed to update hotkeys: ${errorText(outcome.error)}. Please restart the app.`);
    } else if (outcome.failed === null) {
      console.log("Global hotkeys re-registered successfully");
      toasts.success("Settings saved successfully!");
    }
  };

  // The wizard's finish: only a line in the console for a file that was not written (the wizard stays)
  // or a hotkey that was refused (the settings screen follows).
  const handleOnboardingComplete = async () => {
    const { values } = form;
    const saved = { ...values, model: modelOfProvider(values.provider, values.model, form.modelList.availableModels) };
    const outcome = await saveSettings(saved, saveSteps(true));
    if (outcome.failed === "start at login") return;
    if (outcome.failed === "write") {
      console.error("Failed to save config:", errorText(outcome.error));
      return;
    }
    form.setModel(saved.model);
    if (outcome.failed === "hotkey") console.error("Failed to register global hotkeys:", errorText(outcome.error));
    setIsConfigured(true);
  };

  return {
    isConfigured,
    loadSettled,
    onboardingStep: onboarding.onboardingStep,
    setOnboardingStep: onboarding.setOnboardingStep,
    values: form.values,
    set: form.set,
    launchOnStartup: startAtLogin.launchOnStartup,
    setLaunchOnStartup,
    recordingTarget: hotkey.recordingTarget,
    startHotkeyRecording: hotkey.startHotkeyRecording,
    permissions: onboarding.permissions,
    permissionsAsked: onboarding.permissionsAsked,
    modelAdvancedOpen,
    setModelAdvancedOpen,
    audioAdvancedOpen,
    setAudioAdvancedOpen,
    showShortcuts,
    setShowShortcuts,
    unreadableSettings,
    hotkeyReach: hotkey.hotkeyReach,
    theme,
    toggleTheme,
    toasts,
    ...form.modelList,
    handleApiKeyChange: form.handleApiKeyChange,
    handleAudioApiKeyChange: form.handleAudioApiKeyChange,
    handleProviderChange: form.handleProviderChange,
    handleAudioProviderChange: form.handleAudioProviderChange,
    handleSaveSettings,
    handleGrantPermissions: onboarding.handleGrantPermissions,
    handleOnboardingComplete,
    resetSetup: () => setIsConfigured(false),
  };
}

export type SettingsAppState = ReturnType<typeof useSettingsApp>;
