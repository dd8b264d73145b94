import { useId, type ReactNode } from "react";

interface FormFieldProps {
  label: string;
  note?: string;
  className?: string;
  children: (inputId: string) => ReactNode;
}

// A labelled form field; the label names the input by id, so a button beside the input stays out of its name.
export function FormField({ label, note, className = "", children }: FormFieldProps) {
  const inputId = useId();
  return (
    <div className={className === "" ? "form-field" : `form-field ${className}`}>
      <label className="field-label" htmlFor={inputId}>
        {label}
        {note !== undefined && <span className="field-note">{note}</span>}
      </label>
      {children(inputId)}
    </div>
  );
}
