// Whether two answers of the backend hold the same data: records, lists of them and their members, compared by
// value. A running scan's poll asks every 850 ms; an answer equal to the one shown keeps the objects already shown,
// so React renders nothing new and the window repaints nothing.
export function same_answer(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  return keys.every((key) => Object.hasOwn(right, key) && same_answer(left[key], right[key]));
}

// The shown value when the answer holds the same data, else the answer.
export function kept_if_same<T>(shown: T | null, answer: T): T {
  return shown !== null && same_answer(shown, answer) ? shown : answer;
}
