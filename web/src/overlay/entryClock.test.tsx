import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useEntryTimedFrom } from "./entryClock";

// An element whose animations are the given ones, as the web view reports a card's.
function cardWith(animations: Partial<CSSAnimation>[]): HTMLElement {
  const element = document.createElement("div");
  element.getAnimations = () => animations as Animation[];
  return element;
}

describe("useEntryTimedFrom", () => {
  let frame: FrameRequestCallback | undefined;
  afterEach(() => {
    vi.unstubAllGlobals();
    frame = undefined;
  });
  const stubFrames = () =>
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
      frame = callback;
      return 1;
    });

  it.each<[string, number | null, number, number | null]>([
    ["moves the entry to where it stands since the show", 1000, 1040, 40],
    ["starts it where it is when the first frame comes before the show's clock", 1000, 990, 0],
    ["leaves a card shown without a time as it is", null, 1040, null],
  ])("%s", (_name, from, frameTime, expected) => {
    stubFrames();
    const entry: Partial<CSSAnimation> = { animationName: "card-enter", currentTime: null };
    const thumbnail: Partial<CSSAnimation> = { animationName: "thumb-enter", currentTime: null };
    const ref = { current: cardWith([entry, thumbnail]) };
    renderHook(() => useEntryTimedFrom(ref, from));
    frame?.(frameTime);
    expect(entry.currentTime).toBe(expected);
    expect(thumbnail.currentTime).toBeNull();
  });
});
