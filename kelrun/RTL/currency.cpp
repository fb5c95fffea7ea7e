// Currency: an amount kept as a whole number of millionths in a double, so that sums and
// differences are exact and products and quotients are rounded half upward to a millionth.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include "RTL/numeric.h"
#include "RTL/payload.h"
#include "RTL/olevariant.h"

namespace krcurrency {
using D = kelDatum;
constexpr double kScale = 1000000.0;

const kelClassDescription kCurrencyDesc{kelClassCurrency, "Currency"};

// The payload lies unaligned in the packed image: it is read and written through the member.
double payload(const D* v) { return static_cast<const kelMoney*>(v)->value; }
void setPayload(D* v, double d) { static_cast<kelMoney*>(v)->value = d; }
double round6(double v) { return std::floor(v + 0.5); }

// A checked result: the status is tested before the result is stored, so an overflow raises
// 34834 and never leaves an infinity in the value.
void begin() { kelFloatClearStatus(); }
void putChecked(D* z, double value) {
  volatile double v = value;
  if (std::fetestexcept(FE_OVERFLOW) || std::isinf(v)) kelValueError(kelMsgClass, 34834);
  setPayload(z, v);
}

// The right operand in millionths, for the operators and the comparisons: a Currency as it is,
// an integer times 1 000 000, a Number rounded to a millionth.
double scaledOperand(D* r) {
  switch (r->classId) {
    case kelClassCurrency: return payload(r);
    case kelClassNumber: return kelMoneyEncode(static_cast<kelNumber*>(r)->value);
    default: {
      std::int64_t n;
      if (!kelIntegerPayload(r, &n)) kelValueInternalError(34818, __FILE__, __LINE__);
      return double(n) * kScale;
    }
  }
}
// The right operand as a factor or divisor: a Currency as its amount, a number as it is.
double factorOf(D* r) {
  if (r->classId == kelClassCurrency) return payload(r) / kScale;
  return kelDoubleOf(r);
}
bool checkedForNumber(D* r) { return r->classId == kelClassNumber; }

enum Op { Add, Sub, SubRev, Mul, Div, DivRev };
template <Op O>
int moneyOp(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckArithmetic)) return 1;
  kelExpectClass(z, kelClassCurrency);
  double a = payload(l);
  switch (O) {
    case Add:
    case Sub:
    case SubRev: {
      bool checked = checkedForNumber(r);
      if (checked) begin();
      double b = scaledOperand(r);
      double v = O == Add ? a + b : O == Sub ? a - b : b - a;
      if (checked)
        putChecked(z, v);
      else
        setPayload(z, v);
      return 1;
    }
    case Mul:
      begin();
      putChecked(z, round6(a / kScale * factorOf(r) * kScale));
      return 1;
    case Div: {
      double divisor = factorOf(r);
      if (divisor == 0.0) return kelDivideByZero(z);
      begin();
      putChecked(z, round6(a / kScale / divisor * kScale));
      return 1;
    }
    default: {  // reversed: the right operand (a Currency) divided by the receiver
      if (a == 0.0) return kelDivideByZero(z);
      begin();
      putChecked(z, round6(factorOf(r) / (a / kScale) * kScale));
      return 1;
    }
  }
}

template <int Kind>
int moneyCompare(D* l, D* r, D* z) {
  if (!kelStartBinary(l, r, z, kelCheckArithmetic)) return 1;
  double a = payload(l), b = scaledOperand(r);
  return kelStoreTruth(z, kelCompareAs<Kind>(a, b));
}

int moneyNegate(D* x, D* z) {
  if (!kelStartUnary(x, z, kelCheckUnary)) return 1;
  kelExpectClass(z, kelClassCurrency);
  setPayload(z, -payload(x));
  return 1;
}

// AND and OR have no meaning for amounts.
int moneyAndOr(D*, D*, D* z) {
  kelSetErrorState(z);
  kelValueError(kelMsgClass, 34819);
}

template <int Sign>
int byOne(D* v) {
  setPayload(v, payload(v) + Sign * kScale);
  return 1;
}
template <int Sign>
int step(D* v, D* s) {
  if (!kelCheckAssigned(s)) return 0;
  bool checked = checkedForNumber(s);
  if (checked) begin();
  double value = payload(v) + Sign * scaledOperand(s);
  if (checked)
    putChecked(v, value);
  else
    setPayload(v, value);
  return 1;
}

// Storage, stores and conversions.
const kelClassDescription* desc(D*) { return &kCurrencyDesc; }
int size(D*) { return 16; }
void destructor(D* v, int flags) {
  kelClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clear(D* v) {
  setPayload(v, 0.0);
  kelSetUnassigned(v);
}
void blank(D* v) {
  clear(v);
  kelMarkAssigned(v);
  v->flags |= kelFlagBlank;
}
int assignDouble(D* v, double amount) {
  setPayload(v, kelMoneyEncode(amount));
  kelSetPlainAssigned(v);
  return 1;
}
void null(D* v) { assignDouble(v, 0.0); }
int assignLong(D* v, std::int32_t n) { return assignDouble(v, double(n)); }
void dump(D* v) {
  char text[400];
  std::snprintf(text, sizeof text, "[%.2Lf]", static_cast<long double>(payload(v) / kScale));
  kelWriteDump(v, text);
}
struct Traits {
  static constexpr unsigned classId = kelClassCurrency;
  static constexpr std::int32_t ownType = -1, wantedType = kelRec::Double;
  static constexpr int formatKind = 2;
  static constexpr bool nullFromCalendar = true;
  static int storeOwn(D*, std::uint8_t*) { return 0; }
  static int storeConverted(D* v, const std::uint8_t* out) { return assignDouble(v, kelRec::doubleDatum(out)); }
  static void copy(D* s, D* t) { setPayload(t, payload(s)); }
  static bool convertOther(D* s, D* t) {
    if (t->classId != kelClassNumber) return false;
    static_cast<kelNumber*>(t)->value = payload(s) / kScale;
    return true;
  }
};
int assignValueProp(D* v, std::uint8_t* p, int flags) { return kelPayloadAssignValueProp<Traits>(v, p, flags); }
int assignString(D* v, const char* text) {
  std::uint8_t r[kelRec::Size] = {};
  kelSetTextRecord(r, text);
  return assignValueProp(v, r, 0);
}
void toValueProp(D* v, std::uint8_t* record) {
  kelNewValueProp(record, v, kelRec::Double, 2);
  kelRec::setDouble(record, payload(v) / kScale);
}
int intoCurrency(D* s, D* t) { return kelPayloadInto<Traits>(s, t); }
void convertInto(D* s, D* t) { kelPayloadConvertInto<Traits>(s, t); }

// The amount goes through a Number, which formats it.
int formatValue(D* v, const char* spec, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  kelNumber n;
  kelInitNumber(&n);
  if (!kelAssign(&n, v, 4)) {
    kelDestroy(&n);
    return 33026;
  }
  int code = kelFormatValue(&n, spec, buffer, size);
  kelDestroy(&n);
  return code;
}

#define KS(f) kelAsSlot(&f)
const kelSlotTable kCurrencyTable = [] {
  kelSlotTable t{};
  KEL_FILL_VALUE_SLOTS(t);
  t.slot[kelSlotFormatValue] = kelAsSlot(&formatValue);
  t.slot[40] = KS(intoCurrency);
  t.slot[kelSlotIncrementByOne] = KS(byOne<1>);
  t.slot[kelSlotDecrementByOne] = KS(byOne<-1>);
  for (int s : {52, 55, 56, 57, 58}) t.slot[s] = KS(step<1>);
  for (int s : {63, 66, 67, 68, 69}) t.slot[s] = KS(step<-1>);
  // Same-class slots of the promotion dispatcher and the typed variants with a SmallInt,
  // LongInt, Number and Currency right operand.
  for (int s : {73, 90, 78, 84, 82}) t.slot[s] = KS(moneyOp<Add>);
  for (int s : {103, 120, 108, 114, 112}) t.slot[s] = KS(moneyOp<Sub>);
  t.slot[kelSlotOpSubtractReversed] = KS(moneyOp<SubRev>);
  for (int s : {135, 152, 140, 146, 144}) t.slot[s] = KS(moneyOp<Mul>);
  for (int s : {165, 182, 170, 176, 174}) t.slot[s] = KS(moneyOp<Div>);
  t.slot[kelSlotOpDivideReversed] = KS(moneyOp<DivRev>);
  t.slot[kelSlotOpAndSame] = KS(moneyAndOr);
  t.slot[kelSlotOpOrSame] = KS(moneyAndOr);
  const kelSlot fns[6] = {KS(moneyCompare<kelOpGreater>),      KS(moneyCompare<kelOpLess>),
                          KS(moneyCompare<kelOpGreaterEqual>), KS(moneyCompare<kelOpLessEqual>),
                          KS(moneyCompare<kelOpEqual>),        KS(moneyCompare<kelOpNotEqual>)};
  kelFillCompareSlots(t, fns, {5, 6, 7, 8});
  t.slot[kelSlotOpNegateSame] = KS(moneyNegate);
  t.slot[322] = KS(moneyNegate);
  kelFillVariantSlots(t, kelClassCurrency);
  return t;
}();
#undef KS
}  // namespace krcurrency

void kelInitCurrency(kelDatum* v) {
  kelInitHeader(v, &krcurrency::kCurrencyTable, kelClassCurrency, 0x01, sizeof(kelMoney));
}

void kelInitCurrencyWith(kelDatum* v, double amount) {
  kelInitCurrency(v);
  krcurrency::setPayload(v, kelMoneyEncode(amount));
  v->flags |= kelFlagAssigned;
}
