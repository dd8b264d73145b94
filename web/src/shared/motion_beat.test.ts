import { afterEach, describe, expect, it } from "vitest";
import { keep_endless_motion_on_one_beat } from "./motion_beat";

const BEAT = 1000 / 12;
let stop = () => {};
afterEach(() => stop());

// An element running one CSS animation whose start the engine has set; jsdom has no animations of its own.
function animated(animationName: string, startTime: number | null) {
  const element = document.createElement("span");
  const animation = { animationName, startTime };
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
    ["breathe", 1000 + 0.4 * BEAT, 1000],
    ["rotate", 1000 + 0.6 * BEAT, 1000 + BEAT],
    ["scanning", 5 * BEAT, 5 * BEAT],
  ])("moves an endless %s that starts at %f ms to the nearest step, %f ms", (name, started, aligned) => {
    stop = keep_endless_motion_on_one_beat();
    const { element, animation } = animated(name, started);
    start(element, name);
    expect(animation.startTime).toBeCloseTo(aligned, 6);
  });

  it("leaves the one-off animations and a start not yet known alone", () => {
    stop = keep_endless_motion_on_one_beat();
    const entering = animated("page-enter", 1010);
    start(entering.element, "page-enter");
    expect(entering.animation.startTime).toBe(1010);
    const pending = animated("breathe", null);
    start(pending.element, "breathe");
    expect(pending.animation.startTime).toBeNull();
  });
});
