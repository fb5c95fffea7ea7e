// SmallInt, LongInt and Logical: the typed operator variants, increments, stores from texts,
// numbers and records, conversions into other classes and the blank rules.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace integers_test {
class Integers : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  void TearDown() override { kelSetBlankAsZero(false); }
};

enum Kind { S, L, N };
kelDatum* make(Slot& s, Kind k, double v) {
  switch (k) {
    case S: return smallInt(s, int(v));
    case L: return longInt(s, std::int32_t(v));
    default: return number(s, v);
  }
}
double read(kelDatum* v) {
  switch (v->classId) {
    case kelClassSmallInt: return si(v);
    case kelClassLongInt: return li(v);
    default: return nu(v);
  }
}

TEST_F(Integers, TypedVariantsTakeTheResultClassOfTheirEntry) {
  struct Case {
    Kind lk;
    double a;
    Kind rk;
    double b;
    int slot;
    Kind zk;
    double expect;
    int error;
  } cases[] = {
      // SmallInt with LongInt: a LongInt, wrapped without a range check.
      {S, 32767, L, 2147483647, 77, L, -2147450882.0, 0},
      {S, 300, L, 300, 139, L, 90000, 0},
      {S, 5, L, 7, 107, L, -2, 0},
      {S, 7, L, 2, 169, L, 3, 0},
      {S, -32768, L, 65536, 139, L, -2147483648.0, 0},
      // LongInt with SmallInt: checked as LongInt with LongInt.
      {L, 2147483647, S, 1, 89, L, -2147483648.0, 33539},
      {L, 10, S, 3, 119, L, 7, 0},
      {L, -7, S, 2, 181, L, -3, 0},
      {L, -2147483648.0, S, -1, 181, L, -2147483648.0, 33539},  // no LongInt quotient, no trap
      {L, -2147483648.0, L, -1, 169, L, -2147483648.0, 33539},
      // SmallInt with SmallInt.
      {S, 32767, S, 1, 92, S, -32768, 33539},
      {S, -32768, S, -1, 184, S, -32768, 0},
      {S, 200, S, 200, 154, S, -25536, 33539},
      // Either with a Number: a Number.
      {S, 3, N, 0.5, 85, N, 3.5, 0},
      {L, 1, N, 0.25, 177, N, 4, 0},
      {S, 2, N, 3, 115, N, -1, 0},
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    make(l, c.lk, c.a);
    make(r, c.rk, c.b);
    make(z, c.zk, 0);
    kelClear(z.v());
    EXPECT_EQ(raisedId([&] { kelCallBinary(c.slot, l.v(), r.v(), z.v()); }), c.error) << c.slot;
    EXPECT_EQ(read(z.v()), c.expect) << c.slot << " " << c.a << " " << c.b;
  }
  // A LongInt product out of range leaves the result as it was.
  Slot l, r, z;
  longInt(l, 2147483647);
  smallInt(r, 2);
  longInt(z, 77);
  EXPECT_EQ(raisedId([&] { kelCallBinary(151, l.v(), r.v(), z.v()); }), 33539);
  EXPECT_EQ(li(z.v()), 77);
  // A zero divisor clears the result.
  smallInt(r, 0);
  EXPECT_EQ(raisedId([&] { kelCallBinary(181, l.v(), r.v(), z.v()); }), 34849);
  EXPECT_FALSE(kelIsAssigned(z.v()));
  // Comparisons of mixed classes give a Logical.
  Slot t;
  kelInitLogical(t.v());
  smallInt(r, 3);
  longInt(l, 3);
  kelCallBinary(282, l.v(), r.v(), t.v());  // LongInt = SmallInt
  EXPECT_EQ(lg(t.v()), 1u);
  number(r, 3.5);
  kelCallBinary(227, l.v(), r.v(), t.v());  // LongInt < Number
  EXPECT_EQ(lg(t.v()), 1u);
}

TEST_F(Integers, IncrementsWrapAndReport) {
  Slot v, step;
  smallInt(v, 32767);
  EXPECT_EQ(raisedId([&] { kelCallByOne(kelSlotIncrementByOne, v.v()); }), 33539);
  EXPECT_EQ(si(v.v()), -32768);
  EXPECT_EQ(raisedId([&] { kelCallByOne(kelSlotDecrementByOne, v.v()); }), 33539);
  EXPECT_EQ(si(v.v()), 32767);
  longInt(v, INT32_MAX);
  EXPECT_EQ(raisedId([&] { kelCallByOne(kelSlotIncrementByOne, v.v()); }), 33539);
  EXPECT_EQ(li(v.v()), INT32_MIN);

  // By a step: the same overflow rule; 58 steps by a SmallInt, 55 a LongInt by a LongInt.
  smallInt(v, 32760);
  smallInt(step, 10);
  EXPECT_EQ(raisedId([&] { kelCallStep(52, v.v(), step.v()); }), 33539);
  EXPECT_EQ(si(v.v()), -32766);
  longInt(v, 5);
  EXPECT_EQ(kelCallStep(58, v.v(), step.v()), 1);
  EXPECT_EQ(li(v.v()), 15);
  longInt(step, INT32_MIN);
  longInt(v, -1);
  EXPECT_EQ(raisedId([&] { kelCallStep(66, v.v(), step.v()); }), 0);
  EXPECT_EQ(li(v.v()), INT32_MAX);

  // An unassigned step raises and leaves the value; a failed one does nothing.
  fresh(step, kelInitSmallInt);
  EXPECT_EQ(raisedId([&] { kelCallStep(58, v.v(), step.v()); }), 34832);
  EXPECT_EQ(li(v.v()), INT32_MAX);
  failedOf(step, kelInitSmallInt);
  EXPECT_EQ(kelCallStep(58, v.v(), step.v()), 0);
  EXPECT_EQ(li(v.v()), INT32_MAX);
}

TEST_F(Integers, TextAndNumberStores) {
  struct TextCase {
    const char* text;
    int small;
    std::int32_t longValue;
  } texts[] = {
      {"40000", -25536, 40000},       {"  -12abc", -12, -12}, {"abc", 0, 0}, {"+7", 7, 7}, {"", 0, 0},
      {"2147483647", -1, 2147483647},
  };
  for (const TextCase& c : texts) {
    Slot s, l;
    fresh(s, kelInitSmallInt);
    fresh(l, kelInitLongInt);
    EXPECT_EQ(kelAssignString(s.v(), c.text), 1);
    EXPECT_EQ(kelAssignString(l.v(), c.text), 1);
    EXPECT_EQ(si(s.v()), c.small) << c.text;
    EXPECT_EQ(li(l.v()), c.longValue) << c.text;
    EXPECT_TRUE(kelIsPlainAssigned(s.v()));
  }
  struct DoubleCase {
    Kind k;
    double d;
    double expect;  // the value after (unchanged 9 when refused)
    int error;
  } doubles[] = {
      {S, 40000.0, 9, 34834},
      {S, -2.9, -2, 0},
      {S, 32767.0, 32767, 0},
      {S, 32767.5, 9, 34834},
      {S, -32768.0, -32768, 0},
      {L, 2.9, 2, 0},
      {L, -2.9, -2, 0},
      {L, 3e10, 9, 34834},
      {L, -2147483649.0, 9, 34834},
      {L, std::nan(""), 9, 34834},
      {S, HUGE_VAL, 9, 34834},
  };
  for (const DoubleCase& c : doubles) {
    Slot v;
    make(v, c.k, 9);
    EXPECT_EQ(raisedId([&] { kelAssignDouble(v.v(), c.d); }), c.error) << c.d;
    EXPECT_EQ(read(v.v()), c.expect) << c.d;
  }
}

TEST_F(Integers, RecordsInAndOut) {
  std::uint8_t r[32];
  Slot s, l;
  fresh(s, kelInitSmallInt);
  fresh(l, kelInitLongInt);
  recordLong(r, 3, 70000);
  EXPECT_EQ(raisedId([&] { assignRecord(s.v(), r, 0); }), 34834);
  EXPECT_EQ(assignRecord(l.v(), r, 0), 1);
  EXPECT_EQ(li(l.v()), 70000);
  recordDouble(r, 5, -2.9);
  EXPECT_EQ(assignRecord(s.v(), r, 0), 1);
  EXPECT_EQ(si(s.v()), -2);
  recordLong(r, 1, 1);  // a Logical record converts
  EXPECT_EQ(assignRecord(l.v(), r, 0), 1);
  EXPECT_EQ(li(l.v()), 1);
  record(r, 3, 1);  // blank
  EXPECT_EQ(assignRecord(l.v(), r, 0), 1);
  EXPECT_TRUE(kelIsBlank(l.v()));
  EXPECT_EQ(li(l.v()), 0);
  record(r, 8, 4);  // flagged unassigned
  EXPECT_EQ(raisedId([&] { assignRecord(l.v(), r, 0); }), 34832);

  // Out: type, datum, state flags and the class's default format.
  longInt(l, -5);
  toRecord(l.v(), r);
  EXPECT_EQ(recWord(r, 0), 3);
  EXPECT_EQ(recWord(r, 22), -5);
  EXPECT_EQ(recWord(r, 8), 0);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(4));  // built-in format 7
  blankOf(s, kelInitSmallInt);
  toRecord(s.v(), r);
  EXPECT_EQ(recWord(r, 0), 2);
  EXPECT_EQ(recWord(r, 8), 1);
  fresh(s, kelInitSmallInt);
  toRecord(s.v(), r);
  EXPECT_EQ(recWord(r, 8), 4);
}

TEST_F(Integers, ConvertIntoOtherClasses) {
  Slot s, l, t;
  smallInt(s, 3);
  fresh(t, kelInitCurrency);
  kelConvertInto(s.v(), t.v());
  EXPECT_EQ(cyPayload(t.v()), 3000000.0);
  EXPECT_TRUE(kelIsPlainAssigned(t.v()));
  fresh(t, kelInitNumber);
  kelConvertInto(s.v(), t.v());
  EXPECT_EQ(nu(t.v()), 3.0);
  longInt(l, -40);
  fresh(t, kelInitDate);
  kelConvertInto(l.v(), t.v());
  EXPECT_EQ(std::int32_t(static_cast<kelDate*>(t.v())->value), -40);
  fresh(t, kelInitSmallInt);
  kelConvertInto(s.v(), t.v());
  EXPECT_EQ(si(t.v()), 3);

  // A LongInt does not narrow into a fixed SmallInt, nor an integer into a Logical.
  fresh(t, kelInitSmallInt);
  EXPECT_EQ(raisedId([&] { kelConvertInto(l.v(), t.v()); }), 34837);
  EXPECT_TRUE(kelIsError(t.v()));
  fresh(t, kelInitLogical);
  EXPECT_EQ(raisedId([&] { kelConvertInto(s.v(), t.v()); }), 34837);

  // A free target becomes a copy of the receiver's class, not fixed, owning its storage.
  fresh(t, kelInitAnyType);
  kelConvertInto(l.v(), t.v());
  EXPECT_EQ(t.v()->classId, kelClassLongInt);
  EXPECT_EQ(li(t.v()), -40);
  EXPECT_FALSE(kelIsFixedClass(t.v()));
  EXPECT_TRUE(t.v()->flags & kelFlagOwnsStorage);

  // A blank receiver makes the target blank; an unassigned one raises.
  blankOf(s, kelInitSmallInt);
  fresh(t, kelInitNumber);
  kelConvertInto(s.v(), t.v());
  EXPECT_TRUE(kelIsBlank(t.v()));
  fresh(s, kelInitSmallInt);
  EXPECT_EQ(raisedId([&] { kelConvertInto(s.v(), t.v()); }), 34832);

  // The typed stores: into Number, LongInt and SmallInt targets.
  smallInt(s, -7);
  fresh(t, kelInitLongInt);
  EXPECT_EQ(kelCallStore(42, s.v(), t.v()), 1);
  EXPECT_EQ(li(t.v()), -7);
  fresh(t, kelInitNumber);
  EXPECT_EQ(kelCallStore(41, s.v(), t.v()), 1);
  EXPECT_EQ(nu(t.v()), -7.0);
}

TEST_F(Integers, BlankOperands) {
  for (bool zero : {false, true}) {
    kelSetBlankAsZero(zero);
    Slot b, five, z, ten;
    blankOf(b, kelInitSmallInt);
    smallInt(five, 5);
    smallInt(ten, 10);
    fresh(z, kelInitSmallInt);
    kelCallBinary(kelSlotOpAddSame, b.v(), five.v(), z.v());
    EXPECT_EQ(kelIsBlank(z.v()), !zero);
    EXPECT_EQ(si(z.v()), zero ? 5 : 0);
    // 10 / blank: blank and silent, or a division by zero when blanks count as zero.
    EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpDivideSame, ten.v(), b.v(), z.v()); }), zero ? 34849 : 0);
    // A blank SmallInt < 5 is true either way.
    Slot t;
    fresh(t, kelInitLogical);
    kelCallBinary(kelSlotOpLessSame, b.v(), five.v(), t.v());
    EXPECT_EQ(lg(t.v()), 1u);
    EXPECT_FALSE(kelIsBlank(t.v()));
  }
}

TEST_F(Integers, LogicalStores) {
  struct TextCase {
    const char* text;
    std::uint32_t expect;
  } texts[] = {{"false", 0}, {"False", 0}, {"FALSE", 0}, {"no", 1}, {"0", 1}, {"", 1}, {"FALSEx", 1}, {"fals", 1}};
  for (const TextCase& c : texts) {
    Slot v;
    fresh(v, kelInitLogical);
    EXPECT_EQ(kelAssignString(v.v(), c.text), 1);
    EXPECT_EQ(lg(v.v()), c.expect) << c.text;
    EXPECT_TRUE(kelIsPlainAssigned(v.v()));
  }
  struct NumberCase {
    double d;
    std::uint32_t expect;
  } numbers[] = {{0.0, 0}, {-0.0, 0}, {0.5, 1}, {-3, 1}, {std::nan(""), 0}};
  for (const NumberCase& c : numbers) {
    Slot v;
    fresh(v, kelInitLogical);
    kelAssignDouble(v.v(), c.d);
    EXPECT_EQ(lg(v.v()), c.expect) << c.d;
  }
  Slot v, w, z;
  fresh(v, kelInitLogical);
  kelAssignLong(v.v(), 7);
  EXPECT_EQ(lg(v.v()), 1u);
  // Built from 2: holds 1, so AND with true is true.
  kelInitLogicalWith(v.v(), 2);
  EXPECT_EQ(lg(v.v()), 1u);
  logical(w, true);
  fresh(z, kelInitLogical);
  kelCallBinary(kelSlotOpAndSame, v.v(), w.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);

  // A Logical does not convert into a String target; it does into a Logical.
  Slot text;
  kelInitString(text.v());
  EXPECT_EQ(raisedId([&] { kelConvertInto(w.v(), text.v()); }), 34837);
  EXPECT_TRUE(kelIsError(text.v()));
  fresh(z, kelInitLogical);
  kelConvertInto(w.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);

  std::uint8_t r[32];
  toRecord(w.v(), r);
  EXPECT_EQ(recWord(r, 0), 1);
  EXPECT_EQ(recWord(r, 22), 1);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(1));  // built-in format 13
  recordLong(r, 1, 0);
  EXPECT_EQ(assignRecord(z.v(), r, 0), 1);
  EXPECT_EQ(lg(z.v()), 0u);
  recordDouble(r, 5, 0.25);  // a number record converts
  EXPECT_EQ(assignRecord(z.v(), r, 0), 1);
  EXPECT_EQ(lg(z.v()), 1u);
}

TEST_F(Integers, LogicalOperatorsAndBlanks) {
  Slot t, f, z;
  logical(t, true);
  logical(f, false);
  fresh(z, kelInitLogical);
  kelCallBinary(kelSlotOpLessSame, f.v(), t.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  kelCallBinary(kelSlotOpGreaterEqualSame, t.v(), t.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  kelCallBinary(kelSlotOpOrSame, f.v(), f.v(), z.v());
  EXPECT_EQ(lg(z.v()), 0u);

  // A blank operand makes AND, OR and the comparisons blank unless blanks count as zero.
  for (bool zero : {false, true}) {
    kelSetBlankAsZero(zero);
    Slot b;
    blankOf(b, kelInitLogical);
    kelCallBinary(kelSlotOpAndSame, t.v(), b.v(), z.v());
    EXPECT_EQ(kelIsBlank(z.v()), !zero);
    EXPECT_EQ(lg(z.v()), 0u);
    kelCallBinary(kelSlotOpEqualSame, b.v(), f.v(), z.v());
    EXPECT_EQ(kelIsBlank(z.v()), !zero);
    if (zero) {
      EXPECT_EQ(lg(z.v()), 1u);
    }
  }
  kelSetBlankAsZero(false);

  // NOT of a blank is blank; of an unassigned value raises.
  Slot b, u;
  blankOf(b, kelInitLogical);
  kelCallUnary(kelSlotOpNotSame, b.v(), z.v());
  EXPECT_TRUE(kelIsBlank(z.v()));
  fresh(u, kelInitLogical);
  EXPECT_EQ(raisedId([&] { kelCallUnary(kelSlotOpNotSame, u.v(), z.v()); }), 34832);
  kelCallUnary(kelSlotOpNegateSame, t.v(), z.v());
  EXPECT_EQ(lg(z.v()), 0u);
}

TEST_F(Integers, SetTrueAndSetFalse) {
  Slot b;
  blankOf(b, kelInitLogical);
  kelDatum* args[] = {b.v()};
  EXPECT_EQ(kelCallProcedure(kelClassLogical * 256 + 1, 1, args, nullptr), 1);
  EXPECT_EQ(lg(b.v()), 1u);
  EXPECT_TRUE(kelIsPlainAssigned(b.v()));
  EXPECT_EQ(kelCallProcedure(kelClassLogical * 256 + 2, 1, args, nullptr), 1);
  EXPECT_EQ(lg(b.v()), 0u);
  EXPECT_TRUE(kelIsPlainAssigned(b.v()));
}
}  // namespace integers_test
