import type { ScanInfo } from "../shared/records";

export interface IssuesDialogProps {
  scan: ScanInfo;
  onClose: () => void;
}

// Placeholder until the dialog lands: shows nothing.
export function IssuesDialog(_props: IssuesDialogProps) {
  return null;
}
