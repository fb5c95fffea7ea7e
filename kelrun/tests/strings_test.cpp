// The String value: storage, concatenation and its blank rules, comparisons under the
// ignore-case setting, conversions and reading values as text.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"

namespace strings_test {
using namespace kelnum;

kelDatum* text(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());  // a slot used again releases its text first
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
std::size_t lengthOf(kelDatum* v) { return kelStringLength(v); }

struct ConcatCase {
  const char* left;
  const char* right;
  const char* joined;
  bool blank;
};
// A blank operand takes part as an empty text; only an empty total is blank.
TEST(StringValue, ConcatenationBlankRules) {
  const ConcatCase cases[] = {
      {"abc", "", "abc", false},
      {"", "abc", "abc", false},
      {"", "", "", true},
      {"ab", "cd", "abcd", false},
  };
  for (const ConcatCase& c : cases) {
    Slot l, r, z;
    text(l, c.left);
    text(r, c.right);
    kelInitString(z.v());
    ASSERT_EQ(kelDispatchBinary(kelOpAdd, l.v(), r.v(), z.v()), 1);
    EXPECT_STREQ(kelTextOf(z.v()), c.joined) << c.left << "+" << c.right;
    EXPECT_EQ(kelIsBlank(z.v()), c.blank) << c.left << "+" << c.right;
    EXPECT_TRUE(kelIsAssigned(z.v()));
    EXPECT_EQ(lengthOf(z.v()), std::strlen(c.joined));
  }
}

// s = s + t and s = t + s: the result is an operand.
TEST(StringValue, ConcatenationIntoAnOperand) {
  Slot l, r;
  text(l, "abc");
  text(r, "");
  ASSERT_EQ(kelCallBinary(74, l.v(), r.v(), l.v()), 1);
  EXPECT_STREQ(kelTextOf(l.v()), "abc");
  text(r, "xy");
  ASSERT_EQ(kelCallBinary(74, r.v(), l.v(), l.v()), 1);
  EXPECT_STREQ(kelTextOf(l.v()), "xyabc");
  ASSERT_EQ(kelCallBinary(74, l.v(), l.v(), l.v()), 1);
  EXPECT_STREQ(kelTextOf(l.v()), "xyabcxyabc");
}

TEST(StringValue, UnassignedOperandRaises) {
  Slot l, r, z;
  text(l, "a");
  kelInitString(r.v());
  kelInitString(z.v());
  EXPECT_EQ(raisedId([&] { kelCallBinary(74, l.v(), r.v(), z.v()); }), 34832);
}

bool compared(int kind, const char* a, const char* b) {
  Slot l, r, z;
  text(l, a);
  text(r, b);
  kelInitLogical(z.v());
  EXPECT_EQ(kelDispatchBinary(kind, l.v(), r.v(), z.v()), 1);
  return lg(z.v()) != 0;
}
struct CompareCase {
  int kind;
  const char* a;
  const char* b;
  bool ignoring;
  bool sensitive;
};
TEST(StringValue, ComparisonsFollowTheIgnoreCaseSetting) {
  const CompareCase cases[] = {
      {kelOpEqual, "ABC", "abc", true, false},
      {kelOpNotEqual, "ABC", "abc", false, true},
      {kelOpLess, "abc", "ABD", true, true},  // the driver orders by letters before case
      {kelOpEqual, "abc", "abc", true, true},
      {kelOpGreater, "b", "a", true, true},
      {kelOpLessEqual, "", "a", true, true},
      {kelOpGreaterEqual, "a", "", true, true},
      // Windows-1252 letters fold too.
      {kelOpEqual, "\xC9t\xE9", "\xE9T\xC9", true, false},
  };
  for (bool on : {true, false}) {
    kelSetIgnoreCase(on);
    for (const CompareCase& c : cases)
      EXPECT_EQ(compared(c.kind, c.a, c.b), on ? c.ignoring : c.sensitive)
          << c.a << " " << c.kind << " " << c.b << " ignore=" << on;
  }
  kelSetIgnoreCase(false);
}

// Comparing with a blank String compares with an empty text.
TEST(StringValue, BlankComparesAsEmpty) {
  Slot l, r, z;
  text(l, "");
  text(r, "a");
  ASSERT_TRUE(kelIsBlank(l.v()));
  kelInitLogical(z.v());
  kelDispatchBinary(kelOpLess, l.v(), r.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  EXPECT_FALSE(kelIsBlank(z.v()));
}

TEST(StringValue, StorageGrowsExactlyAndCopiesAreIndependent) {
  Slot a, b;
  text(a, "hello");
  EXPECT_EQ(kelStringReserve(a.v(), 40), 40u);
  EXPECT_STREQ(kelTextOf(a.v()), "hello");
  EXPECT_EQ(lengthOf(a.v()), 5u);
  EXPECT_EQ(kelStringReserve(a.v(), 10), 40u);  // never shrinks
  kelInitAnyType(b.v());
  kelConvertInto(a.v(), b.v());  // an untyped target becomes a String copy
  ASSERT_EQ(b.v()->classId, kelClassString);
  EXPECT_FALSE(kelIsFixedClass(b.v()));
  kelAssignString(b.v(), "changed");
  EXPECT_STREQ(kelTextOf(a.v()), "hello");
  EXPECT_STREQ(kelTextOf(b.v()), "changed");
  // The object-image copy gives the copy its own text.
  alignas(8) unsigned char image[64] = {};
  auto* c = reinterpret_cast<kelDatum*>(image);
  reinterpret_cast<kelDatum* (*)(kelDatum*, void*)>(a.v()->table->slot[kelSlotCopyImageTo])(a.v(), c);
  kelAssignString(a.v(), "other");
  EXPECT_STREQ(kelTextOf(c), "hello");
  kelDestroy(c);
}

TEST(StringValue, ConvertIntoFixedTargets) {
  Slot s, d, p, m;
  text(s, "(3,4)");
  kelInitPoint(p.v());
  kelConvertInto(s.v(), p.v());
  std::int32_t x = static_cast<kelPoint*>(p.v())->x, y = static_cast<kelPoint*>(p.v())->y;
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  kelInitMemo(m.v());
  kelConvertInto(s.v(), m.v());
  EXPECT_STREQ(kelTextOf(m.v()), "(3,4)");
  kelInitDate(d.v());
  EXPECT_EQ(raisedId([&] { kelConvertInto(s.v(), d.v()); }), 34837);
}

TEST(StringValue, ReadingValuesAsText) {
  Slot s, n, scratch, u;
  text(s, "abc");
  kelInitString(scratch.v());
  EXPECT_EQ(kelAsString(s.v(), scratch.v()), s.v());  // a String is itself
  number(n, 42);
  kelDatum* t = kelAsString(n.v(), scratch.v());
  ASSERT_EQ(t, scratch.v());
  EXPECT_STREQ(kelTextOf(t), "42");
  char buffer[3];
  EXPECT_EQ(kelArgToString(s.v(), buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "ab");  // cut and terminated
  kelInitString(u.v());
  EXPECT_EQ(kelArgToString(u.v(), buffer, sizeof buffer), 0);
  EXPECT_EQ(raisedId([&] { kelAsString(u.v(), scratch.v()); }), 34832);
  kelClearErrorStack();
}

TEST(StringValue, ConstantsAndAssignFromFailedSource) {
  Slot c, e, s;
  kelInitConstString(c.v(), "k");
  EXPECT_TRUE(kelIsFixedClass(c.v()));
  EXPECT_TRUE(kelIsPlainAssigned(c.v()));
  EXPECT_EQ(kelHasLinkWords(c.v()), 0);
  kelInitConstString(e.v(), "");
  EXPECT_TRUE(kelIsBlank(e.v()));
  // A source in the error state drops only the assigned bit.
  text(s, "keep");
  Slot f;
  failedOf(f, kelInitNumber);
  EXPECT_EQ(kelAssign(s.v(), f.v(), 0), 0);
  EXPECT_FALSE(kelIsAssigned(s.v()));
  EXPECT_STREQ(kelTextOf(s.v()), "keep");
}

TEST(StringValue, FormatValueAppliesCaseLetters) {
  Slot s;
  text(s, "Mixed");
  char buffer[64];
  int code = kelFormatValue(s.v(), "CU", buffer, sizeof buffer);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(buffer, "MIXED");
  Slot u;
  kelInitString(u.v());
  EXPECT_EQ(kelFormatValue(u.v(), "CU", buffer, sizeof buffer), 33026);
  EXPECT_STREQ(buffer, "");
}
}  // namespace strings_test

namespace strings_test {
using namespace kelnum;
// A text that cannot be stored is reported, and the String is left unassigned rather than
// blank and assigned as if it held a valid empty text.
TEST(StringValue, StoreFailureIsReported) {
  Slot s;
  kelInitString(s.v());
  kelAssignString(s.v(), "keep");
  EXPECT_EQ(raisedId([&] { kelStringSetText(s.v(), "x", 0x7FFFFFF1u, false); }), 34822);
  EXPECT_FALSE(kelIsAssigned(s.v()));
  EXPECT_FALSE(kelIsBlank(s.v()));
  Slot t;
  kelInitString(t.v());
  kelAssignString(t.v(), "keep");
  EXPECT_EQ(raisedId([&] { kelStringAssignText(t.v(), "x", 0x7FFFFFF1u); }), 34822);
  EXPECT_FALSE(kelIsAssigned(t.v()));
}
}  // namespace strings_test
