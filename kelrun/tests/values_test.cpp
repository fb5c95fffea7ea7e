// Value state rules, re-typing, operand rules, promotion dispatch and the random generator.
#include <gtest/gtest.h>
#include "value_storage.h"
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/object.h"

namespace values_test {

// Storage large enough for any value image, as interpreter frames provide.
using Slot = kelTestStorage<64>;

// An id of 0 asks that nothing is raised, because got stays 0 then. The variadic parameter lets
// the call contain commas, and the do/while keeps the macro one statement, so it can stand in an
// if/else without braces.
#define EXPECT_RAISES(id, ...)          \
  do {                                  \
    int got = 0;                        \
    try {                               \
      __VA_ARGS__;                      \
    } catch (const kelScriptError& e) { \
      got = e.messageId;                \
    }                                   \
    EXPECT_EQ(got, id);                 \
  } while (0)

// These three casts are unchecked and convert nothing: the value must already have the class
// named, and its state is ignored, so a blank or unassigned payload is read as it stands.
std::int16_t si(kelDatum* v) { return static_cast<kelSmallInt*>(v)->value; }
std::int32_t li(kelDatum* v) { return static_cast<kelLongInt*>(v)->value; }
double nu(kelDatum* v) { return static_cast<kelNumber*>(v)->value; }

// Initializing alone leaves the value unassigned; the assignment sets the state as well as the
// payload. An n outside -32768 to 32767 raises 34834 here.
void smallInt(Slot& s, int n) {
  kelInitSmallInt(s.v());
  kelAssignLong(s.v(), n);
}
void number(Slot& s, double d) {
  kelInitNumber(s.v());
  kelAssignDouble(s.v(), d);
}
// Left untyped, unassigned and without the fixed-class bit, so a result or an assignment can give
// it a class.
void anyType(Slot& s) { kelInitAnyType(s.v()); }

class Values : public ::testing::Test {
 protected:
  // Blank-as-zero is a setting outside the slots and would carry over from one test to the next,
  // so it is switched off on both sides of a test.
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  void TearDown() override { kelSetBlankAsZero(false); }
};

TEST_F(Values, ClassIdsAndImageSizes) {
  EXPECT_EQ(kelDatumSize(kelClassString), 26);
  EXPECT_EQ(kelDatumSize(kelClassArray), 54);
  EXPECT_EQ(kelDatumSize(kelClassAnyType), 62);
  EXPECT_EQ(kelDatumSize(kelClassToolbar), 31);
  // An id without an image size answers 0 rather than raising.
  EXPECT_EQ(kelDatumSize(kelClassObject), 0);
  EXPECT_EQ(kelDatumSize(200), 0);
  EXPECT_STREQ(kelGetClassNameOf(kelClassDynIterator), "Kel$DynIterator");
  EXPECT_STREQ(kelGetClassNameOf(kelClassLongInt), "LongInt");
  kelInitEntry* init = kelGetInitializationArray();
  EXPECT_EQ(init, kelGetInitializationArray());
  EXPECT_EQ(init[kelClassValueProp].size, 54u);
  // Entries 13 and 0 share one prototype, so the pointers themselves are compared.
  EXPECT_EQ(init[13].value, init[0].value);
  EXPECT_EQ(init[15].value->classId, kelClassAnyType);
  // 6 header bytes plus a 2-byte payload; a LongInt likewise takes 6 + 4 = 10.
  EXPECT_EQ(init[kelClassSmallInt].size, 8u);

  // Payloads start right after the 6-byte header, unaligned.
  kelNumber n{};
  n.value = 1.5;
  double d = 1.5;
  // Comparing bytes avoids reading a double through a misaligned pointer.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char*>(&n) + 6, &d, sizeof d), 0);
  kelSmallInt s{};
  s.value = -2;
  std::int16_t w = -2;
  EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char*>(&s) + 6, &w, sizeof w), 0);
}

TEST_F(Values, NewSmallIntStateAndAssign) {
  Slot s;
  kelInitSmallInt(s.v());
  EXPECT_EQ(s.v()->classId, 17);
  // The flags start as the fixed-class bit alone, 0x01. The first store adds 0x02, which gives the
  // 0x03 below.
  EXPECT_EQ(s.v()->flags, 0x01);
  EXPECT_EQ(si(s.v()), 0);
  EXPECT_EQ(kelObjectSize(s.v()), 8);
  EXPECT_STREQ(kelClassDescriptionOf(s.v())->name, "SmallInt");

  EXPECT_EQ(kelAssignLong(s.v(), -32768), 1);
  EXPECT_EQ(si(s.v()), -32768);
  EXPECT_EQ(s.v()->flags, 0x03);
  // A refused store must leave the old value in place, hence the second look at -32768.
  EXPECT_RAISES(34834, kelAssignLong(s.v(), 32768));
  EXPECT_EQ(si(s.v()), -32768);
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), 40000.0));
  // NaN compares false with both limits, so a check of the form "below the minimum or above the
  // maximum" would let it through.
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), std::nan("")));
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), 32767.5));  // above 32767, though it truncates into range
  EXPECT_EQ(si(s.v()), -32768);
  EXPECT_EQ(kelAssignDouble(s.v(), -32768.0), 1);
  EXPECT_EQ(kelAssignDouble(s.v(), -7.9), 1);
  EXPECT_EQ(si(s.v()), -7);  // truncated toward zero

  // Replacing the state bits never drops the fixed-class bit.
  kelSetStateFlags(s.v(), 0x06);
  EXPECT_EQ(s.v()->flags, 0x07);
  EXPECT_EQ(kelHasLinkWords(s.v()), 0);
}

TEST_F(Values, LongIntStoreOfOutOfRangeDoubleFails) {
  Slot s;
  kelInitLongInt(s.v());
  // The limits apply before truncation: 2147483647.5 is refused although it would truncate to
  // 2147483647, while exactly -2147483648.0 is accepted. The refused stores leave the value
  // unassigned.
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), 3e9));
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), -2147483649.0));
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), 2147483647.5));
  EXPECT_RAISES(34834, kelAssignDouble(s.v(), -std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(kelIsAssigned(s.v()));
  EXPECT_EQ(kelAssignDouble(s.v(), -2147483648.0), 1);
  EXPECT_EQ(li(s.v()), INT32_MIN);
}

TEST_F(Values, RetypeRules) {
  Slot s;
  smallInt(s, 5);
  // A refused re-type is not free of effects: the class stays SmallInt, but the 5 no longer counts
  // as assigned. Calling kelRetype just to probe would therefore lose the value.
  EXPECT_EQ(kelRetype(s.v(), kelClassNumber), 0);  // fixed class
  EXPECT_EQ(s.v()->classId, kelClassSmallInt);
  EXPECT_FALSE(kelIsAssigned(s.v()));

  Slot a;
  anyType(a);
  EXPECT_EQ(kelHasLinkWords(a.v()), 1);
  EXPECT_EQ(kelRetype(a.v(), kelClassNumber), 1);
  EXPECT_EQ(a.v()->classId, kelClassNumber);
  EXPECT_EQ(a.v()->flags, 0x00);  // prototype flags without the fixed-class bit
  // A second change of class works because the first one left the fixed-class bit clear.
  EXPECT_EQ(kelRetype(a.v(), kelClassLongInt), 1);
  EXPECT_EQ(kelObjectSize(a.v()), 10);
  // Ids 13 and 15 give an AnyType; ids of 20 and above are refused.
  EXPECT_EQ(AnyTypeImageOf(a.v(), 13), 1);
  EXPECT_EQ(a.v()->classId, kelClassAnyType);
  EXPECT_EQ(AnyTypeImageOf(a.v(), 20), 0);
  EXPECT_EQ(a.v()->classId, kelClassAnyType);

  // An untyped AnyType has no empty value other than blank.
  kelSetToNullValue(a.v());
  EXPECT_TRUE(kelIsBlank(a.v()));
  // Blank is a kind of assigned, so both tests hold at once; only a value that was never set is
  // unassigned.
  EXPECT_TRUE(kelIsAssigned(a.v()));
}

TEST_F(Values, AssignBlankSmallIntToAnyType) {
  Slot s, a;
  smallInt(s, 7);
  kelSetToBlankValue(s.v());
  // Blanking also clears the payload, from 7 to 0.
  EXPECT_EQ(si(s.v()), 0);
  anyType(a);
  // The untyped target takes over the source's class and its blank state, but not its fixed-class
  // bit.
  EXPECT_EQ(kelAssign(a.v(), s.v(), 0), 1);
  EXPECT_EQ(a.v()->classId, kelClassSmallInt);
  EXPECT_TRUE(kelIsBlank(a.v()));
  EXPECT_FALSE(kelIsFixedClass(a.v()));
}

TEST_F(Values, AssignConvertsBetweenNumericClasses) {
  Slot n, s;
  number(n, 12.75);
  kelInitSmallInt(s.v());
  // A fixed target keeps its own class and converts instead, here 12.75 to 12. A Number beyond the
  // SmallInt range, such as 1e6 below, raises 34834.
  EXPECT_EQ(kelAssign(s.v(), n.v(), 0), 1);
  EXPECT_EQ(si(s.v()), 12);
  EXPECT_EQ(s.v()->classId, kelClassSmallInt);
  number(n, 1e6);
  EXPECT_RAISES(34834, kelAssign(s.v(), n.v(), 0));

  Slot u;
  kelInitNumber(u.v());
  // An unassigned source raises, unlike a blank one, which is copied.
  EXPECT_RAISES(34832, kelAssign(s.v(), u.v(), 0));
}

// Number 5 op blank Number, with blank-as-zero off and on.
TEST_F(Values, BlankOperandRules) {
  // With the setting off, 5 + blank is blank with payload 0.0; with it on, the blank counts as 0
  // and the sum is 5.0.
  struct Case {
    bool blankZero;
    bool blankResult;
    double value;
  } cases[] = {{false, true, 0.0}, {true, false, 5.0}};
  for (const Case& c : cases) {
    kelSetBlankAsZero(c.blankZero);
    Slot l, r, z;
    number(l, 5);
    // The 9 is stored before blanking so that a leftover payload would show up as 14 in the sum.
    number(r, 9);
    kelSetToBlankValue(r.v());
    kelInitNumber(z.v());
    EXPECT_EQ(kelCallBinary(kelSlotOpAddSame, l.v(), r.v(), z.v()), 1);
    EXPECT_EQ(kelIsBlank(z.v()), c.blankResult);
    EXPECT_TRUE(kelIsAssigned(z.v()));
    EXPECT_EQ(nu(z.v()), c.value);
    // Dividing by a blank divisor: blank result, no error; with blank-as-zero, divide by zero.
    if (c.blankZero)
      EXPECT_RAISES(34849, kelCallBinary(kelSlotOpDivideSame, l.v(), r.v(), z.v()));
    else
      EXPECT_EQ(kelCallBinary(kelSlotOpDivideSame, l.v(), r.v(), z.v()), 1);
  }
  // Comparisons never make a blank result.
  kelSetBlankAsZero(false);
  Slot l, r, z;
  number(l, 5);
  kelInitNumber(r.v());
  kelSetToBlankValue(r.v());
  kelInitNumber(z.v());
  EXPECT_EQ(kelResolveOperandStates(l.v(), r.v(), z.v(), kelCheckComparison), 1);
  EXPECT_FALSE(kelIsBlank(z.v()));
}

TEST_F(Values, ErrorAndUnassignedOperands) {
  Slot l, r, z;
  number(l, 5);
  number(r, 1);
  kelSetErrorState(r.v());
  // The result starts out assigned, so finding it unassigned afterwards proves that the call
  // cleared it.
  number(z, 3);
  // An operand in error gives an unassigned result and no message.
  EXPECT_EQ(kelCallBinary(kelSlotOpAddSame, l.v(), r.v(), z.v()), 1);
  EXPECT_FALSE(kelIsAssigned(z.v()));
  // kelCheckAssigned answers 0 for a value in error but raises 34832 for one that is merely
  // unassigned.
  EXPECT_EQ(kelCheckAssigned(r.v()), 0);

  kelInitNumber(r.v());
  EXPECT_RAISES(34832, kelCallBinary(kelSlotOpAddSame, l.v(), r.v(), z.v()));
  EXPECT_RAISES(34832, kelCheckAssigned(r.v()));
}

TEST_F(Values, IntegerArithmeticEdges) {
  // An error of 0 means no message. SmallInt overflow keeps the low 16 bits: 300 x 300 = 90000,
  // and 90000 - 65536 = 24464. Dividing -32768 by -1 wraps the same way but raises nothing. The
  // reversed slots compute right op left, so 10 and 4 give 4 - 10 = -6, and 2 and 9 give 9 / 2 =
  // 4.
  struct Case {
    int slot;
    int a, b;
    int expect;
    int error;
  } small[] = {
      {kelSlotOpAddSame, 32767, 1, -32768, 33539},
      {kelSlotOpSubtractSame, -32768, 1, 32767, 33539},
      {kelSlotOpMultiplySame, 300, 300, 24464, 33539},
      {kelSlotOpDivideSame, -32768, -1, -32768, 0},
      {kelSlotOpDivideSame, -7, 2, -3, 0},
      {kelSlotOpSubtractReversed, 10, 4, -6, 0},
      {kelSlotOpDivideReversed, 2, 9, 4, 0},
  };
  for (const Case& c : small) {
    Slot l, r, z;
    smallInt(l, c.a);
    smallInt(r, c.b);
    kelInitSmallInt(z.v());
    EXPECT_RAISES(c.error, kelCallBinary(c.slot, l.v(), r.v(), z.v()));
    // Checked after the raise as well: the wrapped result is stored before the message goes out.
    EXPECT_EQ(si(z.v()), c.expect) << c.slot << " " << c.a << " " << c.b;
  }
  Slot l, r, z;
  kelInitLongInt(l.v());
  kelInitLongInt(r.v());
  kelInitLongInt(z.v());
  kelAssignLong(l.v(), INT32_MAX);
  kelAssignLong(r.v(), 1);
  EXPECT_RAISES(33539, kelCallBinary(kelSlotOpAddSame, l.v(), r.v(), z.v()));
  EXPECT_EQ(li(z.v()), INT32_MIN);
  // The marker 77 tells a product that stores nothing from the sum above, which stores its wrapped
  // value and then raises.
  kelAssignLong(z.v(), 77);
  kelAssignLong(r.v(), 2);
  EXPECT_RAISES(33539, kelCallBinary(kelSlotOpMultiplySame, l.v(), r.v(), z.v()));
  EXPECT_EQ(li(z.v()), 77);  // an out-of-range product stores nothing
  kelAssignLong(l.v(), INT32_MIN);
  kelAssignLong(r.v(), -1);
  // The quotient 2147483648 does not fit. Unlike the SmallInt case, this raises 33539, with
  // INT32_MIN left in the result.
  EXPECT_RAISES(33539, kelCallBinary(kelSlotOpDivideSame, l.v(), r.v(), z.v()));
  EXPECT_EQ(li(z.v()), INT32_MIN);
  kelAssignLong(r.v(), 0);
  EXPECT_RAISES(34849, kelCallBinary(kelSlotOpDivideSame, l.v(), r.v(), z.v()));
  EXPECT_FALSE(kelIsAssigned(z.v()));
}

TEST_F(Values, PromotionTable) {
  // The answer is a class id, the same for either operand order: 14 is Number, 12 Currency and 7
  // Memo. Two AnyTypes answer 20, an id that AnyTypeImageOf refuses.
  EXPECT_EQ(kelPromotion(kelClassSmallInt, kelClassNumber), 14u);
  EXPECT_EQ(kelPromotion(kelClassNumber, kelClassSmallInt), 14u);
  EXPECT_EQ(kelPromotion(kelClassLongInt, kelClassCurrency), 12u);
  EXPECT_EQ(kelPromotion(kelClassTime, kelClassDate), 0u);
  EXPECT_EQ(kelPromotion(kelClassDate, kelClassCurrency), 0u);
  EXPECT_EQ(kelPromotion(kelClassString, kelClassMemo), 7u);
  EXPECT_EQ(kelPromotion(kelClassAnyType, kelClassAnyType), 20u);
  EXPECT_STREQ(kelOperatorName(19), "-");
  EXPECT_STREQ(kelOperatorName(17), "= (equality)");
}

TEST_F(Values, DispatchPromotesThroughAnyType) {
  Slot l, r, z;
  smallInt(l, 3);
  number(r, 1.5);
  anyType(z);
  // 3 is promoted to Number, giving 3 + 1.5 = 4.5. The untyped result becomes a Number yet stays
  // free to change class.
  EXPECT_EQ(kelCallBinary(kelSlotOpAdd, l.v(), r.v(), z.v()), 1);
  EXPECT_EQ(z.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(z.v()), 4.5);
  EXPECT_TRUE(kelIsPlainAssigned(z.v()));
  EXPECT_FALSE(kelIsFixedClass(z.v()));

  // A fixed SmallInt result is narrower than Number.
  Slot fz;
  smallInt(fz, 9);
  // The refusal is about the class, not the size of the value: 4.5 would lie within SmallInt's
  // range. The 9 survives.
  EXPECT_RAISES(34837, kelCallBinary(kelSlotOpAdd, l.v(), r.v(), fz.v()));
  EXPECT_EQ(si(fz.v()), 9);
}

TEST_F(Values, DispatchPromotesLeftOrRight) {
  // AnyType holding Number 10 minus SmallInt 4: the right operand is promoted.
  Slot a, b, z;
  anyType(a);
  Slot ten;
  number(ten, 10);
  // Assigning through a second slot gives an AnyType that holds a Number without the fixed-class
  // bit, which initializing a Number directly would not.
  kelAssign(a.v(), ten.v(), 0);
  smallInt(b, 4);
  anyType(z);
  kelCallBinary(kelSlotOpSubtract, a.v(), b.v(), z.v());
  EXPECT_EQ(z.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(z.v()), 6.0);

  // AnyType holding SmallInt 10 minus Number 4: the left operand is promoted and the Number
  // computes through its reversed slot.
  Slot c, four, z2;
  anyType(c);
  Slot s10;
  smallInt(s10, 10);
  kelAssign(c.v(), s10.v(), 0);
  number(four, 4);
  anyType(z2);
  kelCallBinary(kelSlotOpSubtract, c.v(), four.v(), z2.v());
  EXPECT_EQ(nu(z2.v()), 6.0);
  // z2 is reused while it holds the Number 6.0. The result 2.5 also shows that the division ran in
  // Number, since integers would give 2.
  kelCallBinary(kelSlotOpDivide, c.v(), four.v(), z2.v());
  EXPECT_EQ(nu(z2.v()), 2.5);

  // A fixed wider result takes the value through T2.
  Slot fn;
  kelInitNumber(fn.v());
  // Both operands are SmallInt, so 10 x 4 is computed in that class and only then widened to the
  // fixed Number.
  kelCallBinary(kelSlotOpMultiply, s10.v(), b.v(), fn.v());
  EXPECT_EQ(fn.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(fn.v()), 40.0);
  EXPECT_TRUE(kelIsFixedClass(fn.v()));

  // Result that is also an operand: x = x + 1 through T2.
  Slot one;
  smallInt(one, 1);
  kelCallBinary(kelSlotOpAdd, c.v(), one.v(), c.v());
  EXPECT_EQ(c.v()->classId, kelClassSmallInt);
  EXPECT_EQ(si(c.v()), 11);
}

TEST_F(Values, DispatchRefusals) {
  Slot a, b, z;
  anyType(a);
  anyType(b);
  kelSetToBlankValue(a.v());
  kelSetToBlankValue(b.v());
  anyType(z);
  // Both operands are blank but neither has a class, so there is none to compute in; the call
  // raises instead of giving a blank result.
  EXPECT_RAISES(34838, kelCallBinary(kelSlotOpAdd, a.v(), b.v(), z.v()));

  Slot l, u;
  smallInt(l, 1);
  kelInitNumber(u.v());
  EXPECT_RAISES(34832, kelCallBinary(kelSlotOpAdd, l.v(), u.v(), z.v()));
  // Besides raising, the dispatch marks the result as in error, so later operations on it pass the
  // error on without a new message.
  EXPECT_TRUE(kelIsError(z.v()));
}

TEST_F(Values, DispatchPassesErrorState) {
  Slot l, r, z;
  smallInt(l, 2);
  number(r, 1);
  kelSetErrorState(r.v());
  anyType(z);
  EXPECT_EQ(kelCallBinary(kelSlotOpAdd, l.v(), r.v(), z.v()), 1);
  // With an operand in error the result takes the left operand's class, not the Number that
  // promotion would choose.
  EXPECT_EQ(z.v()->classId, kelClassSmallInt);
}

TEST(Random, FollowsTheDrand48Definition) {
  for (std::uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    kelSeedRandom(seed);
    // The seed is widened before the shift; in 32 bits its upper half would be lost.
    std::uint64_t x = (std::uint64_t(seed) << 16) | 0x330E;
    for (int i = 0; i < 50; ++i) {
      // The product may wrap at 64 bits without harm, because only the low 48 bits are kept. Those
      // fit a double's 53-bit mantissa, so the division by 2^48 is exact and the results can be
      // compared for equality.
      x = (0x5DEECE66DULL * x + 11) & ((1ULL << 48) - 1);
      double want = double(x) / double(1ULL << 48);
      double got = kelRandom();
      ASSERT_EQ(got, want);
      ASSERT_GE(got, 0.0);
      ASSERT_LT(got, 1.0);
    }
  }
  // Two generators with the same seed give the library's drand48 sequence.
  kelSeedRandom(2026);
  srand48(2026);
  // The calls alternate, so if both functions advanced one shared state, the sequences would drift
  // apart at once.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(kelRandom(), drand48());
}

}  // namespace values_test

namespace values_test {
TEST(ValueObject, StateDumpAndFailure) {
  // Plain storage that releases nothing when it goes; the values put in it here are numbers and
  // logicals.
  struct Slot64 {
    alignas(8) unsigned char bytes[64];
  } a{}, b{};
  kelDatum* v = reinterpret_cast<kelDatum*>(a.bytes);
  char text[64];
  kelInitSmallInt(v);
  kelFormatStateDump(v, "SmallInt", text, sizeof text);
  EXPECT_STREQ(text, "[U  F,SmallInt] ");
  kelSetToBlankValue(v);
  kelFormatStateDump(v, "SmallInt", text, sizeof text);
  EXPECT_STREQ(text, "[ B F,SmallInt] ");
  // This drops the fixed-class bit too. With no flag left, the dump is "[none]" and omits the
  // class name.
  v->flags = 0;
  kelFormatStateDump(v, "SmallInt", text, sizeof text);
  EXPECT_STREQ(text, "[none]\r\n");

  kelInitLongInt(v);
  kelAssignLong(v, 12);
  int got = 0;
  try {
    // kelFailWith changes the value before it raises: error set, assigned cleared, fixed class
    // kept. The 12 is therefore no longer a usable value.
    kelFailWith(v, 34837);
  } catch (const kelScriptError& e) {
    got = e.messageId;
  }
  EXPECT_EQ(got, 34837);
  EXPECT_TRUE(kelIsError(v));
  EXPECT_FALSE(kelIsAssigned(v));
  EXPECT_TRUE(kelIsFixedClass(v));

  kelDatum* w = reinterpret_cast<kelDatum*>(b.bytes);
  kelInitAnyType(w);
  EXPECT_EQ(kelAssignFalse(w), 1);
  EXPECT_EQ(w->classId, kelClassLogical);
  EXPECT_EQ(kelAssignBool(w, 7), 1);
  // Copied to a local first because EXPECT_EQ binds references, and the payload after the 6-byte
  // header is not aligned for its type.
  std::uint32_t truth = static_cast<kelLogical*>(w)->value;
  EXPECT_EQ(truth, 1u);  // any non-zero byte is true
  // The source comes first here, the reverse of kelAssign: w receives the class and flags of v,
  // error state included.
  kelCopyHeader(v, w);
  EXPECT_EQ(w->classId, kelClassLongInt);
  EXPECT_EQ(w->flags, v->flags);
}
}  // namespace values_test

namespace values_test {
TEST(DefaultFormats, QueryModeSwitchesTables) {
  // The setter returns the previous mode, which is kept so that the last line can restore it; the
  // mode would otherwise outlast this test.
  int before = fmtSetQueryMode(1);
  EXPECT_EQ(fmtSetQueryMode(1), 1);
  // Read while query mode is on and compared only after switching back, when the same index
  // answers 0.
  int currencyQuery = fmtGetDefaultFormat(2);
  fmtSetQueryMode(0);
  EXPECT_NE(currencyQuery, 0);
  EXPECT_EQ(fmtGetDefaultFormat(2), 0);  // Currency has no default outside query mode
  EXPECT_EQ(fmtGetDefaultFormat(10), 0);
  EXPECT_EQ(fmtGetDefaultFormat(-1), 0);
  fmtSetQueryMode(before);
}
}  // namespace values_test
