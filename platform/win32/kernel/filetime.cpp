// File times: DOS date and time words (FAT's form: years 1980-2107, two-second steps)
// and the comparison of Windows file times. The conversions take the time as it is, with
// no time-zone change, as Windows does.
#include <cstdint>

#include "fsinternal.h"
#include "win32/errors.h"
#include "win32/file.h"

namespace {

// A FILETIME counts 100-nanosecond ticks; dividing by this drops the fraction of a second.
constexpr uint64_t kFileTicksPerSecond = 10000000ULL;
// 369 years of 365 days plus 89 leap days: 134685 + 89.
constexpr int64_t kDaysFrom1601To1970 = 134774;

// Days since 1 January 1970 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count towards the year before, so the leap day falls at the year's end
  // and shifts no later month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  // Day of a year starting in March: 1 March gives 0, 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (int64_t)doe - 719468;
}

// The inverse of DaysFromCivil, using the same 400-year eras of 146097 days.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = (int64_t)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Needs m from 1 to 12, as it indexes the table unchecked.
unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

WINBASEAPI BOOL WINAPI FileTimeToDosDateTime(const FILETIME* fileTime, LPWORD dosDate, LPWORD dosTime) {
  if (!fileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t seconds = vrplat::fs::FromFILETIME(*fileTime) / kFileTicksPerSecond;
  int64_t days = (int64_t)(seconds / 86400) - kDaysFrom1601To1970;
  unsigned secOfDay = (unsigned)(seconds % 86400);
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  // The date word has seven bits for the year, so 1980 + 127 is the last; on failure neither
  // output is written.
  if (y < 1980 || y > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dosDate) *dosDate = (WORD)(((y - 1980) << 9) | (m << 5) | d);
  // Five bits hold seconds halved, so an odd second is lost: 59 is stored as 29 and reads back as
  // 58.
  if (dosTime) *dosTime = (WORD)(((secOfDay / 3600) << 11) | (((secOfDay / 60) % 60) << 5) | ((secOfDay % 60) / 2));
  return TRUE;
}

WINBASEAPI BOOL WINAPI DosDateTimeToFileTime(WORD dosDate, WORD dosTime, LPFILETIME fileTime) {
  int64_t y = 1980 + (dosDate >> 9);
  unsigned m = (dosDate >> 5) & 15, d = dosDate & 31;
  unsigned hour = dosTime >> 11, minute = (dosTime >> 5) & 63, second = (dosTime & 31) * 2;
  // The month is tested before DaysInMonth uses it. Stored seconds of 30 or 31 would mean 60 or 62
  // and are refused, as is a zero date word, whose month is 0.
  if (!fileTime || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || hour > 23 || minute > 59 || second > 59) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(y, m, d) + kDaysFrom1601To1970;
  uint64_t secs = (uint64_t)days * 86400 + hour * 3600 + minute * 60 + second;
  vrplat::fs::ToFILETIME(secs * kFileTicksPerSecond, fileTime);
  return TRUE;
}

WINBASEAPI LONG WINAPI CompareFileTime(const FILETIME* first, const FILETIME* second) {
  // A null pointer compares as time zero, so two nulls are equal.
  uint64_t a = first ? vrplat::fs::FromFILETIME(*first) : 0;
  uint64_t b = second ? vrplat::fs::FromFILETIME(*second) : 0;
  return a < b ? -1 : a > b ? 1 : 0;
}
