// The layout analysis of text files: the guess of delimited or fixed-length form and of
// the separator and delimiter, the field list of a delimited file, the columns of a
// fixed-length file, and the narrowest value type every value of a field fits.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "xfer.h"

namespace xfer {

namespace {

constexpr size_t kSampleSize = 32000;
constexpr size_t kReadLine = 2336;

// Value classes of a field while it is scanned.
enum : WORD {
  kNone = 0,
  kDate = 1,
  kLogical = 2,
  kTime = 3,
  kStamp = 4,
  kShort = 5,
  kLong = 6,
  kMoney = 7,
  kNumber = 8,
  kAlpha = 9
};

// The UTF-8 byte-order mark at the start of a text: its length (3), or 0 without one. The
// mark says the text is UTF-8 and is no part of the first line.
size_t MarkLength(const BYTE* data, size_t size) {
  return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
}

// Whether a text is UTF-8: it starts with the mark, or it is well-formed UTF-8 with bytes
// beyond ASCII (the engine's text driver decides so too), or the record asks for UTF-8.
bool IsUtf8Text(const TRANSINFO* t, const BYTE* data, size_t size) {
  if (t->TextCharSet == kTextUtf8 || MarkLength(data, size)) return true;
  if (std::all_of(data, data + size, [](BYTE b) { return b < 0x80; })) return false;
  return size <= 0x7FFFFFFF && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(data),
                                                    int(size), nullptr, 0) > 0;
}

// The whole file, read for a scan; false when it cannot be opened.
bool ReadWhole(LPCSTR name, std::vector<BYTE>& out) {
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BYTE block[65536];
  DWORD n = 0;
  while (ReadFile(h, block, sizeof block, &n, nullptr) && n) out.insert(out.end(), block, block + n);
  CloseHandle(h);
  return true;
}

// ---- The best guess --------------------------------------------------------------------

enum GuessClass { kOrdinary, kSeparator, kDelimiter, kLineEnd, kSpace };

GuessClass GuessClassOf(BYTE b) {
  switch (b) {
    case '\t':
    case ',':
    case ';':
    case '|':
    case '!':
    case '&':
    case '*': return kSeparator;
    case '"':
    case '\'':
    case '^':
    case '~':
    case '`':
    case '@':
    case '%':
    case '_': return kDelimiter;
    case '\r':
    case '\n': return kLineEnd;
    case ' ': return kSpace;
    default: return kOrdinary;
  }
}

}  // namespace

LONG GuessTextLayout(TRANSINFO* t, const BYTE* sample, size_t size, bool full) {
  if (t->FileType != BDT_AUTO && t->FileType != BDT_TEXT && t->FileType != BDT_DELIMITED && t->FileType != BDT_FIXED)
    return 0;
  const size_t mark = MarkLength(sample, size);
  sample += mark;
  size -= mark;
  if (size == 0) return 0;
  if (full) {
    size_t lastLf = size;
    for (size_t i = size; i-- > 1;)
      if (sample[i] == '\n') {
        lastLf = i;
        break;
      }
    if (lastLf == size) return 0;
    size = lastLf + 1;
  }
  bool atLineStart = true, inQuote = false, qls = false, qsq = false;
  int openDelim = -1, pendingSep = -1;
  long counts[256] = {};
  long lines = 0, shortest = 32001, longest = 0;
  size_t lineStart = 0;
  bool prevLineEnd = false;
  for (size_t i = 0; i < size; ++i) {
    BYTE b = sample[i];
    GuessClass c = GuessClassOf(b);
    if (c != kLineEnd) prevLineEnd = false;
    switch (c) {
      case kOrdinary:
        atLineStart = false;
        inQuote = false;
        break;
      case kSeparator:
        if (inQuote) {
          if (pendingSep < 0) {
            pendingSep = b;
          } else {
            inQuote = false;
            pendingSep = -1;
            openDelim = -1;
          }
        }
        counts[b]++;
        atLineStart = false;
        break;
      case kDelimiter:
        if (atLineStart) {
          qls = true;
        } else if (!inQuote || pendingSep < 0) {
          inQuote = true;
          openDelim = b;
          pendingSep = -1;
        } else if (b == openDelim) {
          qsq = true;
        } else {
          inQuote = false;
          pendingSep = -1;
          openDelim = -1;
        }
        counts[b]++;
        atLineStart = false;
        break;
      case kLineEnd: {
        long length = long(i + 1 - lineStart);
        if (!atLineStart && !prevLineEnd) {
          lines++;
          if (length < shortest) shortest = length;
          if (length > longest) longest = length;
          atLineStart = true;
        }
        prevLineEnd = true;
        lineStart = i + 1;
        break;
      }
      case kSpace: break;
    }
  }
  long s = 0, q = 0;
  int sepFound = 0, delimFound = 0;
  for (int b = 0; b < 256; ++b) {
    GuessClass c = GuessClassOf(BYTE(b));
    if (c == kSeparator && counts[b] > s) s = counts[b], sepFound = b;
    if (c == kDelimiter && counts[b] > q) q = counts[b], delimFound = b;
  }
  LONG type = t->FileType;
  const long L = lines;
  const bool nearEqual = 8 * (longest - shortest) < shortest;
  if ((s < L && (q < 2 * L || shortest == longest || nearEqual)) || (s >= L && q < 2 * L && nearEqual))
    type = BDT_FIXED;
  if (type != BDT_FIXED) {
    if (qsq)
      type = BDT_DELIMITED;
    else if (qls) {
      if (q >= 2 * L) type = BDT_DELIMITED;
    } else if (s > L && q >= 2 * L) {
      type = BDT_DELIMITED;
    }
    if (type == BDT_AUTO && (s >= L || q >= 2 * L)) type = BDT_DELIMITED;
  }
  if (type == BDT_DELIMITED) {
    if (!qls && !qsq)
      t->DelimitAllFields = 0;
    else if (q > 2 * s)
      t->DelimitAllFields = 1;
  }
  t->FileType = type;
  if (sepFound) t->Separator = char(sepFound);
  t->Delimiter = char(delimFound);
  return 1;
}

}  // namespace xfer

XFERAPI LONG BdtBestGuessAscii(TRANSINFO* t) {
  using namespace xfer;
  if (!t) return 0;
  if (t->FileType != BDT_AUTO && t->FileType != BDT_TEXT && t->FileType != BDT_DELIMITED && t->FileType != BDT_FIXED)
    return 0;
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  HANDLE h = CreateFileA(full, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::vector<BYTE> sample(kSampleSize);
  DWORD total = 0, n = 0;
  while (total < kSampleSize && ReadFile(h, sample.data() + total, DWORD(kSampleSize - total), &n, nullptr) && n)
    total += n;
  CloseHandle(h);
  if (total == 0) return 0;
  TRANSINFO copy = *t;
  if (!GuessTextLayout(&copy, sample.data(), total, total == kSampleSize)) return 0;
  t->FileType = copy.FileType;
  t->Separator = copy.Separator;
  t->Delimiter = copy.Delimiter;
  t->DelimitAllFields = copy.DelimitAllFields;
  return 1;
}

namespace xfer {

// ---- Numbers ------------------------------------------------------------------------------

WORD ReadNumber(const char* text, NumberRead* out, const TRANSINFO* t) {
  NumberRead r;
  const char* p = text;
  while (*p == ' ') ++p;
  const char* start = p;
  bool currency = false, fraction = false, exponent = false, negative = false;
  char sign = 0;  // '(', '+', '-'
  auto isCurrency = [&](char c) { return t->Currency && c == t->Currency; };
  if (isCurrency(*p)) currency = true, ++p;
  if (*p == '(' || *p == '+' || *p == '-') {
    sign = *p++;
    if (!currency && isCurrency(*p)) currency = true, ++p;
  }
  double value = 0;
  bool digits = false;
  if (std::isdigit((unsigned char)*p)) {
    while (std::isdigit((unsigned char)*p) ||
           (t->Thousands && *p == t->Thousands && std::isdigit((unsigned char)p[1]))) {
      if (*p != t->Thousands) value = value * 10 + (*p - '0');
      digits = true;
      ++p;
    }
  } else if (*p != t->Decimal) {
    return BDTERR_NODIGITS;
  }
  if (*p == t->Decimal && t->Decimal) {
    ++p;
    double scale = 0.1;
    while (std::isdigit((unsigned char)*p)) {
      value += (*p - '0') * scale;
      scale /= 10;
      r.decimals++;
      digits = true;
      ++p;
    }
    fraction = true;
  }
  if (!digits) return BDTERR_NODIGITS;
  if (*p == 'E' || *p == 'e') {
    ++p;
    int esign = 1;
    if (*p == '+' || *p == '-') esign = *p++ == '-' ? -1 : 1;
    if (!std::isdigit((unsigned char)*p)) return BDTERR_EXPONENT;
    int e = 0;
    while (std::isdigit((unsigned char)*p)) {
      if (e < 10000) e = e * 10 + (*p - '0');
      ++p;
    }
    value *= std::pow(10.0, esign * e);
    exponent = true;
  }
  if (!currency && isCurrency(*p)) currency = true, ++p;
  bool crdb = false;
  if (*p == ')') {
    if (sign != '(') return BDTERR_MULTISIGN;
    sign = 'x';  // closed
    ++p;
  } else if (*p == '+' || *p == '-') {
    if (sign) return BDTERR_MULTISIGN;
    sign = *p++;
  } else if (*p == 'C' || *p == 'c' || *p == 'D' || *p == 'd') {
    const bool cr = *p == 'C' || *p == 'c';
    const char n2 = p[1];
    const bool ok = cr ? (n2 == 'R' || n2 == 'r') : (n2 == 'B' || n2 == 'b' || n2 == 'R' || n2 == 'r');
    if (!ok || sign) return BDTERR_BADSIGN;
    p += 2;
    negative = true;
    crdb = true;
  }
  if (!currency && isCurrency(*p)) currency = true, ++p;
  if (sign == '(') return BDTERR_BADSIGN;
  if (sign == 'x' || sign == '-') negative = true;
  r.textLength = int(p - start);
  while (*p == ' ') ++p;
  if (*p && *p != t->Separator && *p != '\r' && *p != '\n') return BDTERR_EXTRACHARS;
  if (negative) value = -value;
  r.value = value;
  r.money = currency || crdb ? ZQE_SUB_MONEY : 0;
  if (fraction || exponent)
    r.kind = 7;
  else if (value >= -32767 && value <= 32767)
    r.kind = 5;
  else if (value >= 0 && value <= 65535)
    r.kind = 12;
  else if (value >= -2147483647.0 && value <= 2147483647.0)
    r.kind = 6;
  else if (value >= 0 && value <= 4294967295.0)
    r.kind = 13;
  else
    r.kind = 7;
  *out = r;
  return 0;
}

namespace {

// Whether the digits of a mantissa ("123" of "1.23e5") written with an exponent come back
// from the double they read as: the double's shortest form has the same significant digits.
// The value of digits with a point and an exponent (the C locale's form): infinite when it
// is too large for a double, the nearest double otherwise (also when it is subnormal).
double DecimalValue(const std::string& number) { return std::strtod(number.c_str(), nullptr); }

bool DoubleKeepsDigits(const std::string& number, const std::string& significant) {
  const double v = DecimalValue(number);
  if (!std::isfinite(v)) return false;
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (written.ec != std::errc()) return false;
  std::string digits;
  for (const char* p = buf; p < written.ptr && *p != 'e'; ++p)
    if (std::isdigit((unsigned char)*p)) digits += *p;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return significant.empty();
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits == significant;
}

// Whether a number read from the text would not give the text back: a leading zero
// ("08123"), a plus sign before the number, a whole number of more than 15 digits, a fraction
// with more significant digits than its double keeps, or an exponent where a number would not
// be written with one (a number from 0.0001 up to 10^15 prints without it, so "2E3" is a
// code; "1e-07" and "1e+300" are numbers). Such values are text (codes, phone numbers, long
// identifiers).
bool LosesCharacters(const char* text, const TRANSINFO* t) {
  std::string significant, number;
  bool integerStart = true, leadingZeros = true;
  const char* p = text;
  for (; *p; ++p) {
    const char c = *p;
    if (c == '+') return true;
    if ((c == 'E' || c == 'e') && c != t->Currency) break;
    if (std::isdigit((unsigned char)c)) {
      if (integerStart && c == '0' && std::isdigit((unsigned char)p[1])) return true;
      integerStart = false;
      if (c != '0' || !leadingZeros) leadingZeros = false, significant += c;
      number += c;
    } else if (t->Decimal && c == t->Decimal) {
      integerStart = false;
      number += '.';
    }
  }
  const bool whole = number.find('.') == std::string::npos && !*p;
  if (*p) {
    // The exponent: its sign, then its digits.
    ++p;
    number += 'e';
    if (*p == '+' || *p == '-') number += *p++;
    while (std::isdigit((unsigned char)*p)) number += *p++;
    const double size = std::fabs(DecimalValue(number));
    if (size == 0 || !std::isfinite(size) || (size >= 1e-4 && size < 1e15)) return true;
  }
  if (significant.size() <= 15) return false;
  // Long whole numbers are identifiers; a fraction is a number when the double keeps it.
  if (whole) return true;
  const size_t last = significant.find_last_not_of('0');
  significant.erase(last == std::string::npos ? 0 : last + 1);
  return !DoubleKeepsDigits(number, significant);
}

}  // namespace

bool ReadsAsNumber(const char* text, NumberRead* out, const TRANSINFO* t) {
  NumberRead n;
  if (!text || !*text || ReadNumber(text, &n, t) || LosesCharacters(text, t)) return false;
  *out = n;
  return true;
}

void FetchScanFormats(ScanFormats* f) {
  FmtGetDefFormat(8, &f->date);
  FmtGetDefFormat(11, &f->time);
  FmtGetDefFormat(13, &f->logical);
  FmtGetDefFormat(15, &f->timestamp);
}

void ClassifyValue(const TRANSINFO* t, const char* value, ZqeFieldDesc* d, const ScanFormats& f) {
  const bool fresh = d->type == kNone;
  WORD cls = fresh ? kDate : d->type;
  for (;;) {
    switch (cls) {
      case kDate: {
        LONG v;
        if (ParseDate(&v, nullptr, value, f.date) == 0) return void(d->type = kDate);
        cls = fresh ? kTime : kStamp;
        break;
      }
      case kTime: {
        LONG v;
        if (ParseTime(&v, nullptr, value, f.time) == 0) return void(d->type = kTime);
        cls = kStamp;
        break;
      }
      case kStamp: {
        double v;
        if (ParseTimeStamp(&v, nullptr, value, f.timestamp) == 0) return void(d->type = kStamp);
        if (!fresh) return void(d->type = kAlpha);
        cls = kLogical;
        break;
      }
      case kLogical: {
        WORD v;
        if (ParseBool(&v, nullptr, value, f.logical) == 0) return void(d->type = kLogical);
        cls = kShort;
        break;
      }
      case kShort:
      case kLong: {
        NumberRead n;
        if (ReadNumber(value, &n, t) || LosesCharacters(value, t)) return void(d->type = kAlpha);
        if (n.money) {
          cls = kMoney;
        } else if (cls == kShort && n.kind == 5) {
          return void(d->type = kShort);
        } else if (cls == kLong && (n.kind == 5 || n.kind == 6 || n.kind == 12)) {
          return void(d->type = kLong);
        } else {
          cls = cls == kShort ? kLong : kNumber;
        }
        break;
      }
      case kMoney:
      case kNumber: {
        NumberRead n;
        if (ReadNumber(value, &n, t) || LosesCharacters(value, t)) return void(d->type = kAlpha);
        d->type = n.money ? kMoney : cls;
        if (n.decimals > d->units2) d->units2 = SHORT(n.decimals);
        if (n.textLength - n.decimals > SHORT(d->length)) d->length = WORD(n.textLength - n.decimals);
        return;
      }
      default: return void(d->type = kAlpha);
    }
  }
}

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A UTF-8 text made ANSI in place (a character ANSI lacks becomes the default character).
void Utf8ToAnsi(char* text, int size) {
  WCHAR wide[64];
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 64);
  if (n <= 0) return;
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, nullptr, nullptr);
  text[size - 1] = 0;
}

void DefaultName(int number, char* name, UINT stringId) {
  char pattern[64] = "";
  APloadStringA(nullptr, stringId, pattern, sizeof pattern);
  if (!pattern[0]) std::strcpy(pattern, "FIELD%03d");
  char ansi[64];
  std::snprintf(ansi, sizeof ansi, pattern, number);
  char oem[64];
  VNMansiToOem(ansi, oem);
  std::snprintf(name, 32, "%s", oem);
}

}  // namespace

void ResolveFieldTypes(const TRANSINFO* t, ZqeFieldDesc* fields, int count) {
  const bool native = BdtIsVandrelType(t->TableType) != 0;
  const bool dbase = BdtIsdBaseType(t->TableType) != 0;
  for (int i = 0; i < count; ++i) {
    ZqeFieldDesc& d = fields[i];
    d.fieldNum = WORD(i + 1);
    if (!d.name[0]) DefaultName(i + 1, d.name, 19022);
    int width = d.units1;
    // Text longer than a text field of the destination holds goes to a memo, kept whole.
    if (d.type == kAlpha && width > (dbase ? 254 : 255)) {
      d.type = ZQE_FLD_BLOB, d.subType = ZQE_SUB_MEMO, d.units1 = 0, d.units2 = 0;
      continue;
    }
    const int floatWidth = [&] {
      int w = std::max(width, int(d.length) + d.units2);
      if (dbase && w > 19) w = t->TableType == BDT_DBASE3 ? 19 : 20;
      return w;
    }();
    const WORD cls = d.type;
    d.subType = 0;
    if (native) {
      static const WORD kNative[] = {257, 260, 270, 268, 269, 261, 267, 259, 258, 257};
      d.type = kNative[cls <= 9 ? cls : 9];
      if (cls == kNone)
        d.units1 = 1;
      else if (cls == kAlpha)
        d.units1 = SHORT(Clamp(width, 1, 255));
    } else if (dbase) {
      switch (cls) {
        case kNone: d.type = 513, d.units1 = 1; break;
        case kDate: d.type = 517; break;
        case kLogical: d.type = 516; break;
        case kTime:
        case kStamp:
        case kAlpha: d.type = 513, d.units1 = SHORT(Clamp(width, 1, 254)); break;
        case kShort:
        case kLong: d.type = 514, d.units2 = 0; break;
        default: d.type = 518, d.units1 = SHORT(floatWidth); break;
      }
    } else {
      switch (cls) {
        case kNone: d.type = ZQE_FLD_ALPHA, d.units1 = 1; break;
        case kDate: d.type = ZQE_FLD_DATE; break;
        case kLogical: d.type = ZQE_FLD_LOGICAL; break;
        case kTime: d.type = ZQE_FLD_TIME; break;
        case kStamp: d.type = ZQE_FLD_TIMESTAMP; break;
        case kShort: d.type = ZQE_FLD_SHORT; break;
        case kLong: d.type = ZQE_FLD_LONG; break;
        case kMoney: d.type = ZQE_FLD_NUMBER, d.subType = ZQE_SUB_MONEY, d.units1 = SHORT(floatWidth); break;
        case kNumber: d.type = ZQE_FLD_NUMBER, d.units1 = SHORT(floatWidth); break;
        default: d.type = ZQE_FLD_ALPHA, d.units1 = SHORT(width < 1 ? 1 : width); break;
      }
    }
  }
  // Unique names (compared with case): a letter appended while there is room, else the
  // earlier field takes its default name.
  const size_t limit = native ? 25 : 10;
  char letter = 'A';
  for (int j = 0; j < count; ++j)
    for (int k = j + 1; k < count; ++k) {
      if (std::strcmp(fields[j].name, fields[k].name) != 0) continue;
      size_t n = std::strlen(fields[k].name);
      if (n < limit && n < 31) {
        fields[k].name[n] = letter;
        fields[k].name[n + 1] = 0;
        letter = letter == 'Z' ? 'a' : letter == 'z' ? 'A' : char(letter + 1);
      } else {
        DefaultName(j + 1, fields[j].name, 19022);
      }
    }
}

// ---- The delimited scan -------------------------------------------------------------------

namespace {

enum DelimClass { kOther = 0, kSep = 1, kDelim = 2, kEol = 3, kBlank = 4, kEnd = 5 };

struct DelimReader {
  const BYTE* data;
  size_t size;
  size_t pos = 0;
  BYTE classes[256] = {};
  DelimReader(const BYTE* d, size_t n, const TRANSINFO* t) : data(d), size(n) {
    classes[' '] = kBlank;
    classes['\r'] = classes['\n'] = kEol;
    if (t->Delimiter) classes[BYTE(t->Delimiter)] = kDelim;
    if (t->Separator) classes[BYTE(t->Separator)] = kSep;
    if (BYTE(t->Separator) != '\t') classes[BYTE('\t')] = kBlank;
    if (t->Delimiter) classes[0] = kOther;
  }
  // No delimiter lies from here to the end of data of this size: a record whose delimited
  // value starts past it is a plain line, found without searching the rest again.
  mutable size_t noDelimiterFrom = SIZE_MAX, noDelimiterSize = 0;
  int Class() const { return pos >= size ? kEnd : classes[data[pos]]; }
  int ClassAt(size_t p) const { return p >= size ? kEnd : classes[data[p]]; }
  void SkipBlanks() {
    while (Class() == kBlank) ++pos;
  }
  void SkipLine() {
    while (pos < size && data[pos] != '\n') ++pos;
  }
};

// Where the record that starts at `p` ends, as the engine's text driver reads it: at the first
// CR or LF outside a delimited value. A delimited value starts with the delimiter as the first
// byte of a field (after spaces) and ends at a delimiter followed by spaces and then the
// separator, a line end or the data's end; two delimiters stand for one, and line ends inside
// it are part of the value. A delimited value the data ends inside makes the record a plain
// line. *separators counts the separators outside delimited values.
size_t RecordEnd(const DelimReader& r, size_t p, int* separators = nullptr) {
  const size_t from = p;
  auto lineEnd = [&] {
    size_t q = from;
    while (q < r.size && r.ClassAt(q) != kEol) ++q;
    return q;
  };
  int seps = 0;
  bool fieldStart = true;
  while (p < r.size && r.ClassAt(p) != kEol) {
    const int c = r.ClassAt(p);
    if (fieldStart && r.data[p] == ' ') {
      ++p;
      continue;
    }
    if (fieldStart && c == kDelim) {
      ++p;
      for (;;) {
        const bool known = r.noDelimiterSize == r.size && p >= r.noDelimiterFrom;
        const size_t searched = p;
        if (known) p = r.size;
        while (p < r.size && r.ClassAt(p) != kDelim) ++p;
        if (p >= r.size) {
          r.noDelimiterSize = r.size;
          r.noDelimiterFrom = std::min(known ? r.noDelimiterFrom : searched, searched);
          p = lineEnd();
          seps = 0;
          for (size_t q = from; q < p; ++q) seps += r.ClassAt(q) == kSep;
          if (separators) *separators = seps;
          return p;
        }
        if (r.ClassAt(p + 1) == kDelim) {
          p += 2;
          continue;
        }
        size_t q = p + 1;
        while (q < r.size && r.data[q] == ' ') ++q;
        const int next = r.ClassAt(q);
        if (next == kEnd || next == kSep || next == kEol) {
          p = q;
          break;
        }
        ++p;
      }
      fieldStart = false;
      continue;
    }
    fieldStart = c == kSep;
    seps += c == kSep;
    ++p;
  }
  if (separators) *separators = seps;
  return p;
}

// The fields of the first record: 1 + its separators outside delimited values; 0 when the
// data holds no LF.
int CountFields(const DelimReader& r) {
  if (!std::memchr(r.data + r.pos, '\n', r.size - r.pos)) return 0;
  int separators = 0;
  RecordEnd(r, r.pos, &separators);
  return 1 + separators;
}

// One value of a line: its text, whether it was delimited, and whether it ended the line.
struct Value {
  std::string text;
  bool delimited = false;
  bool present = false;
};

// Reads the next field of the record (the reader's data ends with the record); false at the
// record's end (nothing read).
bool ReadField(DelimReader& r, Value& v, bool& lineDone) {
  v = Value{};
  r.SkipBlanks();
  int c = r.Class();
  if (c == kEnd || c == kEol) {
    lineDone = true;
    return false;
  }
  if (c == kSep) {
    ++r.pos;
    return true;  // an empty field
  }
  v.present = true;
  if (c == kDelim) {
    v.delimited = true;
    ++r.pos;
    for (;;) {
      const size_t from = r.pos;
      while (r.Class() != kDelim && r.Class() != kEnd) ++r.pos;
      v.text.append(reinterpret_cast<const char*>(r.data + from), r.pos - from);
      if (r.Class() == kEnd) {  // the record ends inside the value
        lineDone = true;
        return true;
      }
      ++r.pos;  // the delimiter
      if (r.Class() == kDelim) {  // two stand for one
        v.text += char(r.data[r.pos - 1]);
        ++r.pos;
        continue;
      }
      const size_t after = r.pos;
      r.SkipBlanks();
      const int n = r.Class();
      if (n == kSep) {
        ++r.pos;
        return true;
      }
      if (n == kEol || n == kEnd) {
        lineDone = true;
        return true;
      }
      // A delimiter inside the value that does not close it is part of it.
      v.text += char(r.data[after - 1]);
      r.pos = after;
    }
  }
  size_t from = r.pos;
  while (r.Class() != kSep && r.Class() != kEol && r.Class() != kEnd) ++r.pos;
  v.text.assign(reinterpret_cast<const char*>(r.data + from), r.pos - from);
  if (r.Class() == kSep)
    ++r.pos;
  else
    lineDone = true;
  return true;
}

void SkipLineEnds(DelimReader& r) {
  while (r.Class() == kEol) ++r.pos;
}

}  // namespace

WORD ScanDelimitedBytes(TRANSINFO* t, const BYTE* data, size_t size, ZqeFieldDesc** fields, int* count,
                        LONG lineLimit) {
  *fields = nullptr;
  *count = 0;
  ScanFormats formats;
  FetchScanFormats(&formats);
  const size_t mark = MarkLength(data, size);
  const bool utf8 = IsUtf8Text(t, data, size);
  DelimReader r(data, size, t);
  r.pos = mark;
  while (r.Class() == kEol || r.Class() == kBlank) ++r.pos;
  if (r.Class() == kEnd) return ReportError(t, BDTERR_CANTPARSE);
  int n = CountFields(r);
  if (n <= 0) return ReportError(t, BDTERR_CANTPARSE);
  if (n > 4096) n = 4096;
  auto* list = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(sizeof(ZqeFieldDesc) * size_t(n))));
  if (!list) return ReportError(t, BDTERR_NOMEMORY);
  std::memset(list, 0, sizeof(ZqeFieldDesc) * size_t(n));
  *fields = list;
  *count = n;
  LONG lines = 0;
  // Each record is read by a reader whose data ends with the record.
  const size_t whole = r.size;
  auto nextRecord = [&] {
    r.pos = r.size;
    r.size = whole;
    SkipLineEnds(r);
  };
  if (t->FieldNamesFromFirst) {
    r.size = RecordEnd(r, r.pos);
    int i = 0;
    for (;;) {
      while (r.Class() == kBlank) ++r.pos;
      if (r.Class() == kEol || r.Class() == kEnd) break;
      size_t from = r.pos;
      if (r.Class() == kDelim) {
        from = ++r.pos;
        while (r.Class() != kDelim && r.Class() != kEnd) ++r.pos;  // to the record's end at most
      } else {
        while (r.Class() != kSep && r.Class() != kEol && r.Class() != kEnd) ++r.pos;
      }
      std::string name(reinterpret_cast<const char*>(data + from), std::min<size_t>(r.pos - from, 25));
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (i < n) {
        char conv[64];
        std::snprintf(conv, sizeof conv, "%s", name.c_str());
        if (utf8) Utf8ToAnsi(conv, sizeof conv);
        if (utf8 || t->TextCharSet == 1) VNMansiToOem(conv, conv);
        std::snprintf(list[i].name, sizeof list[i].name, "%s", conv);
      }
      ++i;
      if (r.Class() == kDelim) ++r.pos;
      while (r.Class() == kBlank) ++r.pos;
      if (r.Class() == kSep) ++r.pos;
    }
    nextRecord();
    lines = 1;
  }
  while (r.Class() != kEnd && (lineLimit <= 0 || lines < lineLimit)) {
    ++lines;
    r.size = RecordEnd(r, r.pos);
    int i = 0;
    bool lineDone = false;
    Value v;
    while (!lineDone) {
      if (!ReadField(r, v, lineDone)) break;
      if (!v.present) {
        ++i;
        if (i >= n) break;
        continue;
      }
      if (i < n) {
        ZqeFieldDesc& d = list[i];
        const SHORT width = SHORT(std::min<size_t>(v.text.size(), 32767));
        if (width > d.units1) d.units1 = width;
        if (v.delimited && t->DelimitAllFields == 0)
          d.type = kAlpha;
        else if (!v.text.empty())
          ClassifyValue(t, v.text.c_str(), &d, formats);
      }
      ++i;
      if (i >= n) break;
    }
    nextRecord();
  }
  ResolveFieldTypes(t, list, n);
  return 0;
}

WORD ScanDelimited(TRANSINFO* t, ZqeFieldDesc** fields, int* count, LONG lineLimit) {
  *fields = nullptr;
  *count = 0;
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  std::vector<BYTE> data;
  if (!ReadWhole(full, data)) return ReportError(t, BDTERR_CANTOPENFILE);
  return ScanDelimitedBytes(t, data.data(), data.size(), fields, count, lineLimit);
}

// ---- Fixed-length text ------------------------------------------------------------------------

namespace {

// The lines of a text as the fixed-length reader cuts them: at CR or LF, and at most 2336
// bytes each; CR and LF after a line are skipped.
template <typename F>
void ForEachLine(const BYTE* data, size_t size, LONG limit, F f) {
  size_t p = 0;
  LONG lines = 0;
  while (p < size && (limit <= 0 || lines < limit)) {
    size_t from = p;
    while (p < size && data[p] != '\r' && data[p] != '\n' && p - from < kReadLine) ++p;
    f(data + from, p - from);
    ++lines;
    while (p < size && (data[p] == '\r' || data[p] == '\n')) ++p;
  }
}

void ColumnClasses(const TRANSINFO* t, BYTE classes[256]) {
  for (int b = 0; b < 256; ++b) {
    BYTE k;
    if (b == ' ')
      k = 0x01;
    else if (b >= '1' && b <= '9')
      k = 0x02;
    else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 128)
      k = 0x04;
    else if (b == '0')
      k = 0x80;
    else
      k = 0x08;
    classes[b] = k;
  }
  classes[BYTE('$')] = classes[BYTE('(')] = classes[BYTE(')')] = classes[BYTE('+')] = 0x10;
  classes[BYTE(',')] = classes[BYTE('-')] = 0x30;
  classes[BYTE('.')] = 0x70;
  classes[BYTE('/')] = 0x20;
  classes[BYTE(':')] = 0x40;
  classes[BYTE('A')] = classes[BYTE('P')] = classes[BYTE('M')] = 0x44;
  classes[BYTE('E')] = classes[BYTE('e')] = 0x14;
  if (t->Currency) classes[BYTE(t->Currency)] |= 0x10;
  if (t->Thousands) classes[BYTE(t->Thousands)] |= 0x10;
  if (t->Decimal) classes[BYTE(t->Decimal)] |= 0x10;
}

}  // namespace

WORD GuessFixedBytes(TRANSINFO* t, const BYTE* data, size_t size, ZqeFieldDesc** fields, int* count, LONG lineLimit) {
  *fields = nullptr;
  *count = 0;
  const size_t mark = MarkLength(data, size);
  data += mark;
  size -= mark;
  BYTE classes[256];
  ColumnClasses(t, classes);
  std::vector<BYTE> profile(16001, 0);
  ForEachLine(data, size, lineLimit, [&](const BYTE* line, size_t n) {
    for (size_t i = 0; i < n && i < 16000; ++i) profile[i] |= classes[line[i]];
  });
  struct Col {
    int start, width;
  };
  std::vector<Col> cols;
  size_t c = 0;
  while (c < 16000 && profile[c] && cols.size() < 255) {
    while (c < 16000 && profile[c] == 0x01) ++c;
    if (c >= 16000 || !profile[c]) break;
    size_t start = c;
    while (c < 16000 && (profile[c] & 0x90) && c - start < 25) ++c;
    while (c < 16000 && (profile[c] & 0x12) && c - start < 25) ++c;
    if (c == start) {
      while (c < 16000 && (profile[c] & 0x7C) && c - start < 255) ++c;
      while (c < 16000 && profile[c] == 0x01 && c - start < 255) ++c;
      if (c == start) ++c;  // a column of no kind that starts a field: one column
    }
    cols.push_back({int(start), int(c - start)});
  }
  if (cols.empty()) return ReportError(t, BDTERR_SPARSE);
  auto* list = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(sizeof(ZqeFieldDesc) * cols.size())));
  if (!list) return ReportError(t, BDTERR_NOMEMORY);
  std::memset(list, 0, sizeof(ZqeFieldDesc) * cols.size());
  for (size_t k = 0; k < cols.size(); ++k) {
    list[k].fieldNum = WORD(k + 1);
    list[k].units1 = SHORT(cols[k].width);
    list[k].length = WORD(cols[k].width);
    list[k].offset = WORD(cols[k].start);
  }
  *fields = list;
  *count = int(cols.size());
  return 0;
}

WORD ScanFixedBytes(TRANSINFO* t, const BYTE* data, size_t size, ZqeFieldDesc* fields, int count, LONG lineLimit) {
  const size_t mark = MarkLength(data, size);
  data += mark;
  size -= mark;
  ScanFormats formats;
  FetchScanFormats(&formats);
  std::vector<WORD> lengths(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    fields[i].type = kNone;
    fields[i].subType = 0;
    fields[i].units2 = 0;
    lengths[size_t(i)] = fields[i].length;
  }
  ForEachLine(data, size, lineLimit, [&](const BYTE* line, size_t n) {
    for (int i = 0; i < count; ++i) {
      size_t from = fields[i].offset, len = lengths[size_t(i)];
      if (from >= n) continue;
      if (from + len > n) len = n - from;
      std::string v(reinterpret_cast<const char*>(line + from), len);
      while (!v.empty() && (v.back() == ' ' || v.back() == 0)) v.pop_back();
      if (v.empty()) continue;
      ClassifyValue(t, v.c_str(), &fields[i], formats);
    }
  });
  ResolveFieldTypes(t, fields, count);
  for (int i = 0; i < count; ++i) {
    fields[i].length = lengths[size_t(i)];
    if (fields[i].units1 > SHORT(lengths[size_t(i)])) fields[i].units1 = SHORT(lengths[size_t(i)]);
  }
  return 0;
}

WORD GuessFixedColumns(TRANSINFO* t, ZqeFieldDesc** fields, int* count, LONG lineLimit) {
  *fields = nullptr;
  *count = 0;
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  std::vector<BYTE> data;
  if (!ReadWhole(full, data)) return ReportError(t, BDTERR_CANTOPENFILE);
  return GuessFixedBytes(t, data.data(), data.size(), fields, count, lineLimit);
}

WORD ScanFixed(TRANSINFO* t, ZqeFieldDesc* fields, int count, LONG lineLimit) {
  char full[MAX_PATH + 1];
  if (WORD r = ResolveFileName(t, t->FileName, full)) return r;
  std::vector<BYTE> data;
  if (!ReadWhole(full, data)) return ReportError(t, BDTERR_CANTOPENFILE);
  return ScanFixedBytes(t, data.data(), data.size(), fields, count, lineLimit);
}

}  // namespace xfer
