// Methods and procedures that every value answers (the AnyType rows of the vocabulary): type
// tests, blanking, hexadecimal conversion, the FOR loop tests and the outside-call conversions.
#include "kelrun/RTL/common.h"
#include <cmath>
#include <cstdio>
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/ui/display.h"

namespace {
using D = kelDatum;

// The result takes a Logical outcome; a fixed result of another class cannot.
void storeLogical(D* result, D* inspected, bool value, bool clearInspected) {
  kelRetype(result, kelClassLogical);
  if (result->classId != kelClassLogical) {
    if (clearInspected) kelClear(inspected);
    kelConversionErrorClasses(nullptr, result->classId, inspected->classId, 0);
  }
  kelAssignBool(result, value ? 1 : 0);
}

void storeText(D* result, const char* text, D* inspected, bool clearInspected) {
  kelRetype(result, kelClassString);
  if (result->classId != kelClassString) {
    if (clearInspected && inspected) kelClear(inspected);
    kelConversionErrorClasses(nullptr, result->classId, kelClassString, 0);
  }
  kelAssignString(result, text);
}

void storeHex(D* result, std::int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(std::uint32_t(n)));
  storeText(result, text, nullptr, false);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An unsigned hexadecimal number as the C library reads one: white space, a sign, "0x", then
// digits up to the first other character; an overflow gives all ones.
std::uint32_t readHex(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hexDigit(s[2]) >= 0) s += 2;
  std::uint64_t n = 0;
  bool overflow = false;
  for (int d; (d = hexDigit(*s)) >= 0; ++s) {
    n = n * 16 + std::uint64_t(d);
    if (n > 0xFFFFFFFFull) {
      overflow = true;
      n = 0xFFFFFFFFull;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  std::uint32_t v = std::uint32_t(n);
  return negative ? std::uint32_t(0u - v) : v;
}

// The FOR loop's numbers: payloads of the classes the tests take, exactly as doubles.
bool loopNumber(const D* v, double* out) {
  switch (v->classId) {
    case kelClassSmallInt: *out = static_cast<const kelSmallInt*>(v)->value; return true;
    case kelClassLongInt: *out = static_cast<const kelLongInt*>(v)->value; return true;
    case kelClassNumber: *out = static_cast<const kelNumber*>(v)->value; return true;
    case kelClassTime: *out = static_cast<const kelTime*>(v)->value; return true;
    case kelClassDate: *out = static_cast<const kelDate*>(v)->value; return true;
    case kelClassDateTime: *out = static_cast<const kelDateTime*>(v)->value; return true;
    case kelClassCurrency: *out = static_cast<const kelMoney*>(v)->value; return true;
    default: return false;
  }
}

// The value converted to Number by assignment into a scratch Number; false when it fails.
bool asNumber(D* v, double* out) {
  kelNumber n;
  kelInitNumber(&n);
  try {
    if (!kelAssign(&n, v, 4) || !kelIsAssigned(&n)) return false;
  } catch (const kelScriptError&) {
    return false;
  }
  *out = n.value;
  return true;
}

bool runs(double counter, double end, bool negativeStep) { return negativeStep ? !(end > counter) : end >= counter; }
}  // namespace

int kelProcIsAssigned(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  storeLogical(result, value, kelIsAssigned(value), true);
  return 1;
}

int kelProcIsObjectAssigned(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  // Attached relative to the running method's self, without raising: a name that designates no
  // object (or an object since destroyed) is not assigned.
  storeLogical(result, value, kelAttachReference(value, 0), true);
  return 1;
}

int kelProcIsBlank(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  storeLogical(result, value, kelIsBlank(kelResolveOperand(value)), false);
  return 1;
}

int kelProcIsFixedType(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  storeLogical(result, value, kelIsFixedClass(value), false);
  return 1;
}

int kelProcDataType(kelDatum* value, kelDatum* result) {
  kelClearErrorStack();
  unsigned c = unsigned(kelValueClassId(value));
  if (c == 0) c = kelClassAnyType;
  const char* name = kelHasClassName(std::uint8_t(c)) ? kelGetClassNameOf(c) : nullptr;
  storeText(result, name ? name : "AnyType", value, true);
  return 1;
}

int kelProcBlank(kelDatum* variable) {
  kelClearErrorStack();
  if (!kelIsFixedClass(variable)) kelRetype(variable, kelClassValueProp);
  kelSetToBlankValue(variable);
  return 1;
}

int kelProcUnAssign(kelDatum* variable) {
  kelClearErrorStack();
  kelClear(variable);
  return 1;
}

int kelProcToHex(kelDatum* value, kelDatum* result) {
  if (!kelCheckAssigned(value)) return 0;
  switch (value->classId) {
    case kelClassSmallInt: storeHex(result, kelSmallIntValue(value)); return 1;
    case kelClassLongInt: storeHex(result, kelLongIntValue(value)); return 1;
    default: {
      kelLongInt n;
      kelInitLongInt(&n);
      if (!kelAssign(&n, value, 0)) return 0;
      storeHex(result, n.value);
      return 1;
    }
  }
}

int kelProcFromHex(kelDatum* text, kelDatum* result) {
  if (!kelCheckAssigned(text)) return 0;
  const char* s;
  kelAnnn converted;
  kelInitString(&converted);
  if (text->classId == kelClassString || text->classId == kelClassMemo) {
    s = kelTextOf(text);
  } else {
    if (!kelAssign(&converted, text, 0)) return 0;
    s = kelTextOf(&converted);
  }
  std::uint32_t n = readHex(s);
  kelClear(&converted);
  if (n == 0xFFFFFFFFu) kelParameterError("AnyType", "Proc", "fromHex", "value", 27419, 4);
  kelRetype(result, kelClassLongInt);
  kelAssignLong(result, std::int32_t(n));
  return 1;
}

int kelForCompare(kelDatum* counter, kelDatum* end, kelDatum* step) {
  if (!kelCheckAssigned(counter)) return 0;
  double c, e, s = 1;
  bool any = counter->classId == kelClassAnyType || end->classId == kelClassAnyType ||
             (step && step->classId == kelClassAnyType);
  if (counter->classId == kelClassCurrency && !step) {
    // The end is scaled to the Currency's millionths.
    loopNumber(counter, &c);
    if (end->classId == kelClassCurrency)
      loopNumber(end, &e);
    else if (end->classId == kelClassNumber)
      e = std::floor(static_cast<kelNumber*>(end)->value * 1000000.0 + 0.5);
    else if (loopNumber(end, &e))
      e *= 1000000.0;
    else
      return 0;
    return runs(c, e, false);
  }
  if (any || !loopNumber(counter, &c) || !loopNumber(end, &e) || (step && !loopNumber(step, &s))) {
    if (!asNumber(counter, &c) || !asNumber(end, &e) || (step && !asNumber(step, &s))) return 0;
  }
  bool negative = step && step->classId == kelClassSmallInt ? kelSmallIntValue(step) < 0 : s < 0;
  return runs(c, e, negative);
}

std::uint16_t kelConvertToCWord(kelDatum* v) {
  if (!kelCheckAssigned(v)) return 0;
  return std::uint16_t(kelSmallIntValue(v));
}

std::int32_t kelConvertToCLong(kelDatum* v) {
  if (!kelCheckAssigned(v)) return 0;
  return v->classId == kelClassSmallInt ? kelSmallIntValue(v) : kelLongIntValue(v);
}

double kelConvertToCDouble(kelDatum* v) {
  if (!kelCheckAssigned(v)) return 0;
  double d = 0;
  kelNumericPayload(v, &d);
  return d;
}

int kelConvertFromCWord(std::uint16_t word, kelDatum* result, unsigned classId) {
  if (!kelRetype(result, classId) && result->classId != classId) return 0;
  std::int16_t w = std::int16_t(word);
  return classId == kelClassNumber ? kelAssignDouble(result, w) : kelAssignLong(result, w);
}

int kelConvertFromCLong(std::int32_t n, kelDatum* result, unsigned classId) {
  if (!kelRetype(result, classId) && result->classId != classId) return 0;
  return classId == kelClassNumber ? kelAssignDouble(result, n) : kelAssignLong(result, n);
}

int kelConvertFromCDouble(double d, kelDatum* result) {
  if (!kelRetype(result, kelClassNumber) && result->classId != kelClassNumber) return 0;
  return kelAssignDouble(result, d);
}
