import { afterEach, describe, expect, it } from "vitest";
import { keep_endless_motion_on_one_beat } from "./motion_beat";

const BEAT = 1000 / 12;
let stop = () => {};
afterEach(() => stop());

// An element running one CSS animation whose start the engine has set; jsdom has no animations of its own.
function animated(animationName: string, startTime: number | null, iterations = Infinity) {
  const element = document.createElement("span");
  const effect = { getComputedTiming: () => ({ iterations }) };
  const animation = { animationName, startTime: startTime as number | null, effect };
  Object.assign(element, { getAnimations: () => [animation] });
  document.body.append(element);
  return { element, animation };
}

function start(element: Element, animationName: string) {
  const event = new Event("animationstart", { bubbles: true });
  Object.assign(event, { animationName });
  element.dispatchEvent(event);
}

describe("keep_endless_motion_on_one_beat", () => {
  it.each([
    [1000 + 0.4 * BEAT, 1000],
    [1000 + 0.9 * BEAT, 1000],
    [5 * BEAT, 5 * BEAT],
  ])("moves an endless animation that starts at %f ms back to the beat's step before it, %f ms", (started, aligned) => {
    stop = keep_endless_motion_on_one_beat();
    const { element, animation } = animated("breathe", started);
    start(element, "breathe");
    expect(animation.startTime).toBeCloseTo(aligned, 6);
  });

  it("leaves an animation that plays once alone, and aligns a pending one once it has started", async () => {
    stop = keep_endless_motion_on_one_beat();
    const entering = animated("page-enter", 1010, 1);
    start(entering.element, "page-enter");
    expect(entering.animation.startTime).toBe(1010);
    const pending = animated("breathe", null);
    let started = () => {};
    Object.assign(pending.animation, { ready: new Promise<void>((resolve) => (started = resolve)) });
    start(pending.element, "breathe");
    expect(pending.animation.startTime).toBeNull();
    pending.animation.startTime = 2 * BEAT + 10;
    started();
    await Promise.resolve();
    await Promise.resolve();
    expect(pending.animation.startTime).toBeCloseTo(2 * BEAT, 6);
  });
});
