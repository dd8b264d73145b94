// The median of a benchmark's readings: the lower middle one when their count is even, so that it is always a
// reading that was taken. Missing readings (null) are left out; none at all gives null.
export function median(values) {
  const sorted = values.filter((value) => value !== null).sort((a, b) => a - b);
  return sorted.length === 0 ? null : sorted[Math.floor((sorted.length - 1) / 2)];
}
