// The page's one rule for a focus whose control goes away: when the control that holds the focus is removed or
// disabled, the focus goes to a named successor, never to the page body.
//
// 1. The same item, where it is still shown: items carry a stable `data-focus-key` across renders, so a row or a
//    button drawn anew takes the focus back.
// 2. Otherwise the regions around the lost control, innermost first, each name a successor: the control that takes
//    the place of the lost one, or WAIT while what it waits for (a page, a folder, an action's answer) is not shown
//    yet. A waiting region holds the focus itself and is asked again after every change of the page, until it names
//    a control or the person moves the focus elsewhere.
// 3. A view names its landing place with `data-focus-landing`; the page's outermost region falls back to it.
//
// One keeper watches the whole document for the lifetime of the page; regions register with `set_focus_region`.
// Code that places the focus after an answer does so only while the focus is idle, never over the person's own move.

export const FOCUS_KEY = "data-focus-key";
export const FOCUS_LANDING = "data-focus-landing";

export const WAIT = "wait";

// What held the focus, as it was when it took it: the element may be detached or disabled by now.
export interface FocusRecord {
  element: HTMLElement;
  key: string | null;
  // The registered regions around it, innermost first.
  regions: HTMLElement[];
}

// Asked with the lost control and the region's own element.
export type Successor = (lost: FocusRecord, region: HTMLElement) => HTMLElement | typeof WAIT | null | undefined;

const regions = new WeakMap<Element, { successor: Successor }>();

// The focus rests on nothing in particular: the page body, or the holder that keeps it while a control has gone.
export function focus_is_idle(holder: Element | null = null): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement || active === holder;
}

// Can take the focus now: shown, in the page and enabled.
export function can_take_focus(element: Element | null | undefined): element is HTMLElement {
  return element instanceof HTMLElement && element.isConnected && !element.matches(":disabled");
}

export function record_focus(element: HTMLElement): FocusRecord {
  const found: HTMLElement[] = [];
  for (let at: HTMLElement | null = element; at !== null; at = at.parentElement) {
    if (regions.has(at)) found.push(at);
  }
  return { element, key: element.closest(`[${FOCUS_KEY}]`)?.getAttribute(FOCUS_KEY) ?? null, regions: found };
}

// The focusable element shown with the key, if any. Keys are compared as text, never built into a selector.
export function item_with_key(container: ParentNode, key: string): HTMLElement | undefined {
  for (const element of container.querySelectorAll<HTMLElement>(`[${FOCUS_KEY}]`)) {
    if (element.getAttribute(FOCUS_KEY) === key && can_take_focus(element)) return element;
  }
  return undefined;
}

// The first focusable item whose key starts with the kind (as "row" for "row:12"), in document order.
export function first_item_of_kind(container: ParentNode, kind: string): HTMLElement | undefined {
  for (const element of container.querySelectorAll<HTMLElement>(`[${FOCUS_KEY}]`)) {
    const key = element.getAttribute(FOCUS_KEY) ?? "";
    if (key.startsWith(`${kind}:`) && element.tabIndex >= 0 && can_take_focus(element)) return element;
  }
  return undefined;
}

// The kind of an item's key: "row" for "row:12".
export function key_kind(key: string | null): string {
  if (key === null) return "";
  const colon = key.indexOf(":");
  return colon < 0 ? key : key.slice(0, colon);
}

export function landing_in(container: ParentNode): HTMLElement | undefined {
  return container.querySelector<HTMLElement>(`[${FOCUS_LANDING}]`) ?? undefined;
}

type Resolution = { element: HTMLElement } | { holder: HTMLElement } | null;

// Where the focus of a lost control goes, without moving it.
function resolve(lost: FocusRecord): Resolution {
  const same = lost.key === null ? undefined : item_with_key(document, lost.key);
  if (same !== undefined) return { element: same };
  for (const region of lost.regions) {
    const answer = regions.get(region)?.successor(lost, region);
    if (answer === WAIT && region.isConnected) return { holder: region };
    if (answer instanceof HTMLElement && can_take_focus(answer)) return { element: answer };
  }
  return null;
}

// Records being resolved: a region that names another record's successor never loops back to itself.
const resolving = new Set<FocusRecord>();

// The successor of a control that may be gone, for a region that names another's (a dialog's opener).
export function successor_of(record: FocusRecord): HTMLElement | typeof WAIT | null {
  if (can_take_focus(record.element)) return record.element;
  if (resolving.has(record)) return null;
  resolving.add(record);
  try {
    const resolution = resolve(record);
    if (resolution === null) return null;
    return "element" in resolution ? resolution.element : WAIT;
  } finally {
    resolving.delete(record);
  }
}

class FocusKeeper {
  private last: FocusRecord | null = null;
  private holding: { holder: HTMLElement; lost: FocusRecord } | null = null;

  start(): void {
    document.addEventListener("focusin", this.on_focus_in, true);
    document.addEventListener("focusout", this.on_focus_out, true);
    new MutationObserver(this.check).observe(document.body, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ["disabled"],
    });
  }

  private on_focus_in = (event: FocusEvent): void => {
    const target = event.target;
    if (!(target instanceof HTMLElement)) return;
    if (this.holding?.holder === target) return;
    this.holding = null;
    this.last = record_focus(target);
  };

  // A control that gives up the focus while it stays shown and enabled was left by the person (a click on plain
  // text puts the focus on the body): it is not lost, and a later change that removes it moves nothing. The check
  // waits for a microtask, after the focusin of a control that takes the focus over.
  private on_focus_out = (event: FocusEvent): void => {
    const target = event.target;
    if (!(target instanceof HTMLElement)) return;
    queueMicrotask(() => {
      if (document.activeElement === target || !can_take_focus(target)) return;
      if (this.holding?.holder === target) this.holding = null;
      else if (this.last?.element !== target) return;
      this.last = null;
    });
  };

  private is_lost(record: FocusRecord): boolean {
    const active = document.activeElement;
    if (active === record.element) return record.element.matches(":disabled");
    return focus_is_idle() && !can_take_focus(record.element);
  }

  private check = (): void => {
    const holding = this.holding;
    if (holding !== null) {
      const active = document.activeElement;
      // The person moved on, or the focus went somewhere on its own: the hand-off is over.
      if (active !== holding.holder && !focus_is_idle()) this.holding = null;
      else this.settle(holding.lost);
      return;
    }
    if (this.last !== null && this.is_lost(this.last)) this.settle(this.last);
  };

  private settle(lost: FocusRecord): void {
    const resolution = resolve(lost);
    if (resolution === null) {
      // Nothing names a place: asking again at every change would find none either.
      this.holding = null;
      this.last = null;
    } else if ("holder" in resolution) {
      this.holding = { holder: resolution.holder, lost };
      if (document.activeElement !== resolution.holder) resolution.holder.focus({ preventScroll: true });
    } else {
      this.holding = null;
      resolution.element.focus();
      if (document.activeElement !== resolution.element) this.last = null;
    }
  }
}

let keeper: FocusKeeper | null = null;

// Registers (or updates) a region's successor. Registrations outlive the element's removal on purpose: a removed
// dialog or bar still names where its focus goes, and the entry goes with the element.
export function set_focus_region(element: HTMLElement, successor: Successor): void {
  if (keeper === null) {
    keeper = new FocusKeeper();
    keeper.start();
  }
  const entry = regions.get(element);
  if (entry === undefined) regions.set(element, { successor });
  else entry.successor = successor;
}
