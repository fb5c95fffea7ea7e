// Date and time values in the engine's encodings: broken-down dates, today's date and the
// current time, and the example values of the format dialogs.
#include "coresvc/apputil.h"
#include "coresvc/fmtdef.h"
#include "zqe/zqe.h"

SRVAPI DWORD DateStructToLongDate(LONG* date, DateStruct parts) {
  // The engine takes the year as 16 bits; a year that does not fit is refused rather than
  // wrapped into another year.
  if (parts.year < -32768 || parts.year > 32767) return FMTERR_BAD_DATE;
  LONG value = 0;
  if (ZqeDateEncode(WORD((signed char)parts.month), WORD((signed char)parts.day), SHORT(parts.year), &value) != ZQE_OK)
    return FMTERR_BAD_DATE;
  if (date) *date = value;
  return 0;
}

SRVAPI DWORD LongDateToDateStruct(DateStruct* parts, LONG date) {
  WORD month = 0, day = 0;
  SHORT year = 0;
  if (ZqeDateDecode(date, &month, &day, &year) != ZQE_OK) return FMTERR_BAD_DATE;
  if (parts) {
    parts->day = BYTE(day);
    parts->month = BYTE(month);
    parts->year = year;
  }
  return 0;
}

SRVAPI LONG FmtGetToday(void) {
  DateRecord today;
  GetToday(&today);
  DateStruct parts{today.year, today.day, today.month};
  LONG date = 0;
  DateStructToLongDate(&date, parts);
  return date;
}

LONG FmtTimeOfClock(int hour, int minute, int second, int hundredths) {
  LONG time = 0;
  ZqeTimeEncode(WORD(hour), WORD(minute), WORD(second * 1000 + hundredths * 10), &time);
  return time;
}

SRVAPI LONG FmtGetNow(void) {
  TimeRecord now;
  GetNow(&now);
  return FmtTimeOfClock(now.hour, now.minute, now.second, now.hundredths);
}

LONG FmtSampleDate(void) {
  LONG date = 0;
  DateStructToLongDate(&date, DateStruct{1901, 1, 1});
  return date;
}

void FmtSampleTimeStamp(double* stamp) {
  LONG time = 0;
  ZqeTimeEncode(13, 20, 0, &time);
  double value = 0;
  ZqeTimeStampEncode(FmtSampleDate(), time, &value);
  if (stamp) *stamp = value;
}
