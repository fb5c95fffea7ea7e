// The annuity procedures, the bit procedures and the conversion procedures named after the
// value classes, reached through the routine registry.
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace finance_bits_test {
// Calls the annuity, bit and conversion procedures by class and number, as the registry knows
// them, and compares their results with fixed values. Operands and results live in Slots, and call
// turns class and number into a procedure id. Refused operands are told apart by message id and,
// for the AnyType forms, by the parameter number in the error. SetUp prepares the class table and
// switches off the global blank-as-zero setting, so a blank operand can give a blank result.
class Procedures : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
};

// Takes at most four arguments, the size of the local array.
int call(unsigned cls, int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[4] = {};
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(cls * 256 + number), n, a, result);
}
// These numbers take Number operands. Adding 1 gives the form that accepts operands of other
// classes and converts them.
constexpr int kPV = 92, kFV = 94, kPMT = 96;

TEST_F(Procedures, AnnuitiesInClosedForm) {
  // With rate 0.1 and 2 periods the factor 1.1 * 1.1 is 1.21, so PV is 100 * (1 - 1 / 1.21) / 0.1
  // = 173.55, FV is 100 * 0.21 / 0.1 = 210 and PMT is 1000 * 0.1 / (1 - 1 / 1.21) = 576.19. Zero
  // periods make that last divisor 0, and infinity comes back.
  struct Case {
    int number;
    double pay, irate, nper;
    double expect;
  } cases[] = {
      {kPV, 100, 0.1, 2, 173.55371900826455},
      {kFV, 100, 0.1, 2, 210.00000000000017},
      {kPMT, 1000, 0.1, 2, 576.1904761904759},
      {kPV, 100, 0.1, -2, -210.00000000000017},
      {kPV, 100, 0, 2, 0},
      {kFV, 0, 0.1, 2, 0},
      {kPMT, 1000, 5e-324, 2, 0},
      {kPMT, 1000, 0.1, 0, HUGE_VAL},  // masked, no error
  };
  for (const Case& c : cases) {
    Slot pay, irate, nper, z;
    number(pay, c.pay);
    number(irate, c.irate);
    number(nper, c.nper);
    fresh(z, kelInitAnyType);
    EXPECT_EQ(raisedId([&] { call(kelClassNumber, c.number, {pay.v(), irate.v(), nper.v()}, z.v()); }), 0);
    EXPECT_EQ(z.v()->classId, kelClassNumber);
    // Compares exactly, so the last digits matter: 210.00000000000017 depends on the order of the
    // floating-point steps, and an algebraically equal formula may fail.
    EXPECT_EQ(nu(z.v()), c.expect) << c.number << " " << c.pay << " " << c.irate << " " << c.nper;
  }
  Slot pay, irate, nper, z;
  // The factor is about 1e10 to the power 40, or 1e400, beyond the range of a double. This
  // overflow raises an error, unlike the infinity in the table.
  number(pay, 1e300);
  number(irate, 1e10);
  number(nper, 40);
  fresh(z, kelInitNumber);
  EXPECT_EQ(raisedId([&] { call(kelClassNumber, kFV, {pay.v(), irate.v(), nper.v()}, z.v()); }), 34834);
  fresh(irate, kelInitNumber);
  EXPECT_EQ(raisedId([&] { call(kelClassNumber, kPV, {pay.v(), irate.v(), nper.v()}, z.v()); }), 34832);
  // The AnyType form converts each operand; one that does not convert names its parameter.
  smallInt(pay, 100);
  longInt(nper, 2);
  kelInitPoint(irate.v());
  // A Point set to null has no conversion to a number, so it serves as the operand that must be
  // refused.
  kelSetToNullValue(irate.v());
  kelScriptError e = kelRaised([&] { call(kelClassNumber, kPV + 1, {pay.v(), irate.v(), nper.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_STREQ(e.text, "PV");
  EXPECT_EQ(e.number, 27429);
  number(irate, 0.1);
  call(kelClassNumber, kPV + 1, {pay.v(), irate.v(), nper.v()}, z.v());
  EXPECT_EQ(nu(z.v()), 173.55371900826455);
}

TEST_F(Procedures, BitOperations) {
  // In binary 12 is 1100 and 10 is 1010, so the first three rows give 1000, 1110 and 0110.
  // Procedure 10 asks whether the bits of b are all set in a: 14 (1110) contains 6 (0110) but not
  // 7 (0111).
  struct Case {
    int number;  // LongInt procedure
    std::int32_t a, b;
    std::int32_t expect;
  } cases[] = {
      {1, 12, 10, 8},         {4, 12, 10, 14}, {7, 12, 10, 6}, {2, 12, 10, 8}, {1, -1, 255, 255},
      {4, -32768, 1, -32767}, {10, 14, 6, 1},  {10, 14, 7, 0}, {11, 5, 0, 1},  {14, -1, 1 << 30, 1},
  };
  for (const Case& c : cases) {
    Slot a, b, z;
    // The operands must have the class the procedure is registered for: SmallInt for these four
    // numbers, LongInt for the others. From 10 on the result is a Logical.
    bool small = c.number == 1 || c.number == 4 || c.number == 7 || c.number == 10;
    if (small) {
      smallInt(a, c.a);
      smallInt(b, c.b);
      fresh(z, c.number == 10 ? kelInitLogical : kelInitSmallInt);
    } else {
      longInt(a, c.a);
      longInt(b, c.b);
      fresh(z, c.number >= 10 ? kelInitLogical : kelInitLongInt);
    }
    call(kelClassLongInt, c.number, {a.v(), b.v()}, z.v());
    std::int32_t got = z.v()->classId == kelClassLogical    ? std::int32_t(lg(z.v()))
                       : z.v()->classId == kelClassSmallInt ? si(z.v())
                                                            : li(z.v());
    EXPECT_EQ(got, c.expect) << c.number << " " << c.a << " " << c.b;
  }
  // Each half comes back unsigned, so -1 gives 65535 twice. 65536 is 1 in the high half and 0 in
  // the low one.
  struct Word {
    bool high;
    std::int32_t x, expect;
  } words[] = {{true, -1, 65535}, {false, -1, 65535}, {true, 65536, 1}, {false, 65536, 0}};
  for (const Word& w : words) {
    Slot x, z;
    longInt(x, w.x);
    fresh(z, kelInitLongInt);
    call(kelClassLongInt, w.high ? 16 : 17, {x.v()}, z.v());
    EXPECT_EQ(li(z.v()), w.expect);
  }
  // Of any classes: a property value of type LongInt; an operand that is no number names
  // 'value1'.
  Slot a, b, z;
  // 12 & 10 and 13 & 10 are both 8, so the expected result does not depend on how 12.7 loses its
  // fraction.
  number(a, 12.7);
  smallInt(b, 10);
  fresh(z, kelInitAnyType);
  call(kelClassLongInt, 3, {a.v(), b.v()}, z.v());
  ASSERT_EQ(z.v()->classId, kelClassValueProp);
  EXPECT_EQ(recWord(static_cast<kelValueProp*>(z.v())->record, 0), 3);
  EXPECT_EQ(recWord(static_cast<kelValueProp*>(z.v())->record, 22), 8);
  kelInitPoint(b.v());
  kelSetToNullValue(b.v());
  kelScriptError e = kelRaised([&] { call(kelClassLongInt, 6, {a.v(), b.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27428);
  Slot u;
  fresh(u, kelInitSmallInt);
  EXPECT_EQ(raisedId([&] { call(kelClassLongInt, 1, {u.v(), u.v()}, z.v()); }), 34832);
}

TEST_F(Procedures, ConversionsNamedAfterClasses) {
  // Whole-number classes drop the fraction towards zero, and values outside 32 or 16 bits raise
  // 34834. Currency is compared by its stored integer: 0.0000025 times a million is 2.5, kept as
  // 3. For Logical, 0.5 counts as true because it is not zero.
  struct Case {
    unsigned cls;
    int number;
    double value;
    double expect;
    int error;
  } cases[] = {
      {kelClassLongInt, 0, 2.9, 2, 0},      {kelClassLongInt, 0, -2.9, -2, 0},
      {kelClassLongInt, 0, 3e10, 0, 34834}, {kelClassSmallInt, 1, 40000.0, 0, 34834},
      {kelClassSmallInt, 0, -7.5, -7, 0},   {kelClassCurrency, 0, 0.0000025, 3, 0},
      {kelClassNumber, 2, 5, 5, 0},         {kelClassLogical, 0, 0.5, 1, 0},
  };
  for (const Case& c : cases) {
    Slot v, z;
    number(v, c.value);
    fresh(z, kelInitAnyType);
    EXPECT_EQ(raisedId([&] { call(c.cls, c.number, {v.v()}, z.v()); }), c.error) << c.cls << " " << c.value;
    // A row that raises leaves no result to compare.
    if (c.error) continue;
    EXPECT_EQ(z.v()->classId, c.cls);
    double got = c.cls == kelClassLongInt    ? li(z.v())
                 : c.cls == kelClassSmallInt ? si(z.v())
                 : c.cls == kelClassCurrency ? cyPayload(z.v())
                 : c.cls == kelClassLogical  ? double(lg(z.v()))
                                             : nu(z.v());
    EXPECT_EQ(got, c.expect) << c.cls << " " << c.value;
  }
  // A value that the class's assignment cannot convert: the parameter error with its reason.
  Slot p, z;
  kelInitPoint(p.v());
  kelSetToNullValue(p.v());
  fresh(z, kelInitAnyType);
  kelScriptError e = kelRaised([&] { call(kelClassLogical, 0, {p.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27426);
  // A blank value gives a blank result.
  Slot b;
  blankOf(b, kelInitSmallInt);
  fresh(z, kelInitAnyType);
  call(kelClassNumber, 2, {b.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassNumber);
  EXPECT_TRUE(kelIsBlank(z.v()));
}
}  // namespace finance_bits_test
