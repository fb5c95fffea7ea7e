// Number: division and overflow rules, conversions into the other classes, records; and the
// mathematical procedures of the Number class reached through the routine registry.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>
#include "RTL/numeric.h"
#include "kelrun/RTL/fastops.h"
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace numbers_test {
class Numbers : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
    fmtSetQueryMode(0);
  }
  void TearDown() override {
    kelSetBlankAsZero(false);
    fmtSetQueryMode(0);
  }
};

// Calls procedure `number` of the Number class with the arguments, receiver first.
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[4] = {};
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassNumber * 256 + number), n, a, result);
}
// The procedure numbers of the Number class's overloads.
constexpr int kAbsS = 3, kAbsL = 4, kAbsN = 5, kAbsCy = 6, kAbsA = 7;
constexpr int kCosS = 8, kCosN = 10, kACosN = 14, kASinN = 22, kExpN = 46, kCoshN = 34, kLnN = 58, kLogN = 62;
constexpr int kSqrtN = 66, kSqrtA = 67, kFloorS = 52, kCeilN = 50;
constexpr int kPowNN = 70, kPow10S = 72, kPow10N = 74, kModSS = 76, kModLL = 77, kModNN = 80, kAtan2NN = 82;
constexpr int kFractionN = 84, kRoundNS = 86, kTruncateNS = 89, kRand = 98, kMax = 99, kMin = 100;

TEST_F(Numbers, DivisionAndOverflow) {
  struct Case {
    int slot;
    double a, b;
    double expect;  // NaN: not looked at
    int error;
  } cases[] = {
      {kelSlotOpDivideSame, 1, 0, NAN, 34849},
      {kelSlotOpDivideSame, 1, 5e-324, NAN, 34849},  // a subnormal divisor counts as zero
      {kelSlotOpDivideSame, 1e308, 1e-10, HUGE_VAL, 34834},
      {kelSlotOpDivideSame, 7, 2, 3.5, 0},
      {kelSlotOpDivideReversed, 0, 3, NAN, 34849},
      {kelSlotOpMultiplySame, 1e308, 10, HUGE_VAL, 34834},  // the infinity is kept
      {kelSlotOpMultiplySame, 1e-300, 1e-300, 0.0, 0},      // underflow is no overflow
      {kelSlotOpAddSame, 1e308, 1e308, HUGE_VAL, 0},
      {kelSlotOpMultiplySame, 2, 3, 6, 0},  // the addition's overflow does not reach it
      {kelSlotOpSubtractReversed, 1, 4, 3, 0},
      {kelSlotOpMultiplySame, -1e308, 10, -HUGE_VAL, 34834},
      {kelSlotOpDivideSame, -1e308, 1e-10, -HUGE_VAL, 34834},
      {kelSlotOpDivideReversed, 1e-10, 1e308, HUGE_VAL, 34834},
      {kelSlotOpMultiplySame, HUGE_VAL, 2, HUGE_VAL, 0},  // an infinity carried on is no new overflow
      {kelSlotOpDivideSame, -HUGE_VAL, 2, -HUGE_VAL, 0},
      {kelSlotOpDivideSame, 2, HUGE_VAL, 0.0, 0},
      {kelSlotOpMultiplySame, HUGE_VAL, 0, NAN, 0},  // invalid, but only overflow is an error
      {kelSlotOpDivideSame, HUGE_VAL, HUGE_VAL, NAN, 0},
      {kelSlotOpMultiplySame, DBL_MAX, 1, DBL_MAX, 0},
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    number(l, c.a);
    number(r, c.b);
    number(z, 42);
    EXPECT_EQ(raisedId([&] { kelCallBinary(c.slot, l.v(), r.v(), z.v()); }), c.error) << c.a << " " << c.b;
    if (!std::isnan(c.expect)) {
      EXPECT_EQ(nu(z.v()), c.expect) << c.a << " " << c.b;
    }
    if (c.error == 34849) {
      EXPECT_FALSE(kelIsAssigned(z.v()));
    }
  }
  // A blank dividend with blanks not counting as zero: blank, no error.
  Slot b, zero, z;
  blankOf(b, kelInitNumber);
  number(zero, 0);
  fresh(z, kelInitNumber);
  EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpDivideSame, b.v(), zero.v(), z.v()); }), 0);
  EXPECT_TRUE(kelIsBlank(z.v()));
  // Typed variants with integer divisors.
  Slot s;
  smallInt(s, 0);
  number(b, 3);
  EXPECT_EQ(raisedId([&] { kelCallBinary(183, b.v(), s.v(), z.v()); }), 34849);
  longInt(s, 4);
  kelCallBinary(171, b.v(), s.v(), z.v());
  EXPECT_EQ(nu(z.v()), 0.75);
  // -0.0 = 0.0; 2 > 1.
  Slot t, m;
  fresh(t, kelInitLogical);
  number(m, -0.0);
  kelCallBinary(kelSlotOpEqualSame, m.v(), zero.v(), t.v());
  EXPECT_EQ(lg(t.v()), 1u);
  longInt(s, 1);
  number(b, 2);
  kelCallBinary(210 - 3, b.v(), s.v(), t.v());  // Number > LongInt
  EXPECT_EQ(lg(t.v()), 1u);
}

TEST_F(Numbers, StepsAndNull) {
  Slot n, step;
  number(n, 2.5);
  smallInt(step, 2);
  EXPECT_EQ(kelCallStep(58, n.v(), step.v()), 1);
  EXPECT_EQ(nu(n.v()), 4.5);
  kelCallByOne(kelSlotDecrementByOne, n.v());
  EXPECT_EQ(nu(n.v()), 3.5);
  fresh(step, kelInitSmallInt);
  EXPECT_EQ(raisedId([&] { kelCallStep(58, n.v(), step.v()); }), 34832);
  failedOf(step, kelInitSmallInt);
  EXPECT_EQ(kelCallStep(58, n.v(), step.v()), 0);
  EXPECT_EQ(nu(n.v()), 3.5);
  kelSetToNullValue(n.v());
  EXPECT_TRUE(kelIsPlainAssigned(n.v()));
  EXPECT_EQ(nu(n.v()), 0.0);
}

TEST_F(Numbers, ConvertIntoOtherClasses) {
  struct Case {
    double d;
    void (*init)(kelDatum*);
    double expect;
    int error;
  } cases[] = {
      {2.5, kelInitTime, 2, 0},
      {2.5, kelInitDate, 2, 0},
      {-2.5, kelInitDate, -2, 0},
      {3e10, kelInitDate, 0, 34834},  // no 32-bit day number
      {std::nan(""), kelInitTime, 0, 34834},
      {0.0000015, kelInitCurrency, 2, 0},  // halves of a millionth round upward
      {-0.0000015, kelInitCurrency, -1, 0},
      {1e303, kelInitCurrency, 0, 34834},  // nothing stored: no infinity
      {1.25, kelInitDateTime, 1.25, 0},
      {1.25, kelInitLongInt, 0, 34837},
      {1.25, kelInitSmallInt, 0, 34837},
      {1.25, kelInitLogical, 0, 34837},
  };
  for (const Case& c : cases) {
    Slot n, t;
    number(n, c.d);
    fresh(t, c.init);
    EXPECT_EQ(raisedId([&] { kelConvertInto(n.v(), t.v()); }), c.error) << c.d;
    double got = 0;
    switch (t.v()->classId) {
      case kelClassTime: got = static_cast<kelTime*>(t.v())->value; break;
      case kelClassDate: got = static_cast<kelDate*>(t.v())->value; break;
      case kelClassCurrency: got = cyPayload(t.v()); break;
      case kelClassDateTime: got = static_cast<kelDateTime*>(t.v())->value; break;
      default: break;
    }
    EXPECT_EQ(got, c.expect) << c.d;
    if (c.error == 34837) {
      EXPECT_TRUE(kelIsError(t.v()));
    }
  }
  Slot n, any;
  number(n, 1.5);
  fresh(any, kelInitAnyType);
  kelConvertInto(n.v(), any.v());
  EXPECT_EQ(any.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(any.v()), 1.5);
  EXPECT_TRUE(any.v()->flags & kelFlagOwnsStorage);
  EXPECT_FALSE(kelIsFixedClass(any.v()));
}

TEST_F(Numbers, Records) {
  std::uint8_t r[32];
  Slot n;
  number(n, -0.5);
  toRecord(n.v(), r);
  EXPECT_EQ(recWord(r, 0), 5);
  EXPECT_EQ(recDouble(r), -0.5);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(3));  // built-in format 1
  fmtSetQueryMode(1);
  toRecord(n.v(), r);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(3));  // query mode: built-in 17
  fmtSetQueryMode(0);
  recordLong(r, 2, -3);
  EXPECT_EQ(assignRecord(n.v(), r, 0), 1);
  EXPECT_EQ(nu(n.v()), -3.0);
  recordLong(r, 1, 1);
  EXPECT_EQ(assignRecord(n.v(), r, 0), 1);
  EXPECT_EQ(nu(n.v()), 1.0);
  record(r, 5, 1);
  assignRecord(n.v(), r, 0);
  EXPECT_TRUE(kelIsBlank(n.v()));
}

TEST_F(Numbers, OneArgumentFunctions) {
  struct Case {
    int number;
    double x;
    double expect;
    int error;
    const char* name;
  } cases[] = {
      {kCosN, 0, 1, 0, nullptr},        {kSqrtN, 2.25, 1.5, 0, nullptr},   {kACosN, 2, 0, 34848, "ACOS"},
      {kASinN, 2, 0, 34848, "ASIN"},    {kSqrtN, -1, 0, 34848, "SQRT"},    {kLnN, 0, 0, 34848, "LN"},
      {kLogN, 0, 0, 34848, "LOG"},      {kLnN, -1, 0, 34848, "LN"},        {kLogN, 1000, 3, 0, nullptr},
      {kExpN, 1000, 0, 34834, nullptr}, {kCoshN, 1000, 0, 34834, nullptr}, {kExpN, -1000, 0, 34848, "EXP"},
      {kCeilN, -2.5, -2, 0, nullptr},
  };
  for (const Case& c : cases) {
    Slot x, z;
    number(x, c.x);
    fresh(z, kelInitAnyType);
    kelScriptError e = kelRaised([&] { call(c.number, {x.v()}, z.v()); });
    EXPECT_EQ(e.messageId, c.error) << c.number << " " << c.x;
    if (c.name) {
      EXPECT_STREQ(e.text, c.name);
      EXPECT_EQ(e.number, 27545);
    }
    if (!c.error) {
      EXPECT_EQ(z.v()->classId, kelClassNumber);
      EXPECT_EQ(nu(z.v()), c.expect) << c.number << " " << c.x;
    }
  }
  // A blank operand computes on 0 into an assigned result; a failed one clears it silently.
  Slot b, z;
  blankOf(b, kelInitSmallInt);
  fresh(z, kelInitNumber);
  call(kCosS, {b.v()}, z.v());
  EXPECT_EQ(nu(z.v()), 1.0);
  EXPECT_TRUE(kelIsPlainAssigned(z.v()));
  failedOf(b, kelInitNumber);
  EXPECT_EQ(raisedId([&] { call(kCosN, {b.v()}, z.v()); }), 0);
  EXPECT_FALSE(kelIsAssigned(z.v()));
  fresh(b, kelInitNumber);
  EXPECT_EQ(raisedId([&] { call(kCosN, {b.v()}, z.v()); }), 34832);
  // Floor of an integer only stores it; an AnyType holding an integer converts.
  Slot s;
  smallInt(s, -4);
  call(kFloorS, {s.v()}, z.v());
  EXPECT_EQ(nu(z.v()), -4.0);
  longInt(s, 16);
  call(kSqrtA, {s.v()}, z.v());
  EXPECT_EQ(nu(z.v()), 4.0);
}

TEST_F(Numbers, OneFailureDoesNotReachTheNextComputation) {
  Slot x, z;
  number(x, 0);
  fresh(z, kelInitNumber);
  EXPECT_EQ(raisedId([&] { call(kLnN, {x.v()}, z.v()); }), 34848);
  // A flag left over from an earlier failure is cleared by the next guarded computation.
  kelMathErrorFlag = 1;
  number(x, 4);
  EXPECT_EQ(raisedId([&] { call(kSqrtN, {x.v()}, z.v()); }), 0);
  EXPECT_EQ(nu(z.v()), 2.0);
  EXPECT_EQ(kelMathErrorFlag, 0);
}

TEST_F(Numbers, PowersModAndAtan2) {
  struct Case {
    int number;
    double a, b;
    double expect;
    int error;
  } cases[] = {
      {kPowNN, 2, 10, 1024, 0},      {kPowNN, 10, 400, 0, 34834}, {kPowNN, -8, 1.0 / 3, 0, 34848},
      {kModNN, -7.5, 2, -1.5, 0},    {kModNN, 1, 0, 0, 34848},    {kAtan2NN, 1, 0, M_PI / 2, 0},
      {kPow10N, 307, 0, 1e307, 0},   {kPow10N, 308, 0, 0, 34848}, {kPow10N, -307, 0, 0, 34848},
      {kPow10N, -306, 0, 1e-306, 0}, {kPow10N, 2.9, 0, 100, 0},   {kPow10N, 1e300, 0, 0, 34848},
  };
  for (const Case& c : cases) {
    Slot a, b, z;
    number(a, c.a);
    number(b, c.b);
    fresh(z, kelInitNumber);
    bool one = c.number == kPow10N;
    EXPECT_EQ(raisedId([&] {
                one ? call(c.number, {a.v()}, z.v()) : call(c.number, {a.v(), b.v()}, z.v());
              }),
              c.error)
        << c.number << " " << c.a;
    if (!c.error) {
      EXPECT_EQ(nu(z.v()), c.expect) << c.number << " " << c.a;
    }
  }
  Slot s;
  smallInt(s, 308);
  Slot z;
  fresh(z, kelInitNumber);
  kelScriptError e = kelRaised([&] { call(kPow10S, {s.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34848);
  EXPECT_STREQ(e.text, "POW10");

  // Integer Mod: the remainder with the receiver's sign; zero; the quotient without a value.
  struct IntCase {
    int number;
    std::int32_t a, b;
    std::int32_t expect;
    int error;
  } ints[] = {
      {kModSS, -7, 3, -1, 0}, {kModSS, 7, 0, 0, 34849}, {kModSS, -32768, -1, 0, 0},
      {kModLL, -7, 3, -1, 0}, {kModLL, 7, -3, 1, 0},    {kModLL, INT32_MIN, -1, 0, 33539},
  };
  for (const IntCase& c : ints) {
    Slot a, b, r;
    if (c.number == kModSS) {
      smallInt(a, c.a);
      smallInt(b, c.b);
    } else {
      longInt(a, c.a);
      longInt(b, c.b);
    }
    fresh(r, kelInitAnyType);
    EXPECT_EQ(raisedId([&] { call(c.number, {a.v(), b.v()}, r.v()); }), c.error) << c.a << " " << c.b;
    if (!c.error) {
      EXPECT_EQ(r.v()->classId, c.number == kModSS ? kelClassSmallInt : kelClassLongInt);
      EXPECT_EQ(c.number == kModSS ? si(r.v()) : li(r.v()), c.expect);
    }
  }
}

TEST_F(Numbers, RoundTruncateAndFraction) {
  struct Case {
    bool truncate;
    double x;
    int places;
    double expect;
  } cases[] = {
      {false, 2.5, 0, 3},      {false, -2.5, 0, -3},
      {false, 1234, -2, 1200}, {false, 0.49999999999999994, 0, 1},
      {false, 1.005, 1, 1.0},  {false, -1.25, 1, -1.3},
      {true, 4.35, 2, 4.35},   {true, -2.77, 1, -2.7},
      {true, -2.7, 0, -2},     {true, 0.0999999999995, 1, 0.1},
      {true, 1299, -2, 1200},
  };
  for (const Case& c : cases) {
    Slot x, p, z;
    number(x, c.x);
    smallInt(p, c.places);
    fresh(z, kelInitNumber);
    call(c.truncate ? kTruncateNS : kRoundNS, {x.v(), p.v()}, z.v());
    EXPECT_EQ(nu(z.v()), c.expect) << c.x << " " << c.places;
  }
  Slot x, p, z;
  number(x, 1e300);
  smallInt(p, 300);
  EXPECT_EQ(raisedId([&] { call(kRoundNS, {x.v(), p.v()}, z.v()); }), 34834);
  number(x, -2.75);
  call(kFractionN, {x.v()}, z.v());
  EXPECT_EQ(nu(z.v()), -0.75);
}

TEST_F(Numbers, AbsMaxMinRand) {
  Slot x, z;
  longInt(x, -5);
  fresh(z, kelInitAnyType);
  call(kAbsL, {x.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassLongInt);
  EXPECT_EQ(li(z.v()), 5);
  EXPECT_EQ(raisedId([&] { longInt(x, INT32_MIN), call(kAbsL, {x.v()}, z.v()); }), 34834);
  EXPECT_EQ(raisedId([&] { smallInt(x, -32768), call(kAbsS, {x.v()}, z.v()); }), 34834);
  currency(x, -1.25);
  fresh(z, kelInitAnyType);
  call(kAbsCy, {x.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassCurrency);
  EXPECT_EQ(cyPayload(z.v()), 1250000.0);
  number(x, -0.5);
  call(kAbsN, {x.v()}, z.v());
  EXPECT_EQ(nu(z.v()), 0.5);
  smallInt(x, -3);  // an AnyType argument keeps its class
  fresh(z, kelInitAnyType);
  call(kAbsA, {x.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassSmallInt);
  EXPECT_EQ(si(z.v()), 3);

  // Max and Min: the same class compares in it; mixed classes as Numbers.
  Slot a, b;
  smallInt(a, 3);
  longInt(b, 5);
  fresh(z, kelInitAnyType);
  call(kMax, {a.v(), b.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(z.v()), 5.0);
  longInt(a, -9);
  fresh(z, kelInitAnyType);
  call(kMin, {a.v(), b.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassLongInt);
  EXPECT_EQ(li(z.v()), -9);
  currency(a, 2.5);
  currency(b, 2.25);
  call(kMax, {a.v(), b.v()}, z.v());
  EXPECT_EQ(cyPayload(z.v()), 2500000.0);
  kelInitPoint(a.v());
  kelInitPoint(b.v());
  kelSetToNullValue(a.v());
  kelSetToNullValue(b.v());
  kelScriptError e = kelRaised([&] { call(kMax, {a.v(), b.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34848);
  EXPECT_STREQ(e.text, "max");
  failedOf(a, kelInitNumber);
  number(b, 1);
  EXPECT_STREQ(kelRaised([&] { call(kMin, {a.v(), b.v()}, z.v()); }).text, "min");

  for (int i = 0; i < 20; ++i) {
    call(kRand, {}, z.v());
    EXPECT_EQ(z.v()->classId, kelClassNumber);
    EXPECT_GE(nu(z.v()), 0.0);
    EXPECT_LT(nu(z.v()), 1.0);
  }
}
// The integer built-ins over SmallInt and LongInt operands (the rows of any values, where a
// LongInt receiver meets a SmallInt literal) answer what the same values answer as Numbers
// through the Number rows (the bit procedures: through their own row): the value (a zero's
// sign too), the result's blank and failed state, the error raised. Max and Min keep an
// integer class where both operands have it.
constexpr int kModAA = 81, kRoundAS = 87, kRoundAA = 88, kTruncateAS = 90, kTruncateAA = 91;

struct Operand {
  char kind;  // 's' SmallInt, 'l' LongInt, 'n' Number; upper case: blank
  std::int32_t value;
  char lower() const { return char(std::tolower(kind)); }
  Operand asNumber() const { return {std::isupper(kind) ? 'N' : 'n', value}; }
};
kelDatum* make(Slot& s, const Operand& o) {
  if (o.lower() == 'n')
    number(s, o.value);
  else if (o.lower() == 's')
    smallInt(s, o.value);
  else
    longInt(s, o.value);
  if (std::isupper(o.kind)) kelSetToBlankValue(s.v());
  return s.v();
}
struct Answer {
  int error = 0;
  unsigned cls = 0;
  double value = 0;
  bool blank = false, failed = false;
};
// The bit procedures of any two values (of the LongInt class): their result is a property
// value holding a LongInt.
constexpr int kBitAndAA = kelClassLongInt * 256 + 3, kBitOrAA = kelClassLongInt * 256 + 6,
              kBitXorAA = kelClassLongInt * 256 + 9, kBitIsSetAA = kelClassLongInt * 256 + 12;
Answer answer(int number, const Operand& x, const Operand& y) {
  Slot a, b, z;
  kelDatum* va = make(a, x);
  kelDatum* vb = make(b, y);
  const bool ofNumber = number < 256;
  fresh(z, ofNumber && number != kMax && number != kMin ? kelInitNumber : kelInitAnyType);
  Answer r;
  kelDatum* args[] = {va, vb};
  r.error = raisedId([&] {
    ofNumber ? call(number, {va, vb}, z.v()) : kelCallProcedure(std::uint16_t(number), 2, args, z.v());
  });
  r.cls = z.v()->classId;
  std::int64_t n;
  if (z.v()->classId == kelClassValueProp) {
    std::uint8_t record[32];
    toRecord(z.v(), record);
    r.value = recWord(record, 22);
  } else {
    r.value = kelFastInteger(z.v(), &n) ? double(n) : z.v()->classId == kelClassNumber ? nu(z.v()) : NAN;
  }
  r.blank = kelIsBlank(z.v());
  r.failed = kelIsError(z.v());
  return r;
}

TEST_F(Numbers, IntegerBuiltInsAnswerAsTheNumberPath) {
  const std::int32_t edges[] = {0, -1, 1, 7, -7, 100, 32767, -32768, INT32_MAX, INT32_MIN};
  std::vector<Operand> receivers, places;
  for (std::int32_t v : edges) {
    if (v >= -32768 && v <= 32767) receivers.push_back({'s', v});
    receivers.push_back({'l', v});
  }
  receivers.push_back({'S', 5});
  receivers.push_back({'L', -5});
  std::vector<Operand> operands = receivers;
  operands.push_back({'n', 3});  // a Number beside an integer
  operands.push_back({'n', -2});
  for (std::int32_t p : {0, 1, 2, 9, 15, 16, -1, 32767}) places.push_back({'s', p});
  places.push_back({'S', 0});
  places.push_back({'l', 2});  // the row of any two values only

  // Each row of any values beside its Number path: the same receiver as a Number through the
  // Number row (places stay a SmallInt there; LongInt places only through the row itself).
  struct Builtin {
    int number, numberPath;
    bool places;
  } builtins[] = {
      {kModAA, kModNN, false},          {kMax, kMax, false},              {kMin, kMin, false},
      {kRoundAS, kRoundNS, true},       {kRoundAA, kRoundNS, true},       {kTruncateAS, kTruncateNS, true},
      {kTruncateAA, kTruncateNS, true},
      // The bit procedures convert the Numbers to LongInts.
      {kBitAndAA, kBitAndAA, false},    {kBitOrAA, kBitOrAA, false},      {kBitXorAA, kBitXorAA, false},
      {kBitIsSetAA, kBitIsSetAA, false},
  };
  for (const Builtin& f : builtins) {
    for (const Operand& x : receivers)
      for (const Operand& y : f.places ? places : operands) {
        const bool smallPlacesRow = f.number == kRoundAS || f.number == kTruncateAS;
        if (smallPlacesRow && y.lower() != 's') continue;
        SCOPED_TRACE(::testing::Message() << "procedure " << f.number << " of " << x.kind << x.value << ", "
                                          << y.kind << y.value);
        const Answer got = answer(f.number, x, y);
        const Answer want = !f.places           ? answer(f.numberPath, x.asNumber(), y.asNumber())
                            : y.lower() == 's' ? answer(f.numberPath, x.asNumber(), y)
                                               : answer(f.number, x.asNumber(), y);
        EXPECT_EQ(got.error, want.error);
        if (got.error || want.error) continue;
        EXPECT_EQ(got.blank, want.blank);
        EXPECT_EQ(got.failed, want.failed);
        EXPECT_EQ(std::memcmp(&got.value, &want.value, sizeof got.value), 0) << got.value << " " << want.value;
        const bool sameIntegers = x.lower() == y.lower() && x.lower() != 'n';
        if ((f.number == kMax || f.number == kMin) && sameIntegers)
          EXPECT_EQ(got.cls, x.lower() == 's' ? unsigned(kelClassSmallInt) : unsigned(kelClassLongInt));
        else if (f.number >= 256)
          EXPECT_EQ(got.cls, want.cls);
        else
          EXPECT_EQ(got.cls, unsigned(kelClassNumber));
      }
  }
}
}  // namespace numbers_test
