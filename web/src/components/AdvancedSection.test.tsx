import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MotionGlobalConfig } from "motion/react";
import { useState } from "react";
import { beforeAll, describe, expect, it } from "vitest";
import { AdvancedSection } from "./AdvancedSection";
import { PermissionRow } from "./PermissionRow";

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});

function Harness() {
  const [open, setOpen] = useState(false);
  return (
    <AdvancedSection open={open} onToggle={() => setOpen(!open)}>
      <p>Speech model</p>
    </AdvancedSection>
  );
}

describe("AdvancedSection", () => {
  it("folds its children open and closed", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    expect(screen.queryByText("Speech model")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Advanced model settings" }));
    expect(screen.getByText("Speech model")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Hide advanced" }));
    await screen.findByRole("button", { name: "Advanced model settings" });
    expect(screen.queryByText("Speech model")).not.toBeInTheDocument();
  });
});

describe("PermissionRow", () => {
  it.each([
    [true, "Granted"],
    [false, "Not granted"],
  ])("granted %s shows %s", (granted, mark) => {
    render(<PermissionRow label="Microphone" description="For voice questions" granted={granted} />);
    expect(screen.getByRole("heading", { name: "Microphone" })).toBeInTheDocument();
    expect(screen.getByText("For voice questions")).toBeInTheDocument();
    expect(screen.getByLabelText(mark)).toBeInTheDocument();
  });
});
