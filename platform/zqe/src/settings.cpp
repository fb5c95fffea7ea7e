// Format settings per session (operations 500-505). A session that never set a format
// reads the locale's; texts are kept in the OEM code page.
#include "settings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "config.h"
#include "win32/locale.h"
#include "win32/textconv.h"
#include "zqeinternal.h"

namespace zqe {

namespace {

// The three formats are created together: the first read or write of one of them fixes the
// locale's defaults for the other two as well.
struct SessionFormats {
  ZqeDateFormat date;
  ZqeTimeFormat time;
  ZqeNumberFormat number;
};

// Kept under its own mutex, apart from the LOCKED_STATE that the session operations use.
struct SettingsState {
  std::mutex lock;
  std::map<hZqeSes, SessionFormats> sessions;
};
// Allocated once and never deleted, so it can still be used while static objects are being
// destroyed at exit. The language makes the first call thread-safe.
SettingsState& SettingsS() {
  static SettingsState* s = new SettingsState;
  return *s;
}

// An empty result covers both a failed query and a text too long for the buffer; callers put their
// fallback in its place.
std::string Locale(LCTYPE type) {
  char buf[64] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf) <= 0) return "";
  return vrplat::AnsiToOem(buf);
}
// The fallback stands in for an empty text only; a text that doesn't start with a number gives 0
// through atoi.
int LocaleNumber(LCTYPE type, int fallback) {
  std::string v = Locale(type);
  return v.empty() ? fallback : std::atoi(v.c_str());
}
char FirstChar(const std::string& s, char fallback) { return s.empty() ? fallback : s[0]; }

// Whether a text of up to 'size' - 1 bytes fits and is terminated within the field.
bool Terminated(const char* text, size_t size) { return strnlen(text, size) < size; }

// The caller must hold the settings lock, also while it uses the returned reference. Defaults are
// read from the locale once, on first use, so later locale changes don't reach a session that
// already has an entry.
SessionFormats& Of(hZqeSes ses) {
  auto it = SettingsS().sessions.find(ses);
  if (it == SettingsS().sessions.end())
    it = SettingsS().sessions.emplace(ses, SessionFormats{DefaultDateFormat(), DefaultTimeFormat(), DefaultNumberFormat()}).first;
  return it->second;
}

}  // namespace

ZqeDateFormat DefaultDateFormat() {
  ZqeDateFormat f;
  std::memset(&f, 0, sizeof f);
  std::string sep = Locale(LOCALE_SDATE);
  if (sep.empty()) sep = "/";
  // The structure was cleared and strncpy stops one byte short of the field, so the separator is
  // terminated even when it is cut.
  std::strncpy(f.separator, sep.c_str(), sizeof f.separator - 1);
  int order = LocaleNumber(LOCALE_IDATE, 0);
  // Keeps to the orders 0 to 2 that ZqeSetDateFormat accepts, so a default that was read can be
  // set again.
  f.order = BYTE(order >= 0 && order <= 2 ? order : 0);
  f.fourDigitYear = LocaleNumber(LOCALE_ICENTURY, 1) ? 1 : 0;
  f.yearBiased = 1;
  f.monthLeadingZero = LocaleNumber(LOCALE_IMONLZERO, 0) ? 1 : 0;
  f.dayLeadingZero = LocaleNumber(LOCALE_IDAYLZERO, 0) ? 1 : 0;
  return f;
}

ZqeTimeFormat DefaultTimeFormat() {
  ZqeTimeFormat f;
  std::memset(&f, 0, sizeof f);
  f.separator = FirstChar(Locale(LOCALE_STIME), ':');
  // The locale's value 0 stands for the 12-hour clock and 1 for the 24-hour clock, so the flag is
  // the reverse of it.
  f.twelveHour = LocaleNumber(LOCALE_ITIME, 0) == 0 ? 1 : 0;
  std::strncpy(f.amText, Locale(LOCALE_S1159).c_str(), sizeof f.amText - 1);
  std::strncpy(f.pmText, Locale(LOCALE_S2359).c_str(), sizeof f.pmText - 1);
  f.seconds = 1;
  f.milliSeconds = 0;
  return f;
}

ZqeNumberFormat DefaultNumberFormat() {
  ZqeNumberFormat f;
  std::memset(&f, 0, sizeof f);
  f.decimalSeparator = FirstChar(Locale(LOCALE_SDECIMAL), '.');
  // 0 means no thousand separator and is a valid setting, while the decimal separator above falls
  // back to a dot.
  f.thousandSeparator = FirstChar(Locale(LOCALE_STHOUSAND), 0);
  int digits = LocaleNumber(LOCALE_IDIGITS, 2);
  f.decimals = BYTE(digits >= 0 && digits <= 15 ? digits : 2);
  f.leadingZero = LocaleNumber(LOCALE_ILZERO, 1) ? 1 : 0;
  return f;
}

// If the handle is used again afterwards, its formats start from the locale's defaults.
void DropSessionSettings(hZqeSes session) {
  std::lock_guard<std::mutex> g(SettingsS().lock);
  SettingsS().sessions.erase(session);
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeGetDateFormat(ZqeDateFormat* format) {
  if (!format) return Report(ZQE_INVALIDPARAM, "");
  // The session is asked for before the settings lock is taken, so that call runs without holding
  // it. The other format operations keep the same order.
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(SettingsS().lock);
  std::memcpy(format, &Of(ses).date, sizeof *format);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetDateFormat(const ZqeDateFormat* format) {
  if (!format) return Report(ZQE_INVALIDPARAM, "");
  // Checks and store work on one private copy, so what is stored is exactly what was checked. A
  // refused format leaves the earlier one in force.
  ZqeDateFormat f;
  std::memcpy(&f, format, sizeof f);
  if (!Terminated(f.separator, sizeof f.separator) || f.order > 2 || f.fourDigitYear > 1 || f.yearBiased > 1 ||
      f.monthLeadingZero > 1 || f.dayLeadingZero > 1)
    return Report(ZQE_INVALIDPARAM, "date format");
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(SettingsS().lock);
  Of(ses).date = f;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetTimeFormat(ZqeTimeFormat* format) {
  if (!format) return Report(ZQE_INVALIDPARAM, "");
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(SettingsS().lock);
  std::memcpy(format, &Of(ses).time, sizeof *format);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetTimeFormat(const ZqeTimeFormat* format) {
  if (!format) return Report(ZQE_INVALIDPARAM, "");
  ZqeTimeFormat f;
  std::memcpy(&f, format, sizeof f);
  // The separator is required, but the morning and evening texts may be empty; they only have to
  // end within their fields.
  if (!f.separator || !Terminated(f.amText, sizeof f.amText) || !Terminated(f.pmText, sizeof f.pmText) ||
      f.twelveHour > 1 || f.seconds > 1 || f.milliSeconds > 1)
    return Report(ZQE_INVALIDPARAM, "time format");
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(SettingsS().lock);
  Of(ses).time = f;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetNumberFormat(ZqeNumberFormat* format) {
  if (!format) return Report(ZQE_INVALIDPARAM, "");
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(SettingsS().lock);
  std::memcpy(format, &Of(ses).number, sizeof *format);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetNumberFormat(const ZqeNumberFormat* format) {
  if (!format) return Report(ZQE_INVALIDPARAM, "");
  ZqeNumberFormat f;
  std::memcpy(&f, format, sizeof f);
  // Equal separators would make "1,234" ambiguous. A thousand separator of 0 passes, as the
  // decimal separator is known not to be 0 by then.
  if (!f.decimalSeparator || f.decimalSeparator == f.thousandSeparator || f.decimals > 15 || f.leadingZero > 1)
    return Report(ZQE_INVALIDPARAM, "number format");
  hZqeSes ses = CurrentSession();
  std::lock_guard<std::mutex> g(SettingsS().lock);
  Of(ses).number = f;
  return Report(ZQE_OK, "");
}
