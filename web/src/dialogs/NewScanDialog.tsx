import type { ScanInfo, SourceKind } from "../shared/records";

export interface NewScanDialogProps {
  initialKind: SourceKind;
  initialRoot: string;
  onClose: () => void;
  onStarted: (scan: ScanInfo) => void;
}

// Placeholder until the dialog lands: shows nothing.
export function NewScanDialog(_props: NewScanDialogProps) {
  return null;
}
