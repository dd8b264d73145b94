// Byte counts arrive as decimal texts (they may exceed 2^53, where a number is close enough for display).
export function to_byte_count(size: unknown): number {
  const value = typeof size === "number" ? size : typeof size === "string" ? Number(size) : NaN;
  return Number.isFinite(value) && value > 0 ? value : 0;
}
