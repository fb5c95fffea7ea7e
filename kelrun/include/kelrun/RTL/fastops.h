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
#include <cstdint>
#include "kelrun/RTL/datum.h"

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
  kelFastStore,  // the receiver stored into a target of the result class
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
extern kelFastClass kelFastClasses[3];
// Fills the table handles and the slots (once; later calls do nothing).
void kelFastInit();
// 33539 "Number is out of range for the given type.", after the wrapped result is stored.
[[noreturn]] void kelFastOutOfRange();

inline const kelFastClass* kelFastClassOf(std::uint32_t tableHandle) {
  if (tableHandle == kelFastClasses[1].handle) return &kelFastClasses[1];
  if (tableHandle == kelFastClasses[0].handle) return &kelFastClasses[0];
  if (tableHandle == kelFastClasses[2].handle) return &kelFastClasses[2];
  return nullptr;
}

// The integer payload of a SmallInt or LongInt; false for any other class.
inline bool kelFastInteger(const kelDatum* v, std::int64_t* n) {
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
inline bool kelFastReal(const kelDatum* v, double* d) {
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
inline void kelFastIntegerResult(const kelFastOp& f, std::int64_t a, std::int64_t b, kelDatum* z) {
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
inline bool kelFastBinary(const kelFastOp& f, kelDatum* l, kelDatum* r, kelDatum* z) {
  if (f.kind == kelFastNone || f.kind == kelFastStore || !kelIsPlainAssigned(l) || !kelIsPlainAssigned(r) ||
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
inline bool kelFastStoreInto(const kelFastOp& f, kelDatum* s, kelDatum* t) {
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
