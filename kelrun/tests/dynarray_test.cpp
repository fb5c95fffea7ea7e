// The DynArray value: keys without case in key order, reading and writing by index, the
// iterator across removals, equality and assignment between DynArrays.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"

namespace dynarray_test {
using namespace kelnum;

// Drives DynArray values through the run time's own functions and its numbered procedures, with
// storage from local Slots. A test fills a value through put, which goes by way of
// kelDynItemForWriting, and then reads it back with keysOf, a lookup or the iterator. The steps of
// a test build on each other, because Slots and arrays are reused between checks. Refused
// operations are recognised by the message id that raisedId returns.
kelDatum* text(Slot& s, const char* t) {
  // A nonzero table handle marks a Slot that already holds a value. That value is destroyed before
  // the Slot becomes a String again, so one Slot can carry several keys in turn.
  if (s.v()->table.handle) kelDestroy(s.v());
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}
void put(kelDatum* d, const char* key, int n) {
  Slot k, v;
  text(k, key);
  smallInt(v, n);
  kelAssign(kelDynItemForWriting(d, k.v()), v.v(), 0);
}
std::vector<std::string> keysOf(kelDatum* d) {
  kelTestStorage<64> a;
  kelInitArrayOf(a.v(), kelClassString, 0);
  kelDatum* args[2] = {d, a.v()};
  // A procedure id is the class id times 256 plus the procedure's number. The keys arrive in the
  // String array passed as second argument, so there is no result.
  kelCallProcedure(kelClassDynArray * 256 + 6, 2, args, nullptr);
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < kelArrayCount(a.v()); ++i) out.push_back(kelTextOf(kelArrayElementAt(a.v(), i, 0)));
  return out;
}

TEST(DynArrayValue, KeysWithoutCaseInKeyOrder) {
  Slot d;
  kelInitDynArray(d.v());
  put(d.v(), "Name", 1);
  put(d.v(), "NAME", 2);
  ASSERT_EQ(kelDynCount(d.v()), 1u);
  EXPECT_EQ(keysOf(d.v()), std::vector<std::string>{"Name"});  // the first spelling stays
  Slot k;
  text(k, "name");
  kelDatum* v = kelDynItemForReading(d.v(), k.v());
  EXPECT_EQ(si(v), 2);
  put(d.v(), "cherry", 3);
  put(d.v(), "apple", 4);
  put(d.v(), "Banana", 5);
  EXPECT_EQ(keysOf(d.v()), (std::vector<std::string>{"apple", "Banana", "cherry", "Name"}));
}

TEST(DynArrayValue, MissingAndEmptyKeys) {
  Slot d, k, r;
  kelInitDynArray(d.v());
  put(d.v(), "a", 1);
  text(k, "missing");
  EXPECT_EQ(raisedId([&] { kelDynItemForReading(d.v(), k.v()); }), 34832);
  kelInitAnyType(r.v());
  kelDatum* args[2] = {d.v(), k.v()};
  kelCallProcedure(kelClassDynArray * 256 + 3, 2, args, r.v());
  EXPECT_EQ(lg(r.v()), 0u);
  // args still points at the same Slot, so changing the text of k is enough to ask for another
  // key.
  text(k, "A");
  kelCallProcedure(kelClassDynArray * 256 + 3, 2, args, r.v());
  EXPECT_EQ(lg(r.v()), 1u);
  text(k, "");
  // Writing normally creates an item for an unknown key, but an empty key is refused. The
  // unassigned String below is refused too.
  EXPECT_EQ(raisedId([&] { kelDynItemForWriting(d.v(), k.v()); }), 34832);
  Slot u;
  kelInitString(u.v());
  EXPECT_EQ(raisedId([&] { kelDynItemForReading(d.v(), u.v()); }), 34832);
  // A number key is its text.
  Slot n;
  smallInt(n, 7);
  kelAssignLong(kelDynItemForWriting(d.v(), n.v()), 70);
  EXPECT_NE(kelDynFind(d.v(), "7"), nullptr);
}

TEST(DynArrayValue, IteratorSurvivesRemoval) {
  Slot d, it;
  kelInitDynArray(d.v());
  for (const char* key : {"a", "b", "c", "d"}) put(d.v(), key, 1);
  kelInitDynIterator(it.v());
  kelDynIteratorAttach(it.v(), d.v());
  const char* key = nullptr;
  std::vector<std::string> seen;
  ASSERT_EQ(kelDynIteratorNext(it.v(), &key, nullptr), 1);
  seen.push_back(key);
  ASSERT_EQ(kelDynIteratorNext(it.v(), &key, nullptr), 1);
  seen.push_back(key);
  // The iterator stands on "b" after two steps. With "b" and its successor "c" both gone, the next
  // step must reach "d".
  kelDynRemove(d.v(), "b");  // the current item
  kelDynRemove(d.v(), "c");
  while (kelDynIteratorNext(it.v(), &key, nullptr)) seen.push_back(key);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(kelDynIteratorNext(it.v(), &key, nullptr), 0);  // stays at the end
}

TEST(DynArrayValue, EqualityIgnoresKeyCase) {
  Slot a, b, z;
  kelInitDynArray(a.v());
  kelInitDynArray(b.v());
  put(a.v(), "Key", 1);
  put(a.v(), "other", 2);
  put(b.v(), "KEY", 1);
  put(b.v(), "OTHER", 2);
  kelInitLogical(z.v());
  kelCallBinary(288, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  // "other" finds the item spelled "OTHER" and replaces its 2 with 3. The counts still match, so
  // the inequality comes from the value.
  put(b.v(), "other", 3);
  kelCallBinary(288, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 0u);
  kelCallBinary(308, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  Slot n;
  smallInt(n, 1);
  EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpEqual, a.v(), n.v(), z.v()); }), 34836);
}

TEST(DynArrayValue, AssignmentConvertsToTheElementClass) {
  Slot from, to, s;
  kelInitDynArray(from.v());
  Slot twelve;
  smallInt(twelve, 12);
  kelAssign(kelDynItemForWriting(from.v(), text(s, "x")), twelve.v(), 0);
  kelInitDynArrayOf(to.v(), kelClassNumber);
  Slot old;
  number(old, 1);
  kelAssign(kelDynItemForWriting(to.v(), text(s, "old")), old.v(), 0);
  // The old content goes: "old" disappears and the count is 1. The SmallInt 12 arrives as the
  // Number 12.0, since the target fixes its element class.
  kelDynAssignFrom(to.v(), from.v(), false);
  ASSERT_EQ(kelDynCount(to.v()), 1u);
  kelDatum* x = kelDynFind(to.v(), "X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->classId, kelClassNumber);
  EXPECT_EQ(nu(x), 12.0);
  kelAssignString(kelDynItemForWriting(from.v(), text(s, "y")), "not a number");
  EXPECT_EQ(raisedId([&] { kelDynAssignFrom(to.v(), from.v(), true); }), 34837);
}
}  // namespace dynarray_test
