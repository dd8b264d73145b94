// The endless animations move in steps of a twelfth of a second (or a whole number of twelfths), and the engine
// paints a frame at every step. An animation starts when its element appears, so a dot that a later poll answer
// brings would step between the others' steps and double the frames. Each endless animation's start is moved back
// to the step of one beat shared by the whole page that precedes it (by less than a twelfth of a second: it only
// runs that much ahead), so they all step together.
const BEAT_MS = 1000 / 12;

function is_endless(animation: Animation): boolean {
  return animation.effect?.getComputedTiming().iterations === Infinity;
}

// An animation still pending has no start yet: it is aligned once it has one.
function align(animation: Animation): void {
  const start = animation.startTime;
  if (typeof start === "number") {
    animation.startTime = Math.floor(start / BEAT_MS) * BEAT_MS;
  } else if (start === null) {
    animation.ready.then(
      () => typeof animation.startTime === "number" && align(animation),
      () => {},
    );
  }
}

// Listens for the page's lifetime; the returned function stops it (for tests).
export function keep_endless_motion_on_one_beat(): () => void {
  const on_start = (event: AnimationEvent) => {
    if (!(event.target instanceof Element)) return;
    for (const animation of event.target.getAnimations?.() ?? []) {
      const name = (animation as Partial<CSSAnimation>).animationName;
      if (name === event.animationName && is_endless(animation)) align(animation);
    }
  };
  document.addEventListener("animationstart", on_start);
  return () => document.removeEventListener("animationstart", on_start);
}
