import { useCallback, useRef } from "react";
import { first_item_of_kind, set_focus_region, type Successor } from "./focus_handoff";

// A ref callback that makes its element a focus region with the successor of the latest render.
export function use_focus_region<T extends HTMLElement>(successor: Successor): (element: T | null) => void {
  const latest = useRef(successor);
  latest.current = successor;
  return useCallback((element: T | null) => {
    if (element !== null) set_focus_region(element, (lost, region) => latest.current(lost, region));
  }, []);
}

// A list whose item that goes hands the focus to the list's first item of the kind still shown.
export function use_list_region<T extends HTMLElement>(kind: string): (element: T | null) => void {
  return use_focus_region<T>((_lost, list) => first_item_of_kind(list, kind));
}
