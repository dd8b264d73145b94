import { useEffect, useId, useRef, type ReactNode } from "react";
import X from "lucide-react/icons/x";
import { focusable_elements } from "./focusable";

export interface ModalProps {
  title: string;
  children?: ReactNode;
  onClose: () => void;
  className?: string;
}

// Keeps Tab and Shift+Tab inside the dialog: they wrap at its ends, and a press from anywhere else (the page body
// after a control went away, or the dialog itself) enters it at the first or last control. The focusable elements
// are looked up at each press, so controls that appear or become enabled while the dialog is open take part.
function trap_tab(dialog: HTMLElement, event: KeyboardEvent): void {
  const focusables = focusable_elements(dialog);
  if (focusables.length === 0) return;
  const first = focusables[0];
  const last = focusables[focusables.length - 1];
  const active = document.activeElement;
  const outside = active === dialog || !dialog.contains(active);
  if (event.shiftKey && (outside || active === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (outside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

// A control that is removed or disabled while it has the focus leaves it on the page body, where the page behind
// would take the next key (some engines keep it on the disabled control instead, where no key reaches anything).
// The dialog itself holds the focus then, until the content puts it somewhere better.
function keep_focus_inside(dialog: HTMLElement): () => void {
  const recover = () => {
    const active = document.activeElement;
    const lost = active === null || !dialog.contains(active) || active.matches(":disabled");
    if (dialog.isConnected && lost) dialog.focus({ preventScroll: true });
  };
  // A focusout within the dialog is a move between its controls. Any other has not settled while it runs (the
  // focus is on the body between the two halves of a move), so the check waits for the next task.
  const on_focus_out = (event: FocusEvent) => {
    if (event.relatedTarget instanceof Node && dialog.contains(event.relatedTarget)) return;
    window.setTimeout(recover, 0);
  };
  const observer = new MutationObserver(recover);
  observer.observe(dialog, { childList: true, subtree: true, attributes: true, attributeFilter: ["disabled"] });
  document.addEventListener("focusout", on_focus_out);
  return () => {
    observer.disconnect();
    document.removeEventListener("focusout", on_focus_out);
  };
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
    const stop_keeping_focus = keep_focus_inside(dialog);
    return () => {
      stop_keeping_focus();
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
        tabIndex={-1}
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
