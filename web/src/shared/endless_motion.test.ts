import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STEP_MS, step_endless_motion, step_time } from "./endless_motion";

// jsdom has no animations of its own: these play until paused, as the engine's do.
type FakeAnimation = { playState: string; currentTime: number | null; pause: () => void };
let animations: FakeAnimation[] = [];
let stop = () => {};

function animation(iterations = Infinity): FakeAnimation {
  const made = {
    playState: "running",
    currentTime: 0 as number | null,
    effect: { getComputedTiming: () => ({ iterations }) },
    pause: () => (made.playState = "paused"),
  };
  animations.push(made);
  return made;
}

const start = () => document.dispatchEvent(new Event("animationstart"));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  animations = [];
  Object.assign(document, { getAnimations: () => animations });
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
  it("pauses an endless animation as it starts, on the current step, and leaves one that plays once alone", () => {
    stop = step_endless_motion();
    vi.advanceTimersByTime(1000);
    const spinner = animation();
    const entering = animation(1);
    start();
    expect(spinner.playState).toBe("paused");
    expect(spinner.currentTime).toBeCloseTo(step_time(performance.now()), 9);
    expect(entering).toMatchObject({ playState: "running", currentTime: 0 });
  });

  it("steps every endless animation together, a step apart, while one is left", () => {
    stop = step_endless_motion();
    const spinner = animation();
    start();
    vi.advanceTimersByTime(2 * STEP_MS);
    const first = spinner.currentTime ?? 0;
    vi.advanceTimersByTime(STEP_MS);
    expect(spinner.currentTime).toBeCloseTo(first + STEP_MS, 9);

    vi.advanceTimersByTime(STEP_MS / 3);
    const dot = animation();
    start();
    expect(dot.currentTime).toBe(spinner.currentTime);
    vi.advanceTimersByTime(5 * STEP_MS);
    expect(dot.currentTime).toBe(spinner.currentTime);
    expect(spinner.currentTime).toBeCloseTo(first + 6 * STEP_MS, 9);

    animations = [];
    vi.advanceTimersByTime(STEP_MS);
    expect(vi.getTimerCount()).toBe(0);
    const again = animation();
    start();
    expect(again.playState).toBe("paused");
    expect(vi.getTimerCount()).toBe(1);
  });
});
