// An RFC 3339 time as the user's short month name and day number, e.g. "Mar 5" in US English.
export function format_short_date(time: string): string {
  return new Date(time).toLocaleDateString(undefined, { month: "short", day: "numeric" });
}
