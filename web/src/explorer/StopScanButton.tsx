import CircleStop from "lucide-react/icons/circle-stop";
import LoaderCircle from "lucide-react/icons/loader-circle";

export interface StopScanButtonProps {
  stopping: boolean;
  onStop: () => void;
}

// While its cancel is in flight the button stays focusable (aria-disabled, not disabled): a disabled control
// drops the keyboard focus to the page body.
export function StopScanButton({ stopping, onStop }: StopScanButtonProps) {
  return (
    <button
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
