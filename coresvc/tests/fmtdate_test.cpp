// Date and time values through the engine's encodings.
#include <gtest/gtest.h>

#include <ctime>

#include "coresvc/fmtdef.h"
#include "zqe/zqe.h"

namespace fmtdate_test {

TEST(FmtDateValues, DateStructsAndDayNumbers) {
  // Round trips over a spread of day numbers, and the weekday property.
  for (LONG day : {1, 59, 60, 693594, 730120, 738000, 3652059}) {
    DateStruct parts{};
    ASSERT_EQ(LongDateToDateStruct(&parts, day), 0u) << day;
    // The start value -1 is not among the day numbers, so a conversion that answers 0 without
    // writing its result fails the comparison.
    LONG back = -1;
    ASSERT_EQ(DateStructToLongDate(&back, parts), 0u) << day;
    EXPECT_EQ(back, day);
  }
  LONG sunday = 0;
  // The record is filled in the order year, day, month: {2024, 7, 1} is read back below as month
  // 1, day 7.
  ASSERT_EQ(DateStructToLongDate(&sunday, DateStruct{2024, 7, 1}), 0u);  // 7 January 2024, a Sunday
  EXPECT_EQ(sunday % 7, 0);
  DateStruct parts{};
  ASSERT_EQ(LongDateToDateStruct(&parts, sunday), 0u);
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.month, 1);
  EXPECT_EQ(parts.day, 7);

  // Refused dates leave the day number and the record unwritten.
  struct Case {
    DateStruct parts;
  } refused[] = {{{2024, 1, 13}}, {{2023, 29, 2}}, {{2024, 0, 5}}, {{67560, 1, 1}}, {{2024, 200, 1}}};
  for (const Case& c : refused) {
    // 4711 is a marker that must survive the refusal. In year, day, month order the first case is
    // month 13 and the second is 29 February of a common year.
    LONG day = 4711;
    EXPECT_EQ(DateStructToLongDate(&day, c.parts), DWORD(FMTERR_BAD_DATE)) << c.parts.year;
    EXPECT_EQ(day, 4711);
  }
  DateStruct untouched{1, 2, 3};
  EXPECT_EQ(LongDateToDateStruct(&untouched, 0), DWORD(FMTERR_BAD_DATE));
  EXPECT_EQ(untouched.year, 1);
  EXPECT_EQ(untouched.day, 2);
}

TEST(FmtDateValues, ClockAndSamples) {
  // Times count milliseconds since midnight and the last argument is hundredths: 36000000 + 900000
  // + 30000 + 45 * 10 = 36930450.
  EXPECT_EQ(FmtTimeOfClock(10, 15, 30, 45), 36930450);
  time_t before = time(nullptr);
  LONG now = FmtGetNow();
  LONG today = FmtGetToday();
  time_t after = time(nullptr);
  EXPECT_EQ(now % 10, 0);
  ASSERT_GE(now, 0);
  ASSERT_LT(now, 86400000);
  struct tm local;
  localtime_r(&before, &local);
  // The clock fields are compared only if both samples fall in the same second; otherwise a tick,
  // or midnight, between the calls could make them differ.
  if (before == after) {
    EXPECT_EQ(now / 1000, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    DateStruct parts{};
    ASSERT_EQ(LongDateToDateStruct(&parts, today), 0u);
    EXPECT_EQ(parts.year, local.tm_year + 1900);
    EXPECT_EQ(parts.month, local.tm_mon + 1);
    EXPECT_EQ(parts.day, local.tm_mday);
  }

  DateStruct sample{};
  ASSERT_EQ(LongDateToDateStruct(&sample, FmtSampleDate()), 0u);
  EXPECT_EQ(sample.year, 1901);
  EXPECT_EQ(sample.month, 1);
  EXPECT_EQ(sample.day, 1);
  double stamp = 0;
  FmtSampleTimeStamp(&stamp);
  LONG date = 0, timeOfDay = 0;
  ASSERT_EQ(ZqeTimeStampDecode(stamp, &date, &timeOfDay), ZQE_OK);
  EXPECT_EQ(date, FmtSampleDate());
  // 13:20 is 800 minutes, or 48000000 milliseconds.
  EXPECT_EQ(timeOfDay, (13 * 60 + 20) * 60000);
}

}  // namespace fmtdate_test
