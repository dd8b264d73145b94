/*
 * Turns clock readings into elapsed milliseconds and into UTC text. The formatter splits a time
 * into days, seconds of the day and nanoseconds, rounding each down so that times before 1970 work
 * too, and has the day count turned into a calendar date.
 */
#include "kestova/common/clock.h"

#include <cstdio>

namespace kestova {

std::int64_t elapsed_millis(MonotonicClock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now() - since).count();
}

// Howard Hinnant's days-to-civil algorithm: eras of 400 years, years starting on 1 March.
CivilDate civil_from_days(std::int64_t days) {
  // Counts from 1 March of year 0, which puts the leap day last in its year. Day 0 gives z 719468,
  // era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January 1970.
  const std::int64_t z = days + 719468;
  // Division truncates towards zero; the shift makes it round down, so doe stays within 0..146096
  // for negative z.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{year, month, day};
}

std::string format_rfc3339_utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = since_epoch / 1'000'000'000;
  std::int64_t nanos = since_epoch % 1'000'000'000;
  // The remainder takes the sign of the dividend. One nanosecond before 1970 becomes second -1
  // with 999,999,999 nanoseconds, and below day -1 with second 86399:
  // 1969-12-31T23:59:59.999999999.
  if (nanos < 0) {
    nanos += 1'000'000'000;
    seconds -= 1;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  const CivilDate date = civil_from_days(days);
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                             static_cast<long long>(date.year), date.month, date.day,
                             static_cast<long long>(second_of_day / 3600),
                             static_cast<long long>(second_of_day / 60 % 60),
                             static_cast<long long>(second_of_day % 60));
  std::string text(buffer, static_cast<std::size_t>(length));
  if (nanos != 0) {
    // The coarsest unit is tried first: 120,000,000 gives ".120", 120,500,000 gives ".120500".
    if (nanos % 1'000'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    } else if (nanos % 1'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(nanos / 1'000));
    } else {
      length = std::snprintf(buffer, sizeof buffer, ".%09lld", static_cast<long long>(nanos));
    }
    text.append(buffer, static_cast<std::size_t>(length));
  }
  text += "+00:00";
  return text;
}

std::string rfc3339_utc_now() { return format_rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace kestova
