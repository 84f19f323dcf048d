import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { clearModelCache, fetchAvailableModels, type ModelListTarget } from "./models";
import { fallbackModels, type ModelOption } from "./providers";

export interface ModelList {
  availableModels: ModelOption[];
  isLoadingModels: boolean;
  /** The refresh button: drops the provider's cached list and fetches it again. */
  refreshModels: () => void;
}

/**
 * The model list of the chosen provider, fetched when the component starts and whenever `provider`
 * changes. Only the latest request may touch the list, the loading flag or the model, so a list that
 * arrives for a provider the user has left is dropped.
 */
export function useModelList(provider: string, setModel: Dispatch<SetStateAction<string>>): ModelList {
  const [availableModels, setAvailableModels] = useState<ModelOption[]>(() => fallbackModels(provider));
  const [isLoadingModels, setIsLoadingModels] = useState(false);
  const latestRequest = useRef(0);
  const modelSetter = useRef(setModel);
  modelSetter.current = setModel;

  const start = useCallback(
    (forProvider: string, force: boolean) => {
      const request = ++latestRequest.current;
      // A superseded request no longer owns the loading state.
      setIsLoadingModels(false);
      const target: ModelListTarget = {
        isCurrent: () => latestRequest.current === request,
        setAvailableModels,
        setIsLoadingModels,
        setModel: (update) => modelSetter.current(update),
      };
      void fetchAvailableModels(forProvider, target, force);
    },
    [],
  );

  useEffect(() => {
    start(provider, false);
    return () => {
      latestRequest.current++;
    };
  }, [provider, start]);

  const refreshModels = useCallback(() => {
    clearModelCache(provider);
    start(provider, true);
  }, [provider, start]);

  return { availableModels, isLoadingModels, refreshModels };
}
