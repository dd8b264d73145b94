import CircleCheck from "lucide-react/icons/circle-check";
import X from "lucide-react/icons/x";

export function Toast({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  if (text === "") return null;
  return (
    <div className="toast" role="status">
      <CircleCheck className="toast-icon" size={17} aria-hidden="true" />
      <span>{text}</span>
      <button type="button" className="icon-button" aria-label="Dismiss notification" onClick={onDismiss}>
        <X size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
