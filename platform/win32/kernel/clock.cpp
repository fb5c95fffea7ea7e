// The process clock: one clock for the tick count, the system time and the local time.
// It runs with the host's clock unless a test sets it; a set clock stands still until it
// is advanced. The time zone comes from the host unless a test fixes a bias.
#ifndef _TIME_BITS
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64  // dates past 2038 on the 32-bit host
#endif
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "textconv_internal.h"
#include "win32/errors.h"
#include "win32/testhooks.h"
#include "win32/time.h"

static_assert(sizeof(time_t) == 8, "64-bit host times");

namespace {

const int64_t kTicksPerMs = 10000;  // FILETIME units: 100 ns
const int64_t kTicksPerSecond = 10000000;
const int64_t kUnixEpoch = 116444736000000000LL;  // 1970-01-01 as a FILETIME
const int64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFLL;

int64_t MonotonicHundredNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

int64_t HostNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpoch + static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

struct ClockState {
  std::mutex lock;
  int64_t start = MonotonicHundredNs();  // when the process started
  bool fixed = false;
  int64_t fixedTime = 0;   // UTC FILETIME of a set clock
  int64_t fixedTicks = 0;  // 100 ns since start, of a set clock
  int64_t timeOffset = 0;  // added to the host's time on the running clock
  int64_t tickOffset = 0;  // added to the running tick count
  bool fixedZone = false;
  LONG fixedBias = 0;
};

ClockState& State() {
  static ClockState s;
  return s;
}

// The tick count starts when the library is loaded.
const bool kClockStarted = (State(), true);

// Both with the lock held.
int64_t NowLocked(ClockState& s) { return s.fixed ? s.fixedTime : HostNow() + s.timeOffset; }
int64_t TicksLocked(ClockState& s) { return s.fixed ? s.fixedTicks : MonotonicHundredNs() - s.start + s.tickOffset; }

int64_t Now() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return NowLocked(s);
}

int64_t Ticks() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return TicksLocked(s);
}

// ---- Calendar -----------------------------------------------------------------------------

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

// Days since 1601-01-01 of a Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 584694;  // 584694: days from 0000-03-01 to 1601-01-01
}

void CivilFromDays(int64_t days, int& y, int& m, int& d) {
  int64_t z = days + 584694;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool ToFileTime(const SYSTEMTIME& t, int64_t& out) {
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
      t.wMilliseconds > 999)
    return false;
  int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  int64_t ms = ((days * 24 + t.wHour) * 60 + t.wMinute) * 60000LL + t.wSecond * 1000LL + t.wMilliseconds;
  out = ms * kTicksPerMs;
  return true;
}

bool ToSystemTime(int64_t ft, SYSTEMTIME& t) {
  if (ft < 0) return false;
  int64_t ms = ft / kTicksPerMs;
  int64_t days = ms / 86400000LL;
  int64_t rest = ms % 86400000LL;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  t.wHour = static_cast<WORD>(rest / 3600000);
  t.wMinute = static_cast<WORD>(rest / 60000 % 60);
  t.wSecond = static_cast<WORD>(rest / 1000 % 60);
  t.wMilliseconds = static_cast<WORD>(rest % 1000);
  return true;
}

int64_t FromFileTime(const FILETIME& f) {
  return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
}

FILETIME MakeFileTime(int64_t v) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
  f.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
  return f;
}

// ---- Time zone --------------------------------------------------------------------------

// The host's UTC offset (seconds east) and daylight flag at a UTC FILETIME.
void HostZoneAt(int64_t ft, long& offset, bool& daylight, std::string* name) {
  time_t t = static_cast<time_t>((ft - kUnixEpoch) / kTicksPerSecond);
  tm local;
  if (!localtime_r(&t, &local)) {
    offset = 0;
    daylight = false;
    if (name) *name = "UTC";
    return;
  }
  offset = local.tm_gmtoff;
  daylight = local.tm_isdst > 0;
  if (name) *name = local.tm_zone ? local.tm_zone : "";
}

// The bias (minutes, UTC = local + bias) in effect at a UTC instant.
LONG BiasAt(int64_t ft) {
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.fixedZone) return s.fixedBias;
  }
  long offset;
  bool daylight;
  HostZoneAt(ft, offset, daylight, nullptr);
  return static_cast<LONG>(-offset / 60);
}

void PutName(WCHAR* dest, const std::string& name) {
  std::u16string w = vrplat::text::ByteToUtf16(vrplat::text::kAnsi, name.c_str(), -1);
  size_t n = std::min<size_t>(w.size(), 31);
  std::memcpy(dest, w.data(), n * sizeof(WCHAR));
  dest[n] = 0;
}

// The rule form of a transition: month, weekday, which one in the month (5 = the last),
// and the wall-clock time before it.
SYSTEMTIME TransitionRule(int64_t wallClock) {
  SYSTEMTIME t;
  ToSystemTime(wallClock, t);
  SYSTEMTIME rule{};
  rule.wMonth = t.wMonth;
  rule.wDayOfWeek = t.wDayOfWeek;
  rule.wDay = static_cast<WORD>(t.wDay + 7 > DaysInMonth(t.wYear, t.wMonth) ? 5 : (t.wDay - 1) / 7 + 1);
  rule.wHour = t.wHour;
  rule.wMinute = t.wMinute;
  rule.wSecond = t.wSecond;
  return rule;
}

// The first instant after `from` (within `span`) whose daylight flag differs from that at
// `from`, to the second; -1 when there is none.
int64_t FindTransition(int64_t from, int64_t span) {
  long offset;
  bool start, flag;
  HostZoneAt(from, offset, start, nullptr);
  const int64_t day = 86400 * kTicksPerSecond;
  int64_t lo = from;
  int64_t hi = -1;
  for (int64_t t = from + day; t <= from + span; t += day) {
    HostZoneAt(t, offset, flag, nullptr);
    if (flag != start) {
      hi = t;
      break;
    }
    lo = t;
  }
  if (hi < 0) return -1;
  while (hi - lo > kTicksPerSecond) {
    int64_t mid = lo + (hi - lo) / 2 / kTicksPerSecond * kTicksPerSecond;
    if (mid == lo) break;
    HostZoneAt(mid, offset, flag, nullptr);
    if (flag != start)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

}  // namespace

// ---- Tick count and counters --------------------------------------------------------------

WINBASEAPI DWORD WINAPI GetTickCount(void) {
  return static_cast<DWORD>(static_cast<uint64_t>(Ticks() / kTicksPerMs) & 0xFFFFFFFFu);
}

WINBASEAPI DWORD WINAPI timeGetTime(void) { return GetTickCount(); }

WINBASEAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  frequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

WINBASEAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  count->QuadPart = Ticks();
  return TRUE;
}

// ---- System and local time ----------------------------------------------------------------

WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) *time = MakeFileTime(Now());
}

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME time) {
  if (time) ToSystemTime(Now(), *time);
}

WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  int64_t now = Now();
  ToSystemTime(now - static_cast<int64_t>(BiasAt(now)) * 60 * kTicksPerSecond, *time);
}

WINBASEAPI BOOL WINAPI SetSystemTime(const SYSTEMTIME* time) {
  int64_t ft;
  if (!time || !ToFileTime(*time, ft)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.fixed)
    s.fixedTime = ft;
  else
    s.timeOffset = ft - HostNow();
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetLocalTime(const SYSTEMTIME* time) {
  int64_t local;
  if (!time || !ToFileTime(*time, local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t utc = local + static_cast<int64_t>(BiasAt(Now())) * 60 * kTicksPerSecond;
  SYSTEMTIME st;
  if (!ToSystemTime(utc, st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SetSystemTime(&st);
}

WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime) {
  int64_t ft;
  if (!time || !fileTime || !ToFileTime(*time, ft)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = MakeFileTime(ft);
  return TRUE;
}

WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME time) {
  if (!fileTime || !time || !ToSystemTime(FromFileTime(*fileTime), *time)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t v = FromFileTime(*fileTime);
  int64_t shift = static_cast<int64_t>(BiasAt(Now())) * 60 * kTicksPerSecond;
  if (v < 0 || (shift > 0 && v < shift) || (shift < 0 && v > kMaxFileTime + shift)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = MakeFileTime(v - shift);
  return TRUE;
}

WINBASEAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t v = FromFileTime(*localFileTime);
  int64_t shift = static_cast<int64_t>(BiasAt(Now())) * 60 * kTicksPerSecond;
  if (v < 0 || (shift < 0 && v < -shift) || (shift > 0 && v > kMaxFileTime - shift)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = MakeFileTime(v + shift);
  return TRUE;
}

WINBASEAPI DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  std::memset(info, 0, sizeof(*info));
  ClockState& s = State();
  bool fixedZone;
  LONG fixedBias;
  {
    std::lock_guard<std::mutex> g(s.lock);
    fixedZone = s.fixedZone;
    fixedBias = s.fixedBias;
  }
  if (fixedZone) {
    info->Bias = fixedBias;
    std::string name = "UTC";
    if (fixedBias) {
      LONG east = -fixedBias;
      char buf[16];
      std::snprintf(buf, sizeof buf, "UTC%c%02ld:%02ld", east > 0 ? '+' : '-', static_cast<long>(std::labs(east) / 60),
                    static_cast<long>(std::labs(east) % 60));
      name = buf;
    }
    PutName(info->StandardName, name);
    PutName(info->DaylightName, name);
    return TIME_ZONE_ID_UNKNOWN;
  }
  int64_t now = Now();
  long offset;
  bool daylight;
  std::string name;
  HostZoneAt(now, offset, daylight, &name);
  // Look for the two changes of the daylight flag in the year from the start of this one.
  SYSTEMTIME today;
  ToSystemTime(now, today);
  SYSTEMTIME jan1{};
  jan1.wYear = today.wYear;
  jan1.wMonth = 1;
  jan1.wDay = 1;
  int64_t yearStart;
  ToFileTime(jan1, yearStart);
  const int64_t year = 366LL * 86400 * kTicksPerSecond;
  int64_t first = FindTransition(yearStart, year);
  int64_t second = first < 0 ? -1 : FindTransition(first, year);
  if (first < 0 || second < 0) {
    info->Bias = static_cast<LONG>(-offset / 60);
    PutName(info->StandardName, name);
    PutName(info->DaylightName, name);
    return TIME_ZONE_ID_UNKNOWN;
  }
  long offsetFirst, offsetSecond;
  bool dstFirst, dstSecond;
  std::string nameFirst, nameSecond;
  HostZoneAt(first, offsetFirst, dstFirst, &nameFirst);
  HostZoneAt(second, offsetSecond, dstSecond, &nameSecond);
  int64_t toDaylight = dstFirst ? first : second;
  int64_t toStandard = dstFirst ? second : first;
  long standardOffset = dstFirst ? offsetSecond : offsetFirst;
  long daylightOffset = dstFirst ? offsetFirst : offsetSecond;
  info->Bias = static_cast<LONG>(-standardOffset / 60);
  info->StandardBias = 0;
  info->DaylightBias = static_cast<LONG>(-(daylightOffset - standardOffset) / 60);
  PutName(info->StandardName, dstFirst ? nameSecond : nameFirst);
  PutName(info->DaylightName, dstFirst ? nameFirst : nameSecond);
  // Wall-clock times at which the changes happen, in the time that was in effect before.
  info->DaylightDate = TransitionRule(toDaylight + static_cast<int64_t>(standardOffset) * kTicksPerSecond);
  info->StandardDate = TransitionRule(toStandard + static_cast<int64_t>(daylightOffset) * kTicksPerSecond);
  return daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

// ---- Test hooks -------------------------------------------------------------------------

namespace vrplat {

void SetClock(const SYSTEMTIME& utc) {
  int64_t ft;
  if (!ToFileTime(utc, ft)) return;
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.fixed) s.fixedTicks = TicksLocked(s);
  s.fixed = true;
  s.fixedTime = ft;
}

void AdvanceClock(DWORD ms) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  int64_t delta = static_cast<int64_t>(ms) * kTicksPerMs;
  if (s.fixed) {
    s.fixedTime += delta;
    s.fixedTicks += delta;
  } else {
    s.timeOffset += delta;
    s.tickOffset += delta;
  }
}

void SetTickCount64(ULONGLONG ms) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.fixed) {
    s.fixedTime = NowLocked(s);
    s.fixed = true;
  }
  s.fixedTicks = static_cast<int64_t>(ms) * kTicksPerMs;
}

void UseRealClock() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.fixed = false;
  s.timeOffset = 0;
  s.tickOffset = 0;
}

void SetTimeZoneBias(LONG minutes) {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.fixedZone = true;
  s.fixedBias = minutes;
}

void UseHostTimeZone() {
  ClockState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.fixedZone = false;
}

}  // namespace vrplat
