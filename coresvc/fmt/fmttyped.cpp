// The typed entry points: each value type formatted and parsed by a catalogue handle, by a
// script's specification string, and in place in an edit text; points as two whole numbers,
// the check of a typed character, and the engine's time values as small records.
#include "coresvc/fmttyped.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmtparse.h"
#include "coresvc/fmtvalue.h"
#include "zqe/zqe.h"

namespace {

const DWORD kScriptOptions = FMT_OPT_LOOKUP_NAMES | FMT_OPT_DISPLAY;

// The format of a handle, 0 standing for the default of the slot; null when none.
const FormatDef* Resolve(WORD handle, int slot) { return FmtResolveHandle(handle, slot); }

void Stars(char* buffer) {
  if (buffer) FmtApplyDisplay(buffer, 0, TRUE);
}

DWORD Number(char* buffer, DWORD* flag, DWORD display, const void* value, const FormatDef* def, int type) {
  if (!def) {
    Stars(buffer);
    return FMTERR_INVALID_FORMAT;
  }
  return FmtFormatNumber(buffer, flag, display, value, def, type);
}

DWORD LongValue(char* buffer, DWORD* flag, DWORD display, LONG value, const FormatDef* def) {
  if (FmtLongAsDouble(value)) {
    double d = double(value);
    return Number(buffer, flag, display, &d, def, FMT_VALUE_DOUBLE);
  }
  int32_t v = value;
  return Number(buffer, flag, display, &v, def, FMT_VALUE_LONG);
}

DWORD Dated(char* buffer, DWORD display, LONG value, const FormatDef* def, BYTE kind) {
  if (!def) {
    Stars(buffer);
    return FMTERR_INVALID_FORMAT;
  }
  switch (kind) {
    case FMT_KIND_DATE: return FmtFormatDate(buffer, display, value, def);
    case FMT_KIND_TIME: return FmtFormatTime(buffer, display, value, def);
    default: return FmtFormatLogical(buffer, display, value, def);
  }
}

// Script formatting: compile with the entry point's kind, format with the display word, and
// apply the display word to the output in every case.
template <typename Format>
DWORD Script(char* buffer, const char* spec, int kind, Format format) {
  FormatDef def;
  memset(&def, 0, sizeof def);
  DWORD display = 0;
  DWORD rc = FmtCompile(spec, kind, &def, &display, kScriptOptions);
  if (!rc) rc = format(&def, display);
  if (rc) {
    // A row of asterisks as wide as the display word asks, 30 without a width.
    DWORD width = display & FMT_DISP_WIDTH_MASK;
    if (!width) display = (display & ~FMT_DISP_WIDTH_MASK) | 30;
  }
  FmtApplyDisplay(buffer, display, rc != 0);
  return rc;
}

bool Completable(DWORD code) {
  return (code >= FMTERR_MISSING_ELEMENT && code <= FMTERR_MISSING_ELEMENT + 20) ||
         (code >= FMTERR_INCOMPLETE_ELEMENT && code <= FMTERR_INCOMPLETE_ELEMENT + 20);
}

DWORD DateItem(char* buffer, const FormatDef* def) {
  if (!buffer) return FMTERR_INVALID_FORMAT;
  if (!def) return FMTERR_INVALID_FORMAT;
  int count = 0;
  DWORD rc = FmtParseDate(nullptr, nullptr, &count, buffer, FALSE, def);
  if (!Completable(rc)) return rc;
  return FmtCompleteDate(buffer, count, rc, def);
}

DWORD StampItem(char* buffer, const FormatDef* def, BYTE kind) {
  if (!buffer || !def) return FMTERR_INVALID_FORMAT;
  if (FmtKindOf(*def) != kind) return FMTERR_INVALID_FORMAT;
  int count = 0;
  DWORD rc = kind == FMT_KIND_TIME ? FmtParseTime(nullptr, nullptr, &count, buffer, def)
                                   : FmtParseTimeStamp(nullptr, nullptr, &count, buffer, def);
  if (!Completable(rc)) return rc;
  return kind == FMT_KIND_TIME ? FmtCompleteTime(buffer, count, rc, def) : FmtCompleteTimeStamp(buffer, count, rc, def);
}

DWORD BoolItem(char* buffer, const FormatDef* def) {
  if (!buffer || !def) return FMTERR_INVALID_FORMAT;
  return FmtCompleteLogical(buffer, def);
}

DWORD CompileScript(const char* spec, int kind, FormatDef* def) {
  memset(def, 0, sizeof *def);
  return FmtCompile(spec, kind, def, nullptr, kScriptOptions) ? FMTERR_INVALID_FORMAT : 0;
}

DWORD Short(SHORT* value, HWND window, const char* text, const FormatDef* def) {
  // Read through a 32-bit copy that is always written back.
  LONG copy = value ? *value : 0;
  SHORT read = SHORT(copy);
  DWORD rc = def ? FmtReadShort(&read, window, nullptr, text, def) : FMTERR_INVALID_FORMAT;
  if (!rc || rc == FMTERR_INVALID_CHAR) copy = read;
  if (value) *value = SHORT(copy);
  return rc;
}

DWORD Bool(WORD* value, HWND window, const char* text, const FormatDef* def) {
  if (!def) return FMTERR_INVALID_FORMAT;
  LONG v = 0;
  int position = 0;
  DWORD rc = FmtParseLogical(&v, window, &position, text, def);
  if (!rc && value) *value = WORD(v);
  return rc;
}

DWORD Time(LONG* time, HWND window, const char* text, const FormatDef* def, int* count) {
  if (!def) return FMTERR_INVALID_FORMAT;
  return FmtParseTime(time, window, count, text, def);
}

DWORD Stamp(double* stamp, HWND window, const char* text, const FormatDef* def, int* count) {
  if (!def) return FMTERR_INVALID_FORMAT;
  return FmtParseTimeStamp(stamp, window, count, text, def);
}

DWORD Date(LONG* date, HWND window, const char* text, const FormatDef* def, int* count) {
  if (!def) return FMTERR_INVALID_FORMAT;
  return FmtParseDate(date, window, count, text, FALSE, def);
}

}  // namespace

// ---- Formatting by handle ------------------------------------------------------------

SRVAPI DWORD FormatDouble(char* buffer, DWORD* flag, double value, WORD handle) {
  return Number(buffer, flag, 0, &value, Resolve(handle, FMT_SLOT_NUMBER), FMT_VALUE_DOUBLE);
}
SRVAPI DWORD FormatLongDouble(char* buffer, DWORD* flag, double value, WORD handle) {
  return Number(buffer, flag, 0, &value, Resolve(handle, FMT_SLOT_NUMBER), FMT_VALUE_LONGDOUBLE);
}
SRVAPI DWORD FormatLongInt(char* buffer, DWORD* flag, LONG value, WORD handle) {
  return LongValue(buffer, flag, 0, value, Resolve(handle, FMT_SLOT_INTEGER));
}
SRVAPI DWORD FormatShortInt(char* buffer, DWORD* flag, SHORT value, WORD handle) {
  int16_t v = value;
  return Number(buffer, flag, 0, &v, Resolve(handle, FMT_SLOT_INTEGER), FMT_VALUE_SHORT);
}
SRVAPI DWORD FormatDate(char* buffer, DWORD*, LONG date, WORD handle) {
  return Dated(buffer, 0, date, Resolve(handle, FMT_SLOT_DATE), FMT_KIND_DATE);
}
SRVAPI DWORD FormatTime(char* buffer, DWORD*, LONG time, WORD handle) {
  return Dated(buffer, 0, time, Resolve(handle, FMT_SLOT_TIME), FMT_KIND_TIME);
}
SRVAPI DWORD FormatTimeStamp(char* buffer, DWORD*, double stamp, WORD handle) {
  const FormatDef* def = Resolve(handle, FMT_SLOT_TIMESTAMP);
  if (!def) {
    Stars(buffer);
    return FMTERR_INVALID_FORMAT;
  }
  return FmtFormatTimeStamp(buffer, 0, stamp, def);
}
SRVAPI DWORD FormatBool(char* buffer, WORD value, WORD handle) {
  return Dated(buffer, 0, value ? 1 : 0, Resolve(handle, FMT_SLOT_LOGICAL), FMT_KIND_LOGICAL);
}

SRVAPI DWORD FormatLongPoint(char* buffer, DWORD* flag, POINT point) {
  FormatDef def;
  memset(&def, 0, sizeof def);
  if (FmtCompile("W.0", FMT_KIND_NUMBER, &def, nullptr, FMT_OPT_LOOKUP_NAMES)) {
    Stars(buffer);
    return FMTERR_INVALID_FORMAT;
  }
  char x[256], y[256];
  DWORD fx = 1, fy = 1;
  DWORD rc = LongValue(x, &fx, 0, point.x, &def);
  if (!rc) rc = LongValue(y, &fy, 0, point.y, &def);
  if (rc) {
    Stars(buffer);
    return rc;
  }
  wsprintfA(buffer, "(%s,%s)", x, y);
  if (flag) *flag = (fx || fy) ? 1 : 0;
  return 0;
}

// ---- Formatting by specification -----------------------------------------------------

SRVAPI DWORD kelFmtDouble(char* buffer, DWORD* flag, double value, const char* spec) {
  return Script(buffer, spec, FMT_KIND_NUMBER, [&](const FormatDef* def, DWORD display) {
    return FmtFormatNumber(buffer, flag, display, &value, def, FMT_VALUE_DOUBLE);
  });
}
SRVAPI DWORD kelFmtLongDouble(char* buffer, DWORD* flag, double value, const char* spec) {
  return Script(buffer, spec, FMT_KIND_NUMBER, [&](const FormatDef* def, DWORD display) {
    return FmtFormatNumber(buffer, flag, display, &value, def, FMT_VALUE_LONGDOUBLE);
  });
}
SRVAPI DWORD kelFmtLongInt(char* buffer, DWORD* flag, LONG value, const char* spec) {
  return Script(buffer, spec, FMT_KIND_NUMBER,
                [&](const FormatDef* def, DWORD display) { return LongValue(buffer, flag, display, value, def); });
}
SRVAPI DWORD kelFmtShortInt(char* buffer, DWORD* flag, SHORT value, const char* spec) {
  int16_t v = value;
  return Script(buffer, spec, FMT_KIND_NUMBER, [&](const FormatDef* def, DWORD display) {
    return FmtFormatNumber(buffer, flag, display, &v, def, FMT_VALUE_SHORT);
  });
}
SRVAPI DWORD kelFmtDate(char* buffer, DWORD*, LONG date, const char* spec) {
  return Script(buffer, spec, FMT_KIND_DATE,
                [&](const FormatDef* def, DWORD display) { return FmtFormatDate(buffer, display, date, def); });
}
SRVAPI DWORD kelFmtTime(char* buffer, DWORD*, LONG time, const char* spec) {
  return Script(buffer, spec, FMT_KIND_TIME,
                [&](const FormatDef* def, DWORD display) { return FmtFormatTime(buffer, display, time, def); });
}
SRVAPI DWORD kelFmtTimeStamp(char* buffer, DWORD*, double stamp, const char* spec) {
  return Script(buffer, spec, FMT_KIND_TIMESTAMP,
                [&](const FormatDef* def, DWORD display) { return FmtFormatTimeStamp(buffer, display, stamp, def); });
}
SRVAPI DWORD kelFmtBool(char* buffer, WORD value, const char* spec) {
  return Script(buffer, spec, FMT_KIND_LOGICAL, [&](const FormatDef* def, DWORD display) {
    return FmtFormatLogical(buffer, display, value ? 1 : 0, def);
  });
}
SRVAPI DWORD kelFmtText(char* buffer, const char* spec) {
  // Only the display word applies: the buffer's text stays what it is otherwise.
  return Script(buffer, spec, FMT_KIND_TEXT, [](const FormatDef*, DWORD) { return DWORD(0); });
}

// ---- Edit texts ----------------------------------------------------------------------

SRVAPI DWORD FormatDateItem(char* buffer, WORD handle) { return DateItem(buffer, Resolve(handle, FMT_SLOT_DATE)); }
SRVAPI DWORD FormatTimeItem(char* buffer, WORD handle) {
  return StampItem(buffer, Resolve(handle, FMT_SLOT_TIME), FMT_KIND_TIME);
}
SRVAPI DWORD FormatTimeStampItem(char* buffer, WORD handle) {
  return StampItem(buffer, Resolve(handle, FMT_SLOT_TIMESTAMP), FMT_KIND_TIMESTAMP);
}
SRVAPI DWORD FormatBoolItem(char* buffer, WORD handle) { return BoolItem(buffer, Resolve(handle, FMT_SLOT_LOGICAL)); }
SRVAPI DWORD kelFmtTimeItem(char* buffer, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_TIME, &def)) return FMTERR_INVALID_FORMAT;
  return StampItem(buffer, &def, FMT_KIND_TIME);
}
SRVAPI DWORD kelFmtTimeStampItem(char* buffer, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_TIMESTAMP, &def)) return FMTERR_INVALID_FORMAT;
  return StampItem(buffer, &def, FMT_KIND_TIMESTAMP);
}
SRVAPI DWORD kelFmtBoolItem(char* buffer, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_LOGICAL, &def)) return FMTERR_INVALID_FORMAT;
  return BoolItem(buffer, &def);
}

// ---- Parsing -------------------------------------------------------------------------

SRVAPI DWORD ParseDouble(double* value, HWND window, const char* text, WORD handle) {
  return ParseDouble2(value, window, text, handle, nullptr);
}
SRVAPI DWORD ParseDouble2(double* value, HWND window, const char* text, WORD handle, int* count) {
  const FormatDef* def = Resolve(handle, FMT_SLOT_NUMBER);
  return def ? FmtReadDouble(value, window, count, text, def) : FMTERR_INVALID_FORMAT;
}
SRVAPI DWORD ParseLongDouble(double* value, HWND window, const char* text, WORD handle) {
  const FormatDef* def = Resolve(handle, FMT_SLOT_NUMBER);
  return def ? FmtReadLongDouble(value, window, nullptr, text, def) : FMTERR_INVALID_FORMAT;
}
SRVAPI DWORD ParseLongInt(LONG* value, HWND window, const char* text, WORD handle) {
  const FormatDef* def = Resolve(handle, FMT_SLOT_INTEGER);
  return def ? FmtReadLong(value, window, nullptr, text, def) : FMTERR_INVALID_FORMAT;
}
SRVAPI DWORD ParseShortInt(SHORT* value, HWND window, const char* text, WORD handle) {
  return Short(value, window, text, Resolve(handle, FMT_SLOT_INTEGER));
}
SRVAPI DWORD ParseDate(LONG* date, HWND window, const char* text, WORD handle) {
  return Date(date, window, text, Resolve(handle, FMT_SLOT_DATE), nullptr);
}
SRVAPI DWORD ParseDate2(LONG* date, HWND window, const char* text, WORD handle, int* count) {
  return Date(date, window, text, Resolve(handle, FMT_SLOT_DATE), count);
}
SRVAPI DWORD ParseTime(LONG* time, HWND window, const char* text, WORD handle) {
  return Time(time, window, text, Resolve(handle, FMT_SLOT_TIME), nullptr);
}
SRVAPI DWORD ParseTime2(LONG* time, HWND window, const char* text, WORD handle, int* count) {
  return Time(time, window, text, Resolve(handle, FMT_SLOT_TIME), count);
}
SRVAPI DWORD ParseTimeStamp(double* stamp, HWND window, const char* text, WORD handle) {
  return Stamp(stamp, window, text, Resolve(handle, FMT_SLOT_TIMESTAMP), nullptr);
}
SRVAPI DWORD ParseTimeStamp2(double* stamp, HWND window, const char* text, WORD handle, int* count) {
  return Stamp(stamp, window, text, Resolve(handle, FMT_SLOT_TIMESTAMP), count);
}
SRVAPI DWORD ParseBool(WORD* value, HWND window, const char* text, WORD handle) {
  return Bool(value, window, text, Resolve(handle, FMT_SLOT_LOGICAL));
}

SRVAPI DWORD ParseLongPoint(POINT* point, HWND, const char* text) {
  FormatDef def;
  memset(&def, 0, sizeof def);
  if (FmtCompile("W.0", FMT_KIND_NUMBER, &def, nullptr, 0)) return FMTERR_INVALID_FORMAT;
  LONG x = 0, y = 0;
  if (point) point->x = point->y = 0;
  const char* p = text ? text : "";
  auto next = [](const char* s) {
    while (*s && !(*s >= '0' && *s <= '9') && *s != '-') ++s;
    return s;
  };
  p = next(p);
  int count = 0;
  DWORD rc = FmtReadLong(&x, nullptr, &count, p, &def);
  if (!rc) return SRVERR_INTERNAL_ERROR;
  if (rc != FMTERR_INVALID_CHAR) return rc;
  p = next(p + count);
  rc = FmtReadLong(&y, nullptr, &count, p, &def);
  if (rc && rc != FMTERR_INVALID_CHAR) return rc;
  if (point) {
    point->x = x;
    point->y = y;
  }
  return 0;
}

SRVAPI DWORD kelPrsDouble(double* value, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_NUMBER, &def)) return FMTERR_INVALID_FORMAT;
  return FmtReadDouble(value, window, nullptr, text, &def);
}
SRVAPI DWORD kelPrsLongDouble(double* value, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_NUMBER, &def)) return FMTERR_INVALID_FORMAT;
  return FmtReadLongDouble(value, window, nullptr, text, &def);
}
SRVAPI DWORD kelPrsLongInt(LONG* value, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_NUMBER, &def)) return FMTERR_INVALID_FORMAT;
  return FmtReadLong(value, window, nullptr, text, &def);
}
SRVAPI DWORD kelPrsShortInt(SHORT* value, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_NUMBER, &def)) return FMTERR_INVALID_FORMAT;
  return Short(value, window, text, &def);
}
SRVAPI DWORD kelPrsDate(LONG* date, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_DATE, &def)) return FMTERR_INVALID_FORMAT;
  return Date(date, window, text, &def, nullptr);
}
SRVAPI DWORD kelPrsTime(LONG* time, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_TIME, &def)) return FMTERR_INVALID_FORMAT;
  return Time(time, window, text, &def, nullptr);
}
SRVAPI DWORD kelPrsTimeStamp(double* stamp, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_TIMESTAMP, &def)) return FMTERR_INVALID_FORMAT;
  return Stamp(stamp, window, text, &def, nullptr);
}
SRVAPI DWORD kelPrsBool(WORD* value, HWND window, const char* text, const char* spec) {
  FormatDef def;
  if (CompileScript(spec, FMT_KIND_LOGICAL, &def)) return FMTERR_INVALID_FORMAT;
  return Bool(value, window, text, &def);
}

// ---- Typed characters and time records ---------------------------------------------------

SRVAPI int AcceptedFormatChar(WORD handle, int fieldType, int character) {
  if (!handle) FmtGetVdlDef(fieldType, 0, &handle);
  const FormatDef* def = FmtLookupHandle(handle);
  if (!def) return 0;
  char c = char(character);
  auto same = [](char a, char b) {
    char x[2] = {a, 0}, y[2] = {b, 0};
    CharLowerBuffA(x, 1);
    CharLowerBuffA(y, 1);
    return x[0] == y[0];
  };
  auto literalIn = [&](const char* order) {
    for (const char* p = order; *p; ++p) {
      if (*p == '%') {
        if (!p[1]) break;
        if (p[1] == '%' && same(c, '%')) return true;
        ++p;
        continue;
      }
      if (same(c, *p)) return true;
    }
    return false;
  };
  bool separator = c == '\t' || c == ' ' || c == ',' || c == '-' || c == '.' || c == '/' || c == ':' || c == ';';
  switch (FmtKindOf(*def)) {
    case FMT_KIND_NUMBER: {
      if ((c >= '0' && c <= '9') || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-' || c == 'E' || c == 'e')
        return 1;
      FmtNumberBody body;
      if (FmtResolveNumber(&body, def)) return 0;
      if ((body.pointChar && c == body.pointChar) || (body.thousandChar && c == body.thousandChar)) return 1;
      for (const char* s = body.symbol; *s; ++s)
        if (same(c, *s)) return 1;
      return 0;
    }
    case FMT_KIND_DATE: {
      if (separator || IsCharAlphaNumericA(c)) return 1;
      FmtDateBody body;
      FmtResolveDate(&body, def);
      return literalIn(body.dateOrder) ? 1 : 0;
    }
    case FMT_KIND_TIME:
    case FMT_KIND_TIMESTAMP: {
      if (separator || IsCharAlphaNumericA(c)) return 1;
      FormatDef resolved;
      FmtResolveTime(&resolved, def);
      return literalIn(resolved.time.timeOrder) || literalIn(resolved.date.dateOrder) ? 1 : 0;
    }
    case FMT_KIND_LOGICAL: return 1;
  }
  return 0;
}

SRVAPI DWORD TimeStructToLongTime(LONG* time, TimeStruct parts) {
  LONG value = 0;
  if (ZqeTimeEncode(parts.hour, parts.minute, WORD(parts.seconds * 1000 + parts.hundredths * 10), &value) != ZQE_OK)
    return FMTERR_BAD_TIME;
  if (time) *time = value;
  return 0;
}

SRVAPI DWORD LongTimeToTimeStruct(TimeStruct* parts, LONG time) {
  WORD hour = 0, minute = 0, ms = 0;
  if (ZqeTimeDecode(time, &hour, &minute, &ms) != ZQE_OK) return FMTERR_BAD_TIME;
  if (parts) {
    parts->hour = BYTE(hour);
    parts->minute = BYTE(minute);
    parts->seconds = BYTE(ms / 1000);
    parts->hundredths = BYTE(ms % 1000 / 10);
  }
  return 0;
}

SRVAPI DWORD TimeDateToTimeStamp(double* stamp, LONG date, LONG time) {
  double value = 0;
  if (ZqeTimeStampEncode(date, time, &value) != ZQE_OK) return FMTERR_BAD_TIME;
  if (stamp) *stamp = value;
  return 0;
}

SRVAPI DWORD TimeStampToTimeDate(LONG* date, LONG* time, double stamp) {
  LONG d = 0, t = 0;
  if (ZqeTimeStampDecode(stamp, &d, &t) != ZQE_OK) return FMTERR_BAD_TIME;
  if (date) *date = d;
  if (time) *time = t;
  return 0;
}
