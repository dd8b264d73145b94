import { to_byte_count } from "./to_byte_count";

const UNITS = ["B", "KB", "MB", "GB", "TB", "PB"] as const;

// The unit step is found by comparison rather than by logarithms, which land a hair below whole
// numbers at some exact powers of 1024 and would show 1 GB as 1,024 MB.
function unit_index(bytes: number): number {
  let index = 0;
  while (index < UNITS.length - 1 && bytes >= 1024 ** (index + 1)) index += 1;
  return index;
}

export function format_size(size: unknown): string {
  if (size === null || size === undefined) return "Unavailable";
  const bytes = typeof size === "number" && Number.isFinite(size) && size >= 0 ? size : to_byte_count(size);
  if (bytes === 0) return "0 B";
  const index = unit_index(bytes);
  const amount = bytes / 1024 ** index;
  const text = amount.toLocaleString(undefined, { maximumFractionDigits: index === 0 ? 0 : 1 });
  return `${text} ${UNITS[index]}`;
}
