// Time: never wrapped at midnight; steps, arithmetic with the numeric classes, blank operands,
// division by zero, conversions and the procedures of the class.
#include <gtest/gtest.h>
#include <initializer_list>
#include "coresvc/fmtdef.h"
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"
#include "zqe/zqe.h"

using namespace kelnum;

namespace times_test {
class Times : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  void TearDown() override { kelSetBlankAsZero(false); }
};

std::int32_t msOf(kelDatum* v) { return static_cast<kelTime*>(v)->value; }
kelDatum* timeValue(Slot& s, std::int32_t n) {
  kelInitTime(s.v());
  kelAssignLong(s.v(), n);
  return s.v();
}
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[4] = {};
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassTime * 256 + number), n, a, result);
}

TEST_F(Times, Arithmetic) {
  const std::int32_t lastMoment = 86399999;  // 23:59:59.999
  struct Case {
    int slot;
    std::int32_t a;
    char kind;  // 't' Time, 's' SmallInt, 'l' LongInt, 'n' Number
    double b;
    std::int32_t expect;
    int error;
  } cases[] = {
      {93, lastMoment, 's', 1, 86400000, 0},  // nothing wraps at midnight
      {86, 1000, 'n', 1.9, 1001, 0},
      {116, 1000, 'n', 1.9, 998, 0},  // trunc(998.1)
      {86, 1000, 'n', -0.5, 999, 0},  // trunc(999.5)
      {80, 5, 'l', -7, -2, 0},
      {kelSlotOpAddSame, 3, 't', 4, 7, 0},
      {kelSlotOpSubtractReversed, 3, 't', 10, 7, 0},
      {kelSlotOpMultiplySame, 65536, 't', 65536, 0, 0},  // 32-bit, wrapping
      {kelSlotOpDivideSame, 7, 't', 2, 3, 0},
      {kelSlotOpDivideSame, 7, 't', 0, 0, 34849},
      {kelSlotOpDivideReversed, 0, 't', 5, 0, 34849},
      {86, 1, 'n', 3e10, 0, 34834},  // no 32-bit time
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    timeValue(l, c.a);
    switch (c.kind) {
      case 't': timeValue(r, std::int32_t(c.b)); break;
      case 's': smallInt(r, int(c.b)); break;
      case 'l': longInt(r, std::int32_t(c.b)); break;
      default: number(r, c.b); break;
    }
    timeValue(z, 42);
    EXPECT_EQ(raisedId([&] { kelCallBinary(c.slot, l.v(), r.v(), z.v()); }), c.error) << c.slot << " " << c.b;
    if (c.error == 34849) {
      EXPECT_FALSE(kelIsAssigned(z.v()));
    } else if (!c.error) {
      EXPECT_EQ(msOf(z.v()), c.expect) << c.slot << " " << c.b;
      EXPECT_TRUE(kelIsPlainAssigned(z.v()));
    }
  }
  // A blank Time plus a SmallInt: assigned, not blank.
  Slot b, five, z;
  blankOf(b, kelInitTime);
  smallInt(five, 5);
  fresh(z, kelInitTime);
  kelCallBinary(93, b.v(), five.v(), z.v());
  EXPECT_EQ(msOf(z.v()), 5);
  EXPECT_TRUE(kelIsPlainAssigned(z.v()));
  // Division by zero with a blank operand stays blank and silent.
  Slot zero;
  timeValue(zero, 0);
  EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpDivideSame, b.v(), zero.v(), z.v()); }), 0);
  EXPECT_TRUE(kelIsBlank(z.v()));
}

TEST_F(Times, StepsComparisonsAndConversions) {
  Slot t, step;
  timeValue(t, 100);
  number(step, 1.9);
  kelCallStep(57, t.v(), step.v());
  EXPECT_EQ(msOf(t.v()), 101);
  timeValue(step, 50);
  kelCallStep(70, t.v(), step.v());
  EXPECT_EQ(msOf(t.v()), 51);
  kelCallByOne(kelSlotDecrementByOne, t.v());
  EXPECT_EQ(msOf(t.v()), 50);

  Slot u, z;
  timeValue(u, 51);
  fresh(z, kelInitLogical);
  kelCallBinary(229, t.v(), u.v(), z.v());  // <
  EXPECT_EQ(lg(z.v()), 1u);
  blankOf(u, kelInitTime);
  kelCallBinary(211, t.v(), u.v(), z.v());  // > a blank: compared with 0, not blank
  EXPECT_EQ(lg(z.v()), 1u);
  EXPECT_FALSE(kelIsBlank(z.v()));

  // Into a DateTime on the day that contributes nothing; a DateTime plus a Time adds the
  // time of day.
  Slot dt;
  fresh(dt, kelInitDateTime);
  kelConvertInto(t.v(), dt.v());
  EXPECT_EQ(double(static_cast<kelDateTime*>(dt.v())->value), 50.0);
  double midnight = 0;
  ZqeTimeStampEncode(730000, 0, &midnight);
  kelAssignDouble(dt.v(), midnight);
  Slot any;
  fresh(any, kelInitAnyType);
  kelArithmeticDispatch(kelOpAdd, dt.v(), t.v(), any.v());
  LONG date = 0, time = 0;
  ASSERT_EQ(any.v()->classId, kelClassDateTime);
  ZqeTimeStampDecode(static_cast<kelDateTime*>(any.v())->value, &date, &time);
  EXPECT_EQ(date, 730000);
  EXPECT_EQ(time, 50);
  // A Date and a Time have no common class.
  Slot d;
  kelInitDate(d.v());
  kelAssignLong(d.v(), 730000);
  EXPECT_EQ(raisedId([&] { kelArithmeticDispatch(kelOpAdd, d.v(), t.v(), any.v()); }), 34838);

  Slot n;
  fresh(n, kelInitNumber);
  EXPECT_EQ(raisedId([&] { kelConvertInto(t.v(), n.v()); }), 34837);
  EXPECT_TRUE(kelIsError(n.v()));
  Slot t2;
  fresh(t2, kelInitTime);
  EXPECT_EQ(kelCallStore(38, t.v(), t2.v()), 1);
  EXPECT_EQ(msOf(t2.v()), 50);
  kelSetToNullValue(t2.v());
  EXPECT_TRUE(kelIsPlainAssigned(t2.v()));
  EXPECT_EQ(msOf(t2.v()), 0);

  std::uint8_t r[32];
  toRecord(t.v(), r);
  EXPECT_EQ(recWord(r, 0), 7);
  EXPECT_EQ(recWord(r, 22), 50);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(8));  // the Time default, built-in format 11
  fmtSetQueryMode(1);
  toRecord(t.v(), r);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(8));  // the query-mode one, built-in 19
  EXPECT_NE(r[16], 0);
  fmtSetQueryMode(0);
  recordDouble(r, 15, 12345);  // a timestamp record gives its time of day
  EXPECT_EQ(assignRecord(t2.v(), r, 0), 1);
  EXPECT_EQ(msOf(t2.v()), 12345);
}

TEST_F(Times, Procedures) {
  Slot z;
  fresh(z, kelInitAnyType);
  call(3, {}, z.v());  // TimeTick
  EXPECT_EQ(z.v()->classId, kelClassLongInt);
  EXPECT_EQ(li(z.v()), 1);
  call(2, {}, z.v());  // DateTimeTick
  EXPECT_EQ(z.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(z.v()), 1.0);
  call(1, {}, z.v());  // Time(): a hundredth of a second apart at most
  EXPECT_EQ(z.v()->classId, kelClassTime);
  EXPECT_EQ(msOf(z.v()) % 10, 0);
  EXPECT_GE(msOf(z.v()), 0);
  EXPECT_LT(msOf(z.v()), 86400000);
  Slot n;
  longInt(n, 4321);
  call(0, {n.v()}, z.v());
  EXPECT_EQ(msOf(z.v()), 4321);
  kelInitPoint(n.v());
  kelSetToNullValue(n.v());
  kelScriptError e = kelRaised([&] { call(0, {n.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27433);
}
}  // namespace times_test
