// The interpreter's fast path over the plain numeric classes. For an operator or store slot of
// SmallInt, LongInt or Number whose operands are plainly assigned (assigned, neither blank nor
// failed), the interpreter computes what the slot routine would, inline, without the call:
// the same payloads, the same wrapped results and the same overflow errors. Everything else
// (a blank, unassigned or failed operand, an operand or result of another class, a division,
// a Number product) is left to the slot routine, which applies the full operand rules.
//
// What each slot of the three classes computes is read from the classes' own slot tables
// (kelFastInit), so the fast path follows the tables and never guesses.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cfloat>
#include <cmath>
#include <cstdint>
#include "kelrun/RTL/datum.h"

// The interpreter's handlers are large: the compiler would leave these as calls there.
#if defined(__GNUC__)
#define KEL_FAST_INLINE [[gnu::always_inline]] inline
#else
#define KEL_FAST_INLINE inline
#endif

enum kelFastKind : std::uint8_t {
  kelFastNone = 0,
  kelFastAdd,
  kelFastSub,
  kelFastSubRev,
  kelFastMul,  // arithmetic into a result
  kelFastLess,
  kelFastGreater,
  kelFastLessEqual,
  kelFastGreaterEqual,
  kelFastEqual,
  kelFastNotEqual,
  kelFastStore,      // the receiver stored into a target of the result class
  kelFastIncrement,  // the receiver itself one up (a counted loop's step)
  kelFastDecrement,  // one down
  kelFastStepUp,     // the receiver itself stepped by its argument
  kelFastStepDown,
};
struct kelFastOp {
  std::uint8_t kind;         // kelFastKind
  std::uint8_t resultClass;  // class of the result (or the store's target)
  std::uint8_t checked;      // an integer result out of its class's range raises 33539
};
// One class: the handle of its slot table and what each slot computes.
struct kelFastClass {
  std::uint32_t handle;
  kelFastOp op[kelSlotCount];
};
// SmallInt, LongInt and Number; handles 0 until kelFastInit.
extern KELCPPAPI kelFastClass kelFastClasses[3];
// Fills the table handles and the slots (once; later calls do nothing).
KELCPPAPI void kelFastInit();
// 33539 "Number is out of range for the given type.", after the wrapped result is stored.
[[noreturn]] KELCPPAPI void kelFastOutOfRange();

KEL_FAST_INLINE const kelFastClass* kelFastClassOf(std::uint32_t tableHandle) {
  if (tableHandle == kelFastClasses[1].handle) return &kelFastClasses[1];
  if (tableHandle == kelFastClasses[0].handle) return &kelFastClasses[0];
  if (tableHandle == kelFastClasses[2].handle) return &kelFastClasses[2];
  return nullptr;
}

// The integer payload of a SmallInt or LongInt; false for any other class.
KEL_FAST_INLINE bool kelFastInteger(const kelDatum* v, std::int64_t* n) {
  if (v->classId == kelClassLongInt) {
    *n = static_cast<const kelLongInt*>(v)->value;
    return true;
  }
  if (v->classId == kelClassSmallInt) {
    *n = static_cast<const kelSmallInt*>(v)->value;
    return true;
  }
  return false;
}
// The payload of a SmallInt, LongInt or Number as a double; false for any other class.
KEL_FAST_INLINE bool kelFastReal(const kelDatum* v, double* d) {
  std::int64_t n;
  if (kelFastInteger(v, &n)) {
    *d = double(n);
    return true;
  }
  if (v->classId == kelClassNumber) {
    *d = static_cast<const kelNumber*>(v)->value;
    return true;
  }
  return false;
}

// Integer arithmetic in 64 bits, narrowed to the result class: the wrapped value is stored,
// then a checked result outside the range raises; a checked LongInt product outside the
// range raises before anything is stored.
KEL_FAST_INLINE void kelFastIntegerResult(const kelFastOp& f, std::int64_t a, std::int64_t b, kelDatum* z) {
  std::int64_t w;
  switch (f.kind) {
    case kelFastAdd: w = a + b; break;
    case kelFastSub: w = a - b; break;
    case kelFastSubRev: w = b - a; break;
    default: w = a * b; break;
  }
  std::int64_t lo, hi;
  if (f.resultClass == kelClassSmallInt) {
    lo = -32768, hi = 32767;
    static_cast<kelSmallInt*>(z)->value = std::int16_t(std::uint16_t(std::uint64_t(w)));
  } else {
    lo = INT32_MIN, hi = INT32_MAX;
    if (f.checked && f.kind == kelFastMul && (w < lo || w > hi)) kelFastOutOfRange();
    static_cast<kelLongInt*>(z)->value = std::int32_t(std::uint32_t(std::uint64_t(w)));
  }
  if (f.checked && (w < lo || w > hi)) kelFastOutOfRange();
}

// l op r into z (the receiver l, as the slot routine gets them); false: call the slot.
KEL_FAST_INLINE bool kelFastBinary(const kelFastOp& f, kelDatum* l, kelDatum* r, kelDatum* z) {
  if (f.kind == kelFastNone || f.kind >= kelFastStore || !kelIsPlainAssigned(l) || !kelIsPlainAssigned(r) ||
      z->classId != f.resultClass)
    return false;
  if (f.kind >= kelFastLess) {
    double a, b;
    if (!kelFastReal(l, &a) || !kelFastReal(r, &b)) return false;
    bool t;
    switch (f.kind) {
      case kelFastLess: t = a < b; break;
      case kelFastGreater: t = a > b; break;
      case kelFastLessEqual: t = a <= b; break;
      case kelFastGreaterEqual: t = a >= b; break;
      case kelFastEqual: t = a == b; break;
      default: t = a != b; break;
    }
    kelSetPlainAssigned(z);
    static_cast<kelLogical*>(z)->value = t ? 1 : 0;
    return true;
  }
  if (f.resultClass == kelClassNumber) {
    double a, b;
    if (!kelFastReal(l, &a) || !kelFastReal(r, &b)) return false;
    kelSetPlainAssigned(z);
    auto* out = static_cast<kelNumber*>(z);
    switch (f.kind) {
      case kelFastAdd: out->value = a + b; break;
      case kelFastSub: out->value = a - b; break;
      default: out->value = b - a; break;
    }
    return true;
  }
  std::int64_t a, b;
  if (!kelFastInteger(l, &a) || !kelFastInteger(r, &b)) return false;
  kelSetPlainAssigned(z);
  kelFastIntegerResult(f, a, b, z);
  return true;
}

// The receiver s stored into the target t; false: call the slot.
KEL_FAST_INLINE bool kelFastStoreInto(const kelFastOp& f, kelDatum* s, kelDatum* t) {
  if (f.kind != kelFastStore || !kelIsPlainAssigned(s) || t->classId != f.resultClass) return false;
  switch (f.resultClass) {
    case kelClassNumber: {
      double d;
      if (!kelFastReal(s, &d)) return false;
      kelSetPlainAssigned(t);
      static_cast<kelNumber*>(t)->value = d;
      return true;
    }
    case kelClassLongInt: {
      std::int64_t n;
      if (!kelFastInteger(s, &n)) return false;
      kelSetPlainAssigned(t);
      static_cast<kelLongInt*>(t)->value = std::int32_t(n);
      return true;
    }
    default: {
      if (s->classId != kelClassSmallInt) return false;
      kelSetPlainAssigned(t);
      static_cast<kelSmallInt*>(t)->value = static_cast<const kelSmallInt*>(s)->value;
      return true;
    }
  }
}

// The receiver v itself stepped by one (kelFastIncrement, kelFastDecrement) or by the value
// step (kelFastStepUp, kelFastStepDown), as the step slots do: the payload changes, the state
// flags stay; an integer result out of range is stored wrapped, then raises. False: call the
// slot (another kind, a step that is not a plainly assigned number).
KEL_FAST_INLINE bool kelFastStepBy(const kelFastOp& f, kelDatum* v, const kelDatum* step) {
  if (f.kind < kelFastIncrement || v->classId != f.resultClass) return false;
  const bool byOne = f.kind == kelFastIncrement || f.kind == kelFastDecrement;
  const int sign = f.kind == kelFastIncrement || f.kind == kelFastStepUp ? 1 : -1;
  if (!byOne && (!step || !kelIsPlainAssigned(step))) return false;
  if (f.resultClass == kelClassNumber) {
    double by = 1;
    if (!byOne && !kelFastReal(step, &by)) return false;
    static_cast<kelNumber*>(v)->value += sign * by;
    return true;
  }
  std::int64_t n, by = 1;
  if (!kelFastInteger(v, &n) || (!byOne && !kelFastInteger(step, &by))) return false;
  const kelFastOp add{kelFastAdd, f.resultClass, f.checked};
  kelFastIntegerResult(add, n, sign * by, v);
  return true;
}

// The built-in procedures computed inline, known by the routines bound to them.
enum kelFastProcKind : std::uint8_t {
  kelFastProcNone = 0,
  kelFastProcForCompare,  // a counted loop's test (counter, end[, step])
  kelFastProcMod,         // Mod of two integers of the result's class
  kelFastProcAbs,         // Abs of an integer of the result's class
  kelFastProcModNumber,   // Mod with a Number result
};
struct kelFastProc {
  std::uint8_t kind;      // kelFastProcKind
  std::uint8_t classId;   // Mod and Abs: the integer class of the operands and the result
};
// What a routine of the registry computes inline; kelFastProcNone for every other routine.
KELCPPAPI kelFastProc kelFastProcedureOf(int (*routine)(int, kelDatum* const*, kelDatum*));

// The counted loop's test over plain numbers: *runs is set as kel$ForCompare answers. False:
// call the procedure (another class, a counter, end or step not plainly assigned).
KEL_FAST_INLINE bool kelFastForCompare(const kelDatum* counter, const kelDatum* end, const kelDatum* step, bool* runs) {
  if (!kelIsPlainAssigned(counter) || !kelIsPlainAssigned(end) || (step && !kelIsPlainAssigned(step))) return false;
  // Integers compare as integers (every SmallInt and LongInt is exact as a double, so the
  // answer is the same).
  std::int64_t ic, ie, is = 1;
  if (counter->classId != kelClassNumber && kelFastInteger(counter, &ic) && kelFastInteger(end, &ie) &&
      (!step || kelFastInteger(step, &is))) {
    *runs = is < 0 ? !(ie > ic) : ie >= ic;
    return true;
  }
  double c, e, s = 1;
  if (!kelFastReal(counter, &c) || !kelFastReal(end, &e) || (step && !kelFastReal(step, &s))) return false;
  *runs = s < 0 ? !(e > c) : e >= c;
  return true;
}

// Mod (y non-null) or Abs of plainly assigned integers of the class into z of that class, when
// the result is a value of the class (no division by zero, no overflow: the routine raises
// those). False: call the routine. The caller clears the error stack as the routine does.
KEL_FAST_INLINE bool kelFastIntegerProc(const kelFastProc& p, const kelDatum* x, const kelDatum* y, kelDatum* z) {
  if (x->classId != p.classId || z->classId != p.classId || !kelIsPlainAssigned(x) ||
      (y && (y->classId != p.classId || !kelIsPlainAssigned(y))))
    return false;
  std::int64_t a = 0, b = 0, r;
  kelFastInteger(x, &a);
  if (p.kind == kelFastProcMod) {
    if (!y) return false;
    kelFastInteger(y, &b);
    if (b == 0 || (a == INT32_MIN && b == -1)) return false;
    r = std::int32_t(a) % std::int32_t(b);  // both fit 32 bits: the shorter division
  } else {
    r = a < 0 ? -a : a;
    if (r > (p.classId == kelClassSmallInt ? 32767 : INT32_MAX)) return false;
  }
  kelSetPlainAssigned(z);
  if (p.classId == kelClassSmallInt)
    static_cast<kelSmallInt*>(z)->value = std::int16_t(r);
  else
    static_cast<kelLongInt*>(z)->value = std::int32_t(r);
  return true;
}

// The remainder of a by b as Mod with a Number result computes it: the remainder of two finite
// numbers, the divisor not zero, is exact and raises no floating-point exception, so it is what
// the guarded routine stores (a result too small to be normal is left to it). False: call the
// routine.
KEL_FAST_INLINE bool kelFastNumberRemainder(double a, double b, double* out) {
  double r;
  // Whole numbers: the integer remainder is the same, with the receiver's sign on a zero. Below
  // 2^31 (the common case, a NaN fails the test) in 32 bits, the shorter division.
  constexpr double kNarrow = 2147483648.0;
  if (std::fabs(a) < kNarrow && std::fabs(b) < kNarrow) {
    const std::int32_t ia = std::int32_t(a), ib = std::int32_t(b);
    if (ib != 0 && double(ia) == a && double(ib) == b) {
      const std::int32_t q = ia % ib;
      *out = q == 0 ? std::copysign(0.0, a) : double(q);
      return true;
    }
  }
  if (!std::isfinite(a) || !std::isfinite(b) || b == 0) return false;
  constexpr double kExact = 9007199254740992.0;  // 2^53: every integer below it is a double
  // Below 2^53 a number is whole when it survives the trip through a 64-bit integer (no call
  // of the library's trunc on the path).
  const std::int64_t ia = std::fabs(a) < kExact ? std::int64_t(a) : 0, ib = std::fabs(b) < kExact ? std::int64_t(b) : 0;
  if (std::fabs(a) < kExact && std::fabs(b) < kExact && double(ia) == a && double(ib) == b) {
    const std::int64_t q = ia % ib;
    r = q == 0 ? std::copysign(0.0, a) : double(q);
  } else {
    r = std::fmod(a, b);
    if (r != 0 && std::fabs(r) < DBL_MIN) return false;
  }
  *out = r;
  return true;
}
// Mod with a Number result of plainly assigned numbers into z, a Number; false: call the
// routine. The caller clears the error stack as the routine does.
KEL_FAST_INLINE bool kelFastNumberMod(const kelDatum* x, const kelDatum* y, kelDatum* z) {
  double a, b, r;
  if (z->classId != kelClassNumber || !kelIsPlainAssigned(x) || !kelIsPlainAssigned(y) || !kelFastReal(x, &a) ||
      !kelFastReal(y, &b) || !kelFastNumberRemainder(a, b, &r))
    return false;
  kelSetPlainAssigned(z);
  static_cast<kelNumber*>(z)->value = r;
  return true;
}
