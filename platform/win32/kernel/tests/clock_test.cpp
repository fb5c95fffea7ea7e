// The process clock: a set clock, the tick count's wrap, time zones and the conversions
// between FILETIME and SYSTEMTIME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "win32/errors.h"
#include "win32/testhooks.h"
#include "win32/time.h"

namespace clock_test {

// Drives the process clock through the vrplat hooks and checks that system time, local time, tick
// count, performance counter and file times all agree with it. Most tests first freeze the clock
// with SetClock, so exact values can be compared; only AdvanceClock or a set-time call then moves
// it. Expected values are built from plain numbers by Time, which leaves wDayOfWeek at 0, and file
// times are compared as single 64-bit numbers. Clock and time zone are state shared by the whole
// process, so the fixture puts both back after each test.
SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Value(const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

FILETIME MakeFileTime(uint64_t v) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(v);
  f.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return f;
}

void ExpectTime(const SYSTEMTIME& t, int y, int mo, int d, int h, int mi, int s, int ms, int dow) {
  EXPECT_EQ(t.wYear, y);
  EXPECT_EQ(t.wMonth, mo);
  EXPECT_EQ(t.wDay, d);
  EXPECT_EQ(t.wHour, h);
  EXPECT_EQ(t.wMinute, mi);
  EXPECT_EQ(t.wSecond, s);
  EXPECT_EQ(t.wMilliseconds, ms);
  EXPECT_EQ(t.wDayOfWeek, dow);
}

// TearDown also runs when an ASSERT has left the test body early, so a frozen clock or a fixed
// bias does not reach the next test.
class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    vrplat::UseRealClock();
    vrplat::UseHostTimeZone();
  }
};

TEST_F(ClockTest, SetClockStandsStillUntilAdvanced) {
  vrplat::SetClock(Time(2024, 2, 29, 23, 59, 59, 500));
  SYSTEMTIME a, b;
  GetSystemTime(&a);
  DWORD tick = GetTickCount();
  LARGE_INTEGER c1, c2, freq;
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  GetSystemTime(&b);
  ExpectTime(a, 2024, 2, 29, 23, 59, 59, 500, 4);
  ExpectTime(b, 2024, 2, 29, 23, 59, 59, 500, 4);
  EXPECT_EQ(GetTickCount(), tick);
  // From 23:59:59.500, 1500 ms lead to 00:00:01.000 of the next day, which is 1 March because 29
  // February 2024 is the last day of that month.
  vrplat::AdvanceClock(1500);
  GetSystemTime(&a);
  ExpectTime(a, 2024, 3, 1, 0, 0, 1, 0, 5);
  EXPECT_EQ(GetTickCount() - tick, 1500u);
  EXPECT_EQ(timeGetTime(), GetTickCount());
  ASSERT_TRUE(QueryPerformanceCounter(&c2));
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  // Multiplying before dividing keeps the milliseconds; the whole-number division drops any
  // remainder below one millisecond.
  EXPECT_EQ((c2.QuadPart - c1.QuadPart) * 1000 / freq.QuadPart, 1500);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  FILETIME want;
  SYSTEMTIME w = Time(2024, 3, 1, 0, 0, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&w, &want));
  EXPECT_EQ(Value(ft), Value(want));
}

TEST_F(ClockTest, TickCountWrapsAt32Bits) {
  vrplat::SetClock(Time(2024, 1, 1));
  // The clock is already frozen here, so no real time can slip in between setting the count and
  // reading it.
  vrplat::SetTickCount64(0xFFFFFFFFull - 10);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF5u);
  DWORD before = GetTickCount();
  vrplat::AdvanceClock(20);
  // 0xFFFFFFF5 + 20 is 0x100000009, of which the 32-bit count keeps 9.
  EXPECT_EQ(GetTickCount(), 9u);
  EXPECT_EQ(GetTickCount() - before, 20u);  // unsigned differences stay right across the wrap
}

TEST_F(ClockTest, RealClockFollowsTheHost) {
  vrplat::UseRealClock();
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // Unix seconds become 100 ns units, then the distance from 1601 to 1970 is added. std::time cuts
  // to whole seconds, so the two clocks may differ by up to a second even when they agree.
  int64_t host = static_cast<int64_t>(std::time(nullptr)) * 10000000 + 116444736000000000LL;
  EXPECT_LT(std::llabs(static_cast<int64_t>(Value(ft)) - host), 50000000LL);  // 5 seconds
  DWORD t1 = GetTickCount();
  DWORD t2 = GetTickCount();
  // Two reads may fall in the same millisecond, so equal counts are fine.
  EXPECT_LE(t1, t2);
  // Setting the system time moves the process clock, which keeps running.
  SYSTEMTIME target = Time(2030, 6, 15, 12);
  ASSERT_TRUE(SetSystemTime(&target));
  SYSTEMTIME now;
  GetSystemTime(&now);
  // Only the date is compared because the clock runs on; the noon start keeps it well away from
  // midnight.
  EXPECT_EQ(now.wYear, 2030);
  EXPECT_EQ(now.wMonth, 6);
  EXPECT_EQ(now.wDay, 15);
  SYSTEMTIME bad = Time(2030, 2, 30);
  // Clearing the error first proves that the code checked below comes from the refused call.
  SetLastError(0);
  EXPECT_FALSE(SetSystemTime(&bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ClockTest, FixedBiasGivesLocalTime) {
  vrplat::SetTimeZoneBias(-60);  // one hour east of UTC
  // Bias is in minutes and UTC = local time + bias, so 23:30 UTC becomes 00:30 local, crossing
  // into a new day, month and year.
  vrplat::SetClock(Time(2023, 12, 31, 23, 30));
  SYSTEMTIME local;
  GetLocalTime(&local);
  ExpectTime(local, 2024, 1, 1, 0, 30, 0, 0, 1);
  TIME_ZONE_INFORMATION tz;
  EXPECT_EQ(GetTimeZoneInformation(&tz), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
  EXPECT_EQ(tz.Bias, -60);
  // Month 0 means that the zone has no change to or from daylight time, which fits the UNKNOWN
  // result above.
  EXPECT_EQ(tz.StandardDate.wMonth, 0);
  // The name carries the opposite sign to Bias: -60 is written as +01:00.
  EXPECT_EQ(std::u16string(tz.StandardName), u"UTC+01:00");
  SYSTEMTIME setLocal = Time(2024, 5, 1, 8);
  ASSERT_TRUE(SetLocalTime(&setLocal));
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  ExpectTime(utc, 2024, 5, 1, 7, 0, 0, 0, 3);
  FILETIME u = MakeFileTime(36000000000ull), l, back;  // one hour after 1601
  ASSERT_TRUE(FileTimeToLocalFileTime(&u, &l));
  // 3600 s are 36000000000 units of 100 ns, and the hour of bias doubles that.
  EXPECT_EQ(Value(l), 72000000000ull);
  ASSERT_TRUE(LocalFileTimeToFileTime(&l, &back));
  EXPECT_EQ(Value(back), Value(u));
  vrplat::SetTimeZoneBias(120);
  // With a bias of 120 local time is two hours behind UTC, so file time 0 would become negative.
  FILETIME early = MakeFileTime(0);
  SetLastError(0);
  EXPECT_FALSE(FileTimeToLocalFileTime(&early, &l));  // before 1601
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ClockTest, HostZoneWithDaylightSavingTime) {
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  std::string old = saved ? saved : "";
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  // The C library takes up the changed TZ here, before the clock and zone calls depend on it.
  tzset();
  vrplat::SetClock(Time(2024, 7, 1, 12));
  TIME_ZONE_INFORMATION tz;
  EXPECT_EQ(GetTimeZoneInformation(&tz), static_cast<DWORD>(TIME_ZONE_ID_DAYLIGHT));
  // Bias is the standard offset of 5 hours; in summer DaylightBias is added, giving 300 - 60 = 240
  // minutes.
  EXPECT_EQ(tz.Bias, 300);
  EXPECT_EQ(tz.StandardBias, 0);
  EXPECT_EQ(tz.DaylightBias, -60);
  EXPECT_EQ(std::u16string(tz.StandardName), u"EST");
  EXPECT_EQ(std::u16string(tz.DaylightName), u"EDT");
  // Second Sunday of March at 2:00, first Sunday of November at 2:00.
  EXPECT_EQ(tz.DaylightDate.wMonth, 3);
  EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0);
  // In these rules wDay is the occurrence of the weekday within the month, not a day of the month.
  EXPECT_EQ(tz.DaylightDate.wDay, 2);
  EXPECT_EQ(tz.DaylightDate.wHour, 2);
  EXPECT_EQ(tz.StandardDate.wMonth, 11);
  EXPECT_EQ(tz.StandardDate.wDay, 1);
  EXPECT_EQ(tz.StandardDate.wHour, 2);
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 8);
  // File times convert with the bias in effect now, also for a winter date.
  SYSTEMTIME winter = Time(2024, 1, 15, 12);
  FILETIME u, l;
  ASSERT_TRUE(SystemTimeToFileTime(&winter, &u));
  ASSERT_TRUE(FileTimeToLocalFileTime(&u, &l));
  // The clock still stands in July, so a January time also moves by 4 hours and not by the 5 of
  // winter.
  EXPECT_EQ(Value(u) - Value(l), 4ull * 3600 * 10000000);
  vrplat::SetClock(Time(2024, 1, 15, 12));
  EXPECT_EQ(GetTimeZoneInformation(&tz), static_cast<DWORD>(TIME_ZONE_ID_STANDARD));
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 7);
  // An unset TZ and an empty one are different states, so the variable is removed if it was not
  // there before.
  if (saved)
    setenv("TZ", old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(ClockTest, FileTimeAndSystemTimeConversions) {
  struct {
    SYSTEMTIME t;
    uint64_t value;
    // The weekday is kept apart from t because it is an output only: the conversion to a file time
    // takes none, and the way back must compute it.
    int dow;
  } cases[] = {
      {Time(1601, 1, 1), 0, 1},
      {Time(1970, 1, 1), 116444736000000000ull, 4},
      {Time(1900, 3, 1), 94405824000000000ull, 4},
      {Time(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},
      {Time(2100, 12, 31, 23, 59, 59, 999), 157784543999990000ull, 5},
      {Time(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5},
  };
  for (const auto& c : cases) {
    FILETIME f;
    ASSERT_TRUE(SystemTimeToFileTime(&c.t, &f)) << c.t.wYear;
    EXPECT_EQ(Value(f), c.value) << c.t.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
    ExpectTime(back, c.t.wYear, c.t.wMonth, c.t.wDay, c.t.wHour, c.t.wMinute, c.t.wSecond, c.t.wMilliseconds, c.dow);
  }
  // Sub-millisecond units are dropped.
  FILETIME fine = MakeFileTime(9999);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&fine, &st));
  // 9999 units are 0.9999 ms, which is cut to 0 and not rounded up.
  EXPECT_EQ(st.wMilliseconds, 0);
  FILETIME top = MakeFileTime(0x7FFFFFFFFFFFFFFFull);
  ASSERT_TRUE(FileTimeToSystemTime(&top, &st));
  // The largest signed value lies in year 30828, although the opposite conversion stops at the end
  // of 30827.
  EXPECT_EQ(st.wYear, 30828);
  // With the top bit set the value is negative as a signed number, and that whole half of the
  // range is refused.
  FILETIME negative = MakeFileTime(0x8000000000000000ull);
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ClockTest, InvalidSystemTimesAreRefused) {
  // Each entry breaks one field by the smallest step, such as hour 24 or millisecond 1000. 1900 is
  // no leap year, since it divides by 100 but not by 400.
  SYSTEMTIME bad[] = {
      Time(1600, 12, 31),   Time(30828, 1, 1),       Time(2024, 0, 1),           Time(2024, 13, 1),
      Time(2024, 1, 0),     Time(2024, 4, 31),       Time(1900, 2, 29),          Time(2023, 2, 29),
      Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60), Time(2024, 1, 1, 0, 0, 60), Time(2024, 1, 1, 0, 0, 0, 1000),
  };
  for (const SYSTEMTIME& t : bad) {
    // The marker 12345 shows that a refused conversion leaves the output untouched.
    FILETIME f = MakeFileTime(12345);
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&t, &f)) << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Value(f), 12345u);
  }
  SYSTEMTIME leap = Time(2000, 2, 29);
  // The true weekday is Tuesday, 2.
  leap.wDayOfWeek = 6;  // ignored on input
  FILETIME f;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &f));
}

}  // namespace clock_test
