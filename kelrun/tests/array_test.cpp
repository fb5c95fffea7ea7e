// The Array value: block storage, indexing, the fixed and resizable forms, searching and the
// methods that insert, remove and copy; and breakApart of Strings into an Array.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"

namespace array_test {
using namespace kelnum;

// Runs Array values, and the splitting of Strings into them, against expected results and raised
// errors. Every test builds its values in local storage, initialises them before use, then works
// on them either through the runtime's own functions or by procedure number through
// kelCallProcedure. Element access with kelArrayElementAt counts from 0, while the indexes passed
// as values count from 1, so the same element appears under two numbers. Refused calls are checked
// by message id and, where it matters, by the numbers or text that the error carries.
struct ArraySlot {
  kelTestStorage<64> s;
  kelDatum* v() { return s.v(); }
};
// The procedure id holds the class in its high byte and the method number in its low byte. The
// list may hold at most eight arguments, the size of the local array.
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result = nullptr) {
  kelDatum* a[8];
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassArray * 256 + number), n, a, result);
}
// A nonzero table handle marks a slot that already holds a value, which is destroyed first. That
// lets one slot be refilled again and again, as the search test does.
kelDatum* text(Slot& s, const char* t) {
  if (s.v()->table.handle) kelDestroy(s.v());
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
std::int16_t smallAt(kelDatum* a, std::uint32_t i) { return si(kelArrayElementAt(a, i, 0)); }
// Writes into existing elements from index 0 and does not grow the array, so it must already hold
// at least as many elements as there are values.
void fillSmall(kelDatum* a, std::initializer_list<int> values) {
  std::uint32_t i = 0;
  for (int n : values) kelAssignLong(kelArrayElementAt(a, i++, 0), n);
}

TEST(ArrayValue, BlocksOfSmallIntHold2048) {
  ArraySlot a;
  kelInitArrayOf(a.v(), kelClassSmallInt, 0);
  // One element more than a block holds: at 8 bytes each, 2048 SmallInts fill 16384 bytes, so the
  // last one needs a second block.
  ASSERT_EQ(kelArrayReSize(a.v(), 2049), 1);
  auto* x = static_cast<kelArray*>(a.v());
  EXPECT_EQ(std::uint32_t(x->perBlock), 2048u);
  EXPECT_EQ(std::uint32_t(x->blockCount), 2u);
  kelDatum* first = kelArrayElementAt(a.v(), 0, 0);
  kelDatum* second = kelArrayElementAt(a.v(), 2048, 0);  // element 2049 starts block 2
  // In one continuous run this element would lie exactly 16384 bytes after the first.
  EXPECT_NE(reinterpret_cast<char*>(second), reinterpret_cast<char*>(first) + 2048 * 8);
  kelAssignLong(second, 7);
  // Growing re-allocates only the last block: the first block's elements stay where they are.
  kelArrayReSize(a.v(), 5000);
  EXPECT_EQ(kelArrayElementAt(a.v(), 0, 0), first);
  // The second block may have moved while growing, so its element is fetched again by index
  // instead of through the old pointer.
  EXPECT_EQ(smallAt(a.v(), 2048), 7);
  EXPECT_FALSE(kelIsAssigned(kelArrayElementAt(a.v(), 4999, 0)));
}

TEST(ArrayValue, MoreThan1024BlocksAreRefused) {
  ArraySlot a;
  kelInitArrayOf(a.v(), kelClassAnyType, 0);
  const std::uint32_t per = 16384u / 62u;  // AnyType elements per block
  // 16384 / 62 gives 264 elements per block, so 264 * 1024 = 270336 is refused and 270335 is the
  // largest size accepted. The refusal leaves the array empty.
  EXPECT_EQ(raisedId([&] { kelArrayReSize(a.v(), per * 1024u); }), 34944);
  EXPECT_EQ(kelArrayCount(a.v()), 0u);
  EXPECT_EQ(kelArrayReSize(a.v(), per * 1024u - 1), 1);  // 1024 blocks fit
  EXPECT_EQ(std::uint32_t(static_cast<kelArray*>(a.v())->blockCount), 1024u);
  kelArrayReSize(a.v(), 0);
}

TEST(ArrayValue, IndexingByValues) {
  ArraySlot a;
  kelInitArrayOf(a.v(), kelClassSmallInt, 10);
  fillSmall(a.v(), {1, 2, 3});
  Slot i;
  // The nearest indexes outside the valid range 1 to 10.
  for (int bad : {0, 11}) {
    smallInt(i, bad);
    kelScriptError e = kelRaised([&] { kelArrayIndex(a.v(), i.v()); });
    EXPECT_EQ(e.messageId, 34948) << bad;
    EXPECT_EQ(e.number, bad);
    EXPECT_EQ(e.number2, 10);  // the limit
  }
  number(i, 1.9);
  EXPECT_EQ(si(kelArrayIndex(a.v(), i.v())), 1);  // truncated toward zero
  longInt(i, 3);
  EXPECT_EQ(si(kelArrayIndex(a.v(), i.v())), 3);
  Slot u;
  kelInitSmallInt(u.v());
  // An unassigned index raises its own error before any range question arises.
  EXPECT_EQ(raisedId([&] { kelArrayIndex(a.v(), u.v()); }), 34832);
}

TEST(ArrayValue, FixedArraysRefuseResizing) {
  ArraySlot a;
  kelInitArrayOf(a.v(), kelClassSmallInt, 10);
  EXPECT_FALSE(kelArrayIsResizable(a.v()));
  Slot n, m, v, w;
  smallInt(n, 3);
  smallInt(m, 2);
  const std::pair<int, const char*> refused[] = {{4, "setSize"}, {5, "grow"}, {19, "insert"}, {15, "remove"}};
  for (const auto& [procNo, name] : refused) {
    // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
    const int proc = procNo;
    // The argument 3 lies within the ten elements, so insert and remove are refused for the
    // array's form, not for the index.
    kelScriptError e = kelRaised([&] { call(proc, {a.v(), n.v()}); });
    EXPECT_EQ(e.messageId, 34947) << name;
    EXPECT_STREQ(e.text, name);
  }
  ArraySlot other;
  kelInitArrayOf(other.v(), kelClassSmallInt, 0);
  EXPECT_EQ(kelRaised([&] { call(24, {a.v(), other.v()}); }).messageId, 34947);
  // ReplaceItem, Fill and exchange work on a fixed array.
  smallInt(v, 5);
  call(26, {a.v(), v.v()});
  EXPECT_EQ(smallAt(a.v(), 9), 5);
  // After the fill every element is 5. This makes the first one the only match for the value 1
  // that is replaced by 9 below.
  kelAssignLong(kelArrayElementAt(a.v(), 0, 0), 1);
  smallInt(w, 9);
  smallInt(v, 1);
  call(23, {a.v(), v.v(), w.v()});
  EXPECT_EQ(smallAt(a.v(), 0), 9);
  smallInt(n, 1);
  smallInt(m, 10);
  kelAssignLong(kelArrayElementAt(a.v(), 9, 0), 4);
  // Places 1 and 10 hold 9 and 4 at this point and swap their contents.
  call(7, {a.v(), n.v(), m.v()});
  EXPECT_EQ(smallAt(a.v(), 0), 4);
  EXPECT_EQ(smallAt(a.v(), 9), 9);
}

TEST(ArrayValue, RemoveAndInsertRanges) {
  ArraySlot a;
  kelInitArrayOf(a.v(), kelClassSmallInt, 0);
  kelArrayReSize(a.v(), 4);
  fillSmall(a.v(), {1, 2, 3, 4});
  Slot i, n;
  smallInt(i, 2);
  smallInt(n, 5);
  // Five elements from place 2 would reach place 6 of an array of four. The refused call removes
  // nothing, as the next removal still starts from {1, 2, 3, 4}.
  kelScriptError e = kelRaised([&] { call(16, {a.v(), i.v(), n.v()}); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27421);
  smallInt(n, 2);
  // Takes out places 2 and 3, leaving {1, 4}.
  call(16, {a.v(), i.v(), n.v()});
  ASSERT_EQ(kelArrayCount(a.v()), 2u);
  EXPECT_EQ(smallAt(a.v(), 1), 4);
  // Insert(2) gives a fresh, unassigned element in place 2.
  kelArrayReSize(a.v(), 5);
  fillSmall(a.v(), {1, 2, 3, 4, 5});
  smallInt(i, 3);
  // Place 3 is index 2 below: {1, 2, 3, 4, 5} becomes {1, 2, unassigned, 3, 4, 5}.
  call(19, {a.v(), i.v()});
  ASSERT_EQ(kelArrayCount(a.v()), 6u);
  EXPECT_FALSE(kelIsAssigned(kelArrayElementAt(a.v(), 2, 0)));
  EXPECT_EQ(smallAt(a.v(), 1), 2);
  EXPECT_EQ(smallAt(a.v(), 3), 3);
  EXPECT_EQ(smallAt(a.v(), 5), 5);
}

TEST(ArrayValue, SearchesAndStringsOwnTheirText) {
  ArraySlot a;
  kelInitArrayOf(a.v(), kelClassString, 0);
  Slot s;
  // The same slot supplies each text and is destroyed before the next, so the later checks hold
  // only if the array keeps its own copies.
  for (const char* t : {"b", "a", "b", "c"}) kelArrayAddLast(a.v(), text(s, t));
  Slot r, c;
  kelInitAnyType(r.v());
  text(s, "b");
  // The answers come as property-value holders of a 32-bit integer.
  auto answer = [&](int proc) {
    call(proc, {a.v(), s.v()}, r.v());
    Slot n;
    kelInitLongInt(n.v());
    kelAssign(n.v(), r.v(), 0);
    return li(n.v());
  };
  EXPECT_EQ(answer(10), 2);  // countOf
  text(s, "c");
  EXPECT_EQ(answer(11), 4);  // IndexOf, 1-based
  text(s, "zz");
  EXPECT_EQ(answer(11), 0);  // not present
  text(s, "b");
  // Removes every match, not just the first: {b, a, b, c} becomes {a, c}.
  call(18, {a.v(), s.v()});
  ASSERT_EQ(kelArrayCount(a.v()), 2u);
  EXPECT_STREQ(kelTextOf(kelArrayElementAt(a.v(), 0, 0)), "a");
  EXPECT_STREQ(kelTextOf(kelArrayElementAt(a.v(), 1, 0)), "c");
  // A deep copy: changing the copy leaves the original.
  ArraySlot b;
  kelInitArrayOf(b.v(), kelClassString, 0);
  kelArrayCopyFrom(b.v(), a.v());
  kelAssignString(kelArrayElementAt(b.v(), 0, 0), "changed");
  EXPECT_STREQ(kelTextOf(kelArrayElementAt(a.v(), 0, 0)), "a");
  // size answers through a property-value holder.
  kelInitAnyType(c.v());
  call(6, {a.v()}, c.v());
  Slot size;
  kelInitLongInt(size.v());
  kelAssign(size.v(), c.v(), 0);
  EXPECT_EQ(li(size.v()), 2);
}

TEST(ArrayValue, ElementwiseOperators) {
  ArraySlot a, b, r;
  kelInitArrayOf(a.v(), kelClassSmallInt, 3);
  kelInitArrayOf(b.v(), kelClassSmallInt, 3);
  kelInitArrayOf(r.v(), kelClassSmallInt, 0);
  fillSmall(a.v(), {1, 2, 3});
  fillSmall(b.v(), {10, 20, 30});
  // The result starts with no elements and takes the size of the operands; its last element is 3 +
  // 30 = 33.
  ASSERT_EQ(kelCallBinary(96, a.v(), b.v(), r.v()), 1);
  ASSERT_EQ(kelArrayCount(r.v()), 3u);
  EXPECT_EQ(smallAt(r.v(), 2), 33);
  Slot z;
  kelInitLogical(z.v());
  kelCallBinary(287, a.v(), a.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  kelCallBinary(287, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 0u);
  kelCallBinary(307, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  ArraySlot d;
  kelInitArrayOf(d.v(), kelClassSmallInt, 2);
  // Arrays of 3 and 2 elements raise an error when compared instead of answering false.
  EXPECT_EQ(raisedId([&] { kelCallBinary(287, a.v(), d.v(), z.v()); }), 34949);
}

struct SplitCase {
  const char* text;
  const char* separators;  // null: the default blank and tab
  const char* delimiter;   // null: no delimiter form
  std::initializer_list<const char*> tokens;
};
TEST(BreakApart, TokensAndQuotes) {
  // A given separator keeps empty tokens between and before separators but yields none after a
  // trailing one, so ",a," gives an empty token and "a". With the default separators a run of
  // blanks counts as one. Delimiters protect separators inside them and stay in the token.
  const SplitCase cases[] = {
      {"a,,b", ",", nullptr, {"a", "", "b"}},
      {"a  b", nullptr, nullptr, {"a", "b"}},
      {",a,", ",", nullptr, {"", "a"}},
      {"x,'a,b',y", ",", "'", {"x", "'a,b'", "y"}},
      {"one\ttwo three", nullptr, nullptr, {"one", "two", "three"}},
  };
  for (const SplitCase& c : cases) {
    Slot s, sep, delim;
    ArraySlot tokens;
    kelInitArrayOf(tokens.v(), kelClassString, 0);
    text(s, c.text);
    int form = 0;
    std::vector<kelDatum*> args = {s.v(), tokens.v()};
    if (c.separators) {
      args.push_back(text(sep, c.separators));
      form = 1;
    }
    // A case with a delimiter must also name separators. Otherwise the delimiter would become the
    // third argument, where form 2 is given the separators.
    if (c.delimiter) {
      args.push_back(text(delim, c.delimiter));
      form = 2;
    }
    kelDatum* a[4];
    for (std::size_t k = 0; k < args.size(); ++k) a[k] = args[k];
    ASSERT_EQ(kelCallProcedure(std::uint16_t(kelClassString * 256 + form), int(args.size()), a, nullptr), 1);
    ASSERT_EQ(kelArrayCount(tokens.v()), c.tokens.size()) << c.text;
    std::uint32_t i = 0;
    for (const char* want : c.tokens) {
      kelDatum* t = kelArrayElementAt(tokens.v(), i++, 0);
      EXPECT_STREQ(kelTextOf(t), want) << c.text;
      // An empty token must also count as blank, such as the middle one of "a,,b".
      EXPECT_EQ(kelIsBlank(t), *want == '\0') << c.text;
    }
    EXPECT_STREQ(kelTextOf(s.v()), c.text);  // the receiver is not changed
  }
}

TEST(BreakApart, RefusesAFixedArray) {
  Slot s;
  ArraySlot fixed;
  // Three elements would be room enough for the two tokens of "a b", so the refusal comes from the
  // fixed form and not from lack of space.
  kelInitArrayOf(fixed.v(), kelClassString, 3);
  text(s, "a b");
  kelDatum* a[2] = {s.v(), fixed.v()};
  kelScriptError e = kelRaised([&] { kelCallProcedure(kelClassString * 256 + 0, 2, a, nullptr); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27439);
}
}  // namespace array_test
