import type { SizeMetric } from "../shared/choices";
import type { NodeInfo, ScanStatus } from "../shared/records";

export interface FolderTreeProps {
  scanId: string;
  scanStatus: ScanStatus;
  metric: SizeMetric;
  active: boolean;
  onFileSelect: (node: NodeInfo) => void;
}

// Placeholder until the tree lands: shows nothing.
export function FolderTree(_props: FolderTreeProps) {
  return null;
}
