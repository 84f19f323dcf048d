import { AnimatePresence, motion } from "motion/react";
import { Check, ChevronDown, Search } from "lucide-react";
import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import type { ModelOption } from "../settings/providers";
import type { Theme } from "./theme";

const LIST_MAX_HEIGHT = 400;
const LIST_GAP = 8;
const EDGE_MARGIN = 16;
// The search field and padding above the options.
const SEARCH_AREA_HEIGHT = 70;

export interface TriggerBox {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

/** Fixed-position placement of the open list; exactly one of `top` and `bottom` is set. */
export interface ListPlacement {
  top?: number;
  bottom?: number;
  left: number;
  width: number;
  maxHeight: number;
  optionsMaxHeight: number;
}

/** Opens upwards when less than 400 px are free below and more above, else downwards. */
export function computeListPlacement(trigger: TriggerBox, windowHeight: number): ListPlacement {
  const below = windowHeight - trigger.bottom;
  const above = trigger.top;
  const upwards = below < LIST_MAX_HEIGHT && above > below;
  const maxHeight = Math.min(LIST_MAX_HEIGHT, (upwards ? above : below) - EDGE_MARGIN);
  const vertical = upwards
    ? { bottom: windowHeight - trigger.top + LIST_GAP }
    : { top: trigger.bottom + LIST_GAP };
  return { ...vertical, left: trigger.left, width: trigger.width, maxHeight, optionsMaxHeight: maxHeight - SEARCH_AREA_HEIGHT };
}

/** Options whose label or id contains the search text, ignoring letter case. */
export function filterModelOptions(options: readonly ModelOption[], search: string): ModelOption[] {
  const needle = search.toLowerCase();
  return options.filter(
    (option) => option.label.toLowerCase().includes(needle) || option.value.toLowerCase().includes(needle),
  );
}

export interface ModelSelectProps {
  value: string;
  onChange: (value: string) => void;
  options: readonly ModelOption[];
  placeholder?: string;
  disabled?: boolean;
  theme?: Theme;
  className?: string;
}

/** A searchable drop-down list of models, usable with the keyboard alone. */
export function ModelSelect({
  value,
  onChange,
  options,
  placeholder = "Select an option...",
  disabled = false,
  theme = "dark",
  className = "",
}: ModelSelectProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [placement, setPlacement] = useState<ListPlacement | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const optionRefs = useRef<(HTMLDivElement | null)[]>([]);
  const listId = useId();

  const shown = filterModelOptions(options, search);
  const active = Math.min(highlight, shown.length - 1);
  const selected = options.find((option) => option.value === value);
  const light = theme === "light";

  // The highlight goes back to the first option whenever the search text changes.
  const changeSearch = useCallback(
    (text: string) => {
      if (text === search) return;
      setSearch(text);
      setHighlight(0);
    },
    [search],
  );

  const closeAndClear = useCallback(() => {
    setOpen(false);
    changeSearch("");
  }, [changeSearch]);

  const choose = (option: ModelOption) => {
    onChange(option.value);
    closeAndClear();
  };

  const place = useCallback(() => {
    const trigger = triggerRef.current;
    if (!trigger) return;
    const rect = trigger.getBoundingClientRect();
    setPlacement(computeListPlacement(rect, window.innerHeight));
  }, []);

  useLayoutEffect(() => {
    if (!open) return;
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [open, place]);

  // The list is drawn once its placement is known, right after it opens.
  const listShown = open && placement !== null;

  useEffect(() => {
    if (listShown) searchRef.current?.focus();
  }, [listShown]);

  useEffect(() => {
    if (!listShown || active < 0) return;
    optionRefs.current[active]?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [listShown, active]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (boxRef.current?.contains(target) || listRef.current?.contains(target)) return;
      closeAndClear();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open, closeAndClear]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!open) {
      if (event.key === "Enter" || event.key === " " || event.key === "ArrowDown") {
        event.preventDefault();
        if (!disabled) setOpen(true);
      }
      return;
    }
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        setHighlight(Math.max(0, Math.min(active + 1, shown.length - 1)));
        break;
      case "ArrowUp":
        event.preventDefault();
        setHighlight(Math.max(0, active - 1));
        break;
      case "Enter": {
        event.preventDefault();
        const option = shown[active];
        if (option) choose(option);
        break;
      }
      case "Escape":
        event.preventDefault();
        closeAndClear();
        break;
    }
  };

  const list = (
    <AnimatePresence>
      {open && placement && (
        <motion.div
          ref={listRef}
          initial={{ opacity: 0, y: -10 }}
          animate={{ opacity: 1, y: 0 }}
          exit={{ opacity: 0, y: -10 }}
          transition={{ duration: 0.15 }}
          style={{
            position: "fixed",
            top: placement.top,
            bottom: placement.bottom,
            left: placement.left,
            width: placement.width,
            maxHeight: placement.maxHeight,
          }}
          className={`z-[3000] flex flex-col overflow-hidden rounded-2xl border p-2 shadow-2xl backdrop-blur-xl ${
            light ? "border-black/10 bg-white/95 text-black/80" : "border-white/10 bg-background-5/95 text-white/90"
          }`}
        >
          <div
            className={`mb-2 flex items-center gap-2 rounded-xl border px-3 py-2 ${
              light ? "border-black/10 bg-black/5" : "border-white/10 bg-white/5"
            }`}
          >
            <Search size={14} className={light ? "text-black/40" : "text-white/40"} />
            <input
              ref={searchRef}
              type="text"
              value={search}
              onChange={(event) => changeSearch(event.target.value)}
              onKeyDown={onKeyDown}
              placeholder="Search models..."
              aria-label="Search models"
              aria-controls={listId}
              aria-activedescendant={active >= 0 ? `${listId}-${active}` : undefined}
              className={`w-full bg-transparent text-sm outline-none ${light ? "placeholder:text-black/30" : "placeholder:text-white/30"}`}
            />
          </div>
          <div
            id={listId}
            role="listbox"
            style={{ maxHeight: placement.optionsMaxHeight }}
            className={`custom-scrollbar overflow-y-auto ${light ? "light-mode" : ""}`}
          >
            {shown.length === 0 ? (
              <div className={`px-3 py-4 text-center text-sm ${light ? "text-black/40" : "text-white/40"}`}>
                No models found
              </div>
            ) : (
              shown.map((option, index) => {
                const isSelected = option.value === value;
                const isActive = index === active;
                return (
                  <div
                    key={option.value}
                    id={`${listId}-${index}`}
                    ref={(element) => {
                      optionRefs.current[index] = element;
                    }}
                    role="option"
                    aria-selected={isSelected}
                    data-highlighted={isActive || undefined}
                    onMouseEnter={() => setHighlight(index)}
                    onClick={() => choose(option)}
                    className={`flex cursor-pointer items-center gap-2 rounded-lg px-3 py-2 text-sm ${
                      isActive ? (light ? "bg-black/5" : "bg-white/10") : ""
                    } ${isSelected ? "text-zelt-blue" : ""}`}
                  >
                    <span className="flex w-4 shrink-0 justify-center">{isSelected && <Check size={14} />}</span>
                    <span className="truncate">{option.label}</span>
                  </div>
                );
              })
            )}
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );

  return (
    <div ref={boxRef} className={`relative ${className}`}>
      <button
        ref={triggerRef}
        type="button"
        disabled={disabled}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => {
          if (!disabled) setOpen((isOpen) => !isOpen);
        }}
        onKeyDown={onKeyDown}
        className={`flex w-full items-center justify-between gap-2 rounded-xl border px-4 py-3 text-left text-sm transition-colors disabled:cursor-not-allowed disabled:opacity-50 ${
          light ? "border-black/10 bg-white text-black/80 hover:bg-black/5" : "border-white/10 bg-white/5 text-white/90 hover:bg-white/10"
        }`}
      >
        <span className={`truncate ${selected ? "" : light ? "text-black/40" : "text-white/40"}`}>
          {selected ? selected.label : placeholder}
        </span>
        <ChevronDown size={16} className={`shrink-0 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {typeof document !== "undefined" && createPortal(list, document.body)}
    </div>
  );
}
