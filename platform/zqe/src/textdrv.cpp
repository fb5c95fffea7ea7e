// The text driver: delimited and fixed-length text files opened as tables, their field map,
// and the batch moves between a text file and a table, value by value through the engine's
// date, time and number formats. The text file is the table; no copy is kept elsewhere.
#include "textdrv.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "langdrv.h"
#include "vrplat/hostpath.h"

namespace zqe {

namespace {

// Cursor properties of the text cursor.
constexpr DWORD kPropDelimitAll = 0x03050000;
constexpr DWORD kPropLangDriver = 0x0005000A;
constexpr DWORD kPropExportFlags = 0x00040005;

bool HostPathOf(Database& db, const char* name, std::string& path) {
  if (!name || !*name) return false;
  std::string n = name;
  // A name the caller ended with "." is taken as it is.
  if (n.size() > 1 && n.back() == '.') n.pop_back();
  return TablePath(db, n.c_str(), path) || vrplat::HostPathOf(n.c_str(), path);
}

// "ASCIIDRV", or "ASCIIDRV-d-s" with the delimiter byte (absent for none) and the separator.
void ParseDriver(const char* type, TextCursor& t) {
  t.delimited = false;
  const char* p = type + 8;
  if (*p != '-') return;
  ++p;
  t.delimited = true;
  if (*p != '-') t.delimiter = *p++;
  if (*p == '-') ++p;
  t.separator = *p ? *p : ',';
}

WORD FieldSize(const ZqeFieldDesc& d) {
  switch (d.type) {
    case ZQE_FLD_ALPHA: return WORD(d.units1 + 1);
    case ZQE_FLD_DATE:
    case ZQE_FLD_LONG:
    case ZQE_FLD_TIME:
    case ZQE_FLD_ULONG: return 4;
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_SHORT:
    case ZQE_FLD_USHORT: return 2;
    case ZQE_FLD_BCD: return kZqeBcdSize;
    default: return 8;
  }
}

// The UTF-8 byte-order mark: a file that starts with it is UTF-8 text, and the mark is
// no part of the first record.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
size_t MarkLength(const std::string& data) { return data.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0; }
bool IsUtf8(const TextCursor& t) { return t.utf8 || t.utf8Asked; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Where the record that starts at `from` ends: at the first CR or LF outside a delimited
// value. A delimited value starts with the delimiter as the first byte of a field (after
// spaces) and ends at a delimiter followed by spaces and then the separator, a line end or
// the end of the data; two delimiters in a row inside it stand for one, and line ends inside
// it belong to the value. A delimited value that the data ends inside was no value: the
// record then ends at its first line end, as a plain line.
// *noDelimiterFrom: no delimiter lies from there to the data's end, so a value that starts
// past it is known to run to the end without searching again.
size_t RecordEnd(const TextCursor& t, const std::string& s, size_t from, size_t* noDelimiterFrom) {
  const size_t n = s.size();
  auto lineEnd = [&] {
    size_t p = from;
    while (p < n && !IsLineEnd(s[p])) ++p;
    return p;
  };
  if (!t.delimited || !t.delimiter) return lineEnd();
  size_t p = from;
  bool fieldStart = true;
  while (p < n && !IsLineEnd(s[p])) {
    const char c = s[p];
    if (fieldStart && c == ' ') {
      ++p;
      continue;
    }
    if (fieldStart && c == t.delimiter) {
      ++p;
      for (;;) {
        const size_t searched = p;
        if (p >= *noDelimiterFrom) p = n;
        while (p < n && s[p] != t.delimiter) ++p;
        if (p >= n) {
          *noDelimiterFrom = std::min(*noDelimiterFrom, searched);
          return lineEnd();
        }
        if (p + 1 < n && s[p + 1] == t.delimiter) {
          p += 2;
          continue;
        }
        size_t q = p + 1;
        while (q < n && s[q] == ' ') ++q;
        if (q >= n || s[q] == t.separator || IsLineEnd(s[q])) {
          p = q;
          break;
        }
        ++p;
      }
      fieldStart = false;
      continue;
    }
    fieldStart = c == t.separator;
    ++p;
  }
  return p;
}

bool Load(TextCursor& t) {
  if (t.loaded) return true;
  FILE* f = std::fopen(t.path.c_str(), "rb");
  if (!f) return false;
  char block[65536];
  size_t n;
  if (std::fseek(f, 0, SEEK_END) == 0) {  // room for the whole file at once
    long size = std::ftell(f);
    if (size > 0) t.data.reserve(size_t(size));
    std::rewind(f);
  }
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) t.data.append(block, n);
  std::fclose(f);
  size_t p = MarkLength(t.data);
  t.utf8 = p || (!IsAscii(t.data.data(), t.data.size()) && IsUtf8Text(t.data.data(), t.data.size()));
  size_t noDelimiterFrom = std::string::npos;
  while (p < t.data.size()) {
    size_t from = p;
    p = RecordEnd(t, t.data, p, &noDelimiterFrom);
    size_t len = p - from;
    // A line start may carry the end-of-file mark a name line ends with.
    while (len && t.data[from] == 0x1A) ++from, --len;
    bool blank = len == 0;
    if (!blank) t.lines.push_back({from, len});
    if (p < t.data.size() && t.data[p] == '\r') ++p;
    if (p < t.data.size() && t.data[p] == '\n') ++p;
  }
  t.loaded = true;
  return true;
}

// The fields of a delimited record (see RecordEnd): a field that starts with the delimiter
// runs to a delimiter followed by the separator or the record's end; two delimiters in a row
// inside it stand for one.
// `out` keeps its strings' room from the line before.
void SplitDelimited(const TextCursor& t, const char* s, size_t n, std::vector<std::string>& out) {
  size_t count = 0;
  auto next = [&]() -> std::string& {
    if (count == out.size()) out.emplace_back();
    std::string& v = out[count++];
    v.clear();
    return v;
  };
  size_t p = 0;
  for (;;) {
    while (p < n && s[p] == ' ') ++p;
    std::string& v = next();
    if (t.delimiter && p < n && s[p] == t.delimiter) {
      ++p;
      for (;;) {
        const void* found = std::memchr(s + p, t.delimiter, n - p);
        size_t to = found ? size_t(static_cast<const char*>(found) - s) : n;
        v.append(s + p, to - p);
        p = to;
        if (p >= n) break;
        if (p + 1 < n && s[p + 1] == t.delimiter) {
          v += t.delimiter;
          p += 2;
          continue;
        }
        size_t q = p + 1;
        while (q < n && s[q] == ' ') ++q;
        if (q >= n || s[q] == t.separator) {
          p = q;
          break;
        }
        v += s[p++];
      }
    } else {
      size_t from = p;
      while (p < n && s[p] != t.separator) ++p;
      size_t to = p;
      while (to > from && s[to - 1] == ' ') --to;
      v.assign(s + from, to - from);
    }
    if (p >= n) break;
    ++p;  // the separator
    if (p >= n) {
      next();
      break;
    }
  }
  out.resize(count);
}

// ---- Values between text and the record's form -------------------------------------------

struct Formats {
  ZqeDateFormat date{};
  ZqeTimeFormat time{};
  ZqeNumberFormat number{};
};

Formats CurrentFormats() {
  Formats f;
  ZqeGetDateFormat(&f.date);
  ZqeGetTimeFormat(&f.time);
  ZqeGetNumberFormat(&f.number);
  if (!f.number.decimalSeparator) f.number.decimalSeparator = '.';
  if (!f.date.separator[0]) f.date.separator[0] = '/';
  if (!f.time.separator) f.time.separator = ':';
  return f;
}

std::string DateText(LONG day, const Formats& f) {
  WORD m = 0, d = 0;
  SHORT y = 0;
  if (ZqeDateDecode(day, &m, &d, &y)) return "";
  char ys[16];
  if (f.date.fourDigitYear)
    std::snprintf(ys, sizeof ys, "%d", int(y));
  else
    std::snprintf(ys, sizeof ys, "%02d", int(y) % 100 < 0 ? -(int(y) % 100) : int(y) % 100);
  char ms[8], ds[8];
  std::snprintf(ms, sizeof ms, f.date.monthLeadingZero ? "%02u" : "%u", unsigned(m));
  std::snprintf(ds, sizeof ds, f.date.dayLeadingZero ? "%02u" : "%u", unsigned(d));
  const char* sep = f.date.separator;
  std::string out;
  switch (f.date.order) {
    case 1: out = std::string(ds) + sep + ms + sep + ys; break;
    case 2: out = std::string(ys) + sep + ms + sep + ds; break;
    default: out = std::string(ms) + sep + ds + sep + ys; break;
  }
  return out;
}

bool ParseDateText(const char* s, const Formats& f, LONG* day) {
  int v[3], n = 0;
  const char* p = s;
  while (*p == ' ') ++p;
  while (n < 3) {
    if (*p < '0' || *p > '9') return false;
    char* end;
    long x = std::strtol(p, &end, 10);
    v[n++] = int(x);
    p = end;
    if (n < 3) {
      if (!*p || (*p >= '0' && *p <= '9')) return false;
      while (*p && !(*p >= '0' && *p <= '9')) ++p;
    }
  }
  while (*p == ' ') ++p;
  if (*p) return false;
  int m, d, y;
  switch (f.date.order) {
    case 1: d = v[0], m = v[1], y = v[2]; break;
    case 2: y = v[0], m = v[1], d = v[2]; break;
    default: m = v[0], d = v[1], y = v[2]; break;
  }
  if (y < 100) y += f.date.yearBiased || y >= 50 ? 1900 : 2000;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  return ZqeDateEncode(WORD(m), WORD(d), SHORT(y), day) == ZQE_OK;
}

std::string TimeText(LONG ms, const Formats& f) {
  if (ms < 0) ms = 0;
  int h = int(ms / 3600000), mi = int(ms / 60000 % 60), sec = int(ms / 1000 % 60), milli = int(ms % 1000);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", h, f.time.separator, mi, f.time.separator, sec);
  std::string out = buf;
  if (milli) {
    std::snprintf(buf, sizeof buf, ".%03d", milli);
    out += buf;
  }
  return out;
}

bool ParseTimeText(const char* s, LONG* ms) {
  int h = 0, m = 0, sec = 0, milli = 0;
  char ampm[8] = "";
  int n = std::sscanf(s, " %d%*[:.]%d%*[:.]%d.%d %7s", &h, &m, &sec, &milli, ampm);
  if (n < 2) {
    if (std::sscanf(s, " %d:%d %7s", &h, &m, ampm) < 2) return false;
  }
  if (!strcasecmp(ampm, "PM") && h < 12) h += 12;
  if (!strcasecmp(ampm, "AM") && h == 12) h = 0;
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
  *ms = LONG(((h * 60 + m) * 60 + sec) * 1000 + milli);
  return true;
}

// "%.15g" of a number. One of at most six decimals from 0.0001 up to 10^15 is written from its
// digits (m / 10^k reads back as the number, so the 15 digits rounded from it are m's);
// any other as the format rounds it.
std::string Digits15(double v) {
  static const double kTens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  const double size = std::fabs(v);
  if (size >= 1e-4 && size < 1e15) {
    for (int k = 0; k <= 6; ++k) {
      const double x = v * kTens[k];
      if (std::fabs(x) >= 1e15) break;
      if (x != std::nearbyint(x)) continue;
      const long long m = static_cast<long long>(x);
      if (double(m) / kTens[k] != v) continue;
      char digits[24];
      auto written = std::to_chars(digits, digits + sizeof digits, m < 0 ? -m : m);
      std::string d(digits, size_t(written.ptr - digits));
      if (d.size() <= size_t(k)) d.insert(0, size_t(k) + 1 - d.size(), '0');
      std::string out = m < 0 ? "-" : "";
      out.append(d, 0, d.size() - size_t(k));
      size_t last = d.find_last_not_of('0');
      if (k > 0 && last != std::string::npos && last >= d.size() - size_t(k)) {
        out += '.';
        out.append(d, d.size() - size_t(k), last + 1 - (d.size() - size_t(k)));
      }
      return out;
    }
  }
  char buf[64];
  auto rounded = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, rounded.ec == std::errc() ? size_t(rounded.ptr - buf) : 0);
}

std::string NumberText(double v, int decimals, const Formats& f) {
  // As "%.*f" and "%.15g" write it, without the format's interpretation.
  std::string s;
  if (decimals > 0) {
    char buf[400];
    auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals > 15 ? 15 : decimals);
    s.assign(buf, written.ec == std::errc() ? size_t(written.ptr - buf) : 0);
  } else {
    s = Digits15(v);
  }
  if (f.number.decimalSeparator != '.')
    for (char& c : s)
      if (c == '.') c = f.number.decimalSeparator;
  return s;
}

// A plain decimal number: digits with at most a leading minus, a point and an exponent, the
// form in which strtod and from_chars read the same value.
bool IsPlainDecimal(const char* s, char decimalSeparator) {
  const char* p = s + (*s == '-');
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && decimalSeparator == '.'))) return false;
  for (; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && decimalSeparator == '.') || *p == 'e' || *p == 'E' ||
          ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E'))))
      return false;
  return true;
}

bool ParseNumberText(const char* s, const Formats& f, double* v) {
  if (IsPlainDecimal(s, f.number.decimalSeparator)) {
    const char* end = s + std::strlen(s);
    double x;
    auto [at, ec] = std::from_chars(s, end, x);
    if (ec == std::errc() && at == end) {
      if (!std::isfinite(x)) return false;
      *v = x;
      return true;
    }  // out of range (or not whole): read as below
  }
  std::string t;
  for (const char* p = s; *p; ++p) {
    if (f.number.thousandSeparator && *p == f.number.thousandSeparator && f.number.thousandSeparator != '.') continue;
    if (*p == '$') continue;
    t += *p == f.number.decimalSeparator ? '.' : *p;
  }
  const char* p = t.c_str();
  while (*p == ' ') ++p;
  if (!*p) return false;
  char* end;
  double x = std::strtod(p, &end);
  if (end == p) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  if (!std::isfinite(x)) return false;
  *v = x;
  return true;
}

// The text of a source field (the record's form `value`, logical type of `d`).
std::string ValueText(const ZqeFieldDesc& d, const BYTE* value, const Formats& f) {
  switch (d.type) {
    case ZQE_FLD_ALPHA: return std::string(reinterpret_cast<const char*>(value));
    case ZQE_FLD_DATE: {
      LONG day;
      std::memcpy(&day, value, 4);
      return DateText(day, f);
    }
    case ZQE_FLD_LOGICAL: {
      WORD b;
      std::memcpy(&b, value, 2);
      return b ? "True" : "False";
    }
    case ZQE_FLD_SHORT: {
      SHORT s;
      std::memcpy(&s, value, 2);
      return std::to_string(s);
    }
    case ZQE_FLD_USHORT: {
      WORD s;
      std::memcpy(&s, value, 2);
      return std::to_string(s);
    }
    case ZQE_FLD_LONG: {
      LONG l;
      std::memcpy(&l, value, 4);
      return std::to_string(l);
    }
    case ZQE_FLD_ULONG: {
      DWORD l;
      std::memcpy(&l, value, 4);
      return std::to_string(l);
    }
    case ZQE_FLD_TIME: {
      LONG ms;
      std::memcpy(&ms, value, 4);
      return TimeText(ms, f);
    }
    case ZQE_FLD_TIMESTAMP: {
      double st;
      std::memcpy(&st, value, 8);
      LONG day = LONG(std::floor(st / 86400000.0));
      LONG ms = LONG(st - double(day) * 86400000.0);
      return DateText(day, f) + " " + TimeText(ms, f);
    }
    case ZQE_FLD_BCD: {
      double x = 0;
      ZqeBcdToFloat(reinterpret_cast<const ZqeBcd*>(value), &x);
      return NumberText(x, d.units2, f);
    }
    default: {
      double x;
      std::memcpy(&x, value, 8);
      return NumberText(x, d.subType == ZQE_SUB_MONEY ? 2 : 0, f);
    }
  }
}

// The record's form of a text for a destination field; false when the text is no value of
// the field's type.
bool TextValue(const ZqeFieldDesc& d, const std::string& text, const Formats& f, std::vector<BYTE>& out) {
  out.assign(size_t(FieldSize(d) < 8 ? 8 : FieldSize(d)) + 1, 0);
  const char* s = text.c_str();
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      if (text.size() > size_t(d.units1 > 0 ? d.units1 : 0)) return false;  // never cut
      out.assign(text.size() + 1, 0);
      std::memcpy(out.data(), s, text.size());
      return true;
    }
    case ZQE_FLD_DATE: {
      LONG day;
      if (!ParseDateText(s, f, &day)) return false;
      std::memcpy(out.data(), &day, 4);
      return true;
    }
    case ZQE_FLD_LOGICAL: {
      std::string t = text;
      for (char& c : t) c = char(std::toupper((unsigned char)c));
      WORD b;
      if (t == "TRUE" || t == "T" || t == "YES" || t == "Y" || t == "1")
        b = 1;
      else if (t == "FALSE" || t == "F" || t == "NO" || t == "N" || t == "0")
        b = 0;
      else
        return false;
      std::memcpy(out.data(), &b, 2);
      return true;
    }
    case ZQE_FLD_TIME: {
      LONG ms;
      if (!ParseTimeText(s, &ms)) return false;
      std::memcpy(out.data(), &ms, 4);
      return true;
    }
    case ZQE_FLD_TIMESTAMP: {
      size_t sp = text.find(' ');
      LONG day, ms = 0;
      if (sp == std::string::npos) {
        if (!ParseDateText(s, f, &day)) return false;
      } else if (!ParseDateText(text.substr(0, sp).c_str(), f, &day) ||
                 !ParseTimeText(text.substr(sp + 1).c_str(), &ms)) {
        return false;
      }
      double st = double(day) * 86400000.0 + double(ms);
      std::memcpy(out.data(), &st, 8);
      return true;
    }
    default: break;
  }
  double x;
  if (!ParseNumberText(s, f, &x)) return false;
  switch (d.type) {
    case ZQE_FLD_SHORT: {
      if (x < -32768 || x > 32767 || x != std::floor(x)) return false;
      SHORT v = SHORT(x);
      std::memcpy(out.data(), &v, 2);
      return true;
    }
    case ZQE_FLD_USHORT: {
      if (x < 0 || x > 65535 || x != std::floor(x)) return false;
      WORD v = WORD(x);
      std::memcpy(out.data(), &v, 2);
      return true;
    }
    case ZQE_FLD_LONG: {
      if (x < -2147483648.0 || x > 2147483647.0 || x != std::floor(x)) return false;
      LONG v = LONG(x);
      std::memcpy(out.data(), &v, 4);
      return true;
    }
    case ZQE_FLD_ULONG: {
      if (x < 0 || x > 4294967295.0 || x != std::floor(x)) return false;
      DWORD v = DWORD(x);
      std::memcpy(out.data(), &v, 4);
      return true;
    }
    case ZQE_FLD_BCD: {
      out.assign(kZqeBcdSize, 0);
      return ZqeFloatToBcd(&x, WORD(d.units1 ? d.units1 : 32), WORD(d.units2), reinterpret_cast<ZqeBcd*>(out.data())) ==
             ZQE_OK;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: std::memcpy(out.data(), &x, 8); return true;
    default: return false;
  }
}

bool IsTextType(WORD type) { return type == ZQE_FLD_ALPHA; }
// A memo of plain text passes through text like a text field of any length.
bool IsPlainMemo(const ZqeFieldDesc& d) { return d.type == ZQE_FLD_BLOB && d.subType == ZQE_SUB_MEMO; }
bool HoldsText(const ZqeFieldDesc& d) { return IsTextType(d.type) || IsPlainMemo(d); }

// Text between the text's character set and a table's (record buffers are in the table's).
// *lost tells of characters the other set lacks (each then stands as its nearest or "?").
std::string Between(const LangDriver* from, const LangDriver* to, const std::string& s, bool* lost) {
  bool first = false, second = false;
  std::string ansi = DriverToAnsi(from, s.data(), s.size(), &first);
  std::string out = AnsiToDriver(to, ansi.data(), ansi.size(), &second);
  if (lost) *lost = first || second;
  return out;
}
std::string ToTable(const TextCursor& t, const LangDriver* tableLd, const std::string& s, bool* lost = nullptr) {
  if (lost) *lost = false;
  if (IsAscii(s.data(), s.size())) return s;
  if (IsUtf8(t)) return Utf8ToDriver(tableLd ? tableLd : FindDriver("ANSI1252"), s.data(), s.size(), lost);
  if (!t.ld || !tableLd || t.ld == tableLd) return s;
  return Between(t.ld, tableLd, s, lost);
}
std::string FromTable(const TextCursor& t, const LangDriver* tableLd, const std::string& s, bool* lost = nullptr) {
  if (lost) *lost = false;
  if (t.utf8Asked && !IsAscii(s.data(), s.size()))
    return DriverToUtf8(tableLd ? tableLd : FindDriver("ANSI1252"), s.data(), s.size());
  if (!t.ld || !tableLd || t.ld == tableLd || IsAscii(s.data(), s.size())) return s;
  return Between(tableLd, t.ld, s, lost);
}

// The progress callback of a batch move (kind 23), on either cursor: 2 stops the move.
struct Progress {
  Callback cb{};
  bool has = false;
  DWORD total = 0;
  int shown = -1;
  bool Stop(DWORD done) {
    if (!has) return false;
    int percent = total ? int(uint64_t(done) * 100 / total) : -1;
    if (percent == shown && done % 256) return false;
    shown = percent;
#pragma pack(push, 1)
    struct {
      SHORT percent;
      char message[128];
    } rec{};
#pragma pack(pop)
    rec.percent = SHORT(percent);
    if (cb.buf && cb.bufLen >= sizeof rec) std::memcpy(cb.buf, &rec, sizeof rec);
    return cb.fn(23, cb.client, cb.buf ? cb.buf : &rec) == 2;
  }
};
Progress ProgressOf(hZqeCur a, hZqeCur b) {
  Progress p;
  for (hZqeCur h : {a, b}) {
    auto it = S().cursorCallbacks.find({h, 23});
    if (it != S().cursorCallbacks.end() && it->second.fn) {
      p.cb = it->second;
      p.has = true;
      break;
    }
  }
  return p;
}

constexpr ZqeResult kCancelled = ZQE_QRYCANCELLED;  // the client's callback stopped the move

// The whole text of a memo field open on a record buffer of `cur`.
std::string OpenMemoText(hZqeCur cur, std::vector<BYTE>& rec, WORD field) {
  std::string text;
  DWORD size = 0, read = 0;
  if (ZqeGetBlobSize(cur, rec.data(), field, &size) == ZQE_OK && size) {
    text.resize(size);
    if (ZqeGetBlob(cur, rec.data(), field, 0, size, text.data(), &read) != ZQE_OK) read = 0;
    text.resize(read);
  }
  return text;
}

// The whole text of a memo field of a record read from `cur` ("" for a blank memo).
std::string MemoText(hZqeCur cur, std::vector<BYTE>& rec, WORD field) {
  if (ZqeOpenBlob(cur, rec.data(), field, ZQE_BLOB_READONLY) != ZQE_OK) return std::string();
  std::string text = OpenMemoText(cur, rec, field);
  ZqeFreeBlob(cur, rec.data(), field);
  return text;
}

// A record a text import refused for its key, with the texts of its memos (by field).
struct Refused {
  std::vector<BYTE> rec;
  std::vector<std::string> memos;
};

}  // namespace

bool IsTextDriver(const char* driverType) { return driverType && strncasecmp(driverType, "ASCIIDRV", 8) == 0; }

ZqeResult OpenTextCursor(Database& db, const char* tableName, const char* driverType, hZqeCur* cur) {
  std::string path;
  if (!HostPathOf(db, tableName, path)) return TablePathError(tableName ? tableName : "");
  if (!FileExists(path)) return ZQE_NOSUCHTABLE;
  auto t = std::make_shared<TextCursor>();
  t->path = path;
  ParseDriver(driverType, *t);
  auto c = std::make_unique<Cursor>();
  c->isList = true;  // no table behind it: every operation of tables refuses the handle
  c->text = t;
  c->name = tableName;
  c->session = S().currentSession;
  DWORD h = NewHandle();
  c->handle = h;
  S().cursors[h] = std::move(c);
  *cur = h;
  return ZQE_OK;
}

ZqeResult CreateTextFile(Database& db, const ZqeCreateBlock* block) {
  char name[262];
  std::memcpy(name, block->tableName, 261);
  name[261] = 0;
  std::string path;
  if (!HostPathOf(db, name, path)) return TablePathError(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return ZQE_OPENFAILED;
  std::fclose(f);
  return ZQE_OK;
}

ZqeResult TextProps(Cursor& c, ZqeCursorProps* p) {
  std::memset(p, 0, sizeof *p);
  const TextCursor& t = *c.text;
  std::string base = c.name;
  size_t slash = base.find_last_of("\\/:");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::strncpy(p->tableName, base.c_str(), sizeof p->tableName - 1);
  p->fileNameSize = 260;
  std::strncpy(p->tableType, "ASCIIDRV", sizeof p->tableType - 1);
  p->fields = WORD(t.fields.size());
  p->recSize = p->recBufSize = t.recSize ? t.recSize : 1;
  p->openMode = 0;
  p->seqNums = -1;
  p->fieldMapped = t.fields.empty() ? 0 : 1;
  p->rights = 0x1F;
  if (t.ld) std::strncpy(p->langDriver, DescriptionOf(t.ld).name, sizeof p->langDriver - 1);
  return ZQE_OK;
}

ZqeResult TextFieldDescs(Cursor& c, ZqeFieldDesc* descs) {
  for (size_t i = 0; i < c.text->fields.size(); ++i) descs[i] = c.text->fields[i];
  return ZQE_OK;
}

ZqeResult TextMove(Cursor& c, int how) {
  TextCursor& t = *c.text;
  if (how == 0) {
    t.pos = -1;
    return ZQE_OK;
  }
  if (!Load(t)) return ZQE_OPENFAILED;
  if (how == 1) {
    t.pos = long(t.lines.size());
    return ZQE_OK;
  }
  if (t.pos + 1 >= long(t.lines.size())) {
    t.pos = long(t.lines.size());
    return ZQE_EOF;
  }
  ++t.pos;
  return ZQE_OK;
}

ZqeResult TextCount(Cursor& c, DWORD* count) {
  if (!Load(*c.text)) return ZQE_OPENFAILED;
  *count = DWORD(c.text->lines.size());
  return ZQE_OK;
}

ZqeResult TextCursorProperty(DWORD obj, DWORD prop, ULONG_PTR value, bool* handled) {
  *handled = false;
  LOCKED_STATE;
  if (!S().started) return ZQE_OK;
  Cursor* found = GetCursor(obj);
  if (!found || !found->text) return ZQE_OK;
  Cursor& c = *found;
  *handled = true;
  switch (prop) {
    case kPropDelimitAll: c.text->delimitAll = value != 0; return ZQE_OK;
    case kPropExportFlags: return ZQE_OK;
    case kPropLangDriver: {
      const char* name = reinterpret_cast<const char*>(value);
      c.text->utf8Asked = name && !strcasecmp(name, ZQE_TEXT_UTF8);
      if (c.text->utf8Asked) {
        c.text->ld = nullptr;
        return ZQE_OK;
      }
      const LangDriver* ld = name && *name ? FindDriver(name) : nullptr;
      if (name && *name && !ld) return ZQE_LDNOTFOUND;
      c.text->ld = ld;
      return ZQE_OK;
    }
    default: *handled = false; return ZQE_OK;
  }
}

}  // namespace zqe

// The field map of a text cursor: the fields it reads and writes, in order, with their
// logical types (and, for fixed-length text, the 0-based start column in offset and the
// width in length).
ZQEAPI ZqeSetFieldMap(hZqeCur cur, WORD count, const ZqeFieldDesc* descs) {
  using namespace zqe;
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = GetCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (!c->text) return Report(ZQE_NOTBUILT, c->name);  // Not built: field maps of tables
  if (count && !descs) return Report(ZQE_INVALIDPARAM, "");
  TextCursor& t = *c->text;
  t.fields.assign(descs, descs + count);
  WORD at = 0;
  for (auto& d : t.fields) {
    if (!t.delimited && d.length == 0) d.length = WORD(d.units1 > 0 ? d.units1 : 1);
    WORD fixedStart = d.offset;
    d.offset = at;
    at = WORD(at + FieldSize(d));
    if (!t.delimited) d.nullOffset = fixedStart;  // the column, kept beside the buffer offset
  }
  t.recSize = at;
  return Report(ZQE_OK, "");
}

namespace zqe {

namespace {

// A native side table of the given fields made in the current session's database, open for
// writing into *cur.
ZqeResult OpenSideTable(const char* name, std::vector<ZqeFieldDesc> fields, hZqeCur* cur) {
  DWORD db = 0;
  for (auto& e : S().dbs)
    if (e.second->session == S().currentSession) {
      db = e.first;
      break;
    }
  if (!db) return ZQE_OPENDBFIRST;
  for (size_t i = 0; i < fields.size(); ++i) fields[i].fieldNum = WORD(i + 1);
  ZqeCreateBlock block{};
  std::snprintf(block.tableName, sizeof block.tableName, "%s", name);
  std::snprintf(block.tableType, sizeof block.tableType, "%s", "VANDREL");
  block.fieldCount = WORD(fields.size());
  block.fields = fields.data();
  if (ZqeResult r = ZqeCreateTable(hZqeDb(db), 1, &block)) return r;
  return ZqeOpenTable(hZqeDb(db), name, "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, cur);
}

// The records a text import refused for their key, into a table of the destination's fields.
ZqeResult WriteKeyViolations(const char* name, hZqeCur dstH, const Table& d, const std::vector<Refused>& recs) {
  std::vector<ZqeFieldDesc> fields;
  for (auto& f : d.fields) fields.push_back(f.desc);
  hZqeCur side = 0;
  ZqeResult r = OpenSideTable(name, fields, &side);
  std::vector<BYTE> out(d.recBufSize), value(65536);
  for (size_t n = 0; !r && n < recs.size(); ++n) {
    ZqeInitRecord(side, out.data());
    for (WORD k = 1; k <= fields.size() && !r; ++k) {
      WORD blank = 0;
      const std::string& memo = recs[n].memos[k - 1];
      if (IsBlobType(fields[k - 1].type)) {
        if (!memo.empty() && !(r = ZqeOpenBlob(side, out.data(), k, ZQE_BLOB_READWRITE)))
          r = ZqePutBlob(side, out.data(), k, 0, DWORD(memo.size()), memo.data());
        continue;
      }
      if (ZqeGetField(dstH, k, const_cast<BYTE*>(recs[n].rec.data()), value.data(), &blank) == ZQE_OK && !blank)
        ZqePutField(side, k, out.data(), value.data());
    }
    if (!r) r = ZqeInsertRecord(side, 0, out.data());
    ZqeFreeBlob(side, out.data(), 0);
  }
  if (side) ZqeCloseCursor(&side);
  return r;
}

// Puts the text of field `k` (from 1) into the destination record; the reason the value
// cannot be kept whole, or "" when it was put.
std::string PutTextValue(const TextCursor& t, hZqeCur dstH, const Table& d, WORD k, std::vector<BYTE>& rec,
                         const std::string& text, const Formats& f, std::vector<BYTE>& value) {
  const ZqeFieldDesc& fd = d.fields[k - 1].desc;
  const std::string_view name = fd.name;  // made text only for a reason
  bool lost = false;
  std::string converted;
  const bool convert = HoldsText(fd) && !IsAscii(text.data(), text.size());
  if (convert) converted = ToTable(t, d.ld, text, &lost);
  const std::string& v = convert ? converted : text;
  if (lost) return std::string(name) + ": characters the table's character set lacks";
  if (IsPlainMemo(fd)) {
    if (ZqeOpenBlob(dstH, rec.data(), k, ZQE_BLOB_READWRITE) != ZQE_OK ||
        ZqePutBlob(dstH, rec.data(), k, 0, DWORD(v.size()), v.data()) != ZQE_OK)
      return std::string(name) + ": the memo cannot be written";
    return {};
  }
  if (IsBlobType(fd.type)) return std::string(name) + ": a field of this type cannot be read from text";
  if (IsTextType(fd.type) && v.size() > size_t(fd.units1 > 0 ? fd.units1 : 0))
    return std::string(name) + ": the value is longer than the field's " + std::to_string(fd.units1) + " characters";
  if (!TextValue(fd, v, f, value)) return std::string(name) + ": the value is not one of the field's type";
  if (PutFieldValue(fd, rec.data(), value.data()) != ZQE_OK) return std::string(name) + ": the field does not take the value";
  return {};
}

// The lines whose values could not be kept, as they stood in the file, and why: one field of
// the destination's name for each value (text, or a memo where a value is longer than a text
// field holds), then the reason.
ZqeResult WriteProblems(const char* name, const Table& d, size_t n, const std::vector<std::vector<std::string>>& rows) {
  constexpr size_t kText = 255;
  std::vector<ZqeFieldDesc> fields;
  for (size_t k = 0; k <= n; ++k) {
    ZqeFieldDesc f{};
    if (k < n) std::memcpy(f.name, d.fields[k].desc.name, sizeof f.name);
    f.type = ZQE_FLD_ALPHA;
    f.units1 = SHORT(kText);
    for (const auto& row : rows)
      if (k < row.size() && row[k].size() > kText) f.type = ZQE_FLD_BLOB, f.subType = ZQE_SUB_MEMO, f.units1 = 0;
    fields.push_back(f);
  }
  // The reason's field takes a name no field of the destination has.
  std::string reason = "Problem";
  for (int i = 1; std::any_of(fields.begin(), fields.end() - 1,
                              [&](const ZqeFieldDesc& f) { return strcasecmp(f.name, reason.c_str()) == 0; });
       ++i)
    reason = "Problem" + std::to_string(i);
  std::snprintf(fields.back().name, sizeof fields.back().name, "%s", reason.c_str());
  hZqeCur side = 0;
  ZqeResult r = OpenSideTable(name, fields, &side);
  ZqeCursorProps p{};
  if (!r) r = ZqeGetCursorProps(side, &p);
  std::vector<BYTE> out(p.recBufSize);
  for (size_t row = 0; !r && row < rows.size(); ++row) {
    ZqeInitRecord(side, out.data());
    for (size_t k = 0; k <= n && k < rows[row].size(); ++k) {
      const std::string& v = rows[row][k];
      if (v.empty()) continue;
      if (fields[k].type == ZQE_FLD_BLOB) {
        if (!(r = ZqeOpenBlob(side, out.data(), WORD(k + 1), ZQE_BLOB_READWRITE)))
          r = ZqePutBlob(side, out.data(), WORD(k + 1), 0, DWORD(v.size()), v.data());
      } else {
        r = ZqePutField(side, WORD(k + 1), out.data(), v.c_str());
      }
      if (r) break;
    }
    if (!r) r = ZqeInsertRecord(side, 0, out.data());
    ZqeFreeBlob(side, out.data(), 0);
  }
  if (side) ZqeCloseCursor(&side);
  return r;
}

}  // namespace

ZqeResult TextBatchMove(hZqeCur srcH, hZqeCur dstH, WORD fieldCount, const WORD* srcFieldMap, DWORD* problems,
                        DWORD* keyViols, DWORD* moved, WORD abortOnKeyViol, const char* keyViolName,
                        const char* problemsName) {
  Cursor* src = GetCursor(srcH);
  Cursor* dst = GetCursor(dstH);
  if (!src || !dst) return ZQE_INVALIDHNDL;
  const DWORD limit = moved ? *moved : 0;
  if (moved) *moved = 0;
  Formats f = CurrentFormats();
  if (src->text && !dst->text) {
    // Text into a table: the text's fields in the destination's field order.
    TextCursor& t = *src->text;
    if (!Load(t)) return ZQE_OPENFAILED;
    if (!dst->table || dst->openMode == 1) return ZQE_READONLYFIELD;
    Table& d = *dst->table;
    const size_t n = std::min(t.fields.size(), d.fields.size());
    std::vector<BYTE> rec(d.recBufSize);
    // Without memo fields a record holds no blob to let go.
    const bool blobs = std::any_of(d.fields.begin(), d.fields.end(), [](const auto& field) { return IsBlobType(field.desc.type); });
    Progress progress = ProgressOf(srcH, dstH);
    progress.total = DWORD(t.lines.size());
    ZqeBeginBatch(dstH);
    ZqeResult result = ZQE_OK;
    DWORD done = 0;
    std::vector<BYTE> value;
    std::vector<Refused> violations;
    std::vector<std::vector<std::string>> problemRows;
    std::vector<std::string> parts;
    for (long i = t.pos + 1; i < long(t.lines.size()) && (!limit || done < limit); ++i) {
      t.pos = i;
      const char* line = t.data.data() + t.lines[size_t(i)].first;
      size_t len = t.lines[size_t(i)].second;
      if (t.delimited) {
        SplitDelimited(t, line, len, parts);
      } else {
        parts.clear();
        for (size_t k = 0; k < n; ++k) {
          size_t from = t.fields[k].nullOffset, w = t.fields[k].length;
          std::string v = from < len ? std::string(line + from, std::min(w, len - from)) : std::string();
          while (!v.empty() && (v.back() == ' ' || v.back() == 0)) v.pop_back();
          size_t lead = v.find_first_not_of(' ');
          parts.push_back(lead == std::string::npos ? std::string() : v.substr(lead));
        }
      }
      InitRecord(d, rec.data());
      std::string reason;
      for (size_t k = 0; k < n && reason.empty(); ++k) {
        if (k >= parts.size() || parts[k].empty()) continue;  // blank
        const std::string& text = parts[k];
        reason = PutTextValue(t, dstH, d, WORD(k + 1), rec, text, f, value);
      }
      if (!reason.empty()) {
        if (blobs) ZqeFreeBlob(dstH, rec.data(), 0);
        if (problems) ++*problems;
        if (problemsName && *problemsName) {
          parts.resize(n);
          parts.push_back(std::move(reason));
          problemRows.push_back(std::move(parts));
        }
        continue;
      }
      ZqeResult r = ZqeInsertRecord(dstH, 0, rec.data());
      if (r == ZQE_KEYVIOL && keyViolName && *keyViolName) {
        Refused refused{rec, std::vector<std::string>(d.fields.size())};
        for (size_t k = 0; k < n; ++k)
          if (IsPlainMemo(d.fields[k].desc) && k < parts.size() && !parts[k].empty())
            refused.memos[k] = OpenMemoText(dstH, rec, WORD(k + 1));
        violations.push_back(std::move(refused));
      }
      if (blobs) ZqeFreeBlob(dstH, rec.data(), 0);
      if (r == ZQE_KEYVIOL) {
        if (keyViols) ++*keyViols;
        if (abortOnKeyViol) {
          result = r;
          break;
        }
        continue;
      }
      if (r) {
        result = r;
        break;
      }
      ++done;
      if (moved) *moved = done;
      if (progress.Stop(done)) {
        result = kCancelled;
        break;
      }
    }
    ZqeEndBatch(dstH);
    // The side tables, once the move stands.
    if (result == ZQE_OK && !violations.empty()) result = WriteKeyViolations(keyViolName, dstH, d, violations);
    if (result == ZQE_OK && !problemRows.empty()) result = WriteProblems(problemsName, d, n, problemRows);
    return result;
  }
  if (!src->text && dst->text) {
    // A table into text: the source fields of the map (all by position without one).
    TextCursor& t = *dst->text;
    if (!src->table) return ZQE_INVALIDHNDL;
    Table& s = *src->table;
    const size_t n = t.fields.size();
    std::vector<int> from(n);
    for (size_t k = 0; k < n; ++k) {
      int fno = fieldCount ? (k < fieldCount ? int(srcFieldMap[k]) : 0) : int(k + 1);
      if (fno < 1 || size_t(fno) > s.fields.size()) return ZQE_INVALIDFIELDNO;
      from[k] = fno;
    }
    FILE* out = std::fopen(t.path.c_str(), "ab");
    if (!out) return ZQE_OPENFAILED;
    std::vector<BYTE> rec(s.recBufSize);
    std::vector<BYTE> value(65536);
    DWORD total = 0;
    ZqeGetRecordCount(srcH, &total);
    Progress progress = ProgressOf(srcH, dstH);
    progress.total = total;
    ZqeResult result = ZQE_OK, r;
    DWORD done = 0;
    std::string line;
    while ((!limit || done < limit) && (r = ZqeGetNextRecord(srcH, 0, rec.data(), nullptr)) == ZQE_OK) {
      line.clear();
      // A value with a character the text's set lacks goes out with stand-ins, and counts.
      bool lost = false;
      for (size_t k = 0; k < n; ++k) {
        const ZqeFieldDesc& sd = s.fields[size_t(from[k] - 1)].desc;
        WORD blank = 0;
        std::string text;
        if (IsPlainMemo(sd)) {
          bool missing = false;
          text = FromTable(t, s.ld, MemoText(srcH, rec, WORD(from[k])), &missing);
          lost = lost || missing;
        } else if (!IsBlobType(sd.type) &&
                   ZqeGetField(srcH, WORD(from[k]), rec.data(), value.data(), &blank) == ZQE_OK && !blank) {
          text = ValueText(sd, value.data(), f);
          bool missing = false;
          if (IsTextType(sd.type)) text = FromTable(t, s.ld, text, &missing);
          lost = lost || missing;
        }
        const ZqeFieldDesc& td = t.fields[k];
        if (t.delimited) {
          if (k) line += t.separator;
          bool quote = t.delimiter && (t.delimitAll || HoldsText(sd) || HoldsText(td));
          if (quote) {
            line += t.delimiter;
            // A delimiter inside the value is doubled.
            for (size_t at = 0; at < text.size();) {
              size_t to = text.find(t.delimiter, at);
              if (to == std::string::npos) to = text.size();
              line.append(text, at, to - at);
              if (to < text.size()) line.append(2, t.delimiter);
              at = to + 1;
            }
            line += t.delimiter;
          } else {
            line += text;
          }
        } else {
          size_t col = td.nullOffset, w = td.length;
          if (line.size() < col) line.append(col - line.size(), ' ');
          if (text.size() > w) text.resize(w);
          std::string cell =
              IsTextType(sd.type) ? text + std::string(w - text.size(), ' ') : std::string(w - text.size(), ' ') + text;
          if (line.size() > col) line.resize(col);
          line += cell;
        }
      }
      line += "\r\n";
      if (lost && problems) ++*problems;
      if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
        result = ZQE_WRITEFAILED;
        break;
      }
      ++done;
      if (moved) *moved = done;
      if (progress.Stop(done)) {
        result = kCancelled;
        break;
      }
    }
    if (std::fclose(out) != 0 && !result) result = ZQE_WRITEFAILED;
    if (!result && r != ZQE_OK && r != ZQE_EOF && (!limit || done < limit)) result = r;
    return result;
  }
  return ZQE_INVALIDPARAM;  // text to text
}

}  // namespace zqe
