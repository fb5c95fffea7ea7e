// Date: the engine's day number, its arithmetic on day numbers, and the calendar methods and
// procedures (day, month, year, weekday, day of the year, month lengths, leap years, Date,
// Today, DateVal) over the engine's date encoder and decoder.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "coresvc/fmtdef.h"
#include "coresvc/fmtvalue.h"
#include "RTL/numeric.h"
#include "RTL/payload.h"
#include "RTL/numprocs.h"
#include "zqe/zqe.h"
#include "RTL/olevariant.h"

namespace krdates {
using D = kelDatum;
const kelClassDescription kDateDesc{kelClassDate, "Date"};

std::int32_t day(const D* v) { return static_cast<const kelDate*>(v)->value; }
// Stores the number and leaves the state flags alone, so a caller that gives a value its first
// content must also mark it assigned, as assignLong and setToday do.
void setDay(D* v, std::int32_t n) { static_cast<kelDate*>(v)->value = n; }
// Day-number arithmetic is 32-bit and wraps without a test, as the class defines it.
std::int32_t wrap(std::int64_t n) { return std::int32_t(std::uint32_t(std::uint64_t(n))); }
// A number truncated toward zero into a day number; beyond the 32-bit range (NaN too) 34834.
std::int32_t truncated(double d) {
  // Both bounds are exclusive, so -2147483648.9 passes and truncates to -2147483648, while
  // 2147483648.0 fails. Writing the test as a negated "inside" lets NaN fail too. It has to
  // precede the cast, which is undefined for a double that does not fit.
  if (!(d > -2147483649.0 && d < 2147483648.0)) kelValueError(kelMsgClass, 34834);
  return std::int32_t(d);
}
// Takes operands with an integer payload and ends in internal error 34818 for others. Callers
// therefore branch off a Number before they come here.
std::int64_t integerOf(D* v) {
  std::int64_t n;
  if (!kelIntegerPayload(v, &n)) kelValueInternalError(34818, __FILE__, __LINE__);
  return n;
}

enum Op { Add, Sub, SubRev, Mul, Div, DivRev };
// The result is a Date for each operator, so the difference of two Dates is a day count held as a
// Date. A Number operand is computed in double and truncated with a range check; an integer
// operand is computed in 64 bits, where sums, differences and products wrap and quotients are
// range checked.
template <Op O>
int dateOp(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckArithmetic)) return 1;
  kelExpectClass(z, kelClassDate);
  std::int64_t a = day(l);
  // The fraction takes part in the operation and is cut from the result, not from the operand: day
  // 10 minus 0.5 is 9.5 and gives 9.
  if (r->classId == kelClassNumber) {
    double x = static_cast<kelNumber*>(r)->value;
    switch (O) {
      case Add: setDay(z, truncated(double(a) + x)); return 1;
      case Sub: setDay(z, truncated(double(a) - x)); return 1;
      case SubRev: setDay(z, truncated(x - double(a))); return 1;
      case Mul: setDay(z, truncated(double(a) * x)); return 1;
      case Div:
        if (x == 0.0) return kelDivideByZero(z);
        setDay(z, truncated(double(a) / x));
        return 1;
      default:
        // In the reversed forms the receiver is the divisor, so the zero test is on a, not on x.
        if (a == 0) return kelDivideByZero(z);
        setDay(z, truncated(x / double(a)));
        return 1;
    }
  }
  std::int64_t b = integerOf(r);
  switch (O) {
    // Wrapping example: day 2147483647 plus 1 gives -2147483648 and raises nothing.
    case Add: setDay(z, wrap(a + b)); return 1;
    case Sub: setDay(z, wrap(a - b)); return 1;
    case SubRev: setDay(z, wrap(b - a)); return 1;
    case Mul: setDay(z, wrap(a * b)); return 1;
    case Div:
      if (b == 0) return kelDivideByZero(z);
      // Truncation is toward zero on both sides: 7 / 2 gives 3 and -7 / 2 gives -3.
      setDay(z, truncated(double(a) / double(b)));
      return 1;
    default:
      // Integer division in 64 bits: the quotient without a day number is the overflow.
      if (a == 0) return kelDivideByZero(z);
      setDay(z, truncated(double(b / a)));
      return 1;
  }
}

template <int Kind>
int dateCompare(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckComparison)) return 1;
  // The right operand is read as a Date with no class test, so this function belongs only in slots
  // whose right operand is a Date.
  std::int32_t a = day(l), b = day(r);
  return kelStoreTruth(z, kelCompareAs<Kind>(a, b));
}

int dateNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, kelClassDate);
  // Widened before the minus, since -2147483648 has no 32-bit negative. In 64 bits it becomes
  // 2147483648, which wraps back to -2147483648.
  setDay(z, wrap(-std::int64_t(day(x))));
  return 1;
}

template <int Sign>
int byOne(D* v) {
  setDay(v, wrap(std::int64_t(day(v)) + Sign));
  return 1;
}
template <int Sign>
int step(D* v, D* s) {
  if (!kelCheckAssigned(s)) return 0;
  // Here a Number is truncated before it is applied, unlike in dateOp: stepping day 10 down by 0.5
  // leaves 10. A Number beyond the 32-bit range raises 34834 before v is changed.
  std::int64_t n = s->classId == kelClassNumber ? truncated(static_cast<kelNumber*>(s)->value) : integerOf(s);
  setDay(v, wrap(std::int64_t(day(v)) + Sign * n));
  return 1;
}

// Storage, stores and conversions.
const kelClassDescription* desc(D*) { return &kDateDesc; }
int size(D*) { return 10; }
// The value is cleared while it still has its Date table, and only then gets the base table. Bit 0
// of flags also frees the memory, so it may be set only for a value that came from malloc, not for
// one on the stack.
void destructor(D* v, int flags) {
  kelClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clear(D* v) {
  setDay(v, 0);
  kelSetUnassigned(v);
}
int assignLong(D* v, std::int32_t n) {
  setDay(v, n);
  kelSetPlainAssigned(v);
  return 1;
}
// Blank and null both hold day 0 and differ in the blank flag. The flag goes on after assignLong,
// which marks the value as plainly assigned.
void blank(D* v) {
  assignLong(v, 0);
  v->flags |= kelFlagBlank;
}
void null(D* v) { assignLong(v, 0); }
int assignDouble(D* v, double d) { return assignLong(v, truncated(d)); }
void dump(D* v) {
  WORD month = 0, dayOfMonth = 0;
  SHORT year = 0;
  char text[64];
  // A day number that the calendar does not hold is still dumped, as the bare number.
  if (ZqeDateDecode(day(v), &month, &dayOfMonth, &year) == ZQE_OK)
    std::snprintf(text, sizeof text, "[%u/%u/%d]\r\n", unsigned(month), unsigned(dayOfMonth), int(year));
  else
    std::snprintf(text, sizeof text, "[day %ld]\r\n", long(day(v)));
  kelWriteDump(v, text);
}
// What the shared kelPayload templates need to know about a Date: its class, its record types, and
// how to store, copy and convert the payload.
struct Traits {
  static constexpr unsigned classId = kelClassDate;
  static constexpr std::int32_t ownType = kelRec::Date, wantedType = kelRec::Date;
  static constexpr int formatKind = 7;
  static constexpr bool nullFromCalendar = false;
  static int storeOwn(D* v, std::uint8_t* p) { return assignLong(v, kelRec::word(p, kelRec::Data)); }
  static int storeConverted(D* v, const std::uint8_t* out) { return assignLong(v, kelRec::word(out, kelRec::Data)); }
  static void copy(D* s, D* t) { setDay(t, day(s)); }
  static bool convertOther(D* s, D* t) {
    if (t->classId != kelClassDateTime) return false;
    // The call goes through the target's own table, where DateTime has put kelDateTimeSetDatePart;
    // the target is the first argument and this Date the second.
    kelSlotOf<int (*)(D*, D*)>(t, kelSlotSetDatePart)(t, s);
    return true;
  }
};
int assignValueProp(D* v, std::uint8_t* p, int flags) { return kelPayloadAssignValueProp<Traits>(v, p, flags); }
// Text is wrapped in a zeroed record and takes the same route as a record from elsewhere, so there
// is one place that converts and reports.
int assignString(D* v, const char* text) {
  std::uint8_t r[kelRec::Size] = {};
  kelSetTextRecord(r, text);
  return assignValueProp(v, r, 0);
}
void toValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, kelRec::Date, 7);
  kelRec::setWord(record, kelRec::Data, day(v));
}
int intoDate(D* s, D* t) { return kelPayloadInto<Traits>(s, t); }
void convertInto(D* s, D* t) { kelPayloadConvertInto<Traits>(s, t); }

int formatValue(D* v, const char* spec, char* buffer, int size) {
  LONG n = day(v);
  return kelFormatThrough(buffer, size, [&](char* out) { return kelFmtDate(out, nullptr, n, spec); });
}

#define KS(f) kelAsSlot(&f)
// The lambda runs once, at static initialization, and the table is constant afterwards. The
// general fill comes first and the Date's particular slots are set on top of it.
const kelSlotTable kDateTable = [] {
  kelSlotTable t{};
  KEL_FILL_VALUE_SLOTS(t);
  t.slot[kelSlotFormatValue] = kelAsSlot(&formatValue);
  t.slot[39] = KS(intoDate);
  t.slot[kelSlotIncrementByOne] = KS(byOne<1>);
  t.slot[kelSlotDecrementByOne] = KS(byOne<-1>);
  for (int s : {52, 53, 55, 57, 58}) t.slot[s] = KS(step<1>);
  // Each slot here is 11 above its partner in the list before, so an operand class added to one
  // list needs its partner in the other.
  for (int s : {63, 64, 66, 68, 69}) t.slot[s] = KS(step<-1>);
  // Same-class slots and the variants with a SmallInt, LongInt, Number and Date operand.
  for (int s : {73, 88, 76, 83, 75}) t.slot[s] = KS(dateOp<Add>);
  // The four operator lists run in parallel: subtraction is 30 above addition, multiplication 32
  // above subtraction and division 30 above multiplication, as in 73, 103, 135 and 165.
  for (int s : {103, 118, 106, 113, 105}) t.slot[s] = KS(dateOp<Sub>);
  t.slot[kelSlotOpSubtractReversed] = KS(dateOp<SubRev>);
  for (int s : {135, 150, 138, 145, 137}) t.slot[s] = KS(dateOp<Mul>);
  for (int s : {165, 180, 168, 175, 167}) t.slot[s] = KS(dateOp<Div>);
  t.slot[kelSlotOpDivideReversed] = KS(dateOp<DivRev>);
  // The order of the six entries matters, because kelFillCompareSlots receives them by position.
  const kelSlot fns[6] = {KS(dateCompare<kelOpGreater>),      KS(dateCompare<kelOpLess>),
                          KS(dateCompare<kelOpGreaterEqual>), KS(dateCompare<kelOpLessEqual>),
                          KS(dateCompare<kelOpEqual>),        KS(dateCompare<kelOpNotEqual>)};
  kelFillCompareSlots(t, fns, {3});  // and with a Date
  t.slot[kelSlotOpNegateSame] = KS(dateNegate);
  t.slot[319] = KS(dateNegate);
  kelFillVariantSlots(t, kelClassDate);
  return t;
}();
#undef KS

// The calendar ------------------------------------------------------------------------------
bool leap(long year) { return year < 0 || (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// Gives 0 for a month outside 1 to 12, so with a bad month no day can pass a "day <= length" test.
// Column 0 of the table is filler that lets the month index it directly.
int monthLength(int month, long year) {
  static const int kDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  if (month < 1 || month > 12) return 0;
  return kDays[leap(year) ? 1 : 0][month];
}

// The day number a method works on: the receiver assigned to a Date (a DateTime gives its
// day); a receiver that does not convert gives none.
bool dayNumberOf(D* receiver, std::int32_t* out) {
  D* v = kelResolveOperand(receiver);
  if (!kelCheckAssigned(v)) return false;
  if (v->classId == kelClassDate) {
    *out = day(v);
    return true;
  }
  if (v->classId == kelClassDateTime) {
    LONG date = 0, time = 0;
    if (ZqeTimeStampDecode(static_cast<kelDateTime*>(v)->value, &date, &time) != ZQE_OK) return false;
    *out = date;
    return true;
  }
  kelDate temp;
  kelInitDate(&temp);
  // Both tests are needed: an assignment can be accepted and still leave the temporary unassigned,
  // which is no day number.
  if (!kelAssign(&temp, v, 4) || !kelIsAssigned(&temp)) return false;
  *out = temp.value;
  return true;
}
// The zeros are the answers of the calendar methods for a receiver without a date, so they must
// stay the defaults.
struct Parts {
  int month = 0, dayOfMonth = 0, year = 0;
  std::int32_t dayNumber = 0;
  bool assigned = false;  // the receiver gave a day number
  bool readable = false;  // and the engine's calendar holds it
};
Parts partsOf(D* receiver) {
  Parts p;
  std::int32_t n;
  if (!dayNumberOf(receiver, &n)) return p;
  WORD month = 0, dayOfMonth = 0;
  SHORT year = 0;
  p.dayNumber = n;
  p.assigned = true;
  // The day number is recorded before this test, so a day outside the calendar still has a weekday
  // while its month, day and year stay 0.
  if (ZqeDateDecode(n, &month, &dayOfMonth, &year) != ZQE_OK) return p;
  p.month = month;
  p.dayOfMonth = dayOfMonth;
  p.year = year;
  p.readable = true;
  return p;
}
// The weekday of a day number, 0 Sunday to 6 Saturday, for negative day numbers too.
int weekday(std::int32_t n) { return int(((std::int64_t(n) % 7) + 7) % 7); }

// The class is tested after the retype, since a result may refuse to change class; that raises
// instead of storing into the wrong class.
int storeSmall(D* result, int n) {
  kelRetype(result, kelClassSmallInt);
  if (result->classId != kelClassSmallInt) kelResultClassError(result, kelClassSmallInt);
  return kelAssignLong(result, n);
}
int storeText(D* result, const char* text) {
  kelRetype(result, kelClassString);
  if (result->classId != kelClassString) kelResultClassError(result, kelClassString);
  return kelAssignString(result, text);
}
void setToday(D* v) {
  setDay(v, FmtGetToday());
  kelMarkAssigned(v);
}
}  // namespace krdates

void kelInitDate(kelDatum* v) { kelInitHeader(v, &krdates::kDateTable, kelClassDate, 0x01, sizeof(kelDate)); }

// Writes the payload without a class test, so v must already be a Date.
int kelDateSetToday(kelDatum* v) {
  krdates::setToday(v);
  return 1;
}

int kelDateMethod(int number, kelDatum* receiver, kelDatum* result) {
  kelClearErrorStack();
  // Everything is copied out of the receiver before the result is retyped, so the result may be
  // the same variable as the receiver.
  krdates::Parts p = krdates::partsOf(receiver);
  switch (number) {
    case 0: {  // isLeapYear: an unreadable receiver gives year 0, a leap year
      kelRetype(result, kelClassLogical);
      if (result->classId != kelClassLogical) kelResultClassError(result, kelClassLogical);
      return kelAssignLong(result, krdates::leap(p.year) ? 1 : 0);
    }
    case 1: return krdates::storeSmall(result, p.readable ? krdates::monthLength(p.month, p.year) : 0);
    // Shifted to 1 Sunday to 7 Saturday so that 0 can mean no date. Day number -1 has weekday 6
    // and gives 7.
    case 2: return krdates::storeSmall(result, p.assigned ? krdates::weekday(p.dayNumber) + 1 : 0);
    case 3: {
      int n = 0;
      if (p.readable) {
        n = p.dayOfMonth;
        // Adds the full months before this one: 1 March 2023 is 1 + 31 + 28 = 60, and 1 March 2024
        // is 61.
        for (int m = 1; m < p.month; ++m) n += krdates::monthLength(m, p.year);
      }
      return krdates::storeSmall(result, n);
    }
    case 4: {
      char name[32] = "";
      // The name lookup takes the weekday from 0, without the shift of case 2. Without a day
      // number the name stays empty.
      if (p.assigned) GetDateString(krdates::weekday(p.dayNumber), 3, name, sizeof name);
      return krdates::storeText(result, name);
    }
    case 5: {
      char name[64] = "";
      if (p.readable) GetDateString(p.month - 1, 1, name, sizeof name);
      return krdates::storeText(result, name);
    }
    case 6: return krdates::storeSmall(result, p.dayOfMonth);
    case 7: return krdates::storeSmall(result, p.month);
    default: return krdates::storeSmall(result, p.year);
  }
}

int kelProcToday(kelDatum* result) {
  kelClearErrorStack();
  // A refused retype does no harm if the result is a Date already; otherwise the answer is 0 and
  // no class error is raised.
  if (!kelRetype(result, kelClassDate) && result->classId != kelClassDate) return 0;
  krdates::setToday(result);
  return 1;
}

int kelProcDateOf(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  if (!kelCheckSelf(value, result)) return 0;
  kelRetype(result, kelClassDate);
  if (result->classId != kelClassDate) kelResultClassError(result, kelClassDate);
  if (!kelAssignHeld(result, value, 4)) {
    kelParameterError("Date", "Proc", "Date", "value", 27432, 0);
    return 0;
  }
  return 1;
}

int kelProcDateOfParts(kelDatum* month, kelDatum* dayOfMonth, kelDatum* year, kelDatum* result) {
  kelClearErrorStack();
  kelSmallInt m, d, y;
  kelInitSmallInt(&m);
  kelInitSmallInt(&d);
  kelInitSmallInt(&y);
  if (!kelAssign(&m, month, 4) || !kelAssign(&d, dayOfMonth, 4) || !kelAssign(&y, year, 4)) return 0;
  int mm = m.value, dd = d.value, yy = y.value;
  int code = 0;
  // The month is tested first because monthLength gives 0 for a bad one, and each day would then
  // be reported as bad. The day is tested against the given year: 29 February passes for 2024 and
  // gives 33553 for 2023.
  if (mm < 1 || mm > 12)
    code = 33552;
  else if (dd < 1 || dd > krdates::monthLength(mm, yy))
    code = 33553;
  else if (yy < -9999 || yy > 9999)
    code = 33555;
  LONG n = 0;
  // A date that passes the checks but that the engine's calendar does not hold (years before
  // 1) is refused as a bad year.
  if (!code && ZqeDateEncode(WORD(mm), WORD(dd), SHORT(yy), &n) != ZQE_OK) code = 33555;
  // The temporaries are cleared before the raise, as control does not come back from it. The
  // result has not been touched yet and keeps its old value.
  if (code) {
    kelClear(&m);
    kelClear(&d);
    kelClear(&y);
    kelValueError(kelMsgClass, code);
  }
  kelRetype(result, kelClassDate);
  if (result->classId != kelClassDate) kelResultClassError(result, kelClassDate);
  return kelAssignLong(result, n);
}
