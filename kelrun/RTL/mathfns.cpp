// The mathematical procedures of the Number class: one- and two-argument functions under the
// floating-point guard, powers of ten, fractions, rounding and truncation to decimal places,
// absolute values, the larger and smaller of two values and the random fraction.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/fastops.h"

namespace krmathfns {
using D = kelDatum;

// Scratch values of the procedures, destroyed when the procedure ends or unwinds.
template <void (*Init)(kelDatum*)>
struct Scratch {
  alignas(8) unsigned char bytes[64] = {};
  Scratch() { Init(v()); }
  ~Scratch() { kelDestroy(v()); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  D* v() { return reinterpret_cast<D*>(bytes); }
};
using NumberTemp = Scratch<kelInitNumber>;
using SmallTemp = Scratch<kelInitSmallInt>;

// kelDatum::convertFrom: the argument resolved, checked to be assigned, stored into the local.
int convertFrom(D* local, D* argument, int flags) {
  argument = kelResolveOperand(argument);
  if (!kelCheckAssigned(argument)) return 0;
  return kelAssign(local, argument, flags);
}

// The operand check of a math function: plainly assigned gives an assigned result; otherwise
// the one-operand rule of kind 0 (unassigned raises, failed clears the result and stops, blank
// makes the result blank and the function goes on with the payload, 0).
bool checkOperand(D* x, D* z) {
  if (kelIsPlainAssigned(x)) {
    kelSetPlainAssigned(z);
    return true;
  }
  return kelResolveOperandState(x, z, kelCheckUnary) != 0;
}

double payloadOf(D* x) {
  double d = kelDoubleOf(x);
  return d;
}

struct Fn1 {
  const char* name;
  double (*f)(double);
};
const Fn1 kFunctions[] = {
    {"COS", [](double x) { return std::cos(x); }},   {"ACOS", [](double x) { return std::acos(x); }},
    {"SIN", [](double x) { return std::sin(x); }},   {"ASIN", [](double x) { return std::asin(x); }},
    {"TAN", [](double x) { return std::tan(x); }},   {"ATAN", [](double x) { return std::atan(x); }},
    {"COSH", [](double x) { return std::cosh(x); }}, {"SINH", [](double x) { return std::sinh(x); }},
    {"TANH", [](double x) { return std::tanh(x); }}, {"EXP", [](double x) { return std::exp(x); }},
    {"CEIL", [](double x) { return std::ceil(x); }}, {"FLOOR", [](double x) { return std::floor(x); }},
    {"LN", [](double x) { return std::log(x); }},    {"LOG", [](double x) { return std::log10(x); }},
    {"SQRT", [](double x) { return std::sqrt(x); }},
};

// The guarded computation: the status and the error flag cleared, the function computed, then
// an overflow raises 34834 and a domain, pole or underflow error 34848 before anything is stored.
double guarded(const char* name, double (*f)(double), double x) {
  kelFloatBegin();
  volatile double r = f(x);
  kelFloatCheckMath(name);
  return r;
}

int checkArgument(D* a) { return kelCheckAssigned(a); }

bool numberOperand(kelNumArg kind, D* x, D* z, double* out) {
  if (kind == kelArgAny) {
    if (!kelAssign(z, x, 0)) return false;
    *out = static_cast<kelNumber*>(z)->value;
    return true;
  }
  *out = payloadOf(x);
  return true;
}

int storeAbsInteger(D* z, std::int64_t n, unsigned classId) {
  kelRetype(z, classId);
  if (z->classId != classId) return 0;
  std::int64_t m = n < 0 ? -n : n;
  // |smallest| has no value of the class: the store's range error.
  if (classId == kelClassLongInt && m > 2147483647) kelValueError(kelMsgClass, 34834);
  return kelAssignLong(z, std::int32_t(m));
}

int absOf(unsigned cls, D* x, D* z) {
  switch (cls) {
    case kelClassSmallInt: return storeAbsInteger(z, kelSmallIntValue(x), kelClassSmallInt);
    case kelClassLongInt: return storeAbsInteger(z, kelLongIntValue(x), kelClassLongInt);
    case kelClassNumber:
      kelRetype(z, kelClassNumber);
      if (z->classId != kelClassNumber) return 0;
      return kelAssignDouble(z, std::fabs(static_cast<kelNumber*>(x)->value));
    default:  // Currency: the absolute amount
      kelRetype(z, kelClassCurrency);
      if (z->classId != kelClassCurrency) return 0;
      return kelAssignDouble(z, std::fabs(static_cast<kelMoney*>(x)->value) / 1000000.0);
  }
}

// Rounding or truncating a plainly assigned integer to whole places gives the integer itself,
// as does rounding it to places that keep it and its scaled value exact (below 2^52: the half
// added and the division back lose nothing); truncation adds its allowance first, so only
// whole places are taken here. False: the guarded computation.
bool integerPlaces(bool truncate, D* x, D* p, D* z) {
  std::int64_t n, places;
  if (!kelIsPlainAssigned(x) || !kelIsPlainAssigned(p) || !kelFastInteger(x, &n) || p->classId != kelClassSmallInt ||
      !kelFastInteger(p, &places) || places < 0 || (truncate && places != 0) || places > 15)
    return false;
  constexpr std::int64_t kExact = std::int64_t(1) << 52;
  std::int64_t scaled = n < 0 ? -n : n;  // below 2^52 before each step: no overflow
  for (std::int64_t i = 0; i < places && scaled < kExact; ++i) scaled *= 10;
  if (scaled >= kExact) return false;
  kelSetPlainAssigned(z);
  static_cast<kelNumber*>(z)->value = double(n);
  return true;
}

// Max and Min compare in the values' own class when both have the same one (below 19, not a
// String), else as Numbers.
[[noreturn]] void maxMinError(bool max) { kelMathError(max ? "max" : "min"); }
bool comparable(unsigned c) {
  switch (c) {
    case kelClassDateTime:
    case kelClassCurrency:
    case kelClassNumber:
    case kelClassTime:
    case kelClassDate:
    case kelClassLongInt:
    case kelClassLogical:
    case kelClassSmallInt: return true;
    default: return false;
  }
}
double comparisonValue(D* v) {
  switch (v->classId) {
    case kelClassCurrency: return static_cast<kelMoney*>(v)->value;
    default: return kelDoubleOf(v);
  }
}
}  // namespace krmathfns

int kelApplyMath1(kelMathFunction f, kelNumArg kind, kelDatum* x, kelDatum* z) {
  const krmathfns::Fn1& fn = krmathfns::kFunctions[f];
  bool integerCeilFloor = (f == kelFnCeil || f == kelFnFloor) && (kind == kelArgSmall || kind == kelArgLong);
  if (!integerCeilFloor) kelClearErrorStack();
  if (!kelRetype(z, kelClassNumber) && z->classId != kelClassNumber) return 0;
  if (!krmathfns::checkOperand(x, z)) return 0;
  double operand;
  if (!krmathfns::numberOperand(kind, x, z, &operand)) return 0;
  if (integerCeilFloor) return kelAssignDouble(z, operand);
  return kelAssignDouble(z, krmathfns::guarded(fn.name, fn.f, operand));
}

int kelApplyMath2(kelMathFunction2 f, kelNumArg kind, kelNumArg argKind, kelDatum* x, kelDatum* y, kelDatum* z) {
  static const char* const kNames[] = {"POW", "MOD", "ATAN"};
  kelClearErrorStack();
  if (!kelRetype(z, kelClassNumber) && z->classId != kelClassNumber) return 0;
  // Mod of two plainly assigned integers (a LongInt beside a SmallInt reaches the row of any two
  // values): the remainder is exact, with the receiver's sign on a zero, as the guarded fmod
  // below stores it; without the conversions and the floating-point status.
  std::int64_t ia, ib;
  if (f == kelFnMod && kelIsPlainAssigned(x) && kelIsPlainAssigned(y) && kelFastInteger(x, &ia) &&
      kelFastInteger(y, &ib) && ib != 0) {
    const std::int64_t q = ia % ib;
    kelSetPlainAssigned(z);
    static_cast<kelNumber*>(z)->value = q == 0 ? std::copysign(0.0, double(ia)) : double(q);
    return 1;
  }
  if (!krmathfns::checkOperand(x, z)) return 0;
  double a, b;
  if (kind == kelArgAny || argKind == kelArgAny) {
    krmathfns::NumberTemp tx, ty;
    if (!krmathfns::convertFrom(tx.v(), x, 0) || !krmathfns::convertFrom(ty.v(), y, 0)) return 0;
    a = static_cast<kelNumber*>(tx.v())->value;
    b = static_cast<kelNumber*>(ty.v())->value;
  } else {
    if (!krmathfns::checkArgument(y)) return 0;
    a = krmathfns::payloadOf(x);
    b = krmathfns::payloadOf(y);
  }
  kelFloatBegin();
  volatile double r;
  switch (f) {
    case kelFnPow: r = std::pow(a, b); break;
    case kelFnMod: r = std::fmod(a, b); break;
    default: r = std::atan2(a, b); break;
  }
  kelFloatCheckMath(kNames[f]);
  return kelAssignDouble(z, r);
}

// Mod of two SmallInts or two LongInts: the remainder with the receiver's sign.
int kelProcIntegerMod(unsigned classId, kelDatum* x, kelDatum* y, kelDatum* z) {
  kelClearErrorStack();
  kelRetype(z, classId);
  if (z->classId != classId) return 0;
  if (!kelCheckAssigned(x) || !kelCheckAssigned(y)) return 0;
  std::int64_t a = classId == kelClassSmallInt ? kelSmallIntValue(x) : kelLongIntValue(x);
  std::int64_t b = classId == kelClassSmallInt ? kelSmallIntValue(y) : kelLongIntValue(y);
  if (b == 0) kelValueError(kelMsgClass, 34849);
  // The smallest LongInt divided by -1 has no quotient on 32 bits: the overflow of the LongInt
  // operators, never a trap.
  if (classId == kelClassLongInt && a == -2147483648LL && b == -1) kelValueError(131, 33539);
  return kelAssignLong(z, std::int32_t(a % b));
}

int kelProcPow10(kelNumArg kind, kelDatum* x, kelDatum* z) {
  kelClearErrorStack();
  if (!kelRetype(z, kelClassNumber) && z->classId != kelClassNumber) return 0;
  if (!krmathfns::checkOperand(x, z)) return 0;
  double d;
  if (kind == kelArgAny) {
    krmathfns::NumberTemp t;
    if (!krmathfns::convertFrom(t.v(), x, 0)) return 0;
    d = static_cast<kelNumber*>(t.v())->value;
  } else {
    d = krmathfns::payloadOf(x);
  }
  kelFloatBegin();
  // Truncated toward zero; a number beyond the 32-bit range (or NaN) is out of range too.
  if (!(d > -307.0 && d < 308.0) || std::trunc(d) <= -307.0 || std::trunc(d) >= 308.0) kelMathError("POW10");
  int n = int(d);
  // The power of ten as the decimal text reads it: exact to the last bit.
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", n);
  double p = std::strtod(text, nullptr);
  kelAssignDouble(z, p);
  kelFloatCheckOverflow();
  return 1;
}

int kelProcFraction(kelNumArg kind, kelDatum* x, kelDatum* z) {
  kelClearErrorStack();
  if (!kelRetype(z, kelClassNumber) && z->classId != kelClassNumber) return 0;
  if (!krmathfns::checkOperand(x, z)) return 0;
  double whole;
  if (kind == kelArgAny) {
    krmathfns::NumberTemp t;
    if (!krmathfns::convertFrom(t.v(), x, 0)) return 0;
    auto* n = static_cast<kelNumber*>(t.v());
    n->value = std::modf(n->value, &whole);
    return kelAssign(z, t.v(), 0);
  }
  return kelAssignDouble(z, std::modf(krmathfns::payloadOf(x), &whole));
}

double kelRoundPlaces(double x, int places) {
  bool negative = x < 0;
  if (negative) x = -x;
  if (places == 0) {
    volatile double half = x + 0.5;
    x = std::floor(half);
  } else {
    double p = std::pow(10.0, places);
    volatile double scaled = x * p + 0.5;
    x = std::floor(scaled) / p;
    kelFloatCheckOverflow();
  }
  return negative ? -x : x;
}

double kelTruncatePlaces(double x, int places) {
  bool negative = x < 0;
  if (negative) x = -x;
  if (places == 0) {
    x = std::floor(x);
  } else {
    double p = std::pow(10.0, places);
    volatile double scaled = (x + 1e-12) * p;
    x = std::floor(scaled) / p;
    kelFloatCheckOverflow();
  }
  return negative ? -x : x;
}

int kelApplyPlaces(bool truncate, kelNumArg kind, kelNumArg placesKind, kelDatum* x, kelDatum* p, kelDatum* z) {
  kelClearErrorStack();
  if (!kelRetype(z, kelClassNumber) && z->classId != kelClassNumber) return 0;
  if (krmathfns::integerPlaces(truncate, x, p, z)) return 1;
  if (!krmathfns::checkOperand(x, z)) return 0;
  double value;
  int places;
  krmathfns::NumberTemp tx;
  krmathfns::SmallTemp tp;
  if (kind == kelArgNumber) {
    if (!kelCheckAssigned(p)) return 0;
    value = krmathfns::payloadOf(x);
    places = kelSmallIntValue(p);
  } else if (placesKind == kelArgSmall) {
    if (!krmathfns::convertFrom(tx.v(), x, 0)) return 0;
    value = static_cast<kelNumber*>(tx.v())->value;
    places = p->classId == kelClassSmallInt ? kelSmallIntValue(p) : 0;
  } else {
    if (!krmathfns::convertFrom(tx.v(), x, 0) || !krmathfns::convertFrom(tp.v(), p, 0)) return 0;
    value = static_cast<kelNumber*>(tx.v())->value;
    places = kelSmallIntValue(tp.v());
  }
  kelFloatBegin();
  double r = truncate ? kelTruncatePlaces(value, places) : kelRoundPlaces(value, places);
  kelAssignDouble(z, r);
  kelFloatCheckOverflow();
  return 1;
}

int kelProcAbs(kelNumArg kind, kelDatum* x, kelDatum* z) {
  kelClearErrorStack();
  if (kind == kelArgAny) x = kelResolveOperand(x);
  if (!krmathfns::checkOperand(x, z)) return 0;
  unsigned cls = x->classId;
  if (kind != kelArgAny || cls == kelClassCurrency || cls == kelClassNumber || cls == kelClassLongInt ||
      cls == kelClassSmallInt)
    return krmathfns::absOf(cls, x, z);
  krmathfns::NumberTemp t;
  if (!krmathfns::convertFrom(t.v(), x, 4)) {
    kelConversionErrorClasses(nullptr, cls, kelClassNumber, 0);
    return 0;
  }
  return krmathfns::absOf(kelClassNumber, t.v(), z);
}

int kelProcMaxMin(bool max, kelDatum* x1, kelDatum* x2, kelDatum* z) {
  kelClearErrorStack();
  // Two plainly assigned integers: of one class the result is of that class, a SmallInt beside
  // a LongInt gives a Number, as the comparison through Numbers below answers.
  std::int64_t i1, i2;
  if (kelIsPlainAssigned(x1) && kelIsPlainAssigned(x2) && kelFastInteger(x1, &i1) && kelFastInteger(x2, &i2)) {
    const unsigned cls = x1->classId == x2->classId ? x1->classId : unsigned(kelClassNumber);
    kelRetype(z, cls);
    if (z->classId != cls) kelResultClassError(z, cls);
    const std::int64_t chosen = max ? (i1 > i2 ? i1 : i2) : (i1 < i2 ? i1 : i2);
    kelSetPlainAssigned(z);
    if (cls == kelClassNumber)
      static_cast<kelNumber*>(z)->value = double(chosen);
    else if (cls == kelClassSmallInt)
      static_cast<kelSmallInt*>(z)->value = std::int16_t(chosen);
    else
      static_cast<kelLongInt*>(z)->value = std::int32_t(chosen);
    return 1;
  }
  if (!kelCheckAssigned(x1) || !kelCheckAssigned(x2)) krmathfns::maxMinError(max);
  krmathfns::NumberTemp t1, t2;
  krmathfns::D* a = x1;
  krmathfns::D* b = x2;
  unsigned cls = x1->classId;
  if (!(x1->classId == x2->classId && cls < kelClassValueProp && cls != kelClassString)) {
    if (!krmathfns::convertFrom(t1.v(), x1, 4) || !krmathfns::convertFrom(t2.v(), x2, 4)) krmathfns::maxMinError(max);
    a = t1.v();
    b = t2.v();
    cls = kelClassNumber;
  }
  if (!krmathfns::comparable(cls)) krmathfns::maxMinError(max);
  kelRetype(z, cls);
  if (z->classId != cls) kelResultClassError(z, cls);
  double va = krmathfns::comparisonValue(a), vb = krmathfns::comparisonValue(b);
  krmathfns::D* chosen = max ? (va > vb ? a : b) : (va < vb ? a : b);
  std::memcpy(reinterpret_cast<unsigned char*>(z) + sizeof(kelDatum),
              reinterpret_cast<const unsigned char*>(chosen) + sizeof(kelDatum),
              std::size_t(kelObjectSize(chosen)) - sizeof(kelDatum));
  kelSetPlainAssigned(z);
  return 1;
}

int kelProcRand(kelDatum* z) {
  kelFloatBegin();
  if (!kelRetype(z, kelClassNumber) && z->classId != kelClassNumber) return 0;
  kelAssignDouble(z, kelRandom());
  kelFloatCheckOverflow();
  return 1;
}
