import { to_byte_count } from "../shared/to_byte_count";
import type { ShareValue } from "./tree_types";

const NO_SHARE: ShareValue = { sharePercent: 0, shareText: "—" };

// The share column of the tree: a parent of unknown or zero size gives no share at all, unlike the lists' 0.0%.
export function share_of_parent(size: string | number | null | undefined, parentSize: string | number | null | undefined): ShareValue {
  if (size === null || size === undefined || parentSize === null || parentSize === undefined) return NO_SHARE;
  const parentBytes = to_byte_count(parentSize);
  if (parentBytes === 0) return NO_SHARE;
  const percent = (to_byte_count(size) / parentBytes) * 100;
  const shareText = percent > 0 && percent < 0.1 ? "<0.1%" : `${percent.toFixed(1)}%`;
  return { sharePercent: Math.min(percent, 100), shareText };
}
