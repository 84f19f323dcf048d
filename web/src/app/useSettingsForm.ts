// The values both screens edit, with the keys typed for each provider during this page's life.
import { useCallback, useRef, useState, type SetStateAction } from "react";
import type { Config } from "../settings/config";
import { findAIProvider, findAudioProvider } from "../settings/providers";
import { useModelList } from "../settings/useModelList";
import { INITIAL_VALUES, type SettingsValues } from "./settingsValues";

type KeyMap = Record<string, string>;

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

export function useSettingsForm() {
  const [values, setValues] = useState<SettingsValues>(INITIAL_VALUES);
  // Keys typed during this page's life, per provider; never written anywhere.
  const apiKeysByProvider = useRef<KeyMap>({});
  const audioApiKeysByProvider = useRef<KeyMap>({});

  const set = useCallback(<K extends keyof SettingsValues>(key: K, value: SettingsValues[K]) => {
    setValues((current) => ({ ...current, [key]: value }));
  }, []);

  const setModel = useCallback((update: SetStateAction<string>) => {
    setValues((current) => ({ ...current, model: typeof update === "function" ? update(current.model) : update }));
  }, []);
  const modelList = useModelList(values.provider, setModel);

  /** The values of the record loaded at start, whose keys are remembered for their providers. */
  const takeLoaded = useCallback((loaded: SettingsValues, config: Config) => {
    setValues(loaded);
    if (loaded.apiKey.trim() !== "") apiKeysByProvider.current[loaded.provider] = loaded.apiKey;
    if (config.audioApiKey && config.audioProvider) {
      audioApiKeysByProvider.current = { [config.audioProvider]: config.audioApiKey };
    }
  }, []);

  /** Before a save from the settings screen: the keys it writes are the ones remembered. */
  const rememberSavedKeys = (saved: SettingsValues) => {
    apiKeysByProvider.current[saved.provider] = saved.apiKey;
    rememberKey(audioApiKeysByProvider.current, saved.audioProvider, saved.audioApiKey);
  };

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

  return {
    values,
    set,
    setModel,
    modelList,
    takeLoaded,
    rememberSavedKeys,
    handleApiKeyChange,
    handleAudioApiKeyChange,
    handleProviderChange,
    handleAudioProviderChange,
  };
}
