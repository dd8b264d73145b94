// Time: a monotonic clock for intervals, and the program's RFC 3339 UTC clock text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kestova {

using MonotonicClock = std::chrono::steady_clock;

// Whole milliseconds elapsed since `since`, truncated.
std::int64_t elapsed_millis(MonotonicClock::time_point since);

// RFC 3339 in UTC with the offset "+00:00" and 0, 3, 6 or 9 fraction digits: the fewest that hold the
// time exactly, for example "2026-12-16T07:01:02.120+00:00".
std::string format_rfc3339_utc(std::chrono::system_clock::time_point time);

// The current time in that form.
std::string rfc3339_utc_now();

// Civil date of a day count since 1970-01-01 in the proleptic Gregorian calendar.
struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};
CivilDate civil_from_days(std::int64_t days);

}  // namespace kestova
