import { AnimatePresence, motion } from "motion/react";
import { Eye, Keyboard, MessageSquare, X, Zap, type LucideIcon } from "lucide-react";
import type { Theme } from "../components/theme";
import { cardClass, isLight, KeyCap, tones } from "./fields";

interface ShortcutRow {
  key: string;
  label: string;
  description: string;
}

interface ShortcutGroup {
  title: string;
  icon: LucideIcon;
  /** Tile classes in the group's colour. */
  color: string;
  shortcuts: ShortcutRow[];
}

const CORAL = "bg-ovra-coral/15 text-ovra-coral";
const BLUE = "bg-zelt-blue/15 text-zelt-blue";
const PURPLE = "bg-zelt-purple/15 text-zelt-purple";

export function shortcutGroups(hotkey: string): ShortcutGroup[] {
  return [
    {
      title: "Activation",
      icon: Zap,
      color: CORAL,
      shortcuts: [
        { key: hotkey, label: "Ask Ovra", description: "Open the ask flow (text or voice, based on your default and last toggle)." },
        { key: `${hotkey} (while response open)`, label: "New query", description: "Close the response popup and open a new ask surface." },
      ],
    },
    {
      title: "Input Window",
      icon: Keyboard,
      color: BLUE,
      shortcuts: [
        { key: "Enter", label: "Send Query", description: "Submit your text input" },
        { key: "Esc", label: "Close", description: "Close the input window" },
        {
          key: "Ctrl+Shift+A",
          label: "Voice input",
          description: "Close text input and open the listening window (saves voice as your ask preference)",
        },
      ],
    },
    {
      title: "Response Popup",
      icon: MessageSquare,
      color: PURPLE,
      shortcuts: [
        { key: "Alt", label: "Expand/Collapse", description: "Toggle popup size for better readability" },
        { key: "R", label: "Reply", description: "Continue the conversation" },
        { key: "C", label: "Copy", description: "Copy response to clipboard" },
        { key: "↑ ↓", label: "Scroll", description: "Navigate through response" },
        { key: "PgUp/PgDn", label: "Page Scroll", description: "Scroll by page" },
        { key: "Home/End", label: "Jump", description: "Jump to top or bottom" },
        { key: "Esc", label: "Close", description: "Close the response popup" },
      ],
    },
    {
      title: "Session Mode",
      icon: Eye,
      color: CORAL,
      shortcuts: [
        { key: "Shift+N", label: "New Session", description: "Start a fresh conversation" },
        { key: "R", label: "Reply", description: "Continue current session" },
      ],
    },
  ];
}

export interface ShortcutsModalProps {
  isOpen: boolean;
  onClose: () => void;
  theme?: Theme;
  userHotkey: string;
}

/** The help dialog listing the keys of the whole assistant; it has no key handling of its own. */
export function ShortcutsModal({ isOpen, onClose, theme = "dark", userHotkey }: ShortcutsModalProps) {
  const light = isLight(theme);
  const tone = tones(theme);
  return (
    <AnimatePresence>
      {isOpen && (
        <motion.div
          data-testid="shortcuts-backdrop"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          onClick={(event) => {
            if (event.target === event.currentTarget) onClose();
          }}
          // The window's frame is rounded and the layer escapes its clipping, so it takes the same corners.
          className={`fixed inset-0 z-[1500] flex items-center justify-center rounded-[1.5rem] p-6 ${
            light ? "bg-black/20 backdrop-blur-sm" : "bg-black/60 backdrop-blur-md"
          }`}
        >
          <motion.div
            role="dialog"
            aria-modal="true"
            aria-labelledby="shortcuts-title"
            initial={{ opacity: 0, scale: 0.95, y: 20 }}
            animate={{ opacity: 1, scale: 1, y: 0 }}
            exit={{ opacity: 0, scale: 0.95, y: 20 }}
            transition={{ type: "spring", duration: 0.5 }}
            className={`flex max-h-[90vh] w-full max-w-[56rem] flex-col overflow-hidden rounded-3xl border shadow-2xl ${
              light ? "border-black/10 bg-background-7" : "border-white/10 bg-background-6"
            }`}
          >
            <div className={`flex items-start justify-between border-b px-6 py-5 ${light ? "border-black/5" : "border-white/5"}`}>
              <div>
                <h2 id="shortcuts-title" className={`text-xl ${tone.strong}`}>
                  Keyboard Shortcuts
                </h2>
                <p className={`mt-1 text-[10px] font-semibold uppercase tracking-[0.2em] ${tone.faint}`}>
                  Master Ovra with these hotkeys
                </p>
              </div>
              <button
                type="button"
                aria-label="Close"
                onClick={onClose}
                className={`rounded-full p-2 transition-transform duration-300 hover:rotate-90 ${
                  light ? "text-black/50 hover:bg-black/5" : "text-white/50 hover:bg-white/10"
                }`}
              >
                <X size={16} />
              </button>
            </div>
            <div className={`custom-scrollbar overflow-y-auto p-6 ${light ? "light-mode" : ""}`} style={{ maxHeight: "calc(90vh - 120px)" }}>
              <div className="grid gap-4 md:grid-cols-2">
                {shortcutGroups(userHotkey).map((group, index) => (
                  <motion.section
                    key={group.title}
                    aria-label={group.title}
                    initial={{ opacity: 0, y: 10 }}
                    animate={{ opacity: 1, y: 0 }}
                    transition={{ delay: index * 0.1 }}
                    className={`${cardClass(theme)} p-5`}
                  >
                    {!light && (
                      <div
                        aria-hidden="true"
                        className={`vantri-gradient-accent rounded-full bg-gradient-to-br from-zelt-purple/40 to-ovra-coral/30 blur-3xl ${
                          index % 2 === 0 ? "vantri-accent-top-right" : "vantri-accent-bottom-right"
                        }`}
                      />
                    )}
                    <div className="relative mb-4 flex items-center gap-3">
                      <span className={`flex h-8 w-8 items-center justify-center rounded-xl ${group.color}`}>
                        <group.icon size={16} />
                      </span>
                      <h3 className={`text-sm ${tone.strong}`}>{group.title}</h3>
                    </div>
                    <ul className="relative space-y-3">
                      {group.shortcuts.map((row) => (
                        <li key={`${row.label}-${row.key}`} className="flex items-start justify-between gap-3">
                          <div className="min-w-0 flex-1">
                            <p className={`text-sm font-medium ${tone.strong}`}>{row.label}</p>
                            <p className={`text-xs ${tone.soft}`}>{row.description}</p>
                          </div>
                          <KeyCap theme={theme} className="max-w-[55%] shrink-0 text-right leading-snug">
                            {row.key}
                          </KeyCap>
                        </li>
                      ))}
                    </ul>
                  </motion.section>
                ))}
              </div>
              <motion.p
                initial={{ opacity: 0 }}
                animate={{ opacity: 1 }}
                transition={{ delay: 0.4 }}
                className={`mt-5 flex items-center gap-2 text-xs ${tone.soft}`}
              >
                <span className="h-2 w-2 shrink-0 animate-pulse rounded-full bg-zelt-blue" />
                <span>
                  <strong>Pro Tip:</strong> Most shortcuts work when the respective window has focus. Press{" "}
                  <KeyCap theme={theme}>Esc</KeyCap> anytime to close windows and return to your work.
                </span>
              </motion.p>
            </div>
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
