import type { SizeMetric } from "./choices";

export interface Sized {
  logicalBytes: string;
  allocatedBytes: string | null;
}

// The size a record or node has under the chosen metric; null when the filesystem reported none.
export function metric_bytes(item: Sized, metric: SizeMetric): string | null {
  return metric === "logical" ? item.logicalBytes : item.allocatedBytes;
}
