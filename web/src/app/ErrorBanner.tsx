import TriangleAlert from "lucide-react/icons/triangle-alert";
import X from "lucide-react/icons/x";
import { ShownText } from "../shared/ShownName";

export function ErrorBanner({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  if (text === "") return null;
  return (
    <div className="global-error" role="alert">
      <TriangleAlert size={16} aria-hidden="true" />
      <span className="global-error-text">
        <ShownText text={text} />
      </span>
      <button type="button" className="icon-button" aria-label="Dismiss error" onClick={onDismiss}>
        <X size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
