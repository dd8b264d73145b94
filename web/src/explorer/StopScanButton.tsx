import { useLayoutEffect, useRef, type RefObject } from "react";
import CircleStop from "lucide-react/icons/circle-stop";
import LoaderCircle from "lucide-react/icons/loader-circle";

export interface StopScanButtonProps {
  stopping: boolean;
  onStop: () => void;
  // Takes the focus if this button holds it when the scan ends and the button goes.
  focusAfter: RefObject<HTMLButtonElement | null>;
}

// While its cancel is in flight the button stays focusable (aria-disabled, not disabled): a disabled control
// drops the keyboard focus to the page body.
export function StopScanButton({ stopping, onStop, focusAfter }: StopScanButtonProps) {
  const button = useRef<HTMLButtonElement>(null);
  // Runs while the button is still in the page, before React removes it.
  useLayoutEffect(
    () => () => {
      if (button.current !== null && document.activeElement === button.current) focusAfter.current?.focus();
    },
    [focusAfter],
  );
  return (
    <button
      ref={button}
      type="button"
      className="button"
      aria-disabled={stopping || undefined}
      onClick={stopping ? undefined : onStop}
    >
      {stopping ? (
        <LoaderCircle className="spin" size={15} aria-hidden="true" />
      ) : (
        <CircleStop size={15} aria-hidden="true" />
      )}
      {stopping ? "Stopping…" : "Stop scan"}
    </button>
  );
}
