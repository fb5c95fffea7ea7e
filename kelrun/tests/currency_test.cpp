// Currency: the encoding in millionths, its operators with every right-operand class, blank
// and zero rules, overflow, records and conversions.
#include <gtest/gtest.h>
#include <cmath>
#include "numeric_fixtures.h"

using namespace kelnum;

namespace currency_test {
// Drives amounts through the runtime's numbered slots and compares the raw payload, which is the
// amount times one million held as a double, so 3.25 is stored as 3250000. The table tests build
// new Slots for each case, run one call inside raisedId and check the error id together with what
// the destination holds afterwards. The blank-as-zero switch lives in the runtime and outlasts a
// test, so the fixture turns it off before and after each one.
class Currency : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  // BlankOperands ends its loop with the switch on; without this reset the setting would carry
  // over into whatever runs next in the process.
  void TearDown() override { kelSetBlankAsZero(false); }
};

TEST_F(Currency, EncodingRoundsHalvesUpward) {
  struct Case {
    double amount;
    // Halves go toward positive infinity, not away from zero: 0.0000025 is 2.5 millionths and
    // becomes 3, while -0.0000025 is -2.5 and becomes -2.
    double payload;
  } cases[] = {{0.0000025, 3}, {-0.0000025, -2}, {0.1, 100000}, {1.10, 1100000}, {-3.2500005, -3250000}};
  for (const Case& c : cases) {
    Slot v;
    currency(v, c.amount);
    EXPECT_EQ(cyPayload(v.v()), c.payload) << c.amount;
    fresh(v, kelInitCurrency);
    EXPECT_EQ(kelAssignDouble(v.v(), c.amount), 1);
    EXPECT_EQ(cyPayload(v.v()), c.payload) << c.amount;
  }
  // An amount beyond the range raises and stores no infinity.
  Slot v;
  currency(v, 7);
  // 1e303 is itself a finite double, but scaled to millionths it would be 1e309, past the largest
  // double. The check therefore has to look at the scaled value, and the old payload of 7 must
  // survive.
  EXPECT_EQ(raisedId([&] { kelAssignDouble(v.v(), 1e303); }), 34834);
  EXPECT_EQ(cyPayload(v.v()), 7000000.0);
  EXPECT_EQ(raisedId([&] { kelAssignDouble(v.v(), HUGE_VAL); }), 34834);
  EXPECT_EQ(cyPayload(v.v()), 7000000.0);
}

enum Kind { S, L, N, Cy };
kelDatum* make(Slot& s, Kind k, double v) {
  switch (k) {
    // The casts drop any fraction, so table rows with a SmallInt or LongInt operand need whole
    // values in b.
    case S: return smallInt(s, int(v));
    case L: return longInt(s, std::int32_t(v));
    case N: return number(s, v);
    default: return currency(s, v);
  }
}

TEST_F(Currency, Operators) {
  struct Case {
    // The slot number fixes both the operator and the class of the right operand, so it must agree
    // with rk. The reversed slots compute right op left: 4 with 1 under divide reversed is 1 / 4,
    // payload 250000.
    int slot;
    double a;
    Kind rk;
    double b;
    double payload;
    int error;
  } cases[] = {
      {82, 1.10, Cy, 2.20, 3300000, 0},
      {kelSlotOpAddSame, 1.10, Cy, 2.20, 3300000, 0},
      {90, 1.5, S, 2, 3500000, 0},
      {78, 1.5, L, -2, -500000, 0},
      {84, 1, N, 0.0000015, 1000002, 0},
      {112, 5, Cy, 0.25, 4750000, 0},
      {kelSlotOpSubtractReversed, 5, Cy, 0.25, -4750000, 0},
      {174, 10, Cy, 3, 3333333, 0},
      {kelSlotOpDivideSame, 2, Cy, 3, 666667, 0},
      {182, 1, S, 3, 333333, 0},
      {kelSlotOpDivideReversed, 4, Cy, 1, 250000, 0},
      {144, 1.5, Cy, 1.5, 2250000, 0},
      {140, 0.000001, L, 3, 3, 0},
      {146, 2, N, 0.0000003, 1, 0},  // 0.0000006 rounds to a millionth
      {174, 5, Cy, 0, 0, 34849},
      {176, 5, N, 0, 0, 34849},
      {kelSlotOpDivideReversed, 0, Cy, 5, 0, 34849},
      {144, 1e200, Cy, 1e200, 42e6, 34834},  // the result keeps what it had
      {146, 1e290, N, 1e30, 42e6, 34834},
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    currency(l, c.a);
    make(r, c.rk, c.b);
    // The result starts at 42 so that an untouched destination can be told from a cleared one:
    // overflow must leave 42e6 in place, while division by zero must leave the result unassigned.
    currency(z, 42);
    EXPECT_EQ(raisedId([&] { kelCallBinary(c.slot, l.v(), r.v(), z.v()); }), c.error) << c.slot << " " << c.b;
    if (c.error == 34849) {
      EXPECT_FALSE(kelIsAssigned(z.v()));
    } else {
      EXPECT_EQ(cyPayload(z.v()), c.payload) << c.slot << " " << c.a << " " << c.b;
    }
  }
  // Negation; AND between amounts is no operator.
  Slot l, z;
  currency(l, 2.5);
  fresh(z, kelInitCurrency);
  kelCallUnary(322, l.v(), z.v());
  EXPECT_EQ(cyPayload(z.v()), -2500000.0);
  // Unlike an overflow, an operator the class does not have overwrites the result: z held -2.5 and
  // now holds an error value.
  EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpAndSame, l.v(), l.v(), z.v()); }), 34819);
  EXPECT_TRUE(kelIsError(z.v()));
}

TEST_F(Currency, ComparisonsRoundTheNumberFirst) {
  struct Case {
    int slot;
    Kind rk;
    double b;
    std::uint32_t expect;
  } cases[] = {
      {281, N, 1.5000004, 1},  // = Number: rounded to 1.5
      {227, N, 1.5000005, 1},  // < Number: rounded to 1.500001
      {280, Cy, 1.5, 1},      {282, S, 1, 0}, {207, L, 1, 1}, {kelSlotOpLessEqualSame, Cy, 1.4, 0},
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    currency(l, 1.5);
    // The Number operand is brought to millionths before comparing: 1.5000004 becomes 1500000 and
    // equals 1.5, though the two doubles differ.
    make(r, c.rk, c.b);
    fresh(z, kelInitLogical);
    kelCallBinary(c.slot, l.v(), r.v(), z.v());
    EXPECT_EQ(lg(z.v()), c.expect) << c.slot << " " << c.b;
  }
}

TEST_F(Currency, BlankOperands) {
  for (bool zero : {false, true}) {
    kelSetBlankAsZero(zero);
    Slot five, b, z, t;
    currency(five, 5);
    blankOf(b, kelInitCurrency);
    fresh(z, kelInitCurrency);
    kelCallBinary(82, five.v(), b.v(), z.v());
    EXPECT_EQ(kelIsBlank(z.v()), !zero);
    // A blank result still carries a payload of 0, not the 5 of the other operand.
    EXPECT_EQ(cyPayload(z.v()), zero ? 5000000.0 : 0.0);
    fresh(t, kelInitLogical);
    kelCallBinary(kelSlotOpLessSame, b.v(), five.v(), t.v());
    EXPECT_EQ(kelIsBlank(t.v()), !zero);
    // 5 / blank: blank and silent, or a division by zero when blanks count as zero.
    EXPECT_EQ(raisedId([&] { kelCallBinary(174, five.v(), b.v(), z.v()); }), zero ? 34849 : 0);
  }
}

TEST_F(Currency, Steps) {
  Slot v, step;
  currency(v, 1);
  // This step is 0.4 of a millionth, so the amount does not move, yet the call still reports
  // success with 1.
  number(step, 0.0000004);
  EXPECT_EQ(kelCallStep(57, v.v(), step.v()), 1);
  EXPECT_EQ(cyPayload(v.v()), 1000000.0);
  smallInt(step, 2);
  kelCallStep(69, v.v(), step.v());
  EXPECT_EQ(cyPayload(v.v()), -1000000.0);
  kelCallByOne(kelSlotIncrementByOne, v.v());
  EXPECT_EQ(cyPayload(v.v()), 0.0);
  fresh(step, kelInitCurrency);
  EXPECT_EQ(raisedId([&] { kelCallStep(56, v.v(), step.v()); }), 34832);
  // A step that was never assigned raises, whereas one that already holds a failure just makes the
  // call return 0.
  failedOf(step, kelInitCurrency);
  EXPECT_EQ(kelCallStep(56, v.v(), step.v()), 0);
}

TEST_F(Currency, RecordsAndConversions) {
  std::uint8_t r[32];
  Slot v;
  currency(v, 9);
  recordLong(r, 6, 730000);  // a date amounts to nothing, without a message
  EXPECT_EQ(assignRecord(v.v(), r, 0), 1);
  EXPECT_TRUE(kelIsPlainAssigned(v.v()));
  EXPECT_EQ(cyPayload(v.v()), 0.0);
  recordDouble(r, 5, 0.0000025);
  EXPECT_EQ(assignRecord(v.v(), r, 0), 1);
  EXPECT_EQ(cyPayload(v.v()), 3.0);
  recordLong(r, 3, -4);
  EXPECT_EQ(assignRecord(v.v(), r, 0), 1);
  EXPECT_EQ(cyPayload(v.v()), -4000000.0);
  // Same record type as the double above, but marked so that it reads as blank; the amount must
  // turn blank instead of keeping -4.
  record(r, 5, 1);
  assignRecord(v.v(), r, 0);
  EXPECT_TRUE(kelIsBlank(v.v()));

  currency(v, 3.25);
  // The record carries the amount in units, 3.25, and not the scaled payload 3250000.
  toRecord(v.v(), r);
  EXPECT_EQ(recWord(r, 0), 5);
  EXPECT_EQ(recDouble(r), 3.25);

  Slot t;
  fresh(t, kelInitNumber);
  kelConvertInto(v.v(), t.v());
  EXPECT_EQ(nu(t.v()), 3.25);
  fresh(t, kelInitLongInt);
  EXPECT_EQ(raisedId([&] { kelConvertInto(v.v(), t.v()); }), 34837);
  EXPECT_TRUE(kelIsError(t.v()));
  fresh(t, kelInitCurrency);
  EXPECT_EQ(kelCallStore(40, v.v(), t.v()), 1);
  EXPECT_EQ(cyPayload(t.v()), 3250000.0);
  // An AnyType destination takes on the class of the source, so the payload is carried over
  // unscaled.
  fresh(t, kelInitAnyType);
  kelConvertInto(v.v(), t.v());
  EXPECT_EQ(t.v()->classId, kelClassCurrency);
  EXPECT_EQ(cyPayload(t.v()), 3250000.0);

  // A Number into a Currency through assignment rounds to a millionth.
  Slot n;
  number(n, 0.0000015);
  fresh(t, kelInitCurrency);
  kelAssign(t.v(), n.v(), 0);
  EXPECT_EQ(cyPayload(t.v()), 2.0);
}
}  // namespace currency_test
