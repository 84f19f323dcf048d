// The state of the main window's page: the values both screens edit, the load at start and the two saves.
import { useCallback, useEffect, useRef, useState, type SetStateAction } from "react";
import { recordingFailureOf, type RecordingFailure } from "../lib/recordingFailure";
import { useTheme } from "../components/theme";
import { useToasts } from "../components/useToasts";
import { invoke } from "../lib/core";
import { withoutKeys } from "../settings/config";
import { findAIProvider, findAudioProvider } from "../settings/providers";
import { useModelList } from "../settings/useModelList";
import { announceConfigUpdated, applyAutostart, reregisterAskHotkey, writeConfig } from "./saveSequence";
import { askHotkeyReach, type HotkeyReach } from "./hotkeyReach";
import { useHostEvent } from "./useHostEvent";
import { useHotkeyRecorder } from "./hotkeyRecorder";
import {
  autostartFromPayload,
  buildConfigRecord,
  DEFAULT_ASK_HOTKEY,
  errorText,
  INITIAL_VALUES,
  modelOfProvider,
  providerLabelForToast,
  saveFailureText,
  valuesFromConfig,
  type SettingsValues,
} from "./settingsValues";

export interface Permissions {
  screen: boolean;
  microphone: boolean;
  /** Why the microphone could not be had, once asked. */
  microphoneFailure: RecordingFailure | null;
}

type KeyMap = Record<string, string>;

/** A settings file that the host could not load, and the name that the first save keeps it under. */
export interface UnreadableSettings {
  reason: string;
  keptAs: string;
}

function asUnreadableSettings(reply: unknown): UnreadableSettings | null {
  if (typeof reply !== "object" || reply === null) return null;
  const { reason, keptAs } = reply as Record<string, unknown>;
  return typeof reason === "string" && typeof keptAs === "string" ? { reason, keptAs } : null;
}

/**
 * Switches a provider's key field: the current key is remembered for the current provider and the one
 * remembered for the new provider (as it stood before) comes back.
 */
function switchKey(keys: KeyMap, currentProvider: string, currentKey: string, next: string): string {
  const remembered = Object.hasOwn(keys, next) ? keys[next] : "";
  if (currentKey.trim() !== "") keys[currentProvider] = currentKey;
  return remembered;
}

function rememberKey(keys: KeyMap, provider: string, key: string): void {
  if (key.trim() !== "") keys[provider] = key;
}

/** Null when the microphone was granted, otherwise why not. */
async function askMicrophone(): Promise<RecordingFailure | null> {
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    // Only the permission is wanted: nothing is recorded.
    for (const track of stream.getTracks()) track.stop();
    console.log("Microphone permission granted");
    return null;
  } catch (error) {
    const failure = recordingFailureOf(error);
    console.log(failure.problem === "refused" ? "Microphone permission denied:" : "Microphone not available:", errorText(error));
    return failure;
  }
}

export function useSettingsApp() {
  const [isConfigured, setIsConfigured] = useState(false);
  // The load at start has answered (with a record, null or a failure).
  const [loadSettled, setLoadSettled] = useState(false);
  const [onboardingStep, setOnboardingStep] = useState(1);
  const [values, setValues] = useState<SettingsValues>(INITIAL_VALUES);
  const [launchOnStartup, setLaunchOnStartup] = useState(true);
  const [registeredAskHotkey, setRegisteredAskHotkey] = useState(DEFAULT_ASK_HOTKEY);
  const [recordingTarget, setRecordingTarget] = useState<"ask" | null>(null);
  const [permissions, setPermissions] = useState<Permissions>({ screen: false, microphone: false, microphoneFailure: null });
  const [permissionsAsked, setPermissionsAsked] = useState(false);
  const [modelAdvancedOpen, setModelAdvancedOpen] = useState(false);
  const [audioAdvancedOpen, setAudioAdvancedOpen] = useState(false);
  const [showShortcuts, setShowShortcuts] = useState(false);
  const [unreadableSettings, setUnreadableSettings] = useState<UnreadableSettings | null>(null);
  const [hotkeyReach, setHotkeyReach] = useState<HotkeyReach | null>(null);
  // Keys typed during this page's life, per provider; never written anywhere.
  const apiKeysByProvider = useRef<KeyMap>({});
  const audioApiKeysByProvider = useRef<KeyMap>({});
  const { theme, toggleTheme } = useTheme();
  const toasts = useToasts();

  const set = useCallback(<K extends keyof SettingsValues>(key: K, value: SettingsValues[K]) => {
    setValues((current) => ({ ...current, [key]: value }));
  }, []);

  const setModel = useCallback((update: SetStateAction<string>) => {
    setValues((current) => ({ ...current, model: typeof update === "function" ? update(current.model) : update }));
  }, []);
  const modelList = useModelList(values.provider, setModel);

  // What the hotkey line says: asked again after each registration, as the desktop may assign another trigger.
  const refreshHotkeyReach = useCallback(async (hotkey: string, live: () => boolean = () => true) => {
    try {
      const reach = await askHotkeyReach(hotkey);
      if (live()) setHotkeyReach(reach);
    } catch (error) {
      if (live()) console.error("Failed to ask how far the Ask hotkey reaches:", errorText(error));
    }
  }, []);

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
          setValues(loaded);
          setLaunchOnStartup(launch);
          setRegisteredAskHotkey(loaded.hotkey);
          registered = loaded.hotkey;
          if (loaded.apiKey.trim() !== "") apiKeysByProvider.current[loaded.provider] = loaded.apiKey;
          if (config.audioApiKey && config.audioProvider) {
            audioApiKeysByProvider.current = { [config.audioProvider]: config.audioApiKey };
          }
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
      try {
        const enabled = await invoke("get_autostart_enabled");
        if (live) setLaunchOnStartup(enabled === true);
      } catch (error) {
        if (live) console.error("Failed to load autostart status:", errorText(error));
      }
    })();
    return () => {
      live = false;
    };
  }, [refreshHotkeyReach]);

  useHostEvent("autostart-updated", (payload) => {
    const state = autostartFromPayload(payload);
    if (state !== undefined) setLaunchOnStartup(state);
  });

  // Coming from the tray's "Settings" item: the screen is shown as it stands, without a dialog or a recording over it.
  useHostEvent("open-settings", () => {
    setShowShortcuts(false);
    setRecordingTarget(null);
  });

  useHotkeyRecorder(
    recordingTarget !== null,
    (hotkey) => {
      set("hotkey", hotkey);
      setRecordingTarget(null);
    },
    () => setRecordingTarget(null),
  );

  const handleApiKeyChange = (text: string) => {
    set("apiKey", text);
    rememberKey(apiKeysByProvider.current, values.provider, text);
  };

  const handleAudioApiKeyChange = (text: string) => {
    set("audioApiKey", text);
    rememberKey(audioApiKeysByProvider.current, values.audioProvider, text);
  };

  const handleProviderChange = (id: string) => {
    const apiKey = switchKey(apiKeysByProvider.current, values.provider, values.apiKey, id);
    const known = findAIProvider(id);
    setValues((current) => ({ ...current, provider: id, apiKey, model: known ? known.defaultModel : current.model }));
  };

  const handleAudioProviderChange = (id: string) => {
    const audioApiKey = switchKey(audioApiKeysByProvider.current, values.audioProvider, values.audioApiKey, id);
    const known = findAudioProvider(id);
    setValues((current) => ({
      ...current,
      audioProvider: id,
      audioApiKey,
      ...(known && { transcriptionModel: known.defaultTranscriptionModel, audioModel: known.defaultSpeechModel }),
    }));
  };

  /** Applies start at login; the state read back, or undefined (after its toast) when it cannot be set. */
  const applyStartAtLogin = async (enabled: boolean): Promise<boolean | undefined> => {
    try {
      const state = await applyAutostart(enabled);
      setLaunchOnStartup(state);
      return state;
    } catch (error) {
      console.error("Failed to update autostart:", errorText(error));
      toasts.error("Failed to update Start at Launch setting.");
      return undefined;
    }
  };

  const handleSaveSettings = async () => {
    const saved = values;
    const previousAsk = registeredAskHotkey;
    if (saved.apiKey.trim() === "") {
      toasts.error(`Please enter an API Key for ${providerLabelForToast(saved.provider)}.`);
      return;
    }
    apiKeysByProvider.current[saved.provider] = saved.apiKey;
    rememberKey(audioApiKeysByProvider.current, saved.audioProvider, saved.audioApiKey);
    const launch = await applyStartAtLogin(launchOnStartup);
    if (launch === undefined) return;
    try {
      await writeConfig(buildConfigRecord(saved, launch));
      await announceConfigUpdated();
      console.log("Config updated event emitted");
    } catch (error) {
      console.error(errorText(error));
      toasts.error(saveFailureText(error));
      return;
    }
    try {
      await reregisterAskHotkey(previousAsk, saved.hotkey);
      setRegisteredAskHotkey(saved.hotkey);
      console.log("Global hotkeys re-registered successfully");
      await refreshHotkeyReach(saved.hotkey);
      toasts.success("Settings saved successfully!");
    } catch (error) {
      console.error("Failed to re-register hotkeys:", errorText(error));
      await refreshHotkeyReach(saved.hotkey);
      toasts.error(`Settings saved but failed to update hotkeys: ${errorText(error)}. Please restart the app.`);
    }
  };

  const handleGrantPermissions = async () => {
    const microphoneFailure = await askMicrophone();
    try {
      await invoke("request_permissions");
      setPermissions({ screen: true, microphone: microphoneFailure === null, microphoneFailure });
      setPermissionsAsked(true);
    } catch (error) {
      console.error("Permission request failed:", errorText(error));
    }
  };

  const handleOnboardingComplete = async () => {
    const saved = { ...values, model: modelOfProvider(values.provider, values.model, modelList.availableModels) };
    const previousAsk = registeredAskHotkey;
    const launch = await applyStartAtLogin(launchOnStartup);
    if (launch === undefined) return;
    const record = buildConfigRecord(saved, launch);
    console.log("Saving config:", JSON.stringify(withoutKeys(record)));
    try {
      await writeConfig(record);
      console.log("Config saved successfully");
      // The save has kept the old file; a later "Reset Setup" has nothing to explain.
      setUnreadableSettings(null);
      await announceConfigUpdated();
      console.log("Config updated event emitted");
    } catch (error) {
      console.error("Failed to save config:", errorText(error));
      return;
    }
    setModel(saved.model);
    try {
      await reregisterAskHotkey(previousAsk, saved.hotkey);
      setRegisteredAskHotkey(saved.hotkey);
    } catch (error) {
      console.error("Failed to register global hotkeys:", errorText(error));
    }
    await refreshHotkeyReach(saved.hotkey);
    setIsConfigured(true);
  };

  return {
    isConfigured,
    loadSettled,
    onboardingStep,
    setOnboardingStep,
    values,
    set,
    launchOnStartup,
    setLaunchOnStartup,
    recordingTarget,
    startHotkeyRecording: () => setRecordingTarget("ask"),
    permissions,
    permissionsAsked,
    modelAdvancedOpen,
    setModelAdvancedOpen,
    audioAdvancedOpen,
    setAudioAdvancedOpen,
    showShortcuts,
    setShowShortcuts,
    unreadableSettings,
    hotkeyReach,
    theme,
    toggleTheme,
    toasts,
    ...modelList,
    handleApiKeyChange,
    handleAudioApiKeyChange,
    handleProviderChange,
    handleAudioProviderChange,
    handleSaveSettings,
    handleGrantPermissions,
    handleOnboardingComplete,
    resetSetup: () => setIsConfigured(false),
  };
}

export type SettingsAppState = ReturnType<typeof useSettingsApp>;
