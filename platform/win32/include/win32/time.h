// The process clock of the Windows substitute: tick count, system and local time, time
// zone, performance counter. Tests can set the clock, which then stands still until it is
// advanced, and can fix the time-zone bias (win32/testhooks.h). File times read from the
// host's files are not affected by the set clock.
#pragma once
#include "win32/types.h"

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes: UTC = local time + bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;  // month 0: no daylight saving time
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172, "TIME_ZONE_INFORMATION layout");
static_assert(offsetof(TIME_ZONE_INFORMATION, StandardDate) == 68, "TIME_ZONE_INFORMATION layout");
static_assert(offsetof(TIME_ZONE_INFORMATION, DaylightBias) == 168, "TIME_ZONE_INFORMATION layout");

// Milliseconds since the process started; wraps after 2^32 ms (49.7 days).
WINBASEAPI DWORD WINAPI GetTickCount(void);
WINBASEAPI DWORD WINAPI timeGetTime(void);
WINBASEAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
WINBASEAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME time);
WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME time);
WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
// Move the process clock (the host clock is never touched).
WINBASEAPI BOOL WINAPI SetSystemTime(const SYSTEMTIME* time);
WINBASEAPI BOOL WINAPI SetLocalTime(const SYSTEMTIME* time);

// Years 1601 to 30827; invalid fields give FALSE and ERROR_INVALID_PARAMETER. The day of
// the week of the input is ignored and computed on output.
WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime);
WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME time);
// With the bias in effect now, as Windows does (not the one at the converted date).
WINBASEAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
WINBASEAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
WINBASEAPI DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
