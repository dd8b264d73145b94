import { useEffect, useState, type RefObject } from "react";

export interface ContentSize {
  width: number;
  height: number;
}

// The content box of an element, followed by a resize observer; `initial` until the first measurement.
export function use_content_size(ref: RefObject<HTMLElement | null>, initial: ContentSize): ContentSize {
  const [size, setSize] = useState(initial);
  useEffect(() => {
    const element = ref.current;
    if (element === null || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      const same = (old: ContentSize) => old.width === box.width && old.height === box.height;
      setSize((old) => (same(old) ? old : { width: box.width, height: box.height }));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
