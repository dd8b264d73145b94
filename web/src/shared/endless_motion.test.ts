import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STEP_MS, step_endless_motion, step_time } from "./endless_motion";

// jsdom has no animations of its own: these play until paused, as the engine's do, on elements of the page.
type FakeAnimation = {
  playState: string;
  currentTime: number | null;
  effect: { getComputedTiming: () => { iterations: number }; target: Element } | null;
  pause: () => void;
  cancel: () => void;
};
let stop = () => {};

// An element of the page with one animation; the style sheet says whether that animation is endless.
function animation(iterations = Infinity): FakeAnimation {
  const target = document.createElement("div");
  target.style.setProperty("animation-iteration-count", iterations === Infinity ? "infinite" : String(iterations));
  document.body.append(target);
  const made: FakeAnimation = {
    playState: "running",
    currentTime: 0,
    effect: { getComputedTiming: () => ({ iterations }), target },
    pause: () => (made.playState = "paused"),
    cancel: () => (made.playState = "idle"),
  };
  Object.assign(target, { getAnimations: vi.fn(() => [made]) });
  return made;
}

const target_of = (made: FakeAnimation) => made.effect?.target as Element;
const start = (made: FakeAnimation) => target_of(made).dispatchEvent(new Event("animationstart", { bubbles: true }));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  document.body.replaceChildren();
});

afterEach(() => {
  stop();
  vi.useRealTimers();
});

describe("step_time", () => {
  it.each([
    [0, 0.5],
    [3 * STEP_MS + 0.01, 3.5],
    [4 * STEP_MS - 0.01, 3.5],
  ])("puts %f ms in the middle of its step (step %f)", (now, step) => {
    expect(step_time(now)).toBeCloseTo(step * STEP_MS, 9);
  });
});

describe("step_endless_motion", () => {
  it("pauses an endless animation as it starts, on the current step, and asks nothing of one that plays once", () => {
    stop = step_endless_motion();
    vi.advanceTimersByTime(1000);
    const spinner = animation();
    const entering = animation(1);
    start(spinner);
    start(entering);
    expect(spinner.playState).toBe("paused");
    expect(spinner.currentTime).toBeCloseTo(step_time(performance.now()), 9);
    expect(entering).toMatchObject({ playState: "running", currentTime: 0 });
    // The engine would keep an animation once a script has been handed it.
    expect((target_of(entering) as unknown as { getAnimations: () => unknown }).getAnimations).not.toHaveBeenCalled();
  });

  it("steps every endless animation together, a step apart, while one is left", () => {
    stop = step_endless_motion();
    const spinner = animation();
    start(spinner);
    vi.advanceTimersByTime(2 * STEP_MS);
    const first = spinner.currentTime ?? 0;
    vi.advanceTimersByTime(STEP_MS);
    expect(spinner.currentTime).toBeCloseTo(first + STEP_MS, 9);

    vi.advanceTimersByTime(STEP_MS / 3);
    const dot = animation();
    start(dot);
    expect(dot.currentTime).toBe(spinner.currentTime);
    vi.advanceTimersByTime(5 * STEP_MS);
    expect(dot.currentTime).toBe(spinner.currentTime);
    expect(spinner.currentTime).toBeCloseTo(first + 6 * STEP_MS, 9);

    document.body.replaceChildren();
    vi.advanceTimersByTime(STEP_MS);
    expect(vi.getTimerCount()).toBe(0);
    const again = animation();
    start(again);
    expect(again.playState).toBe("paused");
    expect(vi.getTimerCount()).toBe(1);
  });

  // The engine keeps a paused animation, and the removed part of the page around its element, until it is
  // cancelled and cut from that element.
  it.each([
    ["while another goes on", true],
    ["when it was the last one", false],
  ])("lets go of a paused animation once its element has left the page, %s", (_when, another_stays) => {
    stop = step_endless_motion();
    const spinner = animation();
    const dot = animation();
    start(spinner);
    start(dot);
    target_of(spinner).remove();
    if (!another_stays) target_of(dot).remove();
    vi.advanceTimersByTime(2 * STEP_MS);
    expect(spinner).toMatchObject({ playState: "idle", effect: null });
    expect(dot.playState).toBe(another_stays ? "paused" : "idle");
    expect(vi.getTimerCount()).toBe(another_stays ? 1 : 0);
  });
});
