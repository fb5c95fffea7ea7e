// Point: a pair of signed 32-bit coordinates with an arithmetic of its own (by coordinates, and
// like complex numbers in a fixed-point scale where 1440, the twips of an inch, stands for 1),
// ordered by the distance from the origin; and the procedures of the Point class.
//
// Products and sums of squares are formed in 64 bits, so that no coordinate pair makes C++
// signed overflow; the coordinates that result are narrowed to 32 bits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "RTL/numeric.h"
#include "RTL/numprocs.h"

namespace krpoint {
using D = kelDatum;
// Gives the value layer its two-coordinate class through a slot table whose functions are reached
// by slot number, plus a numbered procedure entry. Operators and comparisons first let the value
// layer's checks settle unassigned and blank operands, then work on widened coordinates and narrow
// the result. Direct stores from numbers, pairs, text and records end in setXY, which writes both
// coordinates before it marks the value assigned. Conversions out go through the text form, a
// coordinate copy or a typed record. The procedures at the end share one path for reading a number
// argument, through a scratch LongInt.
const kelClassDescription kPointDesc{kelClassPoint, "Point"};
constexpr std::int64_t kOne = 1440;

kelPoint* pt(D* v) { return static_cast<kelPoint*>(v); }
// Keeps the low 32 bits, so a result out of range wraps: 2147483647 + 1 becomes -2147483648. Going
// through the unsigned types keeps the wrap out of signed arithmetic.
std::int32_t narrow(std::int64_t n) { return std::int32_t(std::uint32_t(std::uint64_t(n))); }
std::int32_t truncated(double d) {
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  // The bounds are exclusive and one beyond the integer range because the cast drops the fraction:
  // 2147483647.9 still gives 2147483647.
  if (!(d > -2147483649.0 && d < 2147483648.0)) kelValueError(kelMsgClass, 34834);
  return std::int32_t(d);
}
int setXY(D* v, std::int32_t x, std::int32_t y) {
  pt(v)->x = x;
  pt(v)->y = y;
  kelSetPlainAssigned(v);
  return 1;
}
// Works in double, so very large squares are rounded and two distant points of nearly equal
// distance can compare as equal. (3,4) gives 5.
double magnitude(D* v) {
  double x = pt(v)->x, y = pt(v)->y;
  return std::sqrt(x * x + y * y);
}

enum Op { Add, Sub, Mul, Div };
template <Op O>
int pointOp(D* l, D* r, D* z) {
  // A 0 here means the check has already settled z, so the operator still answers 1 and leaves z
  // alone.
  if (!kelCheckOperands(l, r, z)) return 1;
  kelExpectClass(z, kelClassPoint);
  // All four coordinates are read before z is written, so z may be the same value as l or r.
  std::int64_t x1 = pt(l)->x, y1 = pt(l)->y, x2 = pt(r)->x, y2 = pt(r)->y;
  switch (O) {
    case Add: pt(z)->x = narrow(x1 + x2), pt(z)->y = narrow(y1 + y2); break;
    case Sub: pt(z)->x = narrow(x1 - x2), pt(z)->y = narrow(y1 - y2); break;
    case Mul:
      // A product carries the scale twice, so one factor of kOne is divided out, truncating toward
      // zero. (1440,0) acts as 1: times (720,360) it gives x = 1440*720/1440 = 720 and y =
      // 1440*360/1440 = 360.
      pt(z)->x = narrow((x1 * x2 - y1 * y2) / kOne);
      pt(z)->y = narrow((x1 * y2 + y1 * x2) / kOne);
      break;
    default: {
      // A divisor whose scaled magnitude is 0 leaves the result's coordinates as they were.
      std::int64_t d = (x2 * x2 + y2 * y2) / kOne;
      // Divisors near the origin end here: (30,20) gives 1300/1440 = 0, while (30,30) gives
      // 1800/1440 = 1 and is divided by.
      if (d == 0) break;
      // Multiplies by the conjugate of the divisor. Since d has already lost one factor of kOne,
      // the quotient comes out in the fixed-point scale: (1440,0) divided by (0,1440) has d =
      // 1440, x = 0 and y = -1440*1440/1440 = -1440.
      pt(z)->x = narrow((x1 * x2 + y1 * y2) / d);
      pt(z)->y = narrow((y1 * x2 - x1 * y2) / d);
      break;
    }
  }
  return 1;
}

// Equality compares coordinates; the ordering compares distances from the origin. A blank
// operand makes the result blank (the arithmetic rule serves the comparisons too).
template <int Kind>
int pointCompare(D* l, D* r, D* z) {
  if (!kelCheckOperands(l, r, z) || kelIsBlank(z)) return 1;
  bool t;
  switch (Kind) {
    case kelOpEqual: t = pt(l)->x == pt(r)->x && pt(l)->y == pt(r)->y; break;
    case kelOpNotEqual: t = pt(l)->x != pt(r)->x || pt(l)->y != pt(r)->y; break;
    // Distance and equality are separate questions: (3,4) and (5,0) both lie 5 from the origin, so
    // neither is less, both "<=" and ">=" hold, and "=" is still false.
    case kelOpLess: t = magnitude(l) < magnitude(r); break;
    case kelOpGreater: t = magnitude(l) > magnitude(r); break;
    case kelOpLessEqual: t = magnitude(l) <= magnitude(r); break;
    default: t = magnitude(l) >= magnitude(r); break;
  }
  return kelStoreTruth(z, t);
}

int pointNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, kelClassPoint);
  // Widened before the sign change because -(-2147483648) does not fit 32 bits; narrow turns it
  // back into -2147483648.
  pt(z)->x = narrow(-std::int64_t(pt(x)->x));
  pt(z)->y = narrow(-std::int64_t(pt(x)->y));
  return 1;
}

const kelClassDescription* desc(D*) { return &kPointDesc; }
int size(D*) { return 14; }
void destructor(D* v, int flags) {
  kelClear(v);
  // The base table replaces the Point table once the content is cleared, so a later call through
  // the value no longer reaches Point code. Bit 0 of flags asks for the storage to be freed, which
  // requires that it came from malloc; a value embedded elsewhere must be destroyed without that
  // bit.
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clear(D* v) {
  pt(v)->x = 0;
  pt(v)->y = 0;
  kelSetUnassigned(v);
}
void blank(D* v) {
  // The coordinates go in first and the blank flag is added afterwards, because setXY sets the
  // state of an ordinary assigned value.
  setXY(v, 0, 0);
  v->flags |= kelFlagBlank;
}
// The null value is an ordinary assigned (0,0); only the flag tells a blank point from it.
void null(D* v) { setXY(v, 0, 0); }
void dump(D* v) {
  char text[64];
  std::snprintf(text, sizeof text, "[%ld,%ld]\r\n", long(pt(v)->x), long(pt(v)->y));
  kelWriteDump(v, text);
}
int assignDouble(D* v, double d) {
  // Truncated once and used for both coordinates: 2.9 stores (2,2).
  std::int32_t n = truncated(d);
  return setXY(v, n, n);
}
int assignLong(D* v, std::int32_t n) { return setXY(v, n, n); }
int assignLongPair(D* v, std::int32_t x, std::int32_t y) { return setXY(v, x, y); }
int assignShortPair(D* v, std::int16_t x, std::int16_t y) { return setXY(v, x, y); }
// Both numbers are range checked before setXY writes either coordinate.
int assignDoublePair(D* v, double x, double y) { return setXY(v, truncated(x), truncated(y)); }

// The text of a point: the first run of decimal digits is x, the next y; other characters
// separate. A minus sign right before a run makes it negative, so that the text a Point writes,
// (-5,0), reads back as the same point. A number beyond 32 bits is the overflow.
int assignString(D* v, const char* text) {
  // Coordinates without a run of digits stay 0: "7" gives (7,0), and an empty or null text gives
  // (0,0).
  std::int32_t xy[2] = {0, 0};
  const char* s = text ? text : "";
  for (int i = 0; i < 2; ++i) {
    const char* start = s;
    while (*s && !(*s >= '0' && *s <= '9')) ++s;
    if (!*s) break;
    // The test against start keeps s[-1] inside the text and inside this scan. The minus must
    // touch the digits: "10-20" reads as (10,-20), but "- 5" as 5.
    bool negative = s > start && s[-1] == '-';
    std::int64_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
      n = n * 10 + (*s - '0');
      // Tested after each digit so that n cannot run out of 64 bits on a long number. The limit
      // lets 2147483648 through because with a minus sign it is a valid coordinate.
      if (n > 2147483648LL) kelValueError(kelMsgClass, 34834);
    }
    if (negative) n = -n;
    // After the sign is applied, only a positive 2147483648 is still too large; -2147483648
    // passes.
    if (n > 2147483647LL) kelValueError(kelMsgClass, 34834);
    xy[i] = std::int32_t(n);
  }
  return setXY(v, xy[0], xy[1]);
}
int assignValueProp(D* v, std::uint8_t* p, int flags) {
  // Kept in a local because the error report at the end needs it after p may have been freed.
  std::int32_t type = kelRec::word(p, kelRec::Type);
  if (kelRec::isBlank(p)) {
    kelSetToBlankValue(v);
    return 1;
  }
  // Type 12 is also what toValueProp writes, with x in the first data word and y four bytes on, so
  // it is taken without conversion.
  if (type == 12) return setXY(v, kelRec::word(p, kelRec::Data), kelRec::word(p, kelRec::Data + 4));
  std::uint8_t out[kelRec::Size];
  int result = kelFillFromValueProp(p, out, 12, 0);
  if (result)
    setXY(v, kelRec::word(out, kelRec::Data), kelRec::word(out, kelRec::Data + 4));
  else
    kelClear(v);
  if (flags & 1) kelFreeValueProp(p);
  // Reported last, when v is already cleared and the record released, so that raising an error
  // skips no cleanup.
  if (!result) kelConversionErrorClasses(nullptr, kelValuePropClassIdOfType(type, 0), kelClassPoint, flags);
  return result;
}
void toValueProp(D* v, std::uint8_t* record) {
  // Zeroed first so that the fields not set below hold no leftover bytes of the caller's storage.
  std::memset(record, 0, kelRec::Size);
  kelRec::setWord(record, kelRec::Flags, kelStateToValuePropFlags(v->flags));
  kelRec::setWord(record, kelRec::Type, 12);
  kelRec::setWord(record, kelRec::Data, pt(v)->x);
  kelRec::setWord(record, kelRec::Data + 4, pt(v)->y);
}
void textOf(D* v, char* text, std::size_t size) {
  // The longest text, (-2147483648,-2147483648), takes 25 characters and a terminator, so the
  // 32-byte buffers of the callers hold it.
  std::snprintf(text, size, "(%ld,%ld)", long(pt(v)->x), long(pt(v)->y));
}
int intoString(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return 0;
  char text[32];
  textOf(s, text, sizeof text);
  return kelAssignString(t, text);
}
int intoPoint(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return 0;
  kelExpectClass(t, kelClassPoint);
  pt(t)->x = pt(s)->x;
  pt(t)->y = pt(s)->y;
  return 1;
}
void convertInto(D* s, D* t) {
  // An answer other than 1 means there is no payload left to convert here.
  if (kelConvertStart(s, t) != 1) return;
  switch (t->classId) {
    case kelClassPoint:
      pt(t)->x = pt(s)->x;
      pt(t)->y = pt(s)->y;
      return;
    case kelClassString: {
      char text[32];
      textOf(s, text, sizeof text);
      kelAssignString(t, text);
      return;
    }
    case kelClassUIObject: kelConvertIntoUIObject(s, t); return;
    default: kelConvertRefused(s, t);
  }
}
// A Point formats as its text.
int formatValue(D* v, const char* spec, char* buffer, int size) {
  // Emptied before anything can fail, so the caller finds a terminated text on the early return as
  // well.
  if (buffer && size > 0) buffer[0] = '\0';
  kelAnnn text;
  kelInitString(&text);
  int code;
  // The scratch String has to be destroyed on three ways out: the refused store, a raised error
  // and the normal end.
  try {
    if (!intoString(v, &text)) {
      kelDestroy(&text);
      return 33026;
    }
    code = kelFormatValue(&text, spec, buffer, size);
  } catch (...) {
    kelDestroy(&text);
    throw;
  }
  kelDestroy(&text);
  return code;
}

#define KS(f) kelAsSlot(&f)
const kelSlotTable kPointTable = [] {
  kelSlotTable t{};
  // The common slots are filled first; the assignments after this line replace or add to them, so
  // this must stay ahead of them.
  KEL_FILL_VALUE_SLOTS(t);
  t.slot[kelSlotAssignLongPair] = KS(assignLongPair);
  t.slot[24] = KS(assignShortPair);
  t.slot[25] = KS(assignDoublePair);
  t.slot[36] = KS(intoString);
  t.slot[kelSlotStoreIntoPoint] = KS(intoPoint);
  t.slot[kelSlotFormatValue] = KS(formatValue);
  for (int s : {int(kelSlotOpAddSame), 95}) t.slot[s] = KS(pointOp<Add>);
  for (int s : {int(kelSlotOpSubtractSame), 125}) t.slot[s] = KS(pointOp<Sub>);
  for (int s : {int(kelSlotOpMultiplySame), 157}) t.slot[s] = KS(pointOp<Mul>);
  for (int s : {int(kelSlotOpDivideSame), 187}) t.slot[s] = KS(pointOp<Div>);
  // This array, fns and firstOfRun run in parallel: one index means the same comparison in all
  // three, so reorder them together. Index 0 puts "greater" into its same-class slot and 202 + 11
  // = 213; index 4 puts "equal" into 274 + 12 = 286.
  const int same[6] = {kelSlotOpGreaterSame,   kelSlotOpLessSame,  kelSlotOpGreaterEqualSame,
                       kelSlotOpLessEqualSame, kelSlotOpEqualSame, kelSlotOpNotEqualSame};
  const kelSlot fns[6] = {KS(pointCompare<kelOpGreater>),      KS(pointCompare<kelOpLess>),
                          KS(pointCompare<kelOpGreaterEqual>), KS(pointCompare<kelOpLessEqual>),
                          KS(pointCompare<kelOpEqual>),        KS(pointCompare<kelOpNotEqual>)};
  const int firstOfRun[6] = {202, 220, 238, 256, 274, 294};
  for (int i = 0; i < 6; ++i) {
    t.slot[same[i]] = fns[i];
    // With a Point: 11 into the ordering runs, 12 into the longer equality runs.
    t.slot[firstOfRun[i] + (i < 4 ? 11 : 12)] = fns[i];
  }
  t.slot[kelSlotOpNegateSame] = KS(pointNegate);
  t.slot[327] = KS(pointNegate);
  return t;
}();
#undef KS

// setX and setY: the value through a scratch LongInt.
bool numberOf(D* value, std::int32_t* out) {
  if (!kelCheckAssigned(value)) return false;
  kelLongInt n;
  kelInitLongInt(&n);
  D* v = kelResolveOperand(value);
  // The state is tested again because the resolved operand may be a different datum from the one
  // passed in. The output is written only after the conversion has succeeded.
  if (!kelCheckAssigned(v) || !kelAssign(&n, v, 0)) return false;
  *out = n.value;
  return true;
}
int setCoordinate(D* p, D* value, bool y) {
  std::int32_t n;
  // A value that gives no number leaves the point as it was, its state included.
  if (!numberOf(value, &n)) return 0;
  if (y)
    pt(p)->y = n;
  else
    pt(p)->x = n;
  kelMarkAssigned(p);
  return 1;
}
bool takes(D* result, unsigned classId) {
  if (result->classId == classId) return true;
  // Retyping can be refused, so the class is checked again afterwards. On success the result has
  // been changed to the class, so callers must ask in order of preference and stop at the first
  // yes.
  return kelRetype(result, classId) && result->classId == classId;
}
int storeCoordinate(D* result, std::int32_t n) {
  if (takes(result, kelClassLongInt)) return kelAssignLong(result, n);
  if (takes(result, kelClassNumber)) return kelAssignDouble(result, n);
  if (takes(result, kelClassSmallInt)) return kelAssignLong(result, n);
  return 0;
}
}  // namespace krpoint

void kelInitPoint(kelDatum* v) { kelInitHeader(v, &krpoint::kPointTable, kelClassPoint, 0x01, sizeof(kelPoint)); }

// Converts the value once and writes it to both coordinates; the target is touched only when the
// conversion worked. The two-argument setXY ends here.
int kelPointAssignNumber(kelDatum* value, kelDatum* target) {
  std::int32_t n;
  if (!krpoint::numberOf(value, &n)) return 0;
  krpoint::pt(target)->x = n;
  krpoint::pt(target)->y = n;
  kelMarkAssigned(target);
  return 1;
}

int kelPointProcedure(int number, int cArgs, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  switch (number) {
    case 0:  // Point(p)
      kelRetype(result, kelClassPoint);
      if (result->classId != kelClassPoint) kelResultClassError(result, kelClassPoint);
      krpoint::pt(result)->x = krpoint::pt(a[0])->x;
      krpoint::pt(result)->y = krpoint::pt(a[0])->y;
      kelMarkAssigned(result);
      return 1;
    case 1:  // Point(x, y)
      kelRetype(result, kelClassPoint);
      if (result->classId != kelClassPoint) kelResultClassError(result, kelClassPoint);
      krpoint::setCoordinate(result, a[0], false);
      krpoint::setCoordinate(result, a[1], true);
      kelMarkAssigned(result);
      return 1;
    case 2: {  // distance
      if (!kelCheckAssigned(a[1])) return 0;
      // The differences are taken in double, since two 32-bit coordinates can lie further apart
      // than 32 bits hold. From (0,0) to (3,4) the result is 5.
      double dx = double(krpoint::pt(a[0])->x) - krpoint::pt(a[1])->x,
             dy = double(krpoint::pt(a[0])->y) - krpoint::pt(a[1])->y;
      double d = std::sqrt(dx * dx + dy * dy);
      // Number is tried first because a distance usually has a fraction, unlike storeCoordinate,
      // which starts with LongInt.
      if (krpoint::takes(result, kelClassNumber)) return kelAssignDouble(result, d);
      if (krpoint::takes(result, kelClassLongInt)) return kelAssignDouble(result, d);
      if (krpoint::takes(result, kelClassSmallInt)) return kelAssignLong(result, krpoint::truncated(d));
      return 0;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      if (!kelCheckAssigned(a[1])) return 0;
      if (!krpoint::takes(result, kelClassLogical)) return 0;
      kelPoint* p = krpoint::pt(a[0]);
      kelPoint* q = krpoint::pt(a[1]);
      // Numbers 3 and 4 compare y (greater, less), 5 and 6 compare x (less, greater). The tests
      // are strict, so equal coordinates answer false.
      bool t = number == 3 ? p->y > q->y : number == 4 ? p->y < q->y : number == 5 ? p->x < q->x : p->x > q->x;
      return kelAssignLong(result, t ? 1 : 0);
    }
    case 7: return krpoint::storeCoordinate(result, krpoint::pt(a[0])->x);
    case 8: return krpoint::storeCoordinate(result, krpoint::pt(a[0])->y);
    case 9: return krpoint::setCoordinate(a[0], a[1], false);
    case 10: return krpoint::setCoordinate(a[0], a[1], true);
    default:                                                   // setXY
      // The count includes the point itself in a[0], so fewer than three arguments means a single
      // value follows.
      if (cArgs < 3) return kelPointAssignNumber(a[1], a[0]);  // one value for both
      krpoint::setCoordinate(a[0], a[1], false);
      return krpoint::setCoordinate(a[0], a[2], true);
  }
}
