import { useEffect, useId, useRef, type ReactNode } from "react";
import X from "lucide-react/icons/x";
import { focusable_elements } from "./focusable";

export interface ModalProps {
  title: string;
  children?: ReactNode;
  onClose: () => void;
  className?: string;
}

// Wraps Tab and Shift+Tab at the ends of the dialog. The focusable elements are looked up at each press,
// so controls that appear or become enabled while the dialog is open take part.
function trap_tab(dialog: HTMLElement, event: KeyboardEvent): void {
  const focusables = focusable_elements(dialog);
  if (focusables.length === 0) return;
  const first = focusables[0];
  const last = focusables[focusables.length - 1];
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}

export function Modal({ title, children, onClose, className = "" }: ModalProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  // The key listener lives as long as the dialog; it must still call the onClose of the latest render.
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    const dialog = dialogRef.current;
    if (dialog === null) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    focusable_elements(dialog)[0]?.focus();

    const on_key_down = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onCloseRef.current();
      } else if (event.key === "Tab") {
        trap_tab(dialog, event);
      }
    };
    document.addEventListener("keydown", on_key_down);
    return () => {
      document.removeEventListener("keydown", on_key_down);
      opener?.focus();
    };
  }, []);

  // A click on the backdrop deliberately does nothing: a stray click must not lose a half-filled form.
  return (
    <div className="modal-backdrop">
      <div
        ref={dialogRef}
        className={className === "" ? "modal" : `modal ${className}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
      >
        <div className="modal-heading">
          <div>
            <p className="eyebrow">KESTOVA</p>
            <h2 id={titleId}>{title}</h2>
          </div>
          <button type="button" className="icon-button" aria-label="Close dialog" onClick={() => onClose()}>
            <X size={17} aria-hidden="true" />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
