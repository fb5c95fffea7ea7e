// Time: a time of day in the engine's encoding (milliseconds since midnight), never wrapped at
// midnight; its steps, arithmetic, comparisons, conversions and the procedures Time, TimeTick
// and DateTimeTick.
#include <cstdio>
#include <cstdlib>
#include "coresvc/fmtdef.h"
#include "RTL/numeric.h"
#include "RTL/payload.h"
#include "RTL/numprocs.h"
#include "zqe/zqe.h"
#include "RTL/olevariant.h"

namespace krtimes {
using D = kelDatum;
// Implements the Time value as a signed 32-bit count of milliseconds, reached through a slot table
// that is built once and installed by the initialiser. Arithmetic between two Times is done in 64
// bits and wrapped to 32, while arithmetic with other classes goes through double and raises an
// error when out of range. Assignments and arithmetic results end in one set-value operation that
// also resets the state flags; steps write the bare count instead. Conversions from and to other
// classes go through shared payload templates, which a traits type adapts to Time. The procedures
// at the end retype their result before storing into it.
const kelClassDescription kTimeDesc{kelClassTime, "Time"};

// The cast is unchecked, so the value must already be a Time.
std::int32_t ms(const D* v) { return static_cast<const kelTime*>(v)->value; }
void setMs(D* v, std::int32_t n) { static_cast<kelTime*>(v)->value = n; }
// Keeps the low 32 bits: 2147483647 + 1 comes out as -2147483648, with no error.
std::int32_t wrap(std::int64_t n) { return std::int32_t(std::uint32_t(std::uint64_t(n))); }
// A double-precision result truncated toward zero; one that has no 32-bit time is the overflow.
std::int32_t truncated(double d) {
  // Both bounds lie one outside the 32-bit range and are exclusive, so 2147483647.9 still passes
  // and truncates to 2147483647. The negated test also catches a NaN, which fails both
  // comparisons.
  if (!(d > -2147483649.0 && d < 2147483648.0)) kelValueError(kelMsgClass, 34834);
  return std::int32_t(d);
}
// The set-value operation: assigned, blank and failed cleared.
int setValue(D* v, std::int32_t n) {
  setMs(v, n);
  kelSetPlainAssigned(v);
  return 1;
}

// In the Rev forms the right operand comes first: SubRev is r - l and DivRev is r / l.
enum Op { Add, Sub, SubRev, Mul, Div, DivRev };
// The result is stored through its set-value operation: a blank operand counts as 0 and the
// result is never blank, except where a division by zero stores nothing.
template <Op O>
int timeOp(D* l, D* r, D* z) {
  if (!kelCheckOperands(l, r, z)) return 1;
  kelExpectClass(z, kelClassTime);
  // Widened to 64 bits so that even a product of two Times cannot overflow before it is wrapped:
  // 65536 * 65536 is 4294967296 and wraps to 0.
  std::int64_t a = ms(l);
  if (r->classId == kelClassTime) {
    std::int64_t b = ms(r);
    switch (O) {
      case Add: return setValue(z, wrap(a + b));
      case Sub: return setValue(z, wrap(a - b));
      case SubRev: return setValue(z, wrap(b - a));
      case Mul: return setValue(z, wrap(a * b));
      case Div:
        if (b == 0) return kelDivideByZero(z);
        // Dividing as doubles avoids the integer overflow of -2147483648 / -1, which becomes the
        // range error instead. The quotient is stored as milliseconds: 7 / 2 gives 3.
        return setValue(z, truncated(double(a) / double(b)));
      default:
        if (a == 0) return kelDivideByZero(z);
        return setValue(z, truncated(double(b) / double(a)));
    }
  }
  // With another class on the right, fractions take part until the final truncation: 1000 * 1.5
  // gives 1500. Too large a result raises an error here, where two Times would wrap.
  double x = kelDoubleOf(r);
  switch (O) {
    case Add: return setValue(z, truncated(double(a) + x));
    case Sub: return setValue(z, truncated(double(a) - x));
    case SubRev: return setValue(z, truncated(x - double(a)));
    case Mul: return setValue(z, truncated(double(a) * x));
    case Div:
      if (x == 0.0) return kelDivideByZero(z);
      return setValue(z, truncated(double(a) / x));
    default:
      if (a == 0) return kelDivideByZero(z);
      return setValue(z, truncated(x / double(a)));
  }
}

// Compares the signed counts, so a negative Time sorts before midnight. Both operands are read as
// Times.
template <int Kind>
int timeCompare(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckComparison)) return 1;
  std::int32_t a = ms(l), b = ms(r);
  return kelStoreTruth(z, kelCompareAs<Kind>(a, b));
}

int timeNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, kelClassTime);
  // Widened before negating, since -2147483648 has no positive 32-bit counterpart; it wraps back
  // to itself.
  setMs(z, wrap(-std::int64_t(ms(x))));
  return 1;
}

// Steps change only the time.
template <int Sign>
int byOne(D* v) {
  setMs(v, wrap(std::int64_t(ms(v)) + Sign));
  return 1;
}
template <int Sign>
int step(D* v, D* s) {
  if (s->classId == kelClassNumber) {
    // The fraction is dropped after the step, not before: 1000 less 0.5 is 999.5 and gives 999,
    // while 1000 plus 0.5 stays 1000.
    setMs(v, truncated(double(ms(v)) + Sign * static_cast<kelNumber*>(s)->value));
    return 1;
  }
  std::int64_t n;
  if (!kelIntegerPayload(s, &n)) kelValueInternalError(34818, __FILE__, __LINE__);
  setMs(v, wrap(std::int64_t(ms(v)) + Sign * n));
  return 1;
}

const kelClassDescription* desc(D*) { return &kTimeDesc; }
int size(D*) { return 10; }
// Bit 1 of the flags asks for the storage to be freed as well, which requires memory from malloc.
// The general datum table is put back before that.
void destructor(D* v, int flags) {
  kelClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clear(D* v) {
  setMs(v, 0);
  kelSetUnassigned(v);
}
int assignLong(D* v, std::int32_t n) { return setValue(v, n); }
int assignDouble(D* v, double d) { return setValue(v, truncated(d)); }
// The flag has to be set last, because the set-value operation clears it.
void blank(D* v) {
  setValue(v, 0);
  v->flags |= kelFlagBlank;
}
// Null becomes an assigned midnight, not a blank.
void null(D* v) { setValue(v, 0); }
void dump(D* v) {
  char text[64];
  std::int32_t t = ms(v);
  // 3723004 prints as [1:02:03.004], and hours run past 23 because the count is not wrapped at
  // midnight. A negative count is printed whole, since division and remainder would put a sign on
  // several fields.
  if (t >= 0)
    std::snprintf(text, sizeof text, "[%ld:%02ld:%02ld.%03ld]\r\n", long(t / 3600000), long(t / 60000 % 60),
                  long(t / 1000 % 60), long(t % 1000));
  else
    std::snprintf(text, sizeof text, "[%ld ms]\r\n", long(t));
  kelWriteDump(v, text);
}
struct Traits {
  static constexpr unsigned classId = kelClassTime;
  static constexpr std::int32_t ownType = kelRec::Time, wantedType = kelRec::Time;
  static constexpr int formatKind = 8;
  static constexpr bool nullFromCalendar = false;
  static int storeOwn(D* v, std::uint8_t* p) { return setValue(v, kelRec::word(p, kelRec::Data)); }
  static int storeConverted(D* v, const std::uint8_t* out) {
    setValue(v, kelRec::word(out, kelRec::Data));
    return 1;
  }
  // Copies the count alone; the flags are not touched here.
  static void copy(D* s, D* t) { setMs(t, ms(s)); }
  static bool convertOther(D* s, D* t) {
    if (t->classId != kelClassDateTime) return false;
    // A DateTime target takes the time through its own slot; true reports the conversion as done.
    kelSlotOf<int (*)(D*, D*)>(t, kelSlotSetTimePart)(t, s);
    return true;
  }
};
int assignValueProp(D* v, std::uint8_t* p, int flags) { return kelPayloadAssignValueProp<Traits>(v, p, flags); }
// The text is wrapped in a record so that it takes the same conversion path as a record
// assignment.
int assignString(D* v, const char* text) {
  std::uint8_t r[kelRec::Size] = {};
  kelSetTextRecord(r, text);
  return assignValueProp(v, r, 0);
}
void toValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, kelRec::Time, 8);
  kelRec::setWord(record, kelRec::Data, ms(v));
}
int intoTime(D* s, D* t) { return kelPayloadInto<Traits>(s, t); }
void convertInto(D* s, D* t) { kelPayloadConvertInto<Traits>(s, t); }

int formatValue(D* v, const char* spec, char* buffer, int size) {
  LONG n = ms(v);
  return kelFormatThrough(buffer, size, [&](char* out) { return kelFmtTime(out, nullptr, n, spec); });
}

#define KS(f) kelAsSlot(&f)
const kelSlotTable kTimeTable = [] {
  kelSlotTable t{};
  // The general fill comes first so that the assignments after it decide the slots they name.
  KEL_FILL_VALUE_SLOTS(t);
  t.slot[kelSlotFormatValue] = kelAsSlot(&formatValue);
  t.slot[38] = KS(intoTime);
  t.slot[kelSlotIncrementByOne] = KS(byOne<1>);
  t.slot[kelSlotDecrementByOne] = KS(byOne<-1>);
  // Steps by a Time (59, and 52 of the own class), a SmallInt, a LongInt and a Number; the
  // decrement by a Time is 70 (the own-class decrement 63 stays the general step).
  for (int s : {52, 55, 57, 58, 59}) t.slot[s] = KS(step<1>);
  for (int s : {66, 68, 69, 70}) t.slot[s] = KS(step<-1>);
  // One function can serve slots for several right-hand classes because timeOp looks at the class
  // of its right operand.
  for (int s : {73, 93, 80, 86}) t.slot[s] = KS(timeOp<Add>);
  for (int s : {103, 123, 110, 116}) t.slot[s] = KS(timeOp<Sub>);
  t.slot[kelSlotOpSubtractReversed] = KS(timeOp<SubRev>);
  t.slot[kelSlotOpMultiplySame] = KS(timeOp<Mul>);
  t.slot[kelSlotOpDivideSame] = KS(timeOp<Div>);
  t.slot[kelSlotOpDivideReversed] = KS(timeOp<DivRev>);
  const kelSlot fns[6] = {KS(timeCompare<kelOpGreater>),      KS(timeCompare<kelOpLess>),
                          KS(timeCompare<kelOpGreaterEqual>), KS(timeCompare<kelOpLessEqual>),
                          KS(timeCompare<kelOpEqual>),        KS(timeCompare<kelOpNotEqual>)};
  kelFillCompareSlots(t, fns, {9});  // and with a Time
  t.slot[kelSlotOpNegateSame] = KS(timeNegate);
  t.slot[325] = KS(timeNegate);
  kelFillVariantSlots(t, kelClassTime);
  return t;
}();
#undef KS

int retypeTo(D* result, unsigned classId) {
  kelRetype(result, classId);
  if (result->classId != classId) kelResultClassError(result, classId);
  return 1;
}
}  // namespace krtimes

void kelInitTime(kelDatum* v) { kelInitHeader(v, &krtimes::kTimeTable, kelClassTime, 0x01, sizeof(kelTime)); }

int kelProcTimeOf(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  if (!kelCheckSelf(value, result)) return 0;
  krtimes::retypeTo(result, kelClassTime);
  if (!kelAssignHeld(result, value, 4)) {
    kelParameterError("Time", "Proc", "Time", "value", 27433, 0);
    return 0;
  }
  return 1;
}

int kelProcTimeNow(kelDatum* result) {
  kelClearErrorStack();
  krtimes::retypeTo(result, kelClassTime);
  // Writing the count leaves the flags alone, so the result must be marked as assigned afterwards.
  krtimes::setMs(result, FmtGetNow());
  kelMarkAssigned(result);
  return 1;
}

int kelProcTimeTick(kelDatum* result) {
  kelClearErrorStack();
  krtimes::retypeTo(result, kelClassLongInt);
  LONG one = 0;
  // The tick is one second in the engine's encoding, 1000 milliseconds, returned as a LongInt.
  ZqeTimeEncode(0, 0, 1, &one);
  return kelAssignLong(result, one);
}

int kelProcDateTimeTick(kelDatum* result) {
  kelClearErrorStack();
  krtimes::retypeTo(result, kelClassNumber);
  LONG t1 = 0, t2 = 0;
  double s1 = 0, s2 = 0;
  ZqeTimeEncode(0, 0, 1, &t1);
  ZqeTimeEncode(0, 0, 2, &t2);
  // Both stamps lie on the same day and one second apart, so the day cancels out and the
  // difference is one second in the stamp's own unit.
  ZqeTimeStampEncode(1, t1, &s1);
  ZqeTimeStampEncode(1, t2, &s2);
  return kelAssignDouble(result, s2 - s1);
}
