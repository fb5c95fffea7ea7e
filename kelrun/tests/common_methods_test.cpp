// Methods common to every value: type tests, DataType, blank and unAssign, ToHex and FromHex,
// the FOR loop tests and the outside-call conversions.
#include <gtest/gtest.h>
#include "value_storage.h"
#include <cstring>
#include "kelrun/RTL/common.h"

namespace common_methods_test {

using Slot = kelTestStorage<64>;

// Calls the routines shared by all values directly and checks their results, warnings and raised
// errors. The fixture prepares the runtime and empties the error stack before each test, and small
// helpers initialise a slot and assign to it in one step. Answers are written into a second value
// supplied by the caller: an AnyType one takes on the class of the answer, while a fixed one can
// refuse it. Errors are reduced to their message id, with 0 meaning that nothing was raised.
template <class F>
int raisedId(F f) {
  try {
    f();
  } catch (const kelScriptError& e) {
    return e.messageId;
  }
  return 0;
}

void smallInt(Slot& s, int n) {
  kelInitSmallInt(s.v());
  kelAssignLong(s.v(), n);
}
void longInt(Slot& s, int n) {
  kelInitLongInt(s.v());
  kelAssignLong(s.v(), n);
}
void number(Slot& s, double d) {
  kelInitNumber(s.v());
  kelAssignDouble(s.v(), d);
}
// Initialises the slot without destroying an earlier value, so it is meant for a fresh slot.
void text(Slot& s, const char* t) {
  kelInitString(s.v());
  kelAssignString(s.v(), t);
}
// The cast checks nothing, so the value must already be a Logical.
bool truth(kelDatum* v) { return static_cast<kelLogical*>(v)->value != 0; }

class CommonMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    // Warnings left by an earlier test would upset the exact warning counts checked below.
    kelClearErrorStack();
  }
};

TEST_F(CommonMethods, TypeTestsAndDataType) {
  Slot a, r, five;
  kelInitAnyType(a.v());
  kelInitAnyType(r.v());
  kelProcDataType(a.v(), r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "AnyType");
  kelProcIsAssigned(a.v(), r.v());
  EXPECT_EQ(r.v()->classId, kelClassLogical);
  EXPECT_FALSE(truth(r.v()));
  kelProcIsFixedType(a.v(), r.v());
  EXPECT_FALSE(truth(r.v()));

  longInt(five, 5);
  kelAssign(a.v(), five.v(), 0);
  kelProcDataType(a.v(), r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "LongInt");
  // The result still holds the text of the previous answer; being AnyType, it can change to
  // Logical.
  kelProcIsAssigned(a.v(), r.v());
  EXPECT_TRUE(truth(r.v()));
  kelProcIsFixedType(five.v(), r.v());
  EXPECT_TRUE(truth(r.v()));

  // blank(var) of a free variable makes it a blank value; isBlank sees it.
  kelProcBlank(a.v());
  EXPECT_TRUE(kelIsBlank(a.v()));
  // Blank and unassigned are different states: a blank value still counts as assigned until
  // unAssign is called.
  EXPECT_TRUE(kelIsAssigned(a.v()));
  kelProcIsBlank(a.v(), r.v());
  EXPECT_TRUE(truth(r.v()));
  kelProcUnAssign(a.v());
  EXPECT_FALSE(kelIsAssigned(a.v()));

  // A fixed result that cannot take the outcome: 34835, and DataType clears the value.
  Slot fixed;
  smallInt(fixed, 1);
  EXPECT_EQ(raisedId([&] { kelProcIsBlank(five.v(), fixed.v()); }), 34835);
  EXPECT_EQ(raisedId([&] { kelProcDataType(five.v(), fixed.v()); }), 34835);
  EXPECT_FALSE(kelIsAssigned(five.v()));
}

TEST_F(CommonMethods, HexadecimalText) {
  Slot v, r;
  kelInitAnyType(r.v());
  // A SmallInt is widened with its sign before conversion, so -2 shows eight digits and not
  // 0xfffe.
  smallInt(v, -2);
  kelProcToHex(v.v(), r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "0xfffffffe");
  smallInt(v, -1);
  kelProcToHex(v.v(), r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "0xffffffff");
  longInt(v, 0x1234);
  kelProcToHex(v.v(), r.v());
  EXPECT_STREQ(kelTextOf(r.v()), "0x00001234");
  number(v, 255.7);
  kelProcToHex(v.v(), r.v());  // through LongInt: truncated
  EXPECT_STREQ(kelTextOf(r.v()), "0x000000ff");
  kelInitSmallInt(v.v());
  EXPECT_EQ(raisedId([&] { kelProcToHex(v.v(), r.v()); }), 34832);

  // Reading stops at the first character that is no hex digit, so "12g4" gives 0x12 and "zz" gives
  // 0 without a warning. 7fffffff is the largest value taken silently; larger ones, and a minus
  // sign, give -1 with a warning.
  struct Case {
    const char* text;
    std::int32_t value;
    bool warned;
  } cases[] = {{"ff", 255, false},
               {"0x10", 16, false},
               {"zz", 0, false},
               {"FFFFFFFF", -1, true},
               {"  -1", -1, true},
               {"1ffffffff", -1, true},
               {"7fffffff", INT32_MAX, false},
               {"12g4", 0x12, false},
               {"", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kelClearErrorStack();
    Slot t, n;
    text(t, c.text);
    kelInitLongInt(n.v());
    kelProcFromHex(t.v(), n.v());
    EXPECT_EQ(kelLongIntValue(n.v()), c.value);
    EXPECT_TRUE(kelIsAssigned(n.v()));
    // Stops here on a mismatch, because the next check reads warning 0 and needs it to exist.
    ASSERT_EQ(kelWarningCount(), c.warned ? 1 : 0);
    if (c.warned) {
      EXPECT_EQ(kelWarningAt(0).messageId, 34840);
    }
  }
}

TEST_F(CommonMethods, ForLoopTests) {
  struct Case {
    double counter, end;
    int step;  // 0: the two-argument form
    bool runs;
  } cases[] = {{3, 3, 0, true},   {4, 3, 0, false}, {3, 1, -1, true},
               {0, 1, -1, false}, {1, 3, 2, true},  {5, 3, 2, false}};
  for (const Case& c : cases) {
    Slot counter, end, step;
    smallInt(counter, int(c.counter));
    smallInt(end, int(c.end));
    smallInt(step, c.step);
    // The sign of the step sets the direction: 3 to 1 runs with step -1, but 5 to 3 does not with
    // step 2. A null step counts upward.
    EXPECT_EQ(kelForCompare(counter.v(), end.v(), c.step ? step.v() : nullptr) != 0, c.runs)
        << c.counter << " " << c.end << " " << c.step;
  }
  // Floating counters, Currency against a scaled end, AnyType through Number.
  Slot n, e, st;
  number(n, 2.5);
  longInt(e, 2);
  EXPECT_EQ(kelForCompare(n.v(), e.v(), nullptr), 0);
  number(st, -0.5);
  // The same 2.5 and 2 that end an upward loop let a downward one run.
  EXPECT_NE(kelForCompare(n.v(), e.v(), st.v()), 0);
  Slot cur;
  kelInitCurrency(cur.v());
  kelAssignDouble(cur.v(), 2.0);
  EXPECT_NE(kelForCompare(cur.v(), e.v(), nullptr), 0);
  number(e, 1.9999994);
  // Currency keeps 2.0 as 2000000 millionths, while the end comes to 1999999.4, so the counter is
  // already past it.
  EXPECT_EQ(kelForCompare(cur.v(), e.v(), nullptr), 0);
  Slot a, held;
  kelInitAnyType(a.v());
  smallInt(held, 7);
  kelAssign(a.v(), held.v(), 0);
  longInt(e, 7);
  EXPECT_NE(kelForCompare(a.v(), e.v(), nullptr), 0);
  // A counter that cannot become a Number ends the loop; an unassigned one raises.
  Slot s;
  text(s, "x");
  EXPECT_EQ(kelForCompare(s.v(), e.v(), nullptr), 0);
  Slot u;
  kelInitSmallInt(u.v());
  EXPECT_EQ(raisedId([&] { kelForCompare(u.v(), e.v(), nullptr); }), 34832);
  kelSetErrorState(n.v());
  // By value 2.5 is below the end of 7 and the loop would run; the error state alone stops it.
  EXPECT_EQ(kelForCompare(n.v(), e.v(), nullptr), 0);
}

TEST_F(CommonMethods, OutsideCallConversions) {
  Slot v, r;
  smallInt(v, -3);
  // The low 16 bits of -3 are 65536 - 3 = 65533, or 0xFFFD.
  EXPECT_EQ(kelConvertToCWord(v.v()), 0xFFFDu);
  EXPECT_EQ(kelConvertToCLong(v.v()), -3);
  EXPECT_EQ(kelConvertToCDouble(v.v()), -3.0);
  kelInitAnyType(r.v());
  EXPECT_EQ(kelConvertFromCWord(0xFFFF, r.v(), kelClassLongInt), 1);
  // The word is read as signed, so 0xFFFF arrives as -1 and not 65535, even in a LongInt that
  // could hold either.
  EXPECT_EQ(kelLongIntValue(r.v()), -1);
  kelInitSmallInt(r.v());
  EXPECT_EQ(kelConvertFromCWord(0x8000, r.v(), kelClassSmallInt), 1);
  EXPECT_EQ(kelSmallIntValue(r.v()), -32768);
  kelSetErrorState(v.v());
  // A value in the error state converts to 0, although it held -3 before.
  EXPECT_EQ(kelConvertToCLong(v.v()), 0);
}

}  // namespace common_methods_test
