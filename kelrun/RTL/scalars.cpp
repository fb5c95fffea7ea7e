// The numeric scalar classes SmallInt, LongInt, Number and Logical: storage, stores and
// conversions, the same-class and typed operators, increments and the debug dump.
//
// Integer arithmetic is computed in 64 bits and then narrowed explicitly, so that every
// overflow the language defines (a wrapped value, then 33539) is reached without the undefined
// behaviour of C++ signed overflow, and no division traps.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include "coresvc/fmttyped.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/fastops.h"
#include "RTL/olevariant.h"

namespace krscalars {
using D = kelDatum;
constexpr int kOutOfRange = 33539;  // "Number is out of range for the given type."
constexpr int kFormatCategory = 131;
constexpr int kOverflow = 34834;

const kelClassDescription kSmallIntDesc{kelClassSmallInt, "SmallInt"};
const kelClassDescription kLongIntDesc{kelClassLongInt, "LongInt"};
const kelClassDescription kNumberDesc{kelClassNumber, "Number"};
const kelClassDescription kLogicalDesc{kelClassLogical, "Logical"};

// The two integer classes.
struct Small {
  using T = kelSmallInt;
  static constexpr unsigned id = kelClassSmallInt;
  static constexpr std::int64_t lo = -32768, hi = 32767;
  static constexpr std::int32_t recType = kelRec::Short;
  static constexpr int formatKind = 5;
  static const kelClassDescription* desc() { return &kSmallIntDesc; }
};
struct Long {
  using T = kelLongInt;
  static constexpr unsigned id = kelClassLongInt;
  static constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  static constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  static constexpr std::int32_t recType = kelRec::Long;
  static constexpr int formatKind = 4;
  static const kelClassDescription* desc() { return &kLongIntDesc; }
};

// The integer value of a SmallInt or LongInt operand (a LongInt variant may get either).
std::int64_t intOf(const D* v) {
  std::int64_t n;
  if (!kelIntegerPayload(v, &n)) kelValueInternalError(34818, __FILE__, __LINE__);
  return n;
}
// Two's-complement narrowing, defined for every 64-bit value.
template <class C>
auto narrow(std::int64_t wide) {
  if constexpr (C::id == kelClassSmallInt)
    return std::int16_t(std::uint16_t(std::uint64_t(wide)));
  else
    return std::int32_t(std::uint32_t(std::uint64_t(wide)));
}
template <class C>
bool outside(std::int64_t wide) {
  return wide < C::lo || wide > C::hi;
}
template <class C>
void put(D* z, std::int64_t wide) {
  static_cast<typename C::T*>(z)->value = narrow<C>(wide);
}
// The wrapped value is stored first, then an overflow is reported.
template <class C>
int putChecked(D* z, std::int64_t wide) {
  put<C>(z, wide);
  if (outside<C>(wide)) kelValueError(kFormatCategory, kOutOfRange);
  return 1;
}

enum Op { Add, Sub, SubRev, Mul, Div, DivRev };

// Integer operators with an integer result of class R. Checked: the range of R is tested (the
// SmallInt with LongInt variants store the wrapped 32-bit result unchecked).
template <class R, Op O, bool Checked>
int intOp(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckArithmetic)) return 1;
  kelExpectClass(z, R::id);
  std::int64_t a = intOf(l), b = intOf(r);
  if (O == SubRev || O == DivRev) std::swap(a, b);
  std::int64_t w;
  switch (O) {
    case Add: w = a + b; break;
    case Sub:
    case SubRev: w = a - b; break;
    case Mul:
      w = a * b;
      // A LongInt product out of range is refused before anything is stored.
      if (Checked && R::id == kelClassLongInt && outside<R>(w)) kelValueError(kFormatCategory, kOutOfRange);
      break;
    default:
      if (b == 0) return kelDivideByZero(z);
      w = a / b;  // 64-bit: the smallest value divided by -1 does not trap
      // SmallInt -32768 / -1 wraps back to -32768 without an error; the LongInt quotient that
      // has no LongInt value reports the overflow like the other LongInt operators.
      if (R::id == kelClassSmallInt) {
        put<R>(z, w);
        return 1;
      }
      break;
  }
  if (!Checked) {
    put<R>(z, w);
    return 1;
  }
  return putChecked<R>(z, w);
}

// Number operators, whatever numeric classes the operands are: the result is a Number.
template <Op O>
int numOp(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckArithmetic)) return 1;
  kelExpectClass(z, kelClassNumber);
  double a = kelDoubleOf(l), b = kelDoubleOf(r);
  D* divisor = r;
  if (O == SubRev || O == DivRev) {
    std::swap(a, b);
    divisor = l;
  }
  auto* out = static_cast<kelNumber*>(z);
  switch (O) {
    case Add: out->value = a + b; return 1;
    case Sub:
    case SubRev: out->value = a - b; return 1;
    case Mul:
      out->value = a * b;
      kelCheckOverflowOf(out->value, a, b);
      return 1;
    default: {
      // A Number divisor counts as zero when its exponent bits are all zero.
      bool zero = divisor->classId == kelClassNumber ? kelIsZeroOrSubnormal(b) : b == 0.0;
      if (zero) return kelDivideByZero(z);
      out->value = a / b;
      kelCheckOverflowOf(out->value, a, b);
      return 1;
    }
  }
}

// Integers and Numbers compare as doubles (every 32-bit integer is exact), under the
// comparison rule of kind 4 (a blank operand compares as its zero); Logical values under the
// arithmetic rule (a blank operand makes the result blank unless blanks count as zero).
template <int Kind, int StateKind>
int compareNumeric(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, StateKind)) return 1;
  return kelStoreTruth(z, kelCompareAs<Kind>(kelDoubleOf(l), kelDoubleOf(r)));
}

// Negation in the operand's own width: the smallest integer negates to itself, which has no
// value of the class, so it is reported as out of range like every other wrapped result.
template <class C>
int intNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, C::id);
  return putChecked<C>(z, -intOf(x));
}
int numNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, kelClassNumber);
  static_cast<kelNumber*>(z)->value = -kelDoubleOf(x);
  return 1;
}

// Increments change the value itself; by one they ignore the state bits.
template <class C, int Sign>
int intByOne(D* v) {
  return putChecked<C>(v, intOf(v) + Sign);
}
// A step is checked first: unassigned raises 34832, failed does nothing.
template <class C, int Sign>
int intStep(D* v, D* step) {
  if (!kelCheckAssigned(step)) return 0;
  return putChecked<C>(v, intOf(v) + Sign * intOf(step));
}
template <int Sign>
int numByOne(D* v) {
  static_cast<kelNumber*>(v)->value += Sign;
  return 1;
}
template <int Sign>
int numStep(D* v, D* step) {
  if (!kelCheckAssigned(step)) return 0;
  static_cast<kelNumber*>(v)->value += Sign * kelDoubleOf(step);
  return 1;
}

// Storage and state -----------------------------------------------------------------------
template <class T>
void clearScalar(D* v) {
  static_cast<T*>(v)->value = 0;
  kelSetUnassigned(v);
}
template <class T>
void blankScalar(D* v) {
  clearScalar<T>(v);
  kelMarkAssigned(v);
  v->flags |= kelFlagBlank;
}
void nullScalar(D* v) { kelAssignLong(v, 0); }
void destructor(D* v, int flags) {
  kelClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}

// Integers.
template <class C>
const kelClassDescription* intDesc(D*) {
  return C::desc();
}
template <class C>
int intSize(D*) {
  return int(sizeof(typename C::T));
}
template <class C>
void intDump(D* v) {
  char text[32];
  std::snprintf(text, sizeof text, "[%ld]\r\n", long(intOf(v)));
  kelWriteDump(v, text);
}
int smallAssignLong(D* v, std::int32_t n) { return kelSmallIntAssign(v, n); }
int longAssignLong(D* v, std::int32_t n) {
  static_cast<kelLongInt*>(v)->value = n;
  kelSetPlainAssigned(v);
  return 1;
}
// Outside the class's range (NaN too) the value stays unchanged and 34834 is raised; otherwise
// the number is truncated toward zero.
template <class C>
int intAssignDouble(D* v, double d) {
  if (!(d >= double(C::lo) && d <= double(C::hi))) kelValueError(kelMsgClass, kOverflow);
  static_cast<typename C::T*>(v)->value = static_cast<decltype(C::T::value)>(d);
  kelSetPlainAssigned(v);
  return 1;
}
// The leading integer of a text: white space, an optional sign, the decimal digits up to the
// first other character (none gives 0), read as a 32-bit integer; a SmallInt keeps the low 16
// bits. No range check.
std::int32_t leadingInteger(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  std::uint32_t n = 0;
  for (; *s >= '0' && *s <= '9'; ++s) n = n * 10u + std::uint32_t(*s - '0');
  return std::int32_t(negative ? 0u - n : n);
}
template <class C>
int intAssignString(D* v, const char* text) {
  put<C>(v, leadingInteger(text));
  kelSetPlainAssigned(v);
  return 1;
}
// A record store: blank, the numeric types directly, any other type through the record
// conversion; a failure is the conversion error (logged under flag 4).
template <std::int32_t RecType, int FormatKind>
int storeRecord(D* v, std::uint8_t* p, int flags) {
  std::int32_t type = kelRec::word(p, kelRec::Type);
  int result = 1;
  if (kelRec::isBlank(p)) {
    kelSetToBlankValue(v);
  } else if (RecType == kelRec::Logical && type == kelRec::Logical) {
    return kelAssignLong(v, kelRec::word(p, kelRec::Data));
  } else if (RecType != kelRec::Logical && type == kelRec::Short) {
    return kelAssignLong(v, kelRec::shortDatum(p));
  } else if (RecType != kelRec::Logical && type == kelRec::Long) {
    return kelAssignLong(v, kelRec::word(p, kelRec::Data));
  } else if (RecType != kelRec::Logical && (type == kelRec::Float || type == kelRec::Double)) {
    return kelAssignDouble(v, kelRec::doubleDatum(p));
  } else {
    std::uint8_t out[kelRec::Size];
    if (!kelFillFromValueProp(p, out, RecType, fmtGetDefaultFormat(FormatKind))) {
      kelClear(v);
      result = 0;
    } else if (kelRec::isBlank(out)) {
      // A conversion to blank leaves the value unassigned.
      kelSetToBlankValue(v);
      kelClear(v);
    } else if (RecType == kelRec::Double) {
      result = kelAssignDouble(v, kelRec::doubleDatum(out));
    } else {
      result = kelAssignLong(v, kelRec::word(out, kelRec::Data));
    }
  }
  if (flags & 1) kelFreeValueProp(p);
  if (!result) kelConversionError(v, type, RecType, flags);
  return result;
}
template <class C>
void intToValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, C::recType, C::formatKind);
  kelRec::setWord(record, kelRec::Data, std::int32_t(intOf(v)));
}
// Typed stores into a target of the slot's class: the one-operand rule of kind 1, then the
// payload.
bool storeStart(D* s, D* t, unsigned targetClass) {
  kelExpectClass(t, targetClass);
  if (kelIsPlainAssigned(s)) {
    kelSetPlainAssigned(t);
    return true;
  }
  return kelResolveOperandState(s, t, kelCheckArithmetic) != 0;
}
template <class C>
int intIntoNumber(D* s, D* t) {
  if (!storeStart(s, t, kelClassNumber)) return 0;
  static_cast<kelNumber*>(t)->value = double(intOf(s));
  return 1;
}
template <class C>
int intIntoLongInt(D* s, D* t) {
  if (!storeStart(s, t, kelClassLongInt)) return 0;
  static_cast<kelLongInt*>(t)->value = std::int32_t(intOf(s));
  return 1;
}
int smallIntoSmallInt(D* s, D* t) {
  if (!storeStart(s, t, kelClassSmallInt)) return 0;
  static_cast<kelSmallInt*>(t)->value = static_cast<kelSmallInt*>(s)->value;
  return 1;
}
template <class C>
void intConvertInto(D* s, D* t) {
  if (kelConvertStart(s, t) != 1) return;
  std::int64_t n = intOf(s);
  switch (t->classId) {
    case kelClassDateTime: static_cast<kelDateTime*>(t)->value = double(n); return;
    case kelClassNumber: static_cast<kelNumber*>(t)->value = double(n); return;
    case kelClassTime: static_cast<kelTime*>(t)->value = std::int32_t(n); return;
    case kelClassDate: static_cast<kelDate*>(t)->value = std::int32_t(n); return;
    case kelClassLongInt: static_cast<kelLongInt*>(t)->value = std::int32_t(n); return;
    case kelClassCurrency: static_cast<kelMoney*>(t)->value = double(n) * 1000000.0; return;
    case kelClassSmallInt:
      if (C::id != kelClassSmallInt) break;
      static_cast<kelSmallInt*>(t)->value = std::int16_t(n);
      return;
    case kelClassUIObject: kelConvertIntoUIObject(s, t); return;
    default: break;
  }
  kelConvertRefused(s, t);
}

// Number.
const kelClassDescription* numDesc(D*) { return &kNumberDesc; }
int numSize(D*) { return 16; }
void numDump(D* v) {
  char text[400];
  std::snprintf(text, sizeof text, "[%Lf]\r\n", static_cast<long double>(static_cast<kelNumber*>(v)->value));
  kelWriteDump(v, text);
}
void numClear(D* v) {
  static_cast<kelNumber*>(v)->value = 0.0;
  kelSetUnassigned(v);
}
void numBlank(D* v) {
  numClear(v);
  kelMarkAssigned(v);
  v->flags |= kelFlagBlank;
}
int numAssignDouble(D* v, double d) {
  static_cast<kelNumber*>(v)->value = d;
  kelSetPlainAssigned(v);
  return 1;
}
int numAssignLong(D* v, std::int32_t n) { return numAssignDouble(v, n); }
int numAssignValueProp(D* v, std::uint8_t* p, int flags) { return storeRecord<kelRec::Double, 3>(v, p, flags); }
// A text is wrapped in a text record and stored with flags 2.
int numAssignString(D* v, const char* text) {
  std::uint8_t r[kelRec::Size] = {};
  kelSetTextRecord(r, text);
  return numAssignValueProp(v, r, 2);
}
void numToValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, kelRec::Double, 3);
  kelRec::setDouble(record, static_cast<kelNumber*>(v)->value);
}
int numIntoNumber(D* s, D* t) {
  if (!storeStart(s, t, kelClassNumber)) return 0;
  static_cast<kelNumber*>(t)->value = static_cast<kelNumber*>(s)->value;
  return 1;
}
// A number truncated toward zero into a 32-bit payload: outside the range (NaN too) 34834.
std::int32_t truncated32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) kelValueError(kelMsgClass, kOverflow);
  return std::int32_t(d);
}
void numConvertInto(D* s, D* t) {
  if (kelConvertStart(s, t) != 1) return;
  double d = static_cast<kelNumber*>(s)->value;
  switch (t->classId) {
    case kelClassDateTime: static_cast<kelDateTime*>(t)->value = d; return;
    case kelClassTime: static_cast<kelTime*>(t)->value = truncated32(d); return;
    case kelClassDate: static_cast<kelDate*>(t)->value = truncated32(d); return;
    case kelClassCurrency: static_cast<kelMoney*>(t)->value = kelMoneyEncode(d); return;
    case kelClassNumber: static_cast<kelNumber*>(t)->value = d; return;
    case kelClassUIObject: kelConvertIntoUIObject(s, t); return;
    default: break;
  }
  kelConvertRefused(s, t);
}

// Logical.
const kelClassDescription* logDesc(D*) { return &kLogicalDesc; }
int logSize(D*) { return 10; }
bool truth(const D* v) { return static_cast<const kelLogical*>(v)->value != 0; }
void logDump(D* v) { kelWriteDump(v, truth(v) ? "[TRUE]\r\n" : "[FALSE]\r\n"); }
int logAssignLong(D* v, std::int32_t n) {
  static_cast<kelLogical*>(v)->value = n != 0 ? 1 : 0;
  kelSetPlainAssigned(v);
  return 1;
}
void logBlank(D* v) {
  logAssignLong(v, 0);
  v->flags |= kelFlagBlank;
}
// Not 0.0 is true; a NaN is false.
int logAssignDouble(D* v, double d) { return logAssignLong(v, (d < 0.0 || d > 0.0) ? 1 : 0); }
bool equalsFalse(const char* s) {
  static const char kFalse[] = "FALSE";
  if (!s) return false;
  for (int i = 0; i < 5; ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != kFalse[i]) return false;
  }
  return s[5] == '\0';
}
int logAssignString(D* v, const char* text) { return logAssignLong(v, equalsFalse(text) ? 0 : 1); }
int logAssignValueProp(D* v, std::uint8_t* p, int flags) { return storeRecord<kelRec::Logical, 1>(v, p, flags); }
void logToValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, kelRec::Logical, 1);
  kelRec::setWord(record, kelRec::Data, std::int32_t(static_cast<kelLogical*>(v)->value));
}
void logConvertInto(D* s, D* t) {
  if (kelConvertStart(s, t) != 1) return;
  if (t->classId == kelClassLogical) {
    static_cast<kelLogical*>(t)->value = static_cast<kelLogical*>(s)->value;
    return;
  }
  if (t->classId == kelClassUIObject) {
    kelConvertIntoUIObject(s, t);
    return;
  }
  kelConvertRefused(s, t);
}
// AND and OR combine the payloads bitwise (each 0 or 1), under the arithmetic rule.
template <bool And>
int logAndOr(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckArithmetic)) return 1;
  std::uint32_t a = static_cast<kelLogical*>(l)->value, b = static_cast<kelLogical*>(r)->value;
  return kelStoreTruth(z, (And ? (a & b) : (a | b)) != 0);
}
int logNot(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  return kelStoreTruth(z, !truth(x));
}

// Text forms by a script's format specification.
template <class C>
int intFormatValue(D* v, const char* spec, char* buffer, int size) {
  std::int64_t n = intOf(v);
  return kelFormatThrough(buffer, size, [&](char* out) {
    if (C::id == kelClassSmallInt) return kelFmtLongDouble(out, nullptr, double(n), spec);
    return kelFmtLongInt(out, nullptr, LONG(n), spec);
  });
}
int numFormatValue(D* v, const char* spec, char* buffer, int size) {
  double d = static_cast<kelNumber*>(v)->value;
  return kelFormatThrough(buffer, size, [&](char* out) { return kelFmtLongDouble(out, nullptr, d, spec); });
}
int logFormatValue(D* v, const char* spec, char* buffer, int size) {
  WORD b = truth(v) ? 1 : 0;
  return kelFormatThrough(buffer, size, [&](char* out) { return kelFmtBool(out, b, spec); });
}

// Tables ----------------------------------------------------------------------------------
#define KS(f) kelAsSlot(&f)
// The comparison runs: the same-class slots and the typed variants at the given offsets.
template <int StateKind>
void setComparisons(kelSlotTable& t, std::initializer_list<int> offsets) {
  const kelSlot fns[6] = {
      KS((compareNumeric<kelOpGreater, StateKind>)),      KS((compareNumeric<kelOpLess, StateKind>)),
      KS((compareNumeric<kelOpGreaterEqual, StateKind>)), KS((compareNumeric<kelOpLessEqual, StateKind>)),
      KS((compareNumeric<kelOpEqual, StateKind>)),        KS((compareNumeric<kelOpNotEqual, StateKind>))};
  kelFillCompareSlots(t, fns, offsets);
}
// The four arithmetic variants of one right-operand class: "+" at `add`, "-" 30 above, and
// "*" and "/" at their own places.
void setArithmetic(kelSlotTable& t, int add, int mul, int div, kelSlot a, kelSlot s, kelSlot m, kelSlot d) {
  t.slot[add] = a;
  t.slot[add + 30] = s;
  t.slot[mul] = m;
  t.slot[div] = d;
}
kelSlotTable baseTable() {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotDestructor] = KS(destructor);
  t.slot[kelSlotSetToNullValue] = KS(nullScalar);
  return t;
}
template <class C>
kelSlotTable intTable() {
  using T = typename C::T;
  kelSlotTable t = baseTable();
  t.slot[kelSlotClassDescription] = KS(intDesc<C>);
  t.slot[kelSlotClear] = KS(clearScalar<T>);
  t.slot[kelSlotObjectSize] = KS(intSize<C>);
  t.slot[kelSlotDump] = KS(intDump<C>);
  t.slot[kelSlotSetToBlankValue] = KS(blankScalar<T>);
  t.slot[kelSlotAssignValueProp] = KS((storeRecord<C::recType, C::formatKind>));
  t.slot[kelSlotAssignString] = KS(intAssignString<C>);
  t.slot[kelSlotAssignDouble] = KS(intAssignDouble<C>);
  t.slot[kelSlotConvertInto] = KS(intConvertInto<C>);
  t.slot[kelSlotToValueProp] = KS(intToValueProp<C>);
  t.slot[kelSlotFormatValue] = KS(intFormatValue<C>);
  t.slot[41] = KS(intIntoNumber<C>);
  t.slot[42] = KS(intIntoLongInt<C>);
  t.slot[kelSlotIncrementByOne] = KS((intByOne<C, 1>));
  t.slot[kelSlotDecrementByOne] = KS((intByOne<C, -1>));
  t.slot[52] = KS((intStep<C, 1>));
  t.slot[63] = KS((intStep<C, -1>));
  t.slot[58] = KS((intStep<C, 1>));  // by a SmallInt
  t.slot[69] = KS((intStep<C, -1>));
  // Same-class slots of the promotion dispatcher.
  t.slot[kelSlotOpAddSame] = KS((intOp<C, Add, true>));
  t.slot[kelSlotOpSubtractSame] = KS((intOp<C, Sub, true>));
  t.slot[kelSlotOpSubtractReversed] = KS((intOp<C, SubRev, true>));
  t.slot[kelSlotOpMultiplySame] = KS((intOp<C, Mul, true>));
  t.slot[kelSlotOpDivideSame] = KS((intOp<C, Div, true>));
  t.slot[kelSlotOpDivideReversed] = KS((intOp<C, DivRev, true>));
  t.slot[kelSlotOpNegateSame] = KS(intNegate<C>);
  // With a Number: a Number result.
  setArithmetic(t, 85, 147, 177, KS(numOp<Add>), KS(numOp<Sub>), KS(numOp<Mul>), KS(numOp<Div>));
  setComparisons<kelCheckComparison>(t, {5, 7, 8});  // with LongInt, Number, SmallInt
  return t;
}
const kelSlotTable kSmallIntTable = [] {
  kelSlotTable t = intTable<Small>();
  t.slot[kelSlotAssignLong] = KS(smallAssignLong);
  t.slot[43] = KS(smallIntoSmallInt);
  // With a SmallInt: SmallInt, checked; with a LongInt: LongInt, wrapped without a check.
  setArithmetic(t, 92, 154, 184, KS((intOp<Small, Add, true>)), KS((intOp<Small, Sub, true>)),
                KS((intOp<Small, Mul, true>)), KS((intOp<Small, Div, true>)));
  setArithmetic(t, 77, 139, 169, KS((intOp<Long, Add, false>)), KS((intOp<Long, Sub, false>)),
                KS((intOp<Long, Mul, false>)), KS((intOp<Long, Div, false>)));
  t.slot[324] = KS(intNegate<Small>);
  kelFillVariantSlots(t, kelClassSmallInt);
  return t;
}();
const kelSlotTable kLongIntTable = [] {
  kelSlotTable t = intTable<Long>();
  t.slot[kelSlotAssignLong] = KS(longAssignLong);
  t.slot[55] = KS((intStep<Long, 1>));  // by a LongInt
  t.slot[66] = KS((intStep<Long, -1>));
  // With a SmallInt and with a LongInt: LongInt, checked.
  setArithmetic(t, 89, 151, 181, KS((intOp<Long, Add, true>)), KS((intOp<Long, Sub, true>)),
                KS((intOp<Long, Mul, true>)), KS((intOp<Long, Div, true>)));
  setArithmetic(t, 77, 139, 169, KS((intOp<Long, Add, true>)), KS((intOp<Long, Sub, true>)),
                KS((intOp<Long, Mul, true>)), KS((intOp<Long, Div, true>)));
  t.slot[321] = KS(intNegate<Long>);
  kelFillVariantSlots(t, kelClassLongInt);
  return t;
}();
const kelSlotTable kNumberTable = [] {
  kelSlotTable t = baseTable();
  t.slot[kelSlotClassDescription] = KS(numDesc);
  t.slot[kelSlotClear] = KS(numClear);
  t.slot[kelSlotObjectSize] = KS(numSize);
  t.slot[kelSlotDump] = KS(numDump);
  t.slot[kelSlotSetToBlankValue] = KS(numBlank);
  t.slot[kelSlotAssignValueProp] = KS(numAssignValueProp);
  t.slot[kelSlotAssignString] = KS(numAssignString);
  t.slot[kelSlotAssignDouble] = KS(numAssignDouble);
  t.slot[kelSlotAssignLong] = KS(numAssignLong);
  t.slot[kelSlotConvertInto] = KS(numConvertInto);
  t.slot[kelSlotToValueProp] = KS(numToValueProp);
  t.slot[kelSlotFormatValue] = KS(numFormatValue);
  t.slot[41] = KS(numIntoNumber);
  t.slot[kelSlotIncrementByOne] = KS(numByOne<1>);
  t.slot[kelSlotDecrementByOne] = KS(numByOne<-1>);
  for (int s : {52, 55, 57, 58}) t.slot[s] = KS(numStep<1>);
  for (int s : {63, 66, 68, 69}) t.slot[s] = KS(numStep<-1>);
  t.slot[kelSlotOpAddSame] = KS(numOp<Add>);
  t.slot[kelSlotOpSubtractSame] = KS(numOp<Sub>);
  t.slot[kelSlotOpSubtractReversed] = KS(numOp<SubRev>);
  t.slot[kelSlotOpMultiplySame] = KS(numOp<Mul>);
  t.slot[kelSlotOpDivideSame] = KS(numOp<Div>);
  t.slot[kelSlotOpDivideReversed] = KS(numOp<DivRev>);
  t.slot[kelSlotOpNegateSame] = KS(numNegate);
  t.slot[323] = KS(numNegate);
  // With a SmallInt, a LongInt and a Number.
  setArithmetic(t, 91, 153, 183, KS(numOp<Add>), KS(numOp<Sub>), KS(numOp<Mul>), KS(numOp<Div>));
  setArithmetic(t, 79, 141, 171, KS(numOp<Add>), KS(numOp<Sub>), KS(numOp<Mul>), KS(numOp<Div>));
  setArithmetic(t, 85, 147, 177, KS(numOp<Add>), KS(numOp<Sub>), KS(numOp<Mul>), KS(numOp<Div>));
  setComparisons<kelCheckComparison>(t, {5, 7, 8});
  kelFillVariantSlots(t, kelClassNumber);
  return t;
}();
const kelSlotTable kLogicalTable = [] {
  kelSlotTable t = baseTable();
  t.slot[kelSlotClassDescription] = KS(logDesc);
  t.slot[kelSlotClear] = KS(clearScalar<kelLogical>);
  t.slot[kelSlotObjectSize] = KS(logSize);
  t.slot[kelSlotDump] = KS(logDump);
  t.slot[kelSlotSetToBlankValue] = KS(logBlank);
  t.slot[kelSlotAssignValueProp] = KS(logAssignValueProp);
  t.slot[kelSlotAssignString] = KS(logAssignString);
  t.slot[kelSlotAssignDouble] = KS(logAssignDouble);
  t.slot[kelSlotAssignLong] = KS(logAssignLong);
  t.slot[kelSlotConvertInto] = KS(logConvertInto);
  t.slot[kelSlotToValueProp] = KS(logToValueProp);
  t.slot[kelSlotFormatValue] = KS(logFormatValue);
  setComparisons<kelCheckArithmetic>(t, {4});  // Logical with Logical
  t.slot[kelSlotOpAndSame] = KS(logAndOr<true>);
  t.slot[198] = KS(logAndOr<true>);
  t.slot[kelSlotOpOrSame] = KS(logAndOr<false>);
  t.slot[201] = KS(logAndOr<false>);
  t.slot[kelSlotOpNotSame] = KS(logNot);
  t.slot[316] = KS(logNot);
  t.slot[kelSlotOpNegateSame] = KS(logNot);  // the run-time negation of a Logical is NOT
  kelFillVariantSlots(t, kelClassLogical);
  return t;
}();
// What the interpreter's fast path computes for each slot of the three numeric classes, read
// from their tables: a slot holding one of these routines is computed inline.
void fillFastClasses() {
  struct Known {
    kelSlot fn;
    kelFastOp op;
  };
  constexpr std::uint8_t S = kelClassSmallInt, L = kelClassLongInt, N = kelClassNumber, B = kelClassLogical;
  constexpr int Cmp = kelCheckComparison;
  const Known known[] = {
      {KS((intOp<Small, Add, true>)), {kelFastAdd, S, 1}},
      {KS((intOp<Small, Sub, true>)), {kelFastSub, S, 1}},
      {KS((intOp<Small, SubRev, true>)), {kelFastSubRev, S, 1}},
      {KS((intOp<Small, Mul, true>)), {kelFastMul, S, 1}},
      {KS((intOp<Long, Add, true>)), {kelFastAdd, L, 1}},
      {KS((intOp<Long, Sub, true>)), {kelFastSub, L, 1}},
      {KS((intOp<Long, SubRev, true>)), {kelFastSubRev, L, 1}},
      {KS((intOp<Long, Mul, true>)), {kelFastMul, L, 1}},
      {KS((intOp<Long, Add, false>)), {kelFastAdd, L, 0}},
      {KS((intOp<Long, Sub, false>)), {kelFastSub, L, 0}},
      {KS((intOp<Long, SubRev, false>)), {kelFastSubRev, L, 0}},
      {KS((intOp<Long, Mul, false>)), {kelFastMul, L, 0}},
      {KS(numOp<Add>), {kelFastAdd, N, 0}},
      {KS(numOp<Sub>), {kelFastSub, N, 0}},
      {KS(numOp<SubRev>), {kelFastSubRev, N, 0}},
      {KS((compareNumeric<kelOpLess, Cmp>)), {kelFastLess, B, 0}},
      {KS((compareNumeric<kelOpGreater, Cmp>)), {kelFastGreater, B, 0}},
      {KS((compareNumeric<kelOpLessEqual, Cmp>)), {kelFastLessEqual, B, 0}},
      {KS((compareNumeric<kelOpGreaterEqual, Cmp>)), {kelFastGreaterEqual, B, 0}},
      {KS((compareNumeric<kelOpEqual, Cmp>)), {kelFastEqual, B, 0}},
      {KS((compareNumeric<kelOpNotEqual, Cmp>)), {kelFastNotEqual, B, 0}},
      {KS(intIntoNumber<Small>), {kelFastStore, N, 0}},
      {KS(intIntoNumber<Long>), {kelFastStore, N, 0}},
      {KS(intIntoLongInt<Small>), {kelFastStore, L, 0}},
      {KS(intIntoLongInt<Long>), {kelFastStore, L, 0}},
      {KS(smallIntoSmallInt), {kelFastStore, S, 0}},
      {KS(numIntoNumber), {kelFastStore, N, 0}},
      {KS((intByOne<Small, 1>)), {kelFastIncrement, S, 1}},
      {KS((intByOne<Small, -1>)), {kelFastDecrement, S, 1}},
      {KS((intByOne<Long, 1>)), {kelFastIncrement, L, 1}},
      {KS((intByOne<Long, -1>)), {kelFastDecrement, L, 1}},
      {KS(numByOne<1>), {kelFastIncrement, N, 0}},
      {KS(numByOne<-1>), {kelFastDecrement, N, 0}},
      {KS((intStep<Small, 1>)), {kelFastStepUp, S, 1}},
      {KS((intStep<Small, -1>)), {kelFastStepDown, S, 1}},
      {KS((intStep<Long, 1>)), {kelFastStepUp, L, 1}},
      {KS((intStep<Long, -1>)), {kelFastStepDown, L, 1}},
      {KS(numStep<1>), {kelFastStepUp, N, 0}},
      {KS(numStep<-1>), {kelFastStepDown, N, 0}},
  };
  const kelSlotTable* tables[3] = {&kSmallIntTable, &kLongIntTable, &kNumberTable};
  for (int k = 0; k < 3; ++k) {
    kelFastClass& c = kelFastClasses[k];
    for (int n = 0; n < kelSlotCount; ++n) {
      c.op[n] = kelFastOp{};
      for (const Known& e : known)
        if (tables[k]->slot[n] && tables[k]->slot[n] == e.fn) c.op[n] = e.op;
    }
    c.handle = kelSlotTableHandle(tables[k]);
  }
}
#undef KS
}  // namespace krscalars

kelFastClass kelFastClasses[3];

void kelFastInit() {
  static const bool filled = (krscalars::fillFastClasses(), true);
  (void)filled;
}

void kelFastOutOfRange() { kelValueError(krscalars::kFormatCategory, krscalars::kOutOfRange); }

int kelSmallIntAssign(kelDatum* v, std::int32_t n) {
  if (n < -32768 || n > 32767) kelValueError(kelMsgClass, krscalars::kOverflow);
  static_cast<kelSmallInt*>(v)->value = std::int16_t(n);
  kelSetPlainAssigned(v);
  return 1;
}

void kelInitSmallInt(kelDatum* v) { kelInitHeader(v, &krscalars::kSmallIntTable, kelClassSmallInt, 0x01, sizeof(kelSmallInt)); }
void kelInitLongInt(kelDatum* v) { kelInitHeader(v, &krscalars::kLongIntTable, kelClassLongInt, 0x01, sizeof(kelLongInt)); }
void kelInitNumber(kelDatum* v) { kelInitHeader(v, &krscalars::kNumberTable, kelClassNumber, 0x01, sizeof(kelNumber)); }
void kelInitLogical(kelDatum* v) { kelInitHeader(v, &krscalars::kLogicalTable, kelClassLogical, 0x01, sizeof(kelLogical)); }

// The constructors with a value: fixed class and assigned. A Logical built from any number other
// than 0 holds 1, so that AND and OR, which combine payloads bitwise, give logical answers.
void kelInitSmallIntWith(kelDatum* v, std::int16_t n) {
  kelInitSmallInt(v);
  static_cast<kelSmallInt*>(v)->value = n;
  v->flags |= kelFlagAssigned;
}
void kelInitLongIntWith(kelDatum* v, std::int32_t n) {
  kelInitLongInt(v);
  static_cast<kelLongInt*>(v)->value = n;
  v->flags |= kelFlagAssigned;
}
void kelInitNumberWith(kelDatum* v, double d) {
  kelInitNumber(v);
  static_cast<kelNumber*>(v)->value = d;
  v->flags |= kelFlagAssigned;
}
void kelInitLogicalWith(kelDatum* v, std::int32_t n) {
  kelInitLogical(v);
  static_cast<kelLogical*>(v)->value = n != 0 ? 1 : 0;
  v->flags |= kelFlagAssigned;
}
