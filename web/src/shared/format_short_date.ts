// An RFC 3339 time as the user's short month name and day number, e.g. "Mar 5" in US English; "—" for a text
// that names no real time. Date's own parser would take "2026-02-30" as Mar 2 and show others as
// "Invalid Date", so the text is read by the RFC's grammar and its fields are checked here.
const RFC_3339 = /^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:[Zz]|([+-])(\d{2}):(\d{2}))$/;
const UNREADABLE_DATE = "—";

function days_in_month(year: number, month: number): number {
  if (month === 2) return is_leap_year(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

function is_leap_year(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

// The instant the text names, or null when it names none.
function read_rfc_3339(time: string): Date | null {
  const fields = RFC_3339.exec(time);
  if (fields === null) return null;
  const [year, month, day, hour, minute, second] = fields.slice(1, 7).map(Number);
  const offsetHours = fields[8] === undefined ? 0 : Number(fields[8]);
  const offsetMinutes = fields[9] === undefined ? 0 : Number(fields[9]);
  const readable =
    month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month) && hour <= 23 && minute <= 59 &&
    second <= 60 && offsetHours <= 23 && offsetMinutes <= 59;
  if (!readable) return null;
  const sign = fields[7] === "-" ? -1 : 1;
  const date = new Date(0);
  // setUTCFullYear, unlike Date.UTC, takes the years 0 to 99 as they are. A leap second counts as the one before.
  date.setUTCFullYear(year, month - 1, day);
  date.setUTCHours(hour, minute - sign * (offsetHours * 60 + offsetMinutes), Math.min(second, 59));
  return date;
}

export function format_short_date(time: string): string {
  const date = read_rfc_3339(time);
  // Shown as a local day, a time at the very end of year 9999 would fall in a year that no such text names.
  if (date === null || date.getFullYear() < 1 || date.getFullYear() > 9999) return UNREADABLE_DATE;
  return date.toLocaleDateString(undefined, { month: "short", day: "numeric" });
}
