// What can take the focus inside a dialog, in document order.
const FOCUSABLE_SELECTOR = [
  "button:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  "a[href]",
  '[tabindex="0"]',
].join(", ");

export function focusable_elements(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR));
}

// The focus rests on nothing in particular: the page body, or the container that holds it while a control it
// was on has gone. Code that places the focus after an answer does so only then, never over the person's own move.
export function focus_is_idle(container: Element | null): boolean {
  const active = document.activeElement;
  return (
    active === null ||
    active === document.body ||
    active === document.documentElement ||
    active === container
  );
}
