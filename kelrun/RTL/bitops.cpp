// The bit procedures of the integer classes (and, or, exclusive or, all bits of a mask set,
// the halves of a LongInt) and the conversion procedures named after the value classes.
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/fastops.h"

namespace {
using D = kelDatum;

const char* className(unsigned classId) {
  switch (classId) {
    case kelClassLogical: return "Logical";
    case kelClassSmallInt: return "SmallInt";
    case kelClassLongInt: return "LongInt";
    case kelClassNumber: return "Number";
    default: return "Currency";
  }
}
int reasonOf(unsigned classId) {
  switch (classId) {
    case kelClassLogical: return 27426;
    case kelClassSmallInt: return 27427;
    case kelClassLongInt: return 27428;
    case kelClassNumber: return 27429;
    default: return 27430;
  }
}
std::int32_t integerOf(D* v) {
  std::int64_t n;
  if (!kelIntegerPayload(v, &n)) kelValueInternalError(34818, __FILE__, __LINE__);
  return std::int32_t(n);
}
std::int32_t combine(kelBitOp op, std::int32_t a, std::int32_t b) {
  std::uint32_t x = std::uint32_t(a), y = std::uint32_t(b);
  switch (op) {
    case kelBitAnd: return std::int32_t(x & y);
    case kelBitOr: return std::int32_t(x | y);
    case kelBitXor: return std::int32_t(x ^ y);
    default: return (x & y) == y ? 1 : 0;
  }
}
const char* bitName(kelBitOp op) {
  switch (op) {
    case kelBitAnd: return "bitAnd";
    case kelBitOr: return "bitOr";
    case kelBitXor: return "bitXor";
    default: return "bitIsSet";
  }
}
// A value of any class as a LongInt; the failure is the parameter error naming 'value1'.
std::int32_t asLongInt(kelBitOp op, D* v) {
  kelLongInt n;
  kelInitLongInt(&n);
  D* r = kelResolveOperand(v);
  if (!kelCheckAssigned(r) || !kelAssign(&n, r, 4))
    kelParameterError("LongInt", "Method", bitName(op), "value1", 27428, 0);
  return n.value;
}
}  // namespace

int kelProcConvert(unsigned classId, kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  if (!kelCheckSelf(value, result)) return 0;
  kelRetype(result, classId);
  if (result->classId != classId) kelResultClassError(result, classId);
  if (!kelAssignHeld(result, value, 4)) {
    kelParameterError(className(classId), "Proc", className(classId), "value", reasonOf(classId), 0);
    return 0;
  }
  return 1;
}

int kelProcBits(kelBitOp op, bool any, kelDatum* x, kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  std::int32_t a, b;
  std::int64_t ia, ib;
  if (any && kelIsPlainAssigned(x) && kelIsPlainAssigned(value) && kelFastInteger(x, &ia) &&
      kelFastInteger(value, &ib)) {
    // Two plainly assigned integers are their own LongInt values: no conversion.
    a = std::int32_t(ia);
    b = std::int32_t(ib);
  } else if (any) {
    a = asLongInt(op, x);
    b = asLongInt(op, value);
  } else {
    if (op == kelBitIsSet) kelRetype(result, kelClassLogical);
    if (!kelCheckAssigned(x) || !kelCheckAssigned(value)) return 0;
    a = integerOf(x);
    b = integerOf(value);
  }
  std::int32_t r = combine(op, a, b);
  if (op == kelBitIsSet) {
    kelRetype(result, kelClassLogical);
    if (result->classId != kelClassLogical) kelResultClassError(result, kelClassLogical);
    return kelAssignLong(result, r);
  }
  if (!any) return kelAssignLong(result, r);
  // Of any classes: the result holds a property value of type LongInt.
  kelRetype(result, kelClassValueProp);
  if (result->classId != kelClassValueProp) kelResultClassError(result, kelClassValueProp);
  auto* p = static_cast<kelValueProp*>(result);
  std::memset(p->record, 0, sizeof p->record);
  kelRec::setWord(p->record, kelRec::Type, kelRec::Long);
  kelRec::setWord(p->record, kelRec::Data, r);
  kelSetPlainAssigned(result);
  return 1;
}

int kelProcWord(bool high, kelDatum* x, kelDatum* result) {
  kelClearErrorStack();
  if (!kelCheckAssigned(x)) return 0;
  std::uint32_t n = std::uint32_t(integerOf(x));
  return kelAssignLong(result, std::int32_t(high ? n >> 16 : n & 0xFFFF));
}
