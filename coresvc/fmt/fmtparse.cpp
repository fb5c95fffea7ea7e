// The readers of typed text: numbers into significant digits and then into doubles and
// integers, dates and times walked along their order strings with tolerant separators,
// names given in full or begun, two-digit years in a century around today, and the detailed
// "Invalid character." message for the error stack.
#include "coresvc/fmtparse.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/resload.h"
#include "zqe/zqe.h"

namespace csfmtparse {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) {
  return c == '\t' || c == ' ' || c == ',' || c == '-' || c == '.' || c == '/' || c == ':' || c == ';';
}

std::string Lower(const char* text, size_t length) {
  std::string copy(text, length);
  if (!copy.empty()) CharLowerBuffA(&copy[0], DWORD(copy.size()));
  return copy;
}
std::string Lower(const std::string& text) { return Lower(text.data(), text.size()); }

// The detailed message of an invalid character: at most 20 characters of the text around it
// with the character in double quotes, pushed on the error stack of the window's application
// while a bracket is open.
}  // namespace csfmtparse

void FmtLogInvalidCharacter(HWND window, const char* text, int position) {
  if (!window || !text) return;
  APInfo* app = AppGetInfo();
  if (!app || app->errorStack.nesting <= 0) return;
  int length = int(strlen(text));
  if (position < 0 || position >= length) return;
  char label[64];
  if (APloadStringA(nullptr, 24356, label, sizeof label) <= 0) strcpy(label, "Invalid character.");
  std::string message = std::string(label) + ": ";
  int used;
  if (position > 20) {
    message += "...";
    message.append(text + position - 17, 17);
    used = 17;
  } else {
    message.append(text, size_t(position));
    used = position;
  }
  message += '"';
  message += text[position];
  message += '"';
  ++used;
  for (int i = position + 1; i < length && used < 20; ++i, ++used) message += text[i];
  LogErrorStackString(app, FMTERR_INVALID_CHAR, 1, message.c_str());
}

namespace csfmtparse {

DWORD Bad(int element) { return DWORD(FMTERR_BAD_ELEMENT + element); }
DWORD Missing(int element) { return DWORD(FMTERR_MISSING_ELEMENT + element); }
DWORD Incomplete(int element) { return DWORD(FMTERR_INCOMPLETE_ELEMENT + element); }

// ---- Order strings -------------------------------------------------------------------

struct OrderItem {
  char code = 0;     // the element's letter, or 0 for a literal
  std::string core;  // a literal without its edge separators, lower-cased
  int number = 0;    // literals: 1, 2, ...
};

std::vector<OrderItem> SplitOrder(const char* order, const char* codes) {
  std::vector<OrderItem> items;
  std::string literal;
  int literals = 0;
  auto flush = [&]() {
    if (literal.empty()) return;
    size_t a = 0, b = literal.size();
    while (a < b && IsSeparator(literal[a])) ++a;
    while (b > a && IsSeparator(literal[b - 1])) --b;
    OrderItem item;
    item.core = Lower(literal.substr(a, b - a));
    item.number = ++literals;
    items.push_back(item);
    literal.clear();
  };
  for (const char* p = order; *p;) {
    if (*p == '%' && p[1]) {
      if (strchr(codes, p[1])) {
        flush();
        OrderItem item;
        item.code = p[1];
        items.push_back(item);
      } else {
        literal += p[1];
      }
      p += 2;
      continue;
    }
    literal += *p++;
  }
  flush();
  return items;
}

// Compares the rest of the text with two words (AM and PM, or the eras), the longer first;
// answers 0 for a complete match (*which 0 or 1, *length consumed), or the kind of fault:
// 1 bad, 2 incomplete, 3 missing.
int MatchPair(const std::string& rest, const char* first, const char* second, int* which, int* length) {
  if (rest.empty()) return 3;
  std::string words[2] = {Lower(first, strlen(first)), Lower(second, strlen(second))};
  int order[2] = {0, 1};
  if (words[1].size() > words[0].size()) {
    order[0] = 1;
    order[1] = 0;
  }
  bool begun = false;
  for (int k : order) {
    const std::string& w = words[k];
    if (w.empty()) continue;
    size_t n = rest.size() < w.size() ? rest.size() : w.size();
    if (rest.compare(0, n, w, 0, n) != 0) continue;
    if (rest.size() >= w.size()) {
      *which = k;
      *length = int(w.size());
      return 0;
    }
    begun = true;
  }
  return begun ? 2 : 1;
}

// A name of a month (kinds 0 full, 1 abbreviated) or day (2, 3): answers the index, or -1
// with *incomplete telling that the typed text began a name.
int FindName(const std::string& typed, int kind, int count, int* length, bool* complete) {
  *complete = false;
  for (int i = 0; i < count; ++i) {
    char buffer[64];
    int n = GetDateString(i, kind, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::string name = Lower(buffer, size_t(n));
    size_t m = typed.size() < name.size() ? typed.size() : name.size();
    if (m == 0 || typed.compare(0, m, name, 0, m) != 0) continue;
    *complete = typed.size() >= name.size();
    *length = int(m);
    return i;
  }
  return -1;
}

// Months and weekdays: the full names first, then the abbreviated ones. Answers the index
// (-1: bad) and the length read; *incomplete when only a beginning was typed.
int ReadName(const std::string& letters, bool month, bool abbreviatedStyle, int* length, bool* incomplete) {
  int count = month ? 12 : 7;
  int fullKind = month ? 0 : 2;
  int fullLength = 0, shortLength = 0;
  bool fullComplete = false, shortComplete = false;
  int full = FindName(letters, fullKind, count, &fullLength, &fullComplete);
  int abbreviated = FindName(letters, fullKind + 1, count, &shortLength, &shortComplete);
  bool takeShort = abbreviated >= 0 && (full < 0 || (shortComplete && abbreviatedStyle));
  if (full < 0 && abbreviated < 0) return -1;
  if (takeShort) {
    *length = shortLength;
    *incomplete = !shortComplete;
    return abbreviated;
  }
  *length = fullLength;
  *incomplete = !fullComplete;
  return full;
}

struct Cursor {
  const std::string& text;  // lower-cased copy of the caller's text
  int pos = 0;
  bool Ended() const { return pos >= int(text.size()); }
  char Peek() const { return Ended() ? 0 : text[size_t(pos)]; }
  int SkipSeparators() {
    int start = pos;
    while (!Ended() && IsSeparator(text[size_t(pos)])) ++pos;
    return pos - start;
  }
  std::string Letters() const {
    int end = pos;
    while (end < int(text.size()) && IsCharAlphaA(text[size_t(end)])) ++end;
    return text.substr(size_t(pos), size_t(end - pos));
  }
  std::string Rest() const { return Ended() ? std::string() : text.substr(size_t(pos)); }
};

// Reads up to maxDigits digits; answers the digit count.
int ReadDigits(Cursor& c, int maxDigits, long* value) {
  int n = 0;
  *value = 0;
  while (n < maxDigits && IsDigit(c.Peek())) {
    *value = *value * 10 + (c.Peek() - '0');
    ++c.pos;
    ++n;
  }
  return n;
}

// Reads a clock part while it stays within max: 0, or 1 bad, 3 missing.
int ReadClock(Cursor& c, long max, long* value) {
  if (c.Ended()) return 3;
  if (!IsDigit(c.Peek())) return 1;
  *value = 0;
  while (IsDigit(c.Peek())) {
    long next = *value * 10 + (c.Peek() - '0');
    if (next > max) return 1;
    *value = next;
    ++c.pos;
  }
  return 0;
}

struct DateResult {
  DWORD code = 0;
  int count = 0;
  LONG date = 0;
};

DateResult ParseDateText(const std::string& text, int start, BOOL mayEndEarly, const FmtDateBody& body) {
  DateResult r;
  const char* order = body.dateOrder;
  if (!FmtOrderHas(order, 'D') || (FmtOrderHas(order, 'Y') && !FmtOrderHas(order, 'M'))) {
    r.code = FMTERR_NEED_DAY_MONTH;
    r.count = start;
    return r;
  }
  FormatDef holder;
  memset(&holder, 0, sizeof holder);
  holder.date = body;
  int monthStyle = FmtDateField(holder, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT);
  int weekdayStyle = FmtDateField(holder, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT);

  DateStruct today{};
  LongDateToDateStruct(&today, FmtGetToday());
  long year = today.year, month = today.month, day = today.day;
  int yearDigits = 4;
  bool secondEra = false;
  int dayStart = start;

  std::vector<OrderItem> items = SplitOrder(order, "WDMYE");
  Cursor c{text, start};
  auto fail = [&](DWORD code, int at) {
    r.code = code;
    r.count = at;
    return r;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const OrderItem& item = items[i];
    int skipped = c.SkipSeparators();
    int at = c.pos;
    if (!item.code) {
      int k = item.number < 5 ? item.number : 5;
      int element = FMT_ELEM_DATESEP + k;
      // Separators in the text stand for a literal made only of separators.
      if (item.core.empty() && skipped) continue;
      if (c.Ended()) return fail(Missing(element), at);
      if (item.core.empty()) {
        bool nextToNamed = (i > 0 && (items[i - 1].code == 'W' || items[i - 1].code == 'E')) ||
                           (i + 1 < items.size() && (items[i + 1].code == 'W' || items[i + 1].code == 'E'));
        if (nextToNamed) continue;
        return fail(Missing(element), at);
      }
      if (c.text.compare(size_t(c.pos), item.core.size(), item.core) != 0) return fail(Bad(element), at);
      c.pos += int(item.core.size());
      continue;
    }
    switch (item.code) {
      case 'D': {
        dayStart = at;
        long v = 0;
        if (c.Ended()) return fail(Missing(FMT_ELEM_DAY), at);
        if (!ReadDigits(c, 2, &v)) return fail(Bad(FMT_ELEM_DAY), at);
        if (v > 31) return fail(Bad(FMT_ELEM_DAY), at);
        day = v;
        break;
      }
      case 'M': {
        if (c.Ended()) return fail(Missing(FMT_ELEM_MONTH), at);
        long v = 0;
        if (ReadDigits(c, 2, &v)) {
          if (v > 12) return fail(Bad(FMT_ELEM_MONTH), at);
          month = v;
          break;
        }
        int length = 0;
        bool incomplete = false;
        int index = ReadName(c.Letters(), true, monthStyle == 4, &length, &incomplete);
        if (index < 0) return fail(Bad(FMT_ELEM_MONTH), at);
        if (incomplete) return fail(Incomplete(FMT_ELEM_MONTH), at);
        c.pos += length;
        month = index + 1;
        break;
      }
      case 'Y': {
        if (c.Ended()) return fail(Missing(FMT_ELEM_YEAR), at);
        long v = 0;
        int n = ReadDigits(c, 4, &v);
        if (!n) return fail(Bad(FMT_ELEM_YEAR), at);
        year = v;
        yearDigits = n;
        break;
      }
      case 'W': {
        if (c.Ended()) return fail(Missing(FMT_ELEM_WEEKDAY), at);
        int length = 0;
        bool incomplete = false;
        int index = ReadName(c.Letters(), false, weekdayStyle == 2, &length, &incomplete);
        if (index >= 0 && incomplete) return fail(Incomplete(FMT_ELEM_WEEKDAY), at);
        if (index >= 0) c.pos += length;  // a bad day of week is passed over
        break;
      }
      case 'E': {
        int which = 0, length = 0;
        int fault = MatchPair(c.Rest(), body.eraAD, body.eraBC, &which, &length);
        if (fault == 3) return fail(Missing(FMT_ELEM_ERA), at);
        if (fault == 2) return fail(Incomplete(FMT_ELEM_ERA), at);
        if (fault == 1) return fail(Bad(FMT_ELEM_ERA), at);
        c.pos += length;
        secondEra = which == 1;
        break;
      }
    }
  }
  if (secondEra) {
    year = -year;
  } else if (year < 100 && yearDigits < 3) {
    long t = today.year, rest = t % 100, base = t - rest;
    if (rest > 50 && year < 50) base += 100;
    if (rest <= 50 && year >= 50) base -= 100;
    year = base + year;
  }
  LONG value = 0;
  if (DateStructToLongDate(&value, DateStruct{LONG(year), BYTE(day), BYTE(month)}) || (value == 0 && (year || month)))
    return fail(FMTERR_BAD_DATE, dayStart);
  r.date = value;
  int end = c.pos;
  c.SkipSeparators();
  if (!c.Ended()) {
    r.code = mayEndEarly ? FMTERR_DATE_ENDED : FMTERR_INVALID_CHAR;
    r.count = mayEndEarly ? end : c.pos;
    return r;
  }
  r.count = c.pos;
  return r;
}

struct StampResult {
  DWORD code = 0;
  int count = 0;
  double stamp = 0;
};

StampResult ParseStampText(const std::string& text, bool wantValue, const FormatDef* def) {
  StampResult r;
  FormatDef resolved;
  FmtResolveTime(&resolved, def);
  const FmtTimeBody& t = resolved.time;
  if (!FmtOrderHas(t.timeOrder, 'H')) {
    r.code = FMTERR_NEED_HOUR;
    return r;
  }
  bool twelve = FmtOrderHas(t.timeOrder, 'N') && (t.amText[0] || t.pmText[0]);
  long hour = 0, minute = 0, second = 0;
  bool pm = false;
  LONG date = FmtGetToday();
  std::vector<OrderItem> items = SplitOrder(t.timeOrder, "HMSND");
  Cursor c{text, 0};
  auto fail = [&](DWORD code, int at) {
    r.code = code;
    r.count = at;
    return r;
  };
  auto clockPart = [&](int element, long max, long* value, int at) -> DWORD {
    int fault = ReadClock(c, max, value);
    if (fault == 3) return Missing(element);
    if (fault == 1) {
      c.pos = at;
      return Bad(element);
    }
    return 0;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const OrderItem& item = items[i];
    int skipped = c.SkipSeparators();
    int at = c.pos;
    if (!item.code) {
      int k = item.number < 6 ? item.number : 6;
      int element = FMT_ELEM_TIMESEP + k;
      if (item.core.empty() && skipped) continue;
      if (c.Ended()) {
        if (i + 1 < items.size() || !wantValue) return fail(Missing(element), at);
        continue;
      }
      if (item.core.empty()) {
        bool nextToNamed = (i > 0 && (items[i - 1].code == 'N' || items[i - 1].code == 'D')) ||
                           (i + 1 < items.size() && (items[i + 1].code == 'N' || items[i + 1].code == 'D'));
        if (nextToNamed) continue;
        return fail(Missing(element), at);
      }
      if (c.text.compare(size_t(c.pos), item.core.size(), item.core) != 0) return fail(Bad(element), at);
      c.pos += int(item.core.size());
      continue;
    }
    DWORD code = 0;
    switch (item.code) {
      case 'H': code = clockPart(FMT_ELEM_HOUR, twelve ? 12 : 24, &hour, at); break;
      case 'M': code = clockPart(FMT_ELEM_MINUTE, 59, &minute, at); break;
      case 'S': code = clockPart(FMT_ELEM_SECONDS, 59, &second, at); break;
      case 'N': {
        if (!twelve) break;
        int which = 0, length = 0;
        int fault = MatchPair(c.Rest(), t.amText, t.pmText, &which, &length);
        if (fault == 3)
          code = Missing(FMT_ELEM_AMPM);
        else if (fault == 2)
          code = Incomplete(FMT_ELEM_AMPM);
        else if (fault == 1)
          code = Bad(FMT_ELEM_AMPM);
        else {
          c.pos += length;
          pm = which == 1;
        }
        break;
      }
      case 'D': {
        DateResult d = ParseDateText(text, c.pos, TRUE, resolved.date);
        if (d.code && d.code != FMTERR_DATE_ENDED) return fail(d.code, d.count);
        date = d.date;
        c.pos = d.count;
        break;
      }
    }
    if (code) return fail(code, at);
  }
  c.SkipSeparators();
  if (!c.Ended()) return fail(FMTERR_INVALID_CHAR, c.pos);
  if (twelve) {
    if (hour == 12) hour = 0;
    if (pm) hour += 12;
  } else if (hour == 24) {
    hour = 0;
  }
  LONG time = 0;
  double stamp = 0;
  if (ZqeTimeEncode(WORD(hour), WORD(minute), WORD(second * 1000), &time) != ZQE_OK ||
      FmtJoinTimeStamp(&stamp, date, time))
    return fail(FMTERR_BAD_TIME, c.pos);
  r.stamp = stamp;
  r.count = c.pos;
  return r;
}

// ---- Numbers -------------------------------------------------------------------------

DWORD NumberText(const FmtNumberBody& n, const std::string& original, FmtParsedNumber* out, int* count) {
  memset(out, 0, sizeof *out);
  std::string text = Lower(original);
  bool digits = false, symbol = false, sign = false, open = false, closed = false;
  bool digitRead = false;  // a decimal point alone is no number
  bool hasSymbol = n.symbol[0] != 0;
  std::string sym = Lower(n.symbol, strlen(n.symbol));
  size_t len = text.size();
  int stored = 0;
  // The number read so far is finished in every case: a reader converts what came before
  // a character that does not belong to it.
  auto finish = [&]() {
    while (stored > 0 && out->digits[stored - 1] == '0') --stored;  // trailing zeros carry no value
    out->digits[stored] = 0;
    out->count = BYTE(stored);
    out->hasDigits = digits ? 1 : 0;
    if (!hasSymbol || symbol) out->exponent -= n.scale;
  };
  auto stop = [&](DWORD code, size_t at) {
    finish();
    if (count) *count = int(at);
    return code;
  };
  size_t i = 0;
  while (i < len) {
    char ch = text[i];
    if (ch == ' ') {
      ++i;
      continue;
    }
    if (ch == '(') {
      if (digits) return stop(FMTERR_INVALID_CHAR, i);
      if (sign) return stop(FMTERR_ONE_SIGN, i);
      sign = open = true;
      out->negative = 1;
      ++i;
      continue;
    }
    if (ch == ')') {
      if (!open) return stop(FMTERR_INVALID_CHAR, i);
      if (!digits) return stop(FMTERR_INVALID_CHAR, i);
      if (closed) return stop(FMTERR_BRACKETS, i);
      closed = true;
      ++i;
      continue;
    }
    if (ch == '-' || ch == '+') {
      if (sign) return stop(FMTERR_ONE_SIGN, i);
      if (digits) {
        BYTE style = ch == '+' ? n.posSign : n.negSign;
        if (style != 5 && style != 8 && style != 9) return stop(FMTERR_INVALID_CHAR, i);
      }
      if (ch == '-') out->negative = 1;
      sign = true;
      ++i;
      continue;
    }
    if (!digits && (IsDigit(ch) || (n.pointChar && ch == n.pointChar))) {
      digits = true;
      bool point = false;
      while (i < len) {
        char d = text[i];
        if (IsDigit(d)) {
          digitRead = true;
          if (stored == 0 && d == '0') {
            if (point) --out->exponent;
          } else {
            if (stored < 30) out->digits[stored++] = d;
            if (!point) ++out->exponent;
          }
          ++i;
        } else if (n.thousandChar && d == n.thousandChar && !(d == n.pointChar)) {
          ++i;
        } else if (n.pointChar && d == n.pointChar) {
          if (point) return stop(FMTERR_ONE_POINT, i);
          point = true;
          ++i;
        } else if (d == 'e') {
          size_t j = i + 1;
          bool negative = false;
          if (j < len && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
          if (j >= len) return stop(FMTERR_INCOMPLETE_EXP, j);
          if (!IsDigit(text[j])) break;  // the number ends at the 'E'
          long e = 0;
          while (j < len && IsDigit(text[j])) {
            if (e < 100000) e = e * 10 + (text[j] - '0');
            ++j;
          }
          out->exponent += negative ? -LONG(e) : LONG(e);
          i = j;
          break;
        } else {
          break;
        }
      }
      continue;
    }
    // The currency symbol, once.
    if (!hasSymbol || symbol) return stop(FMTERR_INVALID_CHAR, i);
    size_t m = 0;
    while (m < sym.size() && i + m < len && text[i + m] == sym[m]) ++m;
    if (m == 0 || (m < 2 && sym.size() > 1 && m < sym.size())) {
      if (m > 0 && i + m >= len) return stop(FMTERR_INCOMPLETE_SYMBOL, i);
      return stop(FMTERR_INVALID_CHAR, i);
    }
    symbol = true;
    i += m;
  }
  if (!digitRead) return stop(FMTERR_MISSING_NUMBER, i);
  if (open && !closed) return stop(FMTERR_BRACKETS, i);
  finish();
  return 0;
}

DWORD ReadNumber(const FormatDef* def, const char* text, FmtParsedNumber* number, FmtNumberBody* body, HWND window,
                 int* count) {
  if (!def || FmtKindOf(*def) != FMT_KIND_NUMBER) return FMTERR_INVALID_FORMAT;
  DWORD rc = FmtResolveNumber(body, def);
  if (rc) return rc;
  int stopped = 0;
  rc = NumberText(*body, text ? text : "", number, &stopped);
  if (rc) {
    if (count) *count = stopped;
    if (rc == FMTERR_INVALID_CHAR) FmtLogInvalidCharacter(window, text, stopped);
  }
  return rc;
}

DWORD FloatValue(const FmtParsedNumber& n, int maxDigits, double* value) {
  if (n.count > maxDigits) return FMTERR_OUT_OF_RANGE;
  if (n.count == 0) {
    *value = 0.0;
    return 0;
  }
  char buffer[64];
  int x = n.exponent - 1;
  snprintf(buffer, sizeof buffer, "%s%c.%sE%+06d", n.negative ? "-" : "", n.digits[0], n.digits + 1, x);
  long double v = maxDigits > 15 ? strtold(buffer, nullptr) : (long double)strtod(buffer, nullptr);
  double d = double(v);
  if (isinf(d) || d == 0.0) return FMTERR_OUT_OF_RANGE;
  *value = d;
  return 0;
}

DWORD IntegerValue(const FmtParsedNumber& n, const FmtNumberBody& body, int maxDigits, long long limit,
                   long long* value) {
  if (n.count == 0) {
    *value = 0;
    return 0;
  }
  if (n.count > maxDigits || n.count > n.exponent + body.scale + body.decimals) return FMTERR_OUT_OF_RANGE;
  if (n.count == 0 || n.exponent <= 0) {
    *value = 0;
    return 0;
  }
  if (n.exponent > maxDigits) return FMTERR_OUT_OF_RANGE;
  long long v = 0;
  for (int k = 0; k < n.exponent; ++k) v = v * 10 + (k < n.count ? n.digits[k] - '0' : 0);
  if (v > limit || (v == limit && !n.negative)) return FMTERR_OUT_OF_RANGE;
  *value = n.negative ? -v : v;
  return 0;
}

}  // namespace csfmtparse

SRVAPI DWORD FmtParseNumber(const FormatDef* def, const char* text, FmtParsedNumber* out, HWND window, int* count) {
  FmtParsedNumber local;
  FmtNumberBody body;
  return csfmtparse::ReadNumber(def, text, out ? out : &local, &body, window, count);
}

namespace csfmtparse {
// The typed readers: an error other than 0x8306 is returned at once; after 0x8306 the number
// read so far is converted and stored, and 0x8306 is returned.
template <typename Convert>
DWORD TypedRead(HWND window, int* count, const char* text, const FormatDef* def, Convert convert) {
  FmtParsedNumber number;
  FmtNumberBody body;
  DWORD rc = ReadNumber(def, text, &number, &body, window, count);
  if (rc && rc != FMTERR_INVALID_CHAR) return rc;
  if (!number.hasDigits) return rc;  // nothing to convert before the character at fault
  DWORD converted = convert(number, body);
  if (converted) {
    if (count) *count = 0;
    return converted;
  }
  return rc;
}
}  // namespace csfmtparse

SRVAPI DWORD FmtReadDouble(double* value, HWND window, int* count, const char* text, const FormatDef* def) {
  return csfmtparse::TypedRead(window, count, text, def, [&](const FmtParsedNumber& n, const FmtNumberBody&) {
    double v = 0;
    DWORD rc = csfmtparse::FloatValue(n, 15, &v);
    if (!rc && value) *value = v;
    return rc;
  });
}

SRVAPI DWORD FmtReadLongDouble(double* value, HWND window, int* count, const char* text, const FormatDef* def) {
  return csfmtparse::TypedRead(window, count, text, def, [&](const FmtParsedNumber& n, const FmtNumberBody&) {
    double v = 0;
    DWORD rc = csfmtparse::FloatValue(n, 18, &v);
    if (!rc && value) *value = v;
    return rc;
  });
}

SRVAPI DWORD FmtReadLong(LONG* value, HWND window, int* count, const char* text, const FormatDef* def) {
  return csfmtparse::TypedRead(window, count, text, def, [&](const FmtParsedNumber& n, const FmtNumberBody& body) {
    long long v = 0;
    DWORD rc = csfmtparse::IntegerValue(n, body, 10, 2147483648LL, &v);
    if (!rc && value) *value = LONG(v);
    return rc;
  });
}

SRVAPI DWORD FmtReadShort(SHORT* value, HWND window, int* count, const char* text, const FormatDef* def) {
  return csfmtparse::TypedRead(window, count, text, def, [&](const FmtParsedNumber& n, const FmtNumberBody& body) {
    long long v = 0;
    DWORD rc = csfmtparse::IntegerValue(n, body, 5, 32768LL, &v);
    if (!rc && value) *value = SHORT(v);
    return rc;
  });
}

SRVAPI DWORD FmtParseDate(LONG* date, HWND window, int* count, const char* text, BOOL mayEndEarly,
                          const FormatDef* def) {
  if (!def || (FmtKindOf(*def) != FMT_KIND_DATE && FmtKindOf(*def) != FMT_KIND_TIMESTAMP)) return FMTERR_INVALID_FORMAT;
  FmtDateBody body;
  FmtResolveDate(&body, def);
  std::string lower = csfmtparse::Lower(text ? text : "", text ? strlen(text) : 0);
  csfmtparse::DateResult r = csfmtparse::ParseDateText(lower, 0, mayEndEarly, body);
  if (count) *count = r.count;
  if (r.code == FMTERR_INVALID_CHAR) FmtLogInvalidCharacter(window, text, r.count);
  // A complete date that other text follows is stored too.
  if ((r.code == 0 || r.code == FMTERR_DATE_ENDED || r.code == FMTERR_INVALID_CHAR) && date) *date = r.date;
  return r.code;
}

SRVAPI DWORD FmtParseTimeStamp(double* stamp, HWND window, int* count, const char* text, const FormatDef* def) {
  if (!def || (FmtKindOf(*def) != FMT_KIND_TIMESTAMP && FmtKindOf(*def) != FMT_KIND_TIME)) return FMTERR_INVALID_FORMAT;
  std::string lower = csfmtparse::Lower(text ? text : "", text ? strlen(text) : 0);
  csfmtparse::StampResult r = csfmtparse::ParseStampText(lower, stamp != nullptr, def);
  if (count) *count = r.count;
  if (r.code == FMTERR_INVALID_CHAR) FmtLogInvalidCharacter(window, text, r.count);
  if (!r.code && stamp) *stamp = r.stamp;
  return r.code;
}

SRVAPI DWORD FmtParseTime(LONG* time, HWND window, int* count, const char* text, const FormatDef* def) {
  if (!def || FmtKindOf(*def) != FMT_KIND_TIME) return FMTERR_INVALID_FORMAT;
  double stamp = 0;
  DWORD rc = FmtParseTimeStamp(time ? &stamp : nullptr, window, count, text, def);
  if (rc || !time) return rc;
  LONG date = 0, value = 0;
  if (FmtSplitTimeStamp(&date, &value, stamp)) return FMTERR_BAD_TIME;
  *time = value;
  return 0;
}
