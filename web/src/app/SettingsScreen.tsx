import { AnimatePresence, motion } from "motion/react";
import { Check, HelpCircle } from "lucide-react";
import type { ReactNode } from "react";
import { AdvancedSection } from "../components/AdvancedSection";
import { ModelSelect } from "../components/ModelSelect";
import { ProviderPicker } from "../components/ProviderPicker";
import { ThemeToggle } from "../components/ThemeToggle";
import type { Theme } from "../components/theme";
import { AI_PROVIDERS, AUDIO_PROVIDERS, findAIProvider, findAudioProvider, type ModelChoice } from "../settings/providers";
import {
  capitalized,
  cardClass,
  HotkeyReachNote,
  inputClass,
  isLight,
  KeyCap,
  KeyField,
  KeyLink,
  LocalKeyNote,
  ModelField,
  Segmented,
  tones,
} from "./fields";
import { PageFrame } from "./PageFrame";
import { ShortcutsModal } from "./ShortcutsModal";
import { PERSONALITIES } from "./settingsValues";
import type { SettingsAppState } from "./useSettingsApp";

function toOptions(models: readonly ModelChoice[]) {
  return models.map((model) => ({ ...model, description: "" }));
}

function Block({ title, note, theme, children }: { title: string; note: string; theme: Theme; children: ReactNode }) {
  const tone = tones(theme);
  return (
    <section aria-label={title} className={`${cardClass(theme)} space-y-4 p-6`}>
      <div className="relative">
        <h2 className={`text-base ${tone.strong}`}>{title}</h2>
        <p className={`mt-1 text-xs ${tone.soft}`}>{note}</p>
      </div>
      <div className="relative space-y-4">{children}</div>
    </section>
  );
}

function KeyLabel({ label, keyUrl, theme }: { label: string; keyUrl: string | undefined; theme: Theme }) {
  return (
    <div className="flex items-center justify-between">
      <span className={`text-xs font-medium ${tones(theme).soft}`}>{label} API Key</span>
      <KeyLink href={keyUrl}>Get key →</KeyLink>
    </div>
  );
}

/** The settings screen: every setting, saved together by "Save Settings". */
export function SettingsScreen({ app }: { app: SettingsAppState }) {
  const { values, theme } = app;
  const tone = tones(theme);
  const light = isLight(theme);
  const aiProvider = findAIProvider(values.provider);
  const audioProvider = findAudioProvider(values.audioProvider);
  const aiLabel = aiProvider?.label ?? values.provider;
  const audioLabel = audioProvider?.label ?? values.audioProvider;
  const voice = values.questionInput === "audio";
  const audioKeyMissing = voice && values.audioApiKey.trim() === "";
  const recording = app.recordingTarget !== null;
  const configPath = navigator.userAgent.includes("Win") ? "%APPDATA%\\ovra\\config.json" : "~/.config/ovra/config.json";

  return (
    <PageFrame theme={theme} toasts={app.toasts.toasts} onCloseToast={app.toasts.hideToast}>
      <header className="mb-8 flex items-start justify-between gap-4">
        <div>
          <motion.h1 initial={{ opacity: 0, y: 10 }} animate={{ opacity: 1, y: 0 }} className={`text-3xl ${tone.strong}`}>
            Settings
          </motion.h1>
          <motion.p
            initial={{ opacity: 0, y: 10 }}
            animate={{ opacity: 1, y: 0 }}
            transition={{ delay: 0.1 }}
            className={`mt-1 text-sm ${tone.soft}`}
          >
            Manage your Ovra configuration
          </motion.p>
        </div>
        <div className="flex items-center gap-2">
          <button
            type="button"
            title="View keyboard shortcuts"
            aria-label="View keyboard shortcuts"
            onClick={() => app.setShowShortcuts(true)}
            className={`flex h-9 w-9 items-center justify-center rounded-full border transition-colors ${
              light ? "border-black/10 text-black/60 hover:bg-black/5" : "border-white/10 text-white/60 hover:bg-white/10"
            }`}
          >
            <HelpCircle size={16} />
          </button>
          <ThemeToggle theme={theme} onToggle={app.toggleTheme} />
        </div>
      </header>

      <div className="space-y-5">
        <section aria-label="Default ask input" className={`${cardClass(theme)} p-6`}>
          <div className="relative flex items-center justify-between gap-6">
            <div>
              <h2 className={`text-base ${tone.strong}`}>Default ask input</h2>
              <p className={`mt-1 text-xs leading-relaxed ${tone.soft}`}>
                Ask hotkey opens this mode. In the ask window, <KeyCap theme={theme}>Ctrl+Shift+A</KeyCap> switches to voice
                for your question.
              </p>
            </div>
            <Segmented
              label="Default ask input mode"
              options={[
                { value: "text", text: "Text" },
                { value: "audio", text: "Voice" },
              ]}
              value={values.questionInput}
              onChange={(mode) => app.set("questionInput", mode)}
              theme={theme}
            />
          </div>
        </section>

        <AnimatePresence initial={false}>
          {voice && (
            <motion.div
              key="audio"
              initial={{ height: 0, opacity: 0 }}
              animate={{ height: "auto", opacity: 1 }}
              exit={{ height: 0, opacity: 0 }}
              transition={{ duration: 0.3 }}
              className="overflow-hidden"
            >
              <Block title="Audio Provider" note="Voice ask sends audio to this provider for transcription / TTS." theme={theme}>
                <ProviderPicker
                  providers={AUDIO_PROVIDERS}
                  selected={values.audioProvider}
                  onSelect={app.handleAudioProviderChange}
                  theme={theme}
                />
                <div className="space-y-2">
                  <KeyLabel label={audioLabel} keyUrl={audioProvider?.keyUrl} theme={theme} />
                  <KeyField
                    label={`${audioLabel} API Key`}
                    value={values.audioApiKey}
                    onChange={app.handleAudioApiKeyChange}
                    placeholder={`Enter ${audioLabel} key...`}
                    theme={theme}
                  />
                </div>
                <AdvancedSection open={app.audioAdvancedOpen} onToggle={() => app.setAudioAdvancedOpen(!app.audioAdvancedOpen)} theme={theme} compact>
                  <div className="space-y-4">
                    <div className="space-y-2">
                      <span className={`text-xs font-medium ${tone.soft}`}>Transcription</span>
                      <ModelSelect
                        value={values.transcriptionModel}
                        onChange={(model) => app.set("transcriptionModel", model)}
                        options={toOptions(audioProvider?.transcriptionModels ?? [])}
                        placeholder="Transcription model…"
                        theme={theme}
                      />
                      <p className={`text-[11px] ${tone.faint}`}>Speech → text</p>
                    </div>
                    {audioProvider && audioProvider.speechModels.length > 0 && (
                      <div className="space-y-2">
                        <span className={`text-xs font-medium ${tone.soft}`}>Speech (TTS)</span>
                        <ModelSelect
                          value={values.audioModel}
                          onChange={(model) => app.set("audioModel", model)}
                          options={toOptions(audioProvider.speechModels)}
                          placeholder="Speech model…"
                          theme={theme}
                        />
                        <p className={`text-[11px] ${tone.faint}`}>Text → voice playback</p>
                      </div>
                    )}
                  </div>
                </AdvancedSection>
                <p className="text-xs text-amber-400">Provider: {audioLabel}. Audio leaves your device only for this processing.</p>
              </Block>
            </motion.div>
          )}
        </AnimatePresence>

        <Block title="AI Provider" note="Chat and multimodal questions use this provider. Keys stay on device." theme={theme}>
          <ProviderPicker providers={AI_PROVIDERS} selected={values.provider} onSelect={app.handleProviderChange} theme={theme} />
          <div className="space-y-2">
            <KeyLabel label={aiLabel} keyUrl={aiProvider?.keyUrl} theme={theme} />
            <KeyField
              label={`${aiLabel} API Key`}
              value={values.apiKey}
              onChange={app.handleApiKeyChange}
              placeholder={`Enter ${aiLabel} key...`}
              theme={theme}
            />
            <LocalKeyNote>Stored locally on your device.</LocalKeyNote>
          </div>
          <AdvancedSection open={app.modelAdvancedOpen} onToggle={() => app.setModelAdvancedOpen(!app.modelAdvancedOpen)} theme={theme} compact>
            <ModelField app={app} emptyNote="No models found. Using default." theme={theme} />
          </AdvancedSection>
        </Block>

        <Block title="Personality" note="Tone for Ovra replies (chat and spoken answers)." theme={theme}>
          <Segmented
            label="Personality"
            options={PERSONALITIES.map((value) => ({ value, text: capitalized(value) }))}
            value={values.personality}
            onChange={(personality) => app.set("personality", personality)}
            theme={theme}
          />
        </Block>

        <Block title="Global shortcuts" note="Ask opens questions (text or voice)." theme={theme}>
          <div className="flex items-center gap-3">
            <span className={`w-24 shrink-0 text-sm ${tone.strong}`}>Ask Ovra</span>
            <div
              aria-label="Ask hotkey"
              className={`flex-1 rounded-xl border px-4 py-2.5 text-sm ${
                recording
                  ? "animate-pulse border-zelt-blue/60 text-zelt-blue"
                  : light
                    ? "border-black/10 bg-white text-black/80"
                    : "border-white/10 bg-white/5 text-white/90"
              }`}
            >
              {recording ? "Press keys…" : values.hotkey}
            </div>
            <button
              type="button"
              disabled={recording}
              onClick={app.startHotkeyRecording}
              className={`flex w-24 items-center justify-center gap-2 rounded-xl border px-4 py-2.5 text-sm font-medium transition-colors disabled:cursor-default ${
                light ? "border-black/10 bg-black/5 hover:bg-black/10" : "border-white/10 bg-white/5 hover:bg-white/10"
              }`}
            >
              {recording ? (
                <>
                  <span className="h-2 w-2 animate-pulse rounded-full bg-ovra-coral" />
                  Rec…
                </>
              ) : (
                "Change"
              )}
            </button>
          </div>
          <HotkeyReachNote reach={app.hotkeyReach} theme={theme} />
          <div className={`border-t pt-4 ${light ? "border-black/5" : "border-white/5"}`}>
            <label className="flex items-center gap-3">
              <span className={`w-24 shrink-0 text-sm leading-tight ${tone.strong}`}>Screenshot (ask input)</span>
              <input
                type="text"
                value={values.screenshotHotkey}
                onChange={(event) => app.set("screenshotHotkey", event.target.value)}
                placeholder="Tab"
                autoComplete="off"
                spellCheck={false}
                className={inputClass(theme)}
              />
            </label>
          </div>
        </Block>

        <section aria-label="Start at Launch" className={`${cardClass(theme)} p-6`}>
          <div className="relative flex items-center justify-between gap-6">
            <div>
              <h2 className={`text-base ${tone.strong}`}>Start at Launch</h2>
              <p className={`mt-1 text-xs ${tone.soft}`}>Launch Ovra automatically when your system starts.</p>
            </div>
            <button
              type="button"
              role="switch"
              aria-checked={app.launchOnStartup}
              aria-label="Start at Launch"
              onClick={() => app.setLaunchOnStartup(!app.launchOnStartup)}
              className={`relative h-6 w-11 shrink-0 rounded-full transition-colors ${
                app.launchOnStartup ? "bg-zelt-blue" : light ? "bg-black/15" : "bg-white/15"
              }`}
            >
              <span
                className={`absolute top-0.5 h-5 w-5 rounded-full bg-white shadow transition-all ${
                  app.launchOnStartup ? "left-[1.375rem]" : "left-0.5"
                }`}
              />
            </button>
          </div>
        </section>

        <div className="space-y-2">
          <button
            type="button"
            disabled={values.apiKey === "" || audioKeyMissing}
            onClick={() => void app.handleSaveSettings()}
            className="flex w-full items-center justify-center gap-2 rounded-2xl bg-gradient-to-r from-ovra-coral to-zelt-purple px-6 py-3.5 text-sm font-semibold text-white shadow-lg transition-opacity hover:opacity-90 disabled:cursor-not-allowed disabled:opacity-40"
          >
            <Check size={16} />
            Save Settings
          </button>
          {audioKeyMissing && <p className="text-center text-xs text-amber-400">Audio Mode requires a Transcription API Key</p>}
        </div>

        <section aria-label="Configuration File" className={`${cardClass(theme)} p-6`}>
          <div className="relative flex items-center justify-between gap-4">
            <div>
              <h2 className={`text-base ${tone.strong}`}>Configuration File</h2>
              <p className={`mt-1 text-xs ${tone.soft}`}>{configPath}</p>
            </div>
            <button type="button" onClick={app.resetSetup} className={`text-xs underline ${tone.soft} hover:opacity-80`}>
              Reset Setup
            </button>
          </div>
        </section>
      </div>

      <ShortcutsModal isOpen={app.showShortcuts} onClose={() => app.setShowShortcuts(false)} theme={theme} userHotkey={values.hotkey} />
    </PageFrame>
  );
}
