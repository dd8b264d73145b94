import { useCallback, useEffect, useRef, useState } from "react";

export interface ScrollView {
  // How far the content is scrolled, and how high the part that shows it is (0 before any layout).
  top: number;
  height: number;
}

// The scrolled view of a scrolling element, followed through its scrolling and its changes of size. Returns the
// ref callback for the element.
export function use_scroll_view(): [(element: HTMLElement | null) => void, ScrollView] {
  const [view, setView] = useState<ScrollView>({ top: 0, height: 0 });
  const [element, setElement] = useState<HTMLElement | null>(null);
  const frame = useRef(0);
  useEffect(() => {
    if (element === null) return;
    const read = () => {
      frame.current = 0;
      const next = { top: element.scrollTop, height: element.clientHeight };
      setView((old) => (old.top === next.top && old.height === next.height ? old : next));
    };
    // One reading a frame: a scroll sends many events between two paints.
    const on_scroll = () => {
      if (frame.current === 0) frame.current = requestAnimationFrame(read);
    };
    read();
    element.addEventListener("scroll", on_scroll, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(read);
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", on_scroll);
      observer?.disconnect();
      if (frame.current !== 0) cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [element]);
  const ref = useCallback((next: HTMLElement | null) => setElement(next), []);
  return [ref, view];
}
