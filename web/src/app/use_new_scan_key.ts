import { useEffect, useRef } from "react";

// Typing a plus sign in a field, or pressing "+" inside an open dialog, must not open another dialog.
function is_typing_target(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, select, [contenteditable="true"], [role="dialog"]') !== null;
}

export function handle_new_scan_key(event: KeyboardEvent, openNewScan: () => void): void {
  if (event.key !== "+" || event.ctrlKey || event.altKey || event.metaKey) return;
  if (is_typing_target(event.target)) return;
  event.preventDefault();
  openNewScan();
}

// Given null (while a dialog is open), the key is left alone.
export function use_new_scan_key(openNewScan: (() => void) | null): void {
  const openRef = useRef(openNewScan);
  openRef.current = openNewScan;
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      const open = openRef.current;
      if (open !== null) handle_new_scan_key(event, open);
    };
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, []);
}
