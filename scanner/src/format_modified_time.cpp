/*
 * Turns a last-write time in FILETIME ticks into UTC text by splitting it into whole days, which
 * become the date, and a second of the day.
 */
#include <cstdio>

#include "kestova/common/clock.h"
#include "kestova/scanner/probe.h"

namespace kestova {
namespace {

constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1970-01-01 in FILETIME ticks
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 864'000'000'000;

}  // namespace

std::optional<std::string> format_modified_time(const EntryMetadata& metadata) {
  // Refusing times before 1970 keeps `ticks` from going negative, so the divisions below round
  // down.
  if (!metadata.lastWriteTicks || *metadata.lastWriteTicks < kUnixEpochTicks) return std::nullopt;
  const std::int64_t ticks = *metadata.lastWriteTicks - kUnixEpochTicks;
  const CivilDate date = civil_from_days(ticks / kTicksPerDay);
  // A remainder of 372'305'000'000 ticks is second 37230, the half second dropped, and prints as
  // 10:20:30.
  const std::int64_t second_of_day = ticks % kTicksPerDay / kTicksPerSecond;
  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                                   static_cast<long long>(date.year), date.month, date.day,
                                   static_cast<long long>(second_of_day / 3600),
                                   static_cast<long long>(second_of_day / 60 % 60),
                                   static_cast<long long>(second_of_day % 60));
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace kestova
