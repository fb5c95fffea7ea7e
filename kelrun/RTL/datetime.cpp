// DateTime: the engine's timestamp, how a Date or a Time becomes one, its arithmetic and
// comparisons on the stored number, and the methods hour, minute, second and milliSec with the
// procedures DateTime and CurrentDateTime.
#include <cstdio>
#include <cstdlib>
#include "coresvc/fmtdef.h"
#include "RTL/numeric.h"
#include "RTL/payload.h"
#include "RTL/numprocs.h"
#include "zqe/zqe.h"
#include "RTL/olevariant.h"

namespace krdatetime {
using D = kelDatum;
const kelClassDescription kDateTimeDesc{kelClassDateTime, "DateTime"};

double stamp(const D* v) { return static_cast<const kelDateTime*>(v)->value; }
// The number counts milliseconds, as kelDateTimeSetTimePart shows by storing a time's milliseconds
// directly. Like the Date's setter, this leaves the state flags alone.
void setStamp(D* v, double d) { static_cast<kelDateTime*>(v)->value = d; }

// The right operand as a number: a timestamp, an integer or a Number.
double operand(D* r) { return kelDoubleOf(r); }

enum Op { Add, Sub, SubRev, Mul, Div, DivRev };
// The arithmetic stores through the result's assignDouble: its result is never blank, a blank
// operand counting as 0.0; only a division by zero stores nothing.
template <Op O>
int stampOp(D* l, D* r, D* z) {
  // The class of z is not checked here, in contrast to stampNegate, because the result is stored
  // by kelAssignDouble and not written as a DateTime payload.
  if (!kelCheckOperands(l, r, z)) return 1;
  double a = stamp(l), b = operand(r);
  double v;
  switch (O) {
    case Add: v = a + b; break;
    case Sub: v = a - b; break;
    case SubRev: v = b - a; break;
    case Mul: v = a * b; break;
    case Div:
      if (b == 0.0) return kelDivideByZero(z);
      v = a / b;
      break;
    default:
      // Reversed division divides by the receiver, so the zero test moves to a.
      if (a == 0.0) return kelDivideByZero(z);
      v = b / a;
      break;
  }
  return kelAssignDouble(z, v);
}

template <int Kind>
int stampCompare(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckComparison)) return 1;
  // Both sides are read as DateTime with no class test, so only slots with a DateTime on the right
  // may hold this. The doubles are compared exactly: 1000.5 and 1000 are different.
  double a = stamp(l), b = stamp(r);
  return kelStoreTruth(z, kelCompareAs<Kind>(a, b));
}

int stampNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, kelClassDateTime);
  setStamp(z, -stamp(x));
  return 1;
}

// Steps look at no state bits and check no overflow.
template <int Sign>
int byOne(D* v) {
  // One step is one millisecond, not one day as for a Date.
  setStamp(v, stamp(v) + Sign);
  return 1;
}
template <int Sign>
int step(D* v, D* s) {
  // A fraction is kept: a Number of 0.5 moves the stamp by half a millisecond, where a Date's step
  // would truncate it to 0.
  setStamp(v, stamp(v) + Sign * operand(s));
  return 1;
}

const kelClassDescription* desc(D*) { return &kDateTimeDesc; }
int size(D*) { return 14; }
// Clearing comes before the change to the base table. With bit 0 of flags set the memory is freed
// as well, which requires a value allocated with malloc.
void destructor(D* v, int flags) {
  kelClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clear(D* v) {
  setStamp(v, 0.0);
  kelSetUnassigned(v);
}
// Accepts any double without a range test, so a stored stamp need not be one the engine can
// decode. Code that splits a stamp has to test the decoder's status, as dump and clockOf do.
int assignDouble(D* v, double d) {
  setStamp(v, d);
  kelSetPlainAssigned(v);
  return 1;
}
int assignLong(D* v, std::int32_t n) { return assignDouble(v, n); }
void blank(D* v) {
  assignDouble(v, 0.0);
  v->flags |= kelFlagBlank;
}
void null(D* v) { assignDouble(v, 0.0); }
void dump(D* v) {
  LONG date = 0, time = 0;
  WORD month = 0, day = 0, hour = 0, minute = 0, ms = 0;
  SHORT year = 0;
  char text[96];
  // Decoding takes two stages: the stamp into a day and a time of day, then the time into hour,
  // minute and milliseconds of the minute.
  if (ZqeTimeStampDecode(stamp(v), &date, &time) == ZQE_OK && ZqeTimeDecode(time, &hour, &minute, &ms) == ZQE_OK) {
    ZqeDateDecode(date, &month, &day, &year);
    std::snprintf(text, sizeof text, "[%u/%u/%d %u:%02u:%02u.%03u]\r\n", unsigned(month), unsigned(day), int(year),
                  unsigned(hour), unsigned(minute), unsigned(ms / 1000), unsigned(ms % 1000));
  } else {
    // Seventeen significant digits are enough to identify the stored double exactly.
    std::snprintf(text, sizeof text, "[%.17g]\r\n", stamp(v));
  }
  kelWriteDump(v, text);
}
struct Traits {
  static constexpr unsigned classId = kelClassDateTime;
  static constexpr std::int32_t ownType = kelRec::Stamp, wantedType = kelRec::Stamp;
  static constexpr int formatKind = 9;
  static constexpr bool nullFromCalendar = false;
  static int storeOwn(D* v, std::uint8_t* p) { return assignDouble(v, kelRec::doubleDatum(p)); }
  static int storeConverted(D* v, const std::uint8_t* out) { return assignDouble(v, kelRec::doubleDatum(out)); }
  static void copy(D* s, D* t) { setStamp(t, stamp(s)); }
  // A DateTime offers the shared templates no direct conversion of its own into another class.
  static bool convertOther(D*, D*) { return false; }
};
int assignValueProp(D* v, std::uint8_t* p, int flags) { return kelPayloadAssignValueProp<Traits>(v, p, flags); }
int assignString(D* v, const char* text) {
  std::uint8_t r[kelRec::Size] = {};
  kelSetTextRecord(r, text);
  return assignValueProp(v, r, 0);
}
void toValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, kelRec::Stamp, 9);
  kelRec::setDouble(record, stamp(v));
}
int intoDateTime(D* s, D* t) { return kelPayloadInto<Traits>(s, t); }
void convertInto(D* s, D* t) { kelPayloadConvertInto<Traits>(s, t); }

int formatValue(D* v, const char* spec, char* buffer, int size) {
  double d = stamp(v);
  return kelFormatThrough(buffer, size, [&](char* out) { return kelFmtTimeStamp(out, nullptr, d, spec); });
}

#define KS(f) kelAsSlot(&f)
const kelSlotTable kDateTimeTable = [] {
  kelSlotTable t{};
  KEL_FILL_VALUE_SLOTS(t);
  t.slot[kelSlotFormatValue] = kelAsSlot(&formatValue);
  // These two slots are how another class fills a DateTime: the Date's convertOther calls the
  // first one on its target.
  t.slot[kelSlotSetDatePart] = KS(kelDateTimeSetDatePart);
  t.slot[kelSlotSetTimePart] = KS(kelDateTimeSetTimePart);
  t.slot[37] = KS(intoDateTime);
  t.slot[kelSlotIncrementByOne] = KS(byOne<1>);
  t.slot[kelSlotDecrementByOne] = KS(byOne<-1>);
  for (int s : {52, 55, 57, 58, 60}) t.slot[s] = KS(step<1>);
  // Each slot is 11 above its partner in the increment list; the subtraction slots below are
  // likewise 30 above those for addition.
  for (int s : {63, 66, 68, 69, 71}) t.slot[s] = KS(step<-1>);
  for (int s : {73, 94, 81, 87}) t.slot[s] = KS(stampOp<Add>);
  for (int s : {103, 124, 111, 117}) t.slot[s] = KS(stampOp<Sub>);
  t.slot[kelSlotOpSubtractReversed] = KS(stampOp<SubRev>);
  t.slot[kelSlotOpMultiplySame] = KS(stampOp<Mul>);
  t.slot[kelSlotOpDivideSame] = KS(stampOp<Div>);
  t.slot[kelSlotOpDivideReversed] = KS(stampOp<DivRev>);
  // The entries are told apart by position, so their order must stay as it is.
  const kelSlot fns[6] = {KS(stampCompare<kelOpGreater>),      KS(stampCompare<kelOpLess>),
                          KS(stampCompare<kelOpGreaterEqual>), KS(stampCompare<kelOpLessEqual>),
                          KS(stampCompare<kelOpEqual>),        KS(stampCompare<kelOpNotEqual>)};
  kelFillCompareSlots(t, fns, {10});  // and with a DateTime
  t.slot[kelSlotOpNegateSame] = KS(stampNegate);
  t.slot[326] = KS(stampNegate);
  kelFillVariantSlots(t, kelClassDateTime);
  return t;
}();
#undef KS

// The time part of a timestamp: hour, minute and milliseconds of the minute.
struct Clock {
  // The zeros are what the methods return when a receiver has no readable time.
  WORD hour = 0, minute = 0, ms = 0;
};
bool clockOf(double value, Clock* c) {
  LONG date = 0, time = 0;
  if (ZqeTimeStampDecode(value, &date, &time) != ZQE_OK) return false;
  return ZqeTimeDecode(time, &c->hour, &c->minute, &c->ms) == ZQE_OK;
}
int storeSmall(D* result, int n) {
  kelRetype(result, kelClassSmallInt);
  if (result->classId != kelClassSmallInt) kelResultClassError(result, kelClassSmallInt);
  return kelAssignLong(result, n);
}
// Writes the payload directly, so v must already be a DateTime; kelProcNow makes sure of that
// first.
void setNow(D* v) {
  double now = 0;
  ZqeTimeStampEncode(FmtGetToday(), FmtGetNow(), &now);
  setStamp(v, now);
  kelMarkAssigned(v);
}
}  // namespace krdatetime

void kelInitDateTime(kelDatum* v) { kelInitHeader(v, &krdatetime::kDateTimeTable, kelClassDateTime, 0x01, sizeof(kelDateTime)); }

// Replaces the whole stamp with midnight of the given day, so a time of day held before is lost.
// The argument is read as a Date without a test, and a day that cannot be encoded raises 33555
// before t changes.
int kelDateTimeSetDatePart(kelDatum* t, kelDatum* date) {
  double value = 0;
  if (ZqeTimeStampEncode(static_cast<kelDate*>(date)->value, 0, &value) != ZQE_OK) kelValueError(kelMsgClass, 33555);
  return krdatetime::assignDouble(t, value);
}

// The engine's day of month 1, day 0, year 1 contributes nothing to a timestamp: the time's
// milliseconds are the timestamp.
int kelDateTimeSetTimePart(kelDatum* t, kelDatum* time) {
  std::int32_t ms = static_cast<kelTime*>(time)->value;
  // 86400000 is 24 * 60 * 60 * 1000, the first value past the day; 86399999 is 23:59:59.999. A
  // time of 01:02:03.004 is stored as 3723004.
  if (ms < 0 || ms >= 86400000) kelValueError(kelMsgClass, 33555);
  return krdatetime::assignDouble(t, double(ms));
}

// Number 0 is the hour, 1 the minute, 2 the second, and other numbers give the milliseconds. The
// first two raise for a receiver that does not convert, while the rest answer 0.
int kelDateTimeMethod(int number, kelDatum* receiver, kelDatum* result) {
  kelClearErrorStack();
  kelDateTime temp;
  kelInitDateTime(&temp);
  krdatetime::Clock c;
  if (number <= 1) {
    // hour and minute: a receiver that is no timestamp is a bad parameter.
    if (!kelAssign(&temp, receiver, 4))
      kelParameterError("DateTime", "Method", number ? "Minute" : "Hour", "value", 27433, 0);
    krdatetime::clockOf(temp.value, &c);
    return krdatetime::storeSmall(result, number ? c.minute : c.hour);
  }
  // An unconvertible or unassigned receiver skips the decoding and leaves the clock at its zeros.
  if (kelAssign(&temp, receiver, 0) && kelIsAssigned(&temp)) krdatetime::clockOf(temp.value, &c);
  // The clock has no seconds field, so both answers come from the milliseconds of the minute:
  // 45250 gives second 45 and millisecond 250.
  return krdatetime::storeSmall(result, number == 2 ? c.ms / 1000 : c.ms % 1000);
}

int kelProcDateTimeOf(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  if (!kelCheckSelf(value, result)) return 0;
  kelRetype(result, kelClassDateTime);
  if (result->classId != kelClassDateTime) kelResultClassError(result, kelClassDateTime);
  // By now the result has been retyped, so after a failed conversion it is a DateTime and no
  // longer of its earlier class.
  if (!kelAssignHeld(result, value, 4)) {
    kelParameterError("DateTime", "Proc", "DateTime", "value", 27433, 0);
    return 0;
  }
  return 1;
}

int kelProcNow(kelDatum* result) {
  kelClearErrorStack();
  kelRetype(result, kelClassDateTime);
  // A result that cannot become a DateTime gives 0 here, where kelProcDateTimeOf raises a class
  // error.
  if (result->classId != kelClassDateTime) return 0;
  krdatetime::setNow(result);
  return 1;
}
