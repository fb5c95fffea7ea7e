// Conversions of stored values between field types, for restructures and batch moves. A
// value that has no form in the new type becomes blank and is counted; so is text that
// had to be shortened.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "callbacks.h"
#include "langdrv.h"
#include "maint.h"

namespace zqe {
namespace {

// Groups field types by the form their stored values take, so that Convert dispatches on pairs of
// kinds, not on pairs of types. Types that share a kind may still differ in range or length, which
// is why the target's type and size travel along in Args.
enum class Kind { Alpha, Int, Real, Bcd, Logical, Date, Time, Stamp, Bytes, Memo, Binary, Other };

Kind KindOf(int type, int sub) {
  switch (type) {
    case ZQE_FLD_ALPHA: return Kind::Alpha;
    case ZQE_FLD_SHORT:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_ULONG: return Kind::Int;
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: return Kind::Real;
    case ZQE_FLD_BCD: return Kind::Bcd;
    case ZQE_FLD_LOGICAL: return Kind::Logical;
    case ZQE_FLD_DATE: return Kind::Date;
    case ZQE_FLD_TIME: return Kind::Time;
    case ZQE_FLD_TIMESTAMP: return Kind::Stamp;
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: return Kind::Bytes;
    case ZQE_FLD_BLOB: return sub == ZQE_SUB_MEMO || sub == ZQE_SUB_FMTMEMO ? Kind::Memo : Kind::Binary;
    // A type not listed converts to and from nothing: Convert counts each such value as lost.
    // ConvExpr still passes it through when source and target have the same type, since no call is
    // made then.
    default: return Kind::Other;
  }
}

bool IsNumeric(Kind k) { return k == Kind::Int || k == Kind::Real || k == Kind::Bcd; }

// The integer range of an integer type.
void IntRange(int type, double& lo, double& hi) {
  switch (type) {
    case ZQE_FLD_SHORT:
      lo = -32768;
      hi = 32767;
      break;
    case ZQE_FLD_USHORT:
      lo = 0;
      hi = 65535;
      break;
    case ZQE_FLD_ULONG:
      lo = 0;
      hi = 4294967295.0;
      break;
    default:
      lo = -2147483648.0;
      hi = 2147483647.0;
      break;
  }
}

// A whole text as a number (surrounding blanks allowed).
bool ParseNumber(const char* s, double& out) {
  if (!s) return false;
  while (*s == ' ') s++;
  if (!*s) return false;
  char* end;
  out = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ') end++;
  // Anything after the number except blanks rejects the text, so " 12 " gives 12 while "12 34"
  // fails. The finite test turns away "inf", "nan" and overflows such as "1e999".
  return *end == 0 && std::isfinite(out);
}

// Characters of UTF-8 text; 'keep' bytes hold the first n characters.
size_t Utf8Prefix(const char* s, size_t len, size_t n) {
  size_t i = 0, chars = 0;
  while (i < len && chars < n) {
    unsigned char c = (unsigned char)s[i];
    size_t step = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The lead byte gives the length of the character, and the clamp keeps a sequence cut off at
    // the end from running past len. For "aéz" (4 bytes) and n = 2 the steps are 1 and 2, so 3
    // bytes are kept and é stays whole.
    i = std::min(len, i + step);
    chars++;
  }
  return i;
}

struct Args {
  int fromType, fromSub, toType, toSub, size, places;
};

// Makes the result a blank and counts it in the counter given at registration. Callers must return
// at once, since a later result call would replace the NULL.
void Lost(sqlite3_context* ctx) {
  static_cast<ConvCounter*>(sqlite3_user_data(ctx))->lost++;
  sqlite3_result_null(ctx);
}

// Cuts text to a.size characters, not bytes. A shortened value counts once however much was cut,
// and its beginning is still stored. SQLITE_TRANSIENT makes SQLite copy the bytes, which die with
// the caller's string.
void ResultText(sqlite3_context* ctx, const std::string& s, const Args& a) {
  size_t keep = Utf8Prefix(s.data(), s.size(), size_t(a.size));
  if (keep < s.size()) static_cast<ConvCounter*>(sqlite3_user_data(ctx))->lost++;
  sqlite3_result_text(ctx, s.data(), int(keep), SQLITE_TRANSIENT);
}

// A number into the target's form.
void FromNumber(sqlite3_context* ctx, double d, const std::string& text, const Args& a) {
  switch (KindOf(a.toType, a.toSub)) {
    case Kind::Int: {
      double lo, hi;
      IntRange(a.toType, lo, hi);
      double r = std::nearbyint(d);
      // The range is tested after rounding, so 32767.4 still fits a short as 32767 while 32768 is
      // lost. Written as a negated test, it also rejects a NaN, and it must come before the cast,
      // which is undefined for values out of range.
      if (!(r >= lo && r <= hi)) return Lost(ctx);
      return sqlite3_result_int64(ctx, sqlite3_int64(r));
    }
    case Kind::Real: return sqlite3_result_double(ctx, d);
    case Kind::Bcd: {
      // A precision outside 1 to 32 falls back to 32, and places outside 0 to the precision fall
      // back to 0.
      int prec = a.size < 1 || a.size > 32 ? 32 : a.size;
      int places = a.places < 0 || a.places > prec ? 0 : a.places;
      char buf[128];
      // This bound keeps the formatted text, at most a sign, some 30 digits, a point and 32
      // places, well inside buf. It also stops infinities.
      if (std::fabs(d) >= 1e30) return Lost(ctx);
      std::snprintf(buf, sizeof buf, "%.*f", places, d);
      const char* p = buf[0] == '-' ? buf + 1 : buf;
      const char* dot = std::strchr(p, '.');
      size_t ip = dot ? size_t(dot - p) : std::strlen(p);
      // A lone zero before the point takes no digit of the precision, so 0.25 fits a field of
      // precision 2 with 2 places.
      if (ip == 1 && p[0] == '0') ip = 0;
      // Digits are counted on the rounded text because rounding can add one: with precision 5 and
      // 2 places, 999.999 becomes "1000.00", whose 4 whole digits exceed the 3 available.
      if (int(ip) > prec - places) return Lost(ctx);
      return sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
    }
    case Kind::Alpha: {
      std::string s = text;
      if (s.size() > size_t(a.size)) return Lost(ctx);  // a shortened number would be wrong
      return sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    case Kind::Memo: return sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
    default: return Lost(ctx);
  }
}

// The spelling a number gets in an alpha or memo field. A BCD value keeps its stored text, so its
// digits don't pass through a double; 15 significant digits for reals make 0.1 come out as "0.1",
// not as its nearest binary value.
std::string NumberText(sqlite3_value* v, Kind from) {
  char buf[64];
  if (from == Kind::Int) {
    std::snprintf(buf, sizeof buf, "%lld", (long long)sqlite3_value_int64(v));
    return buf;
  }
  if (from == Kind::Bcd) {
    const char* t = (const char*)sqlite3_value_text(v);
    return t ? t : "";
  }
  std::snprintf(buf, sizeof buf, "%.15g", sqlite3_value_double(v));
  return buf;
}

const LangDriver* DriverOr(const LangDriver* d) { return d ? d : DriverAt(0); }

// A memo carried into the other memo kind. The client converts the bytes in the source
// table's code page into a target of its own; only a whole conversion is written. A pair
// the client does not convert keeps its text.
void MemoKinds(sqlite3_context* ctx, sqlite3_value* v, const Args& a) {
  auto* cc = static_cast<ConvCounter*>(sqlite3_user_data(ctx));
  const char* p = static_cast<const char*>(sqlite3_value_blob(v));
  size_t n = size_t(sqlite3_value_bytes(v));
  // Pure ASCII skips the code page step, both here and on the way back; other text is turned from
  // the stored UTF-8 into the source driver's code page first.
  std::string source = !p              ? std::string()
                       : IsAscii(p, n) ? std::string(p, n)
                                       : Utf8ToDriver(DriverOr(cc->fromLd), p, n);
  std::string target;
  auto type = [](int sub) { return sub == ZQE_SUB_FMTMEMO ? ZQE_BLOBTYPE_FMTMEMO : ZQE_BLOBTYPE_MEMO; };
  switch (ConvertBlob(type(a.fromSub), type(a.toSub), WORD(a.toSub), source, target)) {
    case BlobConversion::NotHere: return sqlite3_result_text(ctx, p ? p : "", int(n), SQLITE_TRANSIENT);
    case BlobConversion::Failed:
      cc->lost++;
      // The empty blob can't be confused with a converted memo, which is set as text even when it
      // is empty. UnmarkedExpr relies on that difference in type.
      if (cc->markFailed) return sqlite3_result_zeroblob(ctx, 0);
      return sqlite3_result_null(ctx);
    case BlobConversion::Converted: break;
  }
  std::string u =
      IsAscii(target.data(), target.size()) ? target : DriverToUtf8(DriverOr(cc->toLd), target.data(), target.size());
  sqlite3_result_text(ctx, u.data(), int(u.size()), SQLITE_TRANSIENT);
}

void Convert(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  // A blank stays blank in the new type and isn't counted as lost.
  if (sqlite3_value_type(v) == SQLITE_NULL) return sqlite3_result_null(ctx);
  Args a{sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]), sqlite3_value_int(argv[3]),
         sqlite3_value_int(argv[4]), sqlite3_value_int(argv[5]), sqlite3_value_int(argv[6])};
  Kind from = KindOf(a.fromType, a.fromSub), to = KindOf(a.toType, a.toSub);
  // Numeric sources are settled here, so the switch below has no cases for them. BCD is stored as
  // text and has to parse first; the other numbers are read directly as doubles.
  if (IsNumeric(from)) {
    double d = from == Kind::Bcd ? 0 : sqlite3_value_double(v);
    if (from == Kind::Bcd && !ParseNumber((const char*)sqlite3_value_text(v), d)) return Lost(ctx);
    return FromNumber(ctx, d, NumberText(v, from), a);
  }
  switch (from) {
    case Kind::Alpha:
    case Kind::Memo: {
      const char* s = (const char*)sqlite3_value_text(v);
      std::string text = s ? s : "";
      if (to == Kind::Alpha) return ResultText(ctx, text, a);
      if (to == Kind::Memo && from == Kind::Memo && a.fromSub != a.toSub) return MemoKinds(ctx, v, a);
      if (to == Kind::Memo) return sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
      if (to == Kind::Binary && from == Kind::Memo)
        return sqlite3_result_blob(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
      if (IsNumeric(to)) {
        double d;
        if (!ParseNumber(text.c_str(), d)) return Lost(ctx);
        // ParseNumber has succeeded, so the text holds at least one character that isn't a blank
        // and both searches find a position.
        size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
        return FromNumber(ctx, d, text.substr(b, e - b + 1), a);
      }
      if (to == Kind::Logical) {
        size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
        std::string w = b == std::string::npos ? "" : text.substr(b, e - b + 1);
        for (const char* t : {"TRUE", "T", "YES", "Y"})
          if (sqlite3_stricmp(w.c_str(), t) == 0) return sqlite3_result_int(ctx, 1);
        for (const char* f : {"FALSE", "F", "NO", "N"})
          if (sqlite3_stricmp(w.c_str(), f) == 0) return sqlite3_result_int(ctx, 0);
        // A text that is empty or all blanks matches no word either, so it ends here and is
        // counted.
        return Lost(ctx);
      }
      if (to == Kind::Date) {
        unsigned m, d;
        int y;
        char tail;
        LONG day;
        // Reads month/day/year. The final %c must find nothing: "1/2/2000 " yields 3 fields and
        // passes, "1/2/2000x" yields 4 and is lost. The encoder then decides whether the date
        // exists.
        if (std::sscanf(text.c_str(), " %u/%u/%d %c", &m, &d, &y, &tail) == 3 &&
            ZqeDateEncode(WORD(m), WORD(d), SHORT(y), &day) == ZQE_OK)
          return sqlite3_result_int(ctx, day);
        return Lost(ctx);
      }
      return Lost(ctx);
    }
    case Kind::Logical: {
      bool on = sqlite3_value_int(v) != 0;
      if (to == Kind::Logical) return sqlite3_result_int(ctx, on);
      if (to == Kind::Alpha || to == Kind::Memo) {
        std::string s = on ? "True" : "False";
        // The word is stored whole or not at all: a field of size 4 takes "True" but loses
        // "False".
        if (to == Kind::Alpha && s.size() > size_t(a.size)) return Lost(ctx);
        return sqlite3_result_text(ctx, s.c_str(), -1, SQLITE_TRANSIENT);
      }
      return Lost(ctx);
    }
    case Kind::Date: {
      LONG day = LONG(sqlite3_value_int64(v));
      if (to == Kind::Date) return sqlite3_result_int(ctx, day);
      // A timestamp counts milliseconds on the same day scale as a date, 86400000 to the day, so
      // day 2 becomes 172800000 at midnight.
      if (to == Kind::Stamp) return sqlite3_result_double(ctx, double(day) * 86400000.0);
      if (to == Kind::Alpha || to == Kind::Memo) {
        WORD m, d;
        SHORT y;
        if (ZqeDateDecode(day, &m, &d, &y) != ZQE_OK) return Lost(ctx);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%u/%u/%d", unsigned(m), unsigned(d), int(y));
        if (to == Kind::Alpha && std::strlen(buf) > size_t(a.size)) return Lost(ctx);
        return sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
      }
      return Lost(ctx);
    }
    case Kind::Time:
      if (to == Kind::Time) return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
      return Lost(ctx);
    case Kind::Stamp: {
      double ts = sqlite3_value_double(v);
      if (to == Kind::Stamp) return sqlite3_result_double(ctx, ts);
      // The floor keeps times before day 0 on the right day: -1 gives day -1, where truncation
      // would give 0. A stamp of 176400000 splits into day 2 here and time 3600000 below.
      if (to == Kind::Date) return sqlite3_result_int64(ctx, sqlite3_int64(std::floor(ts / 86400000.0)));
      if (to == Kind::Time) return sqlite3_result_int64(ctx, sqlite3_int64(std::fmod(ts, 86400000.0)));
      return Lost(ctx);
    }
    case Kind::Bytes:
    case Kind::Binary: {
      if (to != Kind::Bytes && to != Kind::Binary) return Lost(ctx);
      int n = sqlite3_value_bytes(v);
      const void* b = sqlite3_value_blob(v);
      // A binary target takes any length. A bytes target cuts at its size, and the cut value is
      // stored but counted.
      int limit = to == Kind::Binary ? n : a.size;
      if (n > limit) static_cast<ConvCounter*>(sqlite3_user_data(ctx))->lost++;
      return sqlite3_result_blob(ctx, b, std::min(n, limit), SQLITE_TRANSIENT);
    }
    default: return Lost(ctx);
  }
}

}  // namespace

// The fixed count of 7 arguments lets Convert read argv without checking it. No destructor is
// passed, so the counter stays the caller's to free.
bool RegisterConversion(sqlite3* db, ConvCounter* counter) {
  return sqlite3_create_function_v2(db, "zqe_conv", 7, SQLITE_UTF8, counter, Convert, nullptr, nullptr, nullptr) ==
         SQLITE_OK;
}

bool IsBlobConversion(const ZqeFieldDesc& from, const ZqeFieldDesc& to) {
  return KindOf(from.type, from.subType) == Kind::Memo && KindOf(to.type, to.subType) == Kind::Memo &&
         from.subType != to.subType;
}

// The test is on the SQL type, so NULL and text pass through unchanged. When converted is a
// zqe_conv call, a failing value takes the THEN branch and isn't evaluated again, so it is counted
// once.
std::string UnmarkedExpr(const std::string& converted, const std::string& keep) {
  return "CASE WHEN typeof(" + converted + ") = 'blob' THEN " + keep + " ELSE " + converted + " END";
}

std::string ConvExpr(const std::string& col, const ZqeFieldDesc& from, const ZqeFieldDesc& to) {
  bool same = from.type == to.type && KindOf(from.type, from.subType) == KindOf(to.type, to.subType) &&
              !IsBlobConversion(from, to);
  if (same) {
    Kind k = KindOf(to.type, to.subType);
    // Widening needs no call: size 10 to 20 copies the column, while 20 to 10 goes through
    // zqe_conv to be cut and counted.
    if (k == Kind::Alpha || k == Kind::Bytes) same = to.units1 >= from.units1;
    // BCD must match in both precision and places, since the stored text is written with a fixed
    // number of places.
    if (k == Kind::Bcd) same = to.units1 == from.units1 && to.units2 == from.units2;
  }
  if (same) return col;
  char buf[96];
  // The order must match what Convert reads from argv[1] on, with units1 as the size and units2 as
  // the places. Six integers of up to 11 characters plus separators need 80 bytes, so buf is large
  // enough.
  std::snprintf(buf, sizeof buf, ", %d, %d, %d, %d, %d, %d)", from.type, from.subType, to.type, to.subType, to.units1,
                to.units2);
  return "zqe_conv(" + col + buf;
}

}  // namespace zqe
