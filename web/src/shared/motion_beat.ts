// The endless animations move in steps of a twelfth of a second, and the engine paints a frame at every step.
// An animation starts when its element appears, so a dot that a later poll answer brings would step between the
// others' steps and double the frames. Each endless animation's start is moved to the nearest step of one beat
// shared by the whole page (by at most half a step), so they all step together.
const BEAT_MS = 1000 / 12;
const ENDLESS = new Set(["rotate", "breathe", "scanning"]);

function align(animation: Animation): void {
  const start = animation.startTime;
  if (typeof start !== "number") return;
  animation.startTime = Math.round(start / BEAT_MS) * BEAT_MS;
}

// Listens for the page's lifetime; the returned function stops it (for tests).
export function keep_endless_motion_on_one_beat(root: Document = document): () => void {
  const on_start = (event: AnimationEvent) => {
    if (!ENDLESS.has(event.animationName) || !(event.target instanceof Element)) return;
    for (const animation of event.target.getAnimations?.() ?? []) {
      if ((animation as Partial<CSSAnimation>).animationName === event.animationName) align(animation);
    }
  };
  root.addEventListener("animationstart", on_start);
  return () => root.removeEventListener("animationstart", on_start);
}
