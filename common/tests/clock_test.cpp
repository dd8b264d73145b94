/*
 * Pins the text form of UTC time points and the conversion of day counts since 1970-01-01 to
 * calendar dates, both against fixed values.
 */
#include "kestova/common/clock.h"

#include <gtest/gtest.h>

namespace kestova {
namespace {

using namespace std::chrono;

TEST(Rfc3339, UsesTheFewestExactFractionDigits) {
  const auto base = system_clock::time_point(seconds(1797404462));  // 2026-12-16T07:01:02Z
  struct Case {
    nanoseconds offset;
    std::string_view expected;
  };
  // The fraction grows in groups of three digits, so 120 ms gives .120 and not .12, and a whole
  // second has no fraction at all.
  const Case cases[] = {
      {nanoseconds(0), "2026-12-16T07:01:02+00:00"},
      {milliseconds(120), "2026-12-16T07:01:02.120+00:00"},
      {microseconds(120001), "2026-12-16T07:01:02.120001+00:00"},
      {nanoseconds(1), "2026-12-16T07:01:02.000000001+00:00"},
  };
  for (const auto& c : cases) {
    // The clock's tick may be coarser than a nanosecond, and such a narrowing needs an explicit
    // cast.
    EXPECT_EQ(format_rfc3339_utc(base + duration_cast<system_clock::duration>(c.offset)), c.expected);
  }
  EXPECT_EQ(format_rfc3339_utc(system_clock::time_point{}), "1970-01-01T00:00:00+00:00");
}

TEST(CivilDate, HandlesLeapDaysAndFarYears) {
  const CivilDate leap = civil_from_days(11016);  // 2000-02-29
  EXPECT_EQ(leap.year, 2000);
  EXPECT_EQ(leap.month, 2u);
  EXPECT_EQ(leap.day, 29u);
  const CivilDate far = civil_from_days(2932897);  // 10000-01-01
  EXPECT_EQ(far.year, 10000);
  EXPECT_EQ(far.month, 1u);
  EXPECT_EQ(far.day, 1u);
}

}  // namespace
}  // namespace kestova
