import { motion } from "motion/react";
import { Eye, Keyboard, MessageSquare, Mic, Shield, Sparkles, Zap } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { PermissionRow } from "../components/PermissionRow";
import type { Theme } from "../components/theme";
import type { UnreadableSettings } from "../lib/hostCommands";
import type { RecordingFailure } from "../lib/recordingFailure";
import { AI_PROVIDERS, findAIProvider } from "../settings/providers";
import { capitalized, cardClass, HotkeyReachNote, isLight, KeyCap, KeyField, KeyLink, LocalKeyNote, ModelField, SelectField, tones } from "./fields";
import { PageFrame } from "./PageFrame";
import { newQueryKey, PERSONALITIES } from "./settingsValues";
import type { SettingsAppState } from "./useSettingsApp";

const STEPS = 4;
const PRIMARY =
  "flex w-full items-center justify-center gap-2 rounded-2xl bg-gradient-to-r from-ovra-coral to-zelt-purple px-6 py-3.5 text-sm font-semibold text-white shadow-lg transition-opacity hover:opacity-90 focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-zelt-blue disabled:cursor-not-allowed disabled:opacity-40";
const slideIn = { initial: { opacity: 0, x: 40 }, animate: { opacity: 1, x: 0 } };

/** Gives an element the keyboard focus when `when` becomes true, so each step can be done from the keyboard. */
function useFocusWhen<T extends HTMLElement>(when: boolean) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (when) ref.current?.focus();
  }, [when]);
  return ref;
}

function ProgressRail({ step, theme }: { step: number; theme: Theme }) {
  return (
    <div className="mt-6 flex gap-2" role="progressbar" aria-label="Setup progress" aria-valuemin={1} aria-valuemax={STEPS} aria-valuenow={step}>
      {Array.from({ length: STEPS }, (_, index) => index + 1).map((segment) => (
        <div
          key={segment}
          className={`relative h-1 flex-1 overflow-hidden rounded-full ${
            segment <= step ? (isLight(theme) ? "bg-black/20" : "bg-white/25") : isLight(theme) ? "bg-black/5" : "bg-white/5"
          }`}
        >
          {segment === step && (
            <motion.div layoutId="wizard-progress" className="absolute inset-0 rounded-full bg-gradient-to-r from-ovra-coral to-zelt-purple" />
          )}
        </div>
      ))}
    </div>
  );
}

function FieldLabel({ children, theme, htmlFor }: { children: ReactNode; theme: Theme; htmlFor?: string }) {
  return (
    <label htmlFor={htmlFor} className={`text-xs font-medium ${tones(theme).soft}`}>
      {children}
    </label>
  );
}

function microphoneLine(failure: RecordingFailure | null): string {
  if (!failure) return "Listen to voice commands: allowed";
  if (failure.problem === "no-microphone") return "No microphone found: voice questions need one";
  if (failure.problem === "refused") return "Refused: voice questions need the microphone";
  return `The microphone could not be opened (${failure.reason})`;
}

function PermissionsStep({ app }: { app: SettingsAppState }) {
  const { theme, permissions, permissionsAsked } = app;
  const tone = tones(theme);
  const grantRef = useFocusWhen<HTMLButtonElement>(true);
  const continueRef = useFocusWhen<HTMLButtonElement>(permissionsAsked);
  const microphoneNote = !permissionsAsked ? "Listen to voice commands" : microphoneLine(permissions.microphoneFailure);
  useEffect(() => {
    if (!permissionsAsked) return;
    console.log(`[Onboarding] permissions asked; microphone granted: ${permissions.microphone}`);
    console.log(`[Onboarding] microphone: ${microphoneNote}`);
  }, [permissionsAsked, permissions.microphone, microphoneNote]);
  return (
    <motion.div key="step-1" initial={{ opacity: 0, scale: 0.95 }} animate={{ opacity: 1, scale: 1 }} className="space-y-5">
      <div className={`${cardClass(theme)} flex items-start gap-4 p-6`}>
        <div className="relative flex h-12 w-12 shrink-0 items-center justify-center rounded-2xl bg-gradient-to-br from-ovra-coral to-zelt-purple text-white">
          <Sparkles size={20} />
          <span className="absolute -bottom-1 -right-1 flex h-5 w-5 items-center justify-center rounded-full bg-background-6 text-ovra-coral">
            <Zap size={11} />
          </span>
        </div>
        <div className="relative">
          <h2 className={`text-lg ${tone.strong}`}>System Permissions</h2>
          <p className={`mt-1 text-sm ${tone.soft}`}>
            Ovra needs access to assist you effectively with screen capture and voice commands.
          </p>
        </div>
      </div>
      <div className="space-y-3">
        <PermissionRow label="Screen Recording" description="Capture your screen on activation" granted={permissions.screen} theme={theme} />
        <PermissionRow label="Microphone" description={microphoneNote} granted={permissions.microphone} theme={theme} />
      </div>
      <button ref={grantRef} type="button" onClick={() => void app.handleGrantPermissions()} className={`${PRIMARY} uppercase tracking-wider`}>
        <Shield size={16} />
        Grant Permissions
      </button>
      <button
        ref={continueRef}
        type="button"
        disabled={!permissionsAsked}
        onClick={() => app.setOnboardingStep(2)}
        className={`w-full rounded-2xl border px-6 py-3 text-sm font-medium transition-colors focus-visible:outline focus-visible:outline-2 focus-visible:outline-zelt-blue disabled:cursor-not-allowed disabled:opacity-40 ${
          isLight(theme) ? "border-black/10 hover:bg-black/5" : "border-white/10 hover:bg-white/5"
        }`}
      >
        Continue
      </button>
    </motion.div>
  );
}

function AIStep({ app }: { app: SettingsAppState }) {
  const { theme, values } = app;
  const keyRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    keyRef.current?.querySelector("input")?.focus();
  }, []);
  const canContinue = values.apiKey !== "";
  const next = () => {
    if (canContinue) app.setOnboardingStep(3);
  };
  return (
    <motion.div key="step-2" {...slideIn} className="space-y-5">
      <h2 className={`text-lg ${tones(theme).strong}`}>AI Configuration</h2>
      <div className={`${cardClass(theme)} space-y-5 p-6`}>
        <div className="relative space-y-2">
          <FieldLabel htmlFor="wizard-provider" theme={theme}>
            AI Provider
          </FieldLabel>
          <SelectField
            id="wizard-provider"
            value={values.provider}
            onChange={app.handleProviderChange}
            options={AI_PROVIDERS.map((provider) => ({
              value: provider.id,
              text: provider.fullLabel ?? provider.label,
            }))}
            theme={theme}
          />
        </div>
        <div className="relative">
          <ModelField app={app} emptyNote="No models available for this provider" theme={theme} />
        </div>
        <div ref={keyRef} className="relative space-y-2">
          <div className="flex items-center justify-between">
            <FieldLabel htmlFor="wizard-api-key" theme={theme}>
              API Key
            </FieldLabel>
            <KeyLink href={findAIProvider(values.provider)?.keyUrl}>Get your key</KeyLink>
          </div>
          <KeyField
            id="wizard-api-key"
            label="API Key"
            value={values.apiKey}
            onChange={app.handleApiKeyChange}
            onEnter={next}
            placeholder="Enter your API key..."
            theme={theme}
          />
          <LocalKeyNote>Your API key is stored locally on your device. Keep your device secure.</LocalKeyNote>
        </div>
        <div className="relative space-y-2">
          <FieldLabel htmlFor="wizard-personality" theme={theme}>
            Personality
          </FieldLabel>
          <SelectField
            id="wizard-personality"
            value={values.personality}
            onChange={(personality) => app.set("personality", personality)}
            options={PERSONALITIES.map((personality) => ({ value: personality, text: capitalized(personality) }))}
            theme={theme}
          />
        </div>
      </div>
      <button type="button" disabled={!canContinue} onClick={next} className={PRIMARY}>
        Continue
      </button>
    </motion.div>
  );
}

function HotkeyStep({ app }: { app: SettingsAppState }) {
  const { theme, values } = app;
  const tone = tones(theme);
  const recording = app.recordingTarget !== null;
  // Back on Continue once a recording ends, and when the step opens.
  const continueRef = useFocusWhen<HTMLButtonElement>(!recording);
  return (
    <motion.div key="step-3" {...slideIn} className="space-y-5">
      <div>
        <h2 className={`text-lg ${tone.strong}`}>Hotkey Setup</h2>
        <p className={`mt-1 text-sm ${tone.soft}`}>Choose how to activate Ovra.</p>
      </div>
      <div className={`${cardClass(theme)} p-6 transition-colors ${recording ? "!border-zelt-blue/70" : ""}`}>
        {!isLight(theme) && !recording && (
          <div aria-hidden="true" className="vantri-gradient-accent vantri-accent-bottom-right rounded-full bg-gradient-to-br from-zelt-purple/50 to-ovra-coral/40 blur-3xl" />
        )}
        <h3 className={`relative mb-4 flex items-center gap-2 text-sm ${tone.strong}`}>
          <Keyboard size={16} />
          {recording ? "Recording Ask hotkey…" : "Shortcuts"}
        </h3>
        <div className="relative flex items-center justify-between gap-4">
          <span className={`text-sm ${tone.strong}`}>Ask Ovra</span>
          <div className="flex items-center gap-3">
            <kbd
              aria-label="Ask hotkey"
              className={`rounded-xl border px-4 py-2 font-sans text-base font-semibold ${
                recording ? "animate-pulse border-zelt-blue/60 text-zelt-blue" : isLight(theme) ? "border-black/15 bg-white" : "border-white/15 bg-white/10"
              }`}
            >
              {recording ? "Press keys…" : values.hotkey}
            </kbd>
            <button
              type="button"
              disabled={recording}
              onClick={app.startHotkeyRecording}
              className={`rounded-xl border px-4 py-2 text-sm font-medium transition-colors focus-visible:outline focus-visible:outline-2 focus-visible:outline-zelt-blue disabled:opacity-50 ${
                isLight(theme) ? "border-black/10 hover:bg-black/5" : "border-white/10 hover:bg-white/10"
              }`}
            >
              Change
            </button>
          </div>
        </div>
        {recording && (
          <motion.p initial={{ opacity: 0, y: -6 }} animate={{ opacity: 1, y: 0 }} className="relative mt-4 text-xs text-zelt-blue">
            Press any key combination or click outside to cancel
          </motion.p>
        )}
      </div>
      <HotkeyReachNote reach={app.hotkeyReach} theme={theme} />
      <p className={`flex items-start gap-2 text-xs leading-relaxed ${tone.soft}`}>
        <Sparkles size={14} className="mt-0.5 shrink-0 text-ovra-coral" />
        <span>
          Choose a hotkey that's easy to reach and doesn't conflict with your usual shortcuts. Common choices include{" "}
          <span className="text-ovra-coral">Alt+Space</span>, <span className="text-ovra-coral">Ctrl+Shift+Space</span>, or{" "}
          <span className="text-ovra-coral">Meta+Space</span>.
        </span>
      </p>
      <motion.button
        ref={continueRef}
        type="button"
        initial={{ opacity: 0, y: 10 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ delay: 0.2 }}
        onClick={() => app.setOnboardingStep(4)}
        className={PRIMARY}
      >
        Continue
      </motion.button>
    </motion.div>
  );
}

function OverviewCard({ title, icon, span, delay, theme, children }: {
  title: string;
  icon: ReactNode;
  span: string;
  delay: number;
  theme: Theme;
  children: ReactNode;
}) {
  return (
    <motion.section
      aria-label={title}
      initial={{ opacity: 0, y: 16 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ delay }}
      className={`${cardClass(theme)} col-span-12 p-5 ${span}`}
    >
      <h3 className={`relative mb-4 flex items-center gap-2 text-sm ${tones(theme).strong}`}>
        {icon}
        {title}
      </h3>
      <div className="relative">{children}</div>
    </motion.section>
  );
}

function KeyTile({ keyText, label, theme }: { keyText: string; label: string; theme: Theme }) {
  return (
    <div className={`flex flex-col items-center gap-2 rounded-xl border p-3 ${isLight(theme) ? "border-black/10 bg-black/5" : "border-white/10 bg-white/5"}`}>
      <KeyCap theme={theme}>{keyText}</KeyCap>
      <span className={`text-[11px] ${tones(theme).soft}`}>{label}</span>
    </div>
  );
}

function MasteringStep({ app }: { app: SettingsAppState }) {
  const { theme, values } = app;
  const tone = tones(theme);
  const dark = !isLight(theme);
  const launchRef = useFocusWhen<HTMLButtonElement>(true);
  const tile = `rounded-xl border p-3 ${isLight(theme) ? "border-black/10 bg-black/5" : "border-white/10 bg-white/5"}`;
  return (
    <motion.div key="step-4" initial={{ opacity: 0, y: 20 }} animate={{ opacity: 1, y: 0 }} className="space-y-5">
      <div>
        <h2 className={`text-lg ${tone.strong}`}>Mastering Ovra</h2>
        <p className={`mt-1 text-sm ${tone.soft}`}>Your agentic desktop companion is ready for action.</p>
      </div>
      <div className="grid grid-cols-12 gap-4">
        <OverviewCard title="Activation" icon={<Zap size={16} className="text-ovra-coral" />} span="md:col-span-5" delay={0.1} theme={theme}>
          {dark && <div aria-hidden="true" className="vantri-gradient-accent vantri-accent-top-right rounded-full bg-ovra-coral/40 blur-3xl" />}
          <div className="flex flex-col items-center gap-4 text-center">
            <div className="relative mt-2">
              <motion.span
                aria-hidden="true"
                animate={{ scale: [1, 1.1, 1] }}
                transition={{ duration: 2, repeat: Infinity }}
                className="absolute inset-0 rounded-xl bg-ovra-coral/30 blur-md"
              />
              <kbd className="relative rounded-xl border border-ovra-coral/50 bg-ovra-coral/15 px-4 py-2 font-sans text-lg font-semibold text-ovra-coral">
                {values.hotkey}
              </kbd>
            </div>
            <p className={`text-xs ${tone.soft}`}>
              Press this hotkey anywhere to
              <br />
              <strong className={tone.strong}>summon Ovra</strong> instantly.
            </p>
          </div>
        </OverviewCard>
        <OverviewCard title="Input Modes" icon={<Sparkles size={16} className="text-zelt-purple" />} span="md:col-span-7" delay={0.2} theme={theme}>
          <div className="grid grid-cols-2 gap-3">
            <div className={tile}>
              <p className={`flex items-center gap-2 text-sm ${tone.strong}`}>
                <Keyboard size={14} /> Text
              </p>
              <p className={`mt-1 text-[11px] ${tone.soft}`}>Type your query</p>
              <p className={`mt-2 flex items-center gap-1 text-[11px] ${tone.soft}`}>
                Press <KeyCap theme={theme}>Enter</KeyCap>
              </p>
            </div>
            <div className={tile}>
              <p className={`flex items-center gap-2 text-sm ${tone.strong}`}>
                <Mic size={14} /> Audio
              </p>
              <p className={`mt-1 text-[11px] ${tone.soft}`}>Press Hotkey to start</p>
              <p className={`mt-2 text-[11px] ${tone.soft}`}>Speak, then press it again to stop</p>
            </div>
          </div>
          <p className={`mt-3 flex items-center gap-2 text-[11px] ${tone.soft}`}>
            <span className="h-2 w-2 shrink-0 animate-pulse rounded-full bg-zelt-blue" />
            Ovra captures your screen automatically with every query.
          </p>
        </OverviewCard>
        <OverviewCard title="Response Controls" icon={<MessageSquare size={16} className="text-zelt-blue" />} span="md:col-span-8" delay={0.3} theme={theme}>
          <div className="grid grid-cols-4 gap-2">
            <KeyTile keyText="Esc" label="Close" theme={theme} />
            <KeyTile keyText="C" label="Copy" theme={theme} />
            <KeyTile keyText="↑↓" label="Scroll" theme={theme} />
            <KeyTile keyText={newQueryKey(values.hotkey)} label="New" theme={theme} />
          </div>
        </OverviewCard>
        <OverviewCard title="Background" icon={<Eye size={16} className="text-ovra-coral" />} span="md:col-span-4" delay={0.4} theme={theme}>
          <p className={`text-xs leading-relaxed ${tone.soft}`}>
            Ovra stays active in your <strong className={tone.strong}>System Tray</strong>. Right-click to access Settings or Quit.
          </p>
        </OverviewCard>
      </div>
      <motion.button
        ref={launchRef}
        type="button"
        initial={{ opacity: 0, y: 10 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ delay: 0.5 }}
        onClick={() => void app.handleOnboardingComplete()}
        className={PRIMARY}
      >
        <Zap size={16} />
        Launch Ovra
      </motion.button>
    </motion.div>
  );
}

const STEP_VIEWS = [PermissionsStep, AIStep, HotkeyStep, MasteringStep];

/** Why the wizard shows although settings exist: the file could not be loaded, and finishing keeps the old one. */
function UnreadableNotice({ unreadable }: { unreadable: UnreadableSettings }) {
  const ref = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    console.log(`[Onboarding] notice: ${ref.current?.textContent ?? ""}`);
  }, [unreadable]);
  return (
    <p ref={ref} role="status" className="mt-4 rounded-xl bg-amber-400/10 px-4 py-2 text-sm text-amber-400">
      The settings file could not be read ({unreadable.reason}); finishing setup keeps the old one as {unreadable.keptAs}.
    </p>
  );
}

/** The first-run face of the main window: four steps, each left only through its own button. */
export function OnboardingWizard({ app }: { app: SettingsAppState }) {
  const { theme } = app;
  const tone = tones(theme);
  const Step = STEP_VIEWS[app.onboardingStep - 1] ?? PermissionsStep;
  useEffect(() => {
    console.log(`[Onboarding] showing step ${app.onboardingStep}`);
  }, [app.onboardingStep]);
  return (
    <PageFrame theme={theme} toasts={app.toasts.toasts} onCloseToast={app.toasts.hideToast}>
      <header className="mb-8">
        <motion.h1 initial={{ opacity: 0, y: 10 }} animate={{ opacity: 1, y: 0 }} className={`text-3xl ${tone.strong}`}>
          Ovra
        </motion.h1>
        <motion.p initial={{ opacity: 0, y: 10 }} animate={{ opacity: 1, y: 0 }} transition={{ delay: 0.1 }} className={`mt-1 text-sm ${tone.soft}`}>
          Your desktop companion
        </motion.p>
        <ProgressRail step={app.onboardingStep} theme={theme} />
        {app.unreadableSettings && <UnreadableNotice unreadable={app.unreadableSettings} />}
      </header>
      <Step key={app.onboardingStep} app={app} />
    </PageFrame>
  );
}
