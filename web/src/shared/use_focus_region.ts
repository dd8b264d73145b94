import { useCallback, useRef } from "react";
import { set_focus_region, type Successor } from "./focus_handoff";

// A ref callback that makes its element a focus region with the successor of the latest render.
export function use_focus_region<T extends HTMLElement>(successor: Successor): (element: T | null) => void {
  const latest = useRef(successor);
  latest.current = successor;
  return useCallback((element: T | null) => {
    if (element !== null) set_focus_region(element, (lost, region) => latest.current(lost, region));
  }, []);
}
