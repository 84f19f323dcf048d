import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MotionGlobalConfig } from "motion/react";
import { useState } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { FALLBACK_MODELS } from "../settings/providers";
import { computeListPlacement, filterModelOptions, ModelSelect } from "./ModelSelect";

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});

const options = FALLBACK_MODELS.google!;

function Harness({ initial = "google/gemini-2.5-flash", onChange = () => {} }: { initial?: string; onChange?: (v: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <div>
      <ModelSelect
        value={value}
        options={options}
        onChange={(next) => {
          setValue(next);
          onChange(next);
        }}
      />
      <p>outside</p>
    </div>
  );
}

// The trigger is the only button; the options are not buttons.
const trigger = () => screen.getByRole("button");
const shownLabels = () => screen.queryAllByRole("option").map((o) => o.textContent);
const highlighted = () => screen.getAllByRole("option").find((o) => o.hasAttribute("data-highlighted"))?.textContent;

describe("ModelSelect", () => {
  it("shows the selected label, or the placeholder with no check mark", () => {
    const { rerender } = render(<ModelSelect value="google/gemini-2.5-pro" options={options} onChange={() => {}} />);
    expect(screen.getByRole("button")).toHaveTextContent("Gemini 2.5 Pro");
    rerender(<ModelSelect value="google/unknown" options={options} onChange={() => {}} />);
    expect(screen.getByRole("button")).toHaveTextContent("Select an option...");
    fireEvent.click(screen.getByRole("button"));
    expect(screen.getAllByRole("option").filter((o) => o.getAttribute("aria-selected") === "true")).toEqual([]);
  });

  it("searches labels and ids without regard to case", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(trigger());
    const search = screen.getByPlaceholderText("Search models...");
    expect(search).toHaveFocus();
    await user.type(search, "PRO");
    expect(shownLabels()).toEqual(["Gemini 2.5 Pro"]);
    await user.clear(search);
    await user.type(search, "2.0-fl");
    expect(shownLabels()).toEqual(["Gemini 2.0 Flash"]);
    await user.type(search, "zzz");
    expect(shownLabels()).toEqual([]);
    expect(screen.getByText("No models found")).toBeInTheDocument();
  });

  it("is used with the keyboard alone", async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness onChange={onChange} />);
    trigger().focus();
    await user.keyboard("{ArrowDown}");
    expect(trigger()).toHaveAttribute("aria-expanded", "true");
    expect(highlighted()).toBe("Gemini 2.5 Flash");
    await user.keyboard("{ArrowUp}");
    expect(highlighted()).toBe("Gemini 2.5 Flash");
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(highlighted()).toBe("Gemini 2.0 Flash");
    await user.keyboard("{Enter}");
    expect(onChange).toHaveBeenCalledWith("google/gemini-2.0-flash");
    expect(trigger()).toHaveAttribute("aria-expanded", "false");
    expect(trigger()).toHaveTextContent("Gemini 2.0 Flash");
  });

  it.each(["{Enter}", " "])("opens from the trigger with %j", async (key) => {
    const user = userEvent.setup();
    render(<Harness />);
    trigger().focus();
    await user.keyboard(key);
    expect(trigger()).toHaveAttribute("aria-expanded", "true");
  });

  it("keeps the highlight across reopening and resets it when the search changes", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(trigger());
    await user.keyboard("{ArrowDown}");
    expect(highlighted()).toBe("Gemini 2.5 Pro");
    await user.click(trigger());
    await user.click(trigger());
    expect(highlighted()).toBe("Gemini 2.5 Pro");
    await user.keyboard("g");
    expect(highlighted()).toBe("Gemini 2.5 Flash");
  });

  it("moves the highlight with the pointer", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(trigger());
    await user.hover(screen.getByRole("option", { name: /2\.0 Flash/ }));
    expect(highlighted()).toBe("Gemini 2.0 Flash");
  });

  it("Enter with nothing shown leaves the list open", async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness onChange={onChange} />);
    await user.click(trigger());
    await user.keyboard("nothing{Enter}");
    expect(onChange).not.toHaveBeenCalled();
    expect(trigger()).toHaveAttribute("aria-expanded", "true");
  });

  it("Escape and a press outside close and empty the search; the trigger keeps it", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(trigger());
    await user.keyboard("pro");
    await user.click(trigger());
    await user.click(trigger());
    expect(screen.getByPlaceholderText("Search models...")).toHaveValue("pro");
    await user.keyboard("{Escape}");
    expect(trigger()).toHaveAttribute("aria-expanded", "false");
    await user.click(trigger());
    expect(screen.getByPlaceholderText("Search models...")).toHaveValue("");
    await user.keyboard("pro");
    await user.click(screen.getByText("outside"));
    expect(trigger()).toHaveAttribute("aria-expanded", "false");
    await user.click(trigger());
    expect(screen.getByPlaceholderText("Search models...")).toHaveValue("");
  });

  it("chooses an option by click and draws the list in the page body", async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    const { container } = render(<Harness onChange={onChange} />);
    await user.click(trigger());
    const listbox = screen.getByRole("listbox");
    expect(container.contains(listbox)).toBe(false);
    await user.click(within(listbox).getByText("Gemini 2.5 Pro"));
    expect(onChange).toHaveBeenCalledWith("google/gemini-2.5-pro");
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
  });

  it("does not open while disabled", async () => {
    const user = userEvent.setup();
    render(<ModelSelect value="" options={options} onChange={() => {}} disabled />);
    await user.click(screen.getByRole("button"));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
  });
});

describe("filterModelOptions", () => {
  it.each([
    ["", 3],
    ["pro", 1],
    ["GOOGLE/", 3],
    ["flash", 2],
    ["x", 0],
  ])("search %j shows %i", (search, count) => {
    expect(filterModelOptions(options, search)).toHaveLength(count);
  });
});

describe("computeListPlacement", () => {
  const box = (top: number, bottom: number) => ({ top, bottom, left: 24, width: 300 });
  it.each([
    ["plenty of room below", box(100, 140), 1000, { top: 148, maxHeight: 400, optionsMaxHeight: 330 }],
    ["little below, more above: upwards", box(800, 840), 1000, { bottom: 208, maxHeight: 400, optionsMaxHeight: 330 }],
    ["little room either way: the larger side", box(300, 340), 600, { bottom: 308, maxHeight: 284, optionsMaxHeight: 214 }],
    ["little below but less above: downwards", box(100, 140), 400, { top: 148, maxHeight: 244, optionsMaxHeight: 174 }],
  ])("%s", (_name, trigger, height, expected) => {
    expect(computeListPlacement(trigger, height)).toEqual({ left: 24, width: 300, ...expected });
  });
});
