// Date, time and timestamp encodings: a date is a day number with 1 January of year 1 as
// day 1; a time is milliseconds since midnight; a timestamp is day * 86 400 000 + ms.
#include <cmath>

#include "zqe/zqe.h"
#include "zqeinternal.h"

using namespace zqe;

namespace {

bool IsLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(long y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
// Whole days from the epoch to the end of year y - 1, leap days included: 0 for year 1, 365 for
// year 2, 730119 for year 2000.
long DaysBeforeYear(long y) {
  long p = y - 1;
  return p * 365 + p / 4 - p / 100 + p / 400;
}
constexpr double kMsPerDay = 86400000.0;

}  // namespace

ZQEAPI ZqeDateEncode(WORD month, WORD day, SHORT year, LONG* date) {
  if (!date) return Report(ZQE_INVALIDPARAM, "");
  // The month is tested before DaysInMonth runs, so a bad month never reaches its table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return Report(ZQE_INVALIDPARAM, "date");
  long n = DaysBeforeYear(year);
  // 1 March 2000 adds 31 and 29 to 730119, and the day makes it 730180.
  for (int m = 1; m < month; m++) n += DaysInMonth(year, m);
  *date = LONG(n + day);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeDateDecode(LONG date, WORD* month, WORD* day, SHORT* year) {
  if (!month || !day || !year) return Report(ZQE_INVALIDPARAM, "");
  if (date < 1 || date > 3652059) return Report(ZQE_INVALIDPARAM, "date");  // 31 December 9999
  // The mean year length gives only a first guess, which the two loops settle. Date 366 guesses
  // year 1, but 365 days precede year 2, so y moves to 2 and 1 January is left.
  long y = long((date - 1) / 365.2425) + 1;
  while (DaysBeforeYear(y) >= date) y--;
  while (DaysBeforeYear(y + 1) < date) y++;
  // Counted from 1, so a month's last day stays in that month.
  long rest = date - DaysBeforeYear(y);
  int m = 1;
  while (rest > DaysInMonth(y, m)) rest -= DaysInMonth(y, m++);
  *year = SHORT(y);
  *month = WORD(m);
  *day = WORD(rest);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeTimeEncode(WORD hour, WORD minute, WORD milliSeconds, LONG* time) {
  if (!time) return Report(ZQE_INVALIDPARAM, "");
  // milliSeconds carries the seconds too: 1500 is 1.5 s.
  if (hour > 23 || minute > 59 || milliSeconds > 59999) return Report(ZQE_INVALIDPARAM, "time");
  *time = LONG(hour) * 3600000 + LONG(minute) * 60000 + milliSeconds;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeTimeDecode(LONG time, WORD* hour, WORD* minute, WORD* milliSeconds) {
  if (!hour || !minute || !milliSeconds) return Report(ZQE_INVALIDPARAM, "");
  if (time < 0 || time >= 86400000) return Report(ZQE_INVALIDPARAM, "time");
  *hour = WORD(time / 3600000);
  *minute = WORD(time / 60000 % 60);
  *milliSeconds = WORD(time % 60000);
  return Report(ZQE_OK, "");
}

// The largest stamp is below 2^53, so a double holds every whole millisecond exactly.
ZQEAPI ZqeTimeStampEncode(LONG date, LONG time, double* stamp) {
  if (!stamp) return Report(ZQE_INVALIDPARAM, "");
  // The day is a date (1 January of year 1 to 31 December 9999), as the decoding takes it.
  if (date < 1 || date > 3652059 || time < 0 || time >= 86400000) return Report(ZQE_INVALIDPARAM, "timestamp");
  *stamp = double(date) * kMsPerDay + double(time);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeTimeStampDecode(double stamp, LONG* date, LONG* time) {
  if (!date || !time) return Report(ZQE_INVALIDPARAM, "");
  // NaN and infinities must stop here, as converting them to LONG is undefined.
  if (!std::isfinite(stamp) || stamp < 0 || stamp >= 3652060.0 * kMsPerDay)
    return Report(ZQE_INVALIDPARAM, "timestamp");
  // Any fraction of a millisecond is cut off, not rounded.
  double day = std::floor(stamp / kMsPerDay);
  *date = LONG(day);
  *time = LONG(stamp - day * kMsPerDay);
  return Report(ZQE_OK, "");
}
