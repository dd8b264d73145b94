import { useId, useLayoutEffect, useRef, type ReactNode } from "react";
import X from "lucide-react/icons/x";
import { can_take_focus, record_focus, successor_of, type FocusRecord, type Successor } from "./focus_handoff";
import { focusable_elements } from "./focusable";
import { use_focus_region } from "./use_focus_region";

export interface ModalProps {
  title: string;
  children?: ReactNode;
  onClose: () => void;
  className?: string;
  // Where the focus goes when one of the dialog's controls goes; the dialog itself holds it otherwise.
  successor?: Successor;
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

// A modal keeps the focus: a focus that moves to the page behind (a click on the backdrop) is taken back.
function keep_focus_inside(dialog: HTMLElement): () => void {
  const on_focus_in = (event: FocusEvent) => {
    if (event.target instanceof Node && !dialog.contains(event.target)) dialog.focus({ preventScroll: true });
  };
  document.addEventListener("focusin", on_focus_in);
  return () => document.removeEventListener("focusin", on_focus_in);
}

export function Modal({ title, children, onClose, className = "", successor }: ModalProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const opener = useRef<FocusRecord | null>(null);
  // Open, a control that goes hands the focus to the content's successor, else to the dialog. Closed, the focus
  // goes back to the opener, or where the opener's own regions name when it has gone with the view behind.
  const region = use_focus_region<HTMLDivElement>((lost, dialog) => {
    if (dialog.isConnected) return successor?.(lost, dialog) ?? dialog;
    return opener.current === null ? null : successor_of(opener.current);
  });
  const titleId = useId();
  // The key listener lives as long as the dialog; it must still call the onClose of the latest render.
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  // A layout effect: its clean-up runs while the dialog is still in the page, so the opener takes the focus
  // straight from the control that closed it.
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (dialog === null) return;
    const active = document.activeElement;
    const outside = active instanceof HTMLElement && active !== document.body && !dialog.contains(active);
    opener.current = outside ? record_focus(active) : null;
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
      const back = opener.current?.element;
      if (can_take_focus(back)) back.focus();
    };
  }, []);

  // A click on the backdrop deliberately does nothing: a stray click must not lose a half-filled form. Nor may
  // it move the focus, which a press on something unfocusable gives to the page body: the second click of a
  // double click on the dialog's opener lands on the backdrop.
  return (
    <div
      className="modal-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) event.preventDefault();
      }}
    >
      <div
        ref={(element) => {
          dialogRef.current = element;
          region(element);
        }}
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
