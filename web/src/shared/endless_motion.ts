// The endless animations of the style sheet (spinners, the progress sweep, the breathing dots) move in steps of an
// eighth of a second. While a CSS animation runs, the engine's display link wakes the web and UI processes sixty
// times a second, whatever its steps; where GL is software every wake-up costs. So each endless animation is
// paused as it starts, and one page timer moves every paused one to the same step, eight times a second: they
// keep the style sheet's keyframes and timings, the engine paints only when a step falls due, and all of them step
// together. The timer runs only while such an animation exists. Under reduced motion the style sheet removes the
// animations, so there is nothing to step.
export const STEP_MS = 1000 / 8;

function is_endless(animation: Animation): boolean {
  return animation.effect?.getComputedTiming().iterations === Infinity;
}

// The endless animations of an element that has just started one. The engine keeps every animation that a script
// has been handed, and with it its element and whatever part of the page that element was removed with: so none
// is asked of an element whose animations all end, and the document's whole list is never asked for.
function endless_animations_of(target: EventTarget | null): Animation[] {
  if (!(target instanceof Element)) return [];
  if (!getComputedStyle(target).getPropertyValue("animation-iteration-count").includes("infinite")) return [];
  return target.getAnimations().filter(is_endless);
}

// The middle of the step that `now` falls in: never on the edge between two steps, where rounding could pick
// either.
export function step_time(now: number): number {
  return (Math.floor(now / STEP_MS) + 0.5) * STEP_MS;
}

function still_shown(animation: Animation): boolean {
  const target = (animation.effect as KeyframeEffect | null)?.target;
  return animation.playState !== "idle" && target !== null && target !== undefined && target.isConnected;
}

// An animation whose element has gone, or whose style has dropped it: cancelled and cut from its element, so that
// the engine lets the element go.
function let_go(animation: Animation): void {
  animation.cancel();
  animation.effect = null;
}

// Moves every held endless animation to the step of `now`, and lets go of those no longer shown; false when none
// is left.
function move_to_step(held: Set<Animation>, now: number): boolean {
  const time = step_time(now);
  for (const animation of held) {
    if (!still_shown(animation)) {
      let_go(animation);
      held.delete(animation);
      continue;
    }
    if (animation.playState !== "paused") animation.pause();
    animation.currentTime = time;
  }
  return held.size > 0;
}

// Steps for the page's lifetime; the returned function stops it (for tests).
export function step_endless_motion(): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const held = new Set<Animation>();
  const tick = () => {
    timer = undefined;
    const now = performance.now();
    if (!move_to_step(held, now)) return;
    // Aimed at the middle of the next step, so that a timer a few milliseconds early or late still lands in it.
    timer = setTimeout(tick, step_time(now) + STEP_MS - now);
  };
  // A new animation is paused at once, not at the next step, so it never runs on the display link.
  const on_start = (event: Event) => {
    for (const animation of endless_animations_of(event.target)) held.add(animation);
    if (timer === undefined) tick();
    else move_to_step(held, performance.now());
  };
  document.addEventListener("animationstart", on_start);
  return () => {
    document.removeEventListener("animationstart", on_start);
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
}
