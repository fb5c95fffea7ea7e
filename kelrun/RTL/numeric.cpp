// Shared steps of the numeric value classes: property records, the floating-point guard, the
// mathematical error flag, payload readers and the operand state steps.
#include "RTL/numeric.h"
#include "coresvc/bitmap.h"
#include <cfenv>
#include <cmath>
#include <cstdio>
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/routines.h"
#include "windows.h"
#include "zqe/zqe.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include <cstdlib>

// Set to 1 by kelFloatCheckMath, and returned to 0 by kelFloatBegin or by kelMathErrorPending when
// it reports the error.
std::int32_t kelMathErrorFlag = 0;

// The assigned bit is inverted on the way: a state of 0 gives 0x4, while assigned and blank
// together give 0x1. The tests are independent, so several record flags can be set at once.
std::int32_t kelStateToValuePropFlags(std::uint8_t state) {
  std::int32_t f = 0;
  if (!(state & kelFlagAssigned)) f |= kelRec::Unassigned;
  if (state & kelFlagBlank) f |= kelRec::Blank;
  if (state & kelFlagError) f |= kelRec::Failed;
  return f;
}

// Fills in everything but the datum, which stays zero until the caller stores it. The clearing has
// to come first, and it drops any pointer the record held without freeing it, so the record must
// own nothing on entry.
void kelNewValueProp(std::uint8_t* record, const kelDatum* v, std::int32_t type, int formatKind) {
  std::memset(record, 0, kelRec::Size);
  kelRec::setWord(record, kelRec::Flags, kelStateToValuePropFlags(v->flags));
  kelRec::setWord(record, kelRec::Type, type);
  kelRec::setFormat(record, fmtGetDefaultFormat(formatKind));
}

namespace {
// False means the type has no numeric reading, and the output is then left untouched. Every 32-bit
// payload fits a double exactly, so no digits are lost before the range checks in
// kelFillFromValueProp.
bool numericRecord(const std::uint8_t* r, double* out) {
  switch (kelRec::word(r, kelRec::Type)) {
    case kelRec::Logical: *out = kelRec::word(r, kelRec::Data) != 0 ? 1 : 0; return true;
    case kelRec::Short:
    // Type 13 is read like a Short: just the two bytes at the datum count, whatever follows them.
    case 13: *out = kelRec::shortDatum(r); return true;
    case kelRec::Long: *out = kelRec::word(r, kelRec::Data); return true;
    case kelRec::Float:
    case kelRec::Double:
    case kelRec::Stamp: *out = kelRec::doubleDatum(r); return true;
    // A date is its day number and a time its milliseconds, as the promotion of numbers reads them.
    case kelRec::Date:
    case kelRec::Time: *out = kelRec::word(r, kelRec::Data); return true;
    default: return false;
  }
}
// Logs and returns, unlike kelValueError, which raises. The conversions below follow it with an
// answer of 0, so the caller learns of the failure from that answer.
void logCode(int code) {
  kelScriptError e{kelMsgClass, code};
  kelLogWarning(e);
}

// kelRec has no name for this type number. The list of opaque types further down repeats it as a
// plain 12.
constexpr std::int32_t kPointType = 12;
// Whether the format catalogue is there: its built-in formats have handles then.
bool catalogueExists() {
  // Starting from 0 makes a call that stores no handle count as a missing catalogue.
  WORD h = 0;
  FmtGetDefFormat(FMT_SLOT_NUMBER, &h);
  return h != 0;
}
// The datum starts at byte 22, which is not aligned for a pointer, so the address is copied out
// bytewise rather than read through a cast. The result means something for memo records alone.
RichTextStore* recordStore(const std::uint8_t* r) {
  RichTextStore* s = nullptr;
  std::memcpy(&s, r + kelRec::Data, sizeof s);
  return s;
}
// For an empty string the loop never runs and the answer is true, so empty and blank texts take
// the same path.
bool onlySpaces(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}
// A text read as a value of the wanted type by the format of a handle; without the catalogue
// (no handles exist) by the default of the type. An empty text (or one of blanks) gives blank.
int textToRecord(const std::uint8_t* source, std::uint8_t* out, std::int32_t wanted, int format) {
  // The string must live as long as the pointer taken from it on the next line, so it is kept in a
  // local.
  const std::string held = kelRecordText(source);
  const char* text = held.c_str();
  // Comes before the switch, so a blank text gives a blank record for every type handled here,
  // text and memo included. The datum is already zero from the caller's clearing.
  if (onlySpaces(text)) {
    kelRec::setWord(out, kelRec::Flags, kelRec::Blank);
    return 1;
  }
  const bool byHandle = catalogueExists();
  const WORD h = WORD(format);
  DWORD code = 0;
  switch (wanted) {
    case kelRec::Logical: {
      WORD b = 0;
      code = byHandle ? ParseBool(&b, nullptr, text, h) : kelPrsBool(&b, nullptr, text, "");
      kelRec::setWord(out, kelRec::Data, b ? 1 : 0);
      break;
    }
    case kelRec::Short: {
      SHORT n = 0;
      code = byHandle ? ParseShortInt(&n, nullptr, text, h) : kelPrsShortInt(&n, nullptr, text, "");
      // The value is sign-extended to a full word, so -1 reads back as -1 through both shortDatum
      // and word.
      kelRec::setWord(out, kelRec::Data, n);
      break;
    }
    case kelRec::Long: {
      LONG n = 0;
      code = byHandle ? ParseLongInt(&n, nullptr, text, h) : kelPrsLongInt(&n, nullptr, text, "");
      kelRec::setWord(out, kelRec::Data, n);
      break;
    }
    case kelRec::Float:
    case kelRec::Double: {
      double d = 0;
      code = byHandle ? ParseDouble(&d, nullptr, text, h) : kelPrsDouble(&d, nullptr, text, "");
      kelRec::setDouble(out, d);
      break;
    }
    case kelRec::Date: {
      LONG n = 0;
      code = byHandle ? ParseDate(&n, nullptr, text, h) : kelPrsDate(&n, nullptr, text, "");
      kelRec::setWord(out, kelRec::Data, n);
      break;
    }
    case kelRec::Time: {
      LONG n = 0;
      code = byHandle ? ParseTime(&n, nullptr, text, h) : kelPrsTime(&n, nullptr, text, "");
      kelRec::setWord(out, kelRec::Data, n);
      break;
    }
    case kelRec::Stamp: {
      double d = 0;
      code = byHandle ? ParseTimeStamp(&d, nullptr, text, h) : kelPrsTimeStamp(&d, nullptr, text, "");
      kelRec::setDouble(out, d);
      break;
    }
    case kelRec::Text:
    // Returns at once, because no parser code has to be examined. Only the characters pass through
    // here, so formatting is lost when a memo becomes a text.
    case kelRec::Memo: return kelCopyTextRecord(out, text, wanted) ? 1 : (logCode(34822), 0);
    default: {
      kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
      e.text = "Converting this value";
      kelRaise(e);
    }
  }
  if (code) {
    // The cases store their value before the code is looked at. Clearing the last 10 bytes (32 -
    // 22) removes what a failed parser left, while type, flags and format stay.
    std::memset(out + kelRec::Data, 0, kelRec::Size - kelRec::Data);
    logCode(int(code));
    return 0;
  }
  return 1;
}
// A value of a record written as text in the record's own format (the default of its type
// without the catalogue).
int recordToText(const std::uint8_t* source, std::uint8_t* out, std::int32_t wanted) {
  char buffer[256] = "";
  const bool byHandle = catalogueExists();
  const WORD h = WORD(kelRec::format(source));
  DWORD code = 0;
  switch (kelRec::word(source, kelRec::Type)) {
    case kelRec::Logical: {
      WORD b = kelRec::word(source, kelRec::Data) != 0 ? 1 : 0;
      code = byHandle ? FormatBool(buffer, b, h) : kelFmtBool(buffer, b, "");
      break;
    }
    case kelRec::Short:
    case 13: {
      SHORT n = kelRec::shortDatum(source);
      code = byHandle ? FormatShortInt(buffer, nullptr, n, h) : kelFmtShortInt(buffer, nullptr, n, "");
      break;
    }
    case kelRec::Long: {
      LONG n = kelRec::word(source, kelRec::Data);
      code = byHandle ? FormatLongInt(buffer, nullptr, n, h) : kelFmtLongInt(buffer, nullptr, n, "");
      break;
    }
    case kelRec::Float:
    case kelRec::Double: {
      // All significant digits, as the format allows them.
      double d = kelRec::doubleDatum(source);
      DWORD all = 0;
      code = byHandle ? FormatDouble(buffer, &all, d, h) : kelFmtDouble(buffer, &all, d, "");
      break;
    }
    case kelRec::Date: {
      LONG n = kelRec::word(source, kelRec::Data);
      code = byHandle ? FormatDate(buffer, nullptr, n, h) : kelFmtDate(buffer, nullptr, n, "");
      break;
    }
    case kelRec::Time: {
      LONG n = kelRec::word(source, kelRec::Data);
      code = byHandle ? FormatTime(buffer, nullptr, n, h) : kelFmtTime(buffer, nullptr, n, "");
      break;
    }
    case kelRec::Stamp: {
      double d = kelRec::doubleDatum(source);
      code = byHandle ? FormatTimeStamp(buffer, nullptr, d, h) : kelFmtTimeStamp(buffer, nullptr, d, "");
      break;
    }
    default: {
      kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
      e.text = "Converting this value";
      kelRaise(e);
    }
  }
  buffer[sizeof buffer - 1] = '\0';
  if (code) {
    logCode(int(code));
    return 0;
  }
  // The buffer is local, so the record gets an allocated copy that it owns.
  if (!kelCopyTextRecord(out, buffer, wanted)) {
    logCode(34822);
    return 0;
  }
  return 1;
}
}  // namespace

// Anything that is not a memo is treated as holding a character pointer, so calling this on a
// number would take its bytes for an address. The result is a copy, independent of the record.
std::string kelRecordText(const std::uint8_t* r) {
  if (kelRec::word(r, kelRec::Type) == kelRec::Memo) return kelMemoStoreText(recordStore(r));
  const char* text = nullptr;
  std::memcpy(&text, r + kelRec::Data, sizeof text);
  return text ? text : "";
}

bool kelOwnRecordCopy(const std::uint8_t* from, std::uint8_t* to) {
  std::memcpy(to, from, kelRec::Size);
  // The bitwise copy shares the source's pointer. Dropping the ownership flag before anything can
  // fail means that freeing the target after a failed copy releases nothing of the source's.
  kelRec::setWord(to, kelRec::Flags, kelRec::word(from, kelRec::Flags) & ~kelRec::Owns);
  const std::int32_t type = kelRec::word(from, kelRec::Type);
  if (type == kelRec::Memo) {
    RichTextStore* copy = kelCopyMemoStore(recordStore(from));
    if (!copy) return false;
    kelRec::setWord(to, kelRec::Flags, kelRec::word(to, kelRec::Flags) | kelRec::Owns);
    std::memcpy(to + kelRec::Data, &copy, sizeof copy);
    return true;
  }
  // Other types keep the copied datum without ownership. A bitmap pointer is therefore shared, and
  // the source must outlive the copy.
  if (type != kelRec::Text) return true;
  const char* text = nullptr;
  std::memcpy(&text, from + kelRec::Data, sizeof text);
  return kelCopyTextRecord(to, text ? text : "", type);
}

// The allocation comes before any write, which is what leaves the record unchanged on failure.
// Data already owned is not released here, so the record must own nothing beforehand, and the text
// must not be null.
bool kelCopyTextRecord(std::uint8_t* r, const char* text, std::int32_t type) {
  std::size_t n = std::strlen(text);
  if (type == kelRec::Memo) {
    RichTextStore* store = kelNewMemoStore(text, n);
    if (!store) return false;
    kelRec::setWord(r, kelRec::Type, type);
    kelRec::setWord(r, kelRec::Flags, kelRec::word(r, kelRec::Flags) | kelRec::Owns);
    std::memcpy(r + kelRec::Data, &store, sizeof store);
    return true;
  }
  // One byte more for the terminator: "abc" has n = 3 and takes 4 bytes. The block comes from
  // malloc because kelFreeValueProp gives it back with free.
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return false;
  std::memcpy(copy, text, n + 1);
  kelRec::setWord(r, kelRec::Type, type);
  kelRec::setWord(r, kelRec::Flags, kelRec::word(r, kelRec::Flags) | kelRec::Owns);
  std::memcpy(r + kelRec::Data, &copy, sizeof copy);
  return true;
}

// The record conversion of the data services: numbers among the numeric types, dates, times
// and timestamps among each other, texts into values by a format and values into texts.
// Pictures, OLE objects and binary data convert into nothing else.
int kelFillFromValueProp(const std::uint8_t* source, std::uint8_t* out, std::int32_t wanted, int format) {
  std::int32_t flags = kelRec::word(source, kelRec::Flags);
  if (flags & kelRec::Unassigned) kelValueError(kelMsgClass, 34832);
  // The source's type is read after this clearing, so source and output must be different records.
  // An output that owned something would lose it here without a release.
  std::memset(out, 0, kelRec::Size);
  kelRec::setWord(out, kelRec::Type, wanted);
  kelRec::setFormat(out, format);
  // Tested before any pair of types is refused, so a blank picture still converts to a blank
  // number.
  if (flags & kelRec::Blank) {
    kelRec::setWord(out, kelRec::Flags, kelRec::Blank);
    return 1;
  }
  // Dates, times and timestamps among each other, by the engine's encodings.
  std::int32_t type = kelRec::word(source, kelRec::Type);
  bool calendar = type == kelRec::Date || type == kelRec::Time || type == kelRec::Stamp;
  // Both sides must be calendar types. A date wanted as text or as a number falls through to the
  // later branches.
  if (calendar && (wanted == kelRec::Date || wanted == kelRec::Time || wanted == kelRec::Stamp)) {
    LONG date = 0, time = 0;
    double stamp = 0;
    if ((type == kelRec::Date && wanted == kelRec::Time) || (type == kelRec::Time && wanted == kelRec::Date)) {
      logCode(34835);  // a date holds no time of day, a time no day
      return 0;
    }
    // Decoding also checks the stamp, so even a stamp wanted as a stamp is refused when it cannot
    // be decoded.
    if (type == kelRec::Stamp) {
      if (ZqeTimeStampDecode(kelRec::doubleDatum(source), &date, &time) != ZQE_OK) {
        logCode(33555);
        return 0;
      }
      stamp = kelRec::doubleDatum(source);
    } else if (type == kelRec::Date) {
      date = kelRec::word(source, kelRec::Data);
      // Encoding is tried only when a stamp is wanted; a date wanted as a date is copied without
      // that check. The time part is 0, the start of the day.
      if (wanted == kelRec::Stamp && ZqeTimeStampEncode(date, 0, &stamp) != ZQE_OK) {
        logCode(33555);
        return 0;
      }
    } else {
      time = kelRec::word(source, kelRec::Data);
      stamp = time;  // on the day that contributes nothing to a timestamp
    }
    if (wanted == kelRec::Stamp)
      kelRec::setDouble(out, stamp);
    else
      kelRec::setWord(out, kelRec::Data, wanted == kelRec::Date ? date : time);
    return 1;
  }
  // A point has a text form: "(x,y)".
  if (type == kPointType && (wanted == kelRec::Text || wanted == kelRec::Memo)) {
    // The two coordinates are 32-bit words at bytes 22 and 26 of the record.
    POINT p{kelRec::word(source, kelRec::Data), kelRec::word(source, kelRec::Data + 4)};
    char buffer[256] = "";
    DWORD code = FormatLongPoint(buffer, nullptr, p);
    if (code) {
      logCode(int(code));
      return 0;
    }
    if (!kelCopyTextRecord(out, buffer, wanted)) {
      logCode(34822);
      return 0;
    }
    return 1;
  }
  if ((type == kelRec::Text || type == kelRec::Memo) && wanted == kPointType) {
    POINT p{0, 0};
    DWORD code = ParseLongPoint(&p, nullptr, kelRecordText(source).c_str());
    if (code) {
      logCode(int(code));
      return 0;
    }
    kelRec::setWord(out, kelRec::Data, p.x);
    kelRec::setWord(out, kelRec::Data + 4, p.y);
    return 1;
  }
  // Points, pictures, OLE objects and binary data convert into nothing else.
  auto opaque = [](std::int32_t t) { return t == 10 || t == 11 || t == 12 || t == 20; };
  // Must stay below the point and text branches, or those would be refused too, since 12 is in the
  // list. It also stops a text wanted as a picture here with a logged code; textToRecord would
  // raise instead.
  if (opaque(type) || opaque(wanted)) {
    logCode(34835);
    return 0;
  }
  // A memo into a memo is a copy of its store, with its formatting.
  if (type == kelRec::Memo && wanted == kelRec::Memo) {
    if (!kelOwnRecordCopy(source, out)) {
      logCode(34822);
      return 0;
    }
    // The copy replaced the whole output, including the format stored at the start, so the wanted
    // handle is set again.
    kelRec::setFormat(out, format);
    return 1;
  }
  // Text sources go first, so text to text takes this branch and a text of spaces becomes blank
  // rather than being copied.
  if (type == kelRec::Text || type == kelRec::Memo) return textToRecord(source, out, wanted, format);
  if (wanted == kelRec::Text || wanted == kelRec::Memo) return recordToText(source, out, wanted);
  double d;
  // What remains should be numeric. An unknown source type raises, while a value out of range is
  // only logged.
  if (!numericRecord(source, &d)) {
    kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
    e.text = "Converting this value";
    kelRaise(e);
  }
  switch (wanted) {
    // Any nonzero value counts as true, 0.4 included. A NaN is neither below nor above 0 and gives
    // 0.
    case kelRec::Logical: kelRec::setWord(out, kelRec::Data, (d < 0 || d > 0) ? 1 : 0); return 1;
    case kelRec::Short:
      // Written as a negated range so that a NaN, for which both comparisons are false, is refused
      // as well. The cast cuts toward zero: -3.7 gives -3, while 32767.5 is already out of range.
      if (!(d >= -32768.0 && d <= 32767.0)) break;
      kelRec::setWord(out, kelRec::Data, std::int32_t(std::int16_t(d)));
      return 1;
    case kelRec::Long:
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) break;
      kelRec::setWord(out, kelRec::Data, std::int32_t(d));
      return 1;
    case kelRec::Float:
    case kelRec::Double:
    case kelRec::Stamp: kelRec::setDouble(out, d); return 1;
    case kelRec::Date:
    case kelRec::Time:
      // Open bounds one beyond the 32-bit range: 2147483647.5 passes and is cut to 2147483647,
      // though the Long case above refuses it.
      if (!(d > -2147483649.0 && d < 2147483648.0)) break;
      kelRec::setWord(out, kelRec::Data, std::int32_t(d));
      return 1;
    default: {
      kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
      e.text = "Converting this value";
      kelRaise(e);
    }
  }
  // Reached by the breaks of the range checks. The output keeps its type and format with a zero
  // datum, so the caller has to go by the answer 0.
  logCode(34834);
  return 0;
}

// Freeing a record leaves it empty and blank.
// Not built: the design-object runtime, which allocates the data that records of texts,
// pictures and OLE objects own; no record made here owns any, so there is nothing more to free.
void kelFreeValueProp(std::uint8_t* record) {
  // The type chooses the release routine, and each branch asks for the ownership flag, so a lent
  // pointer is left to its owner.
  std::int32_t type = kelRec::word(record, kelRec::Type);
  if ((kelRec::word(record, kelRec::Flags) & kelRec::Owns) && type == kelRec::Text) {
    char* text = nullptr;
    std::memcpy(&text, record + kelRec::Data, sizeof text);
    std::free(text);
  } else if ((kelRec::word(record, kelRec::Flags) & kelRec::Owns) && type == kelRec::Memo) {
    kelFreeMemoStore(recordStore(record));
  } else if ((kelRec::word(record, kelRec::Flags) & kelRec::Owns) && type == kelRec::Graphic) {
    BitmapRec* bitmap = nullptr;
    std::memcpy(&bitmap, record + kelRec::Data, sizeof bitmap);
    Bitmap_free(bitmap);
  }
  // With the ownership flag gone, freeing the same record a second time releases nothing.
  std::memset(record, 0, kelRec::Size);
  kelRec::setWord(record, kelRec::Flags, kelRec::Blank);
}

// Reading takes the error back: after one failure the first call answers 1 and the next answers 0.
int kelMathErrorPending() {
  if (kelMathErrorFlag != 1) return 0;
  kelMathErrorFlag = 0;
  return 1;
}

// The exception flags alone: feclearexcept stores and reloads the whole x87 environment,
// which costs more than the computation it guards. The x87 flags are cleared too, for a
// library function that computes on the x87 unit.
void kelFloatClearStatus() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned csr;
  __asm__ volatile("fnclex\n\tstmxcsr %0" : "=m"(csr) : : "memory");
  // Clears the sticky exception bits and leaves the exception masks and the rounding mode in the
  // same register as they were.
  csr &= ~unsigned(FE_ALL_EXCEPT);
  __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory");
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// Call this before the computation. The status bits accumulate, so without it the checks below
// would report an earlier overflow or domain error.
void kelFloatBegin() {
  kelFloatClearStatus();
  kelMathErrorFlag = 0;
}

void kelFloatCheckOverflow() {
  if (std::fetestexcept(FE_OVERFLOW)) kelValueError(kelMsgClass, 34834);
}

void kelOverflowError() { kelValueError(kelMsgClass, 34834); }

void kelMathError(const char* name) {
  kelScriptError e{kelMsgClass, 34848};
  e.text = name;
  e.number = 27545;
  kelRaise(e);
}

void kelFloatCheckMath(const char* name) {
  int status = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW);
  // The flag is set before the overflow raise below, so if both kinds occur it stays 1 until
  // kelFloatBegin. Overflow wins: Exp(1000) gives 34834, while Ln(0), a pole, gives 34848. An
  // underflow counts as a mathematical error too.
  if (status & (FE_INVALID | FE_DIVBYZERO | FE_UNDERFLOW)) kelMathErrorFlag = 1;
  if (status & FE_OVERFLOW) kelValueError(kelMsgClass, 34834);
  // The flag is taken back before the raise, so whoever handles the error finds it at 0.
  if (kelMathErrorPending()) kelMathError(name);
}

// Shifting by 52 and masking with 0x7FF leaves the exponent and drops the sign, so -0.0 gives
// true. For 1.0 the exponent is 0x3FF and the answer false.
bool kelIsZeroOrSubnormal(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return ((bits >> 52) & 0x7FF) == 0;
}

// The class id decides the cast, so it must match the object's real layout. Number, DateTime and
// Currency hold doubles and answer false, with the output left untouched.
bool kelIntegerPayload(const kelDatum* v, std::int64_t* out) {
  switch (v->classId) {
    case kelClassSmallInt: *out = static_cast<const kelSmallInt*>(v)->value; return true;
    case kelClassLongInt: *out = static_cast<const kelLongInt*>(v)->value; return true;
    case kelClassLogical: *out = static_cast<const kelLogical*>(v)->value; return true;
    case kelClassDate: *out = static_cast<const kelDate*>(v)->value; return true;
    case kelClassTime: *out = static_cast<const kelTime*>(v)->value; return true;
    default: return false;
  }
}

double kelDoubleOf(const kelDatum* v) {
  std::int64_t n;
  if (kelIntegerPayload(v, &n)) return double(n);
  switch (v->classId) {
    case kelClassNumber: return static_cast<const kelNumber*>(v)->value;
    case kelClassDateTime: return static_cast<const kelDateTime*>(v)->value;
    // Currency is stored in millionths: 1250000 reads as 1.25. kelMoneyEncode is the way back.
    case kelClassCurrency: return static_cast<const kelMoney*>(v)->value / 1000000.0;
    default: kelValueInternalError(34818, __FILE__, __LINE__);
  }
}

void kelExpectClass(const kelDatum* v, unsigned classId) {
  if (v->classId != classId) kelValueInternalError(34818, __FILE__, __LINE__);
}

// On true the result is already marked assigned, and the operator must still store its payload. On
// false it must stop, either because the state step answered 0 or because the result is blank and
// thereby settled.
bool kelStartBinary(kelDatum* l, kelDatum* r, kelDatum* z, int kind) {
  if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
    kelSetPlainAssigned(z);
    return true;
  }
  return kelResolveOperandStates(l, r, z, kind) != 0 && !kelIsBlank(z);
}

bool kelStartUnary(kelDatum* x, kelDatum* z, int kind) {
  if (kelIsPlainAssigned(x)) {
    kelSetPlainAssigned(z);
    return true;
  }
  return kelResolveOperandState(x, z, kind) != 0 && !kelIsBlank(z);
}

// A blank result returns before the clearing, so dividing by zero raises nothing there. Otherwise
// the result is cleared first, so no old value survives the error.
int kelDivideByZero(kelDatum* z) {
  if (kelIsBlank(z)) return 1;
  kelClear(z);
  kelValueError(kelMsgClass, 34849);
}

// A Logical is written directly, keeping its other flag bits such as the fixed class; other
// classes go through their own assignLong.
int kelStoreTruth(kelDatum* z, bool b) {
  if (z->classId == kelClassLogical) {
    static_cast<kelLogical*>(z)->value = b ? 1 : 0;
    kelSetStateFlags(z, std::uint8_t((z->flags | kelFlagAssigned) & ~kelFlagError));
    return 1;
  }
  return kelAssignLong(z, b ? 1 : 0);
}

int kelConvertStart(kelDatum* s, kelDatum* t) {
  if (!kelCheckSelf(s, t)) return 0;
  // A free target takes over the source's class instead of converting. With equal classes the
  // answer is 1, and the caller stores the payload itself.
  if (!kelIsFixedClass(t) && t->classId != s->classId) {
    kelClear(t);
    // Copies the whole object at the source's size, class identity included, so the target's
    // storage must be large enough. The target is cleared first because its old contents are
    // overwritten bytewise.
    std::memcpy(static_cast<void*>(t), static_cast<const void*>(s), std::size_t(kelObjectSize(s)));
    // The copy also brought the source's flags. The target must not inherit a fixed class from it
    // and is marked as owning its storage.
    t->flags = std::uint8_t((t->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
    return 2;
  }
  return 1;
}

void kelConvertRefused(kelDatum* s, kelDatum* t) {
  kelResultConversionError(t, s, t->classId, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);  // not reached: flags 0 raise
}

int kelConvertIntoUIObject(kelDatum* s, kelDatum* t) { return kelCallProperty(kelSlotPutPropertyAny, t, 88, s); }

void kelWriteDump(kelDatum* v, const char* payloadText) {
  char text[160];
  const kelClassDescription* d = kelClassDescriptionOf(v);
  kelFormatStateDump(v, d ? d->name : "", text, sizeof text);
  OutputDebugStringA(text);
  // With no flags set, the state part is the whole dump, and not even the line end below is
  // written.
  if (v->flags == 0) return;
  if (kelIsAssigned(v) && payloadText)
    OutputDebugStringA(payloadText);
  else
    OutputDebugStringA("\r\n");
}

// Rounds halves upward, not away from zero: 0.0078125 scales to 7812.5 and gives 7813, while
// -0.0078125 gives -7812. An infinite amount raises like an overflow; a NaN passes through.
double kelMoneyEncode(double x) {
  // An overflow of the scaling leaves an infinity, which floor keeps.
  volatile double scaled = std::floor(x * 1000000.0 + 0.5);
  if (std::isinf(scaled)) kelValueError(kelMsgClass, 34834);
  return scaled;
}

int kelAssignHeld(kelDatum* result, kelDatum* value, int flags) {
  // Only this one bit is saved, so the other flags that the store changes remain changed
  // afterwards.
  std::uint8_t fixed = result->flags & kelFlagFixedClass;
  result->flags |= kelFlagFixedClass;
  int r;
  try {
    r = kelAssign(result, value, flags);
  } catch (...) {
    // The bit is restored on the error path as well. Without this, a raise inside the store would
    // leave a free result fixed to its class for later assignments.
    result->flags = std::uint8_t((result->flags & ~kelFlagFixedClass) | fixed);
    throw;
  }
  result->flags = std::uint8_t((result->flags & ~kelFlagFixedClass) | fixed);
  return r;
}
