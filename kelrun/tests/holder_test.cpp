// The property-value holder: filled from records, resolved in place, copied, and read by the
// typed receivers without resolving.
#include <gtest/gtest.h>
#include "kelrun/RTL/strings.h"
#include "RTL/numeric.h"
#include "RTL/numprocs.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace holder_test {
class Holder : public ::testing::Test {
 protected:
  void SetUp() override { kelGetInitializationArray(); }
};

kelDatum* holder(Slot& s, std::uint8_t* r) {
  kelInitValueProp(s.v());
  assignRecord(s.v(), r, 0);
  return s.v();
}

TEST_F(Holder, ResolvesInPlace) {
  std::uint8_t r[32];
  Slot h;
  recordLong(r, 3, 7);
  holder(h, r);
  EXPECT_EQ(h.v()->classId, kelClassValueProp);
  EXPECT_EQ(kelValueClassId(h.v()), kelClassLongInt);
  EXPECT_TRUE(kelIsPlainAssigned(h.v()));
  EXPECT_EQ(kelValuePropResolve(h.v()), unsigned(kelClassLongInt));
  EXPECT_EQ(h.v()->classId, kelClassLongInt);  // the same storage, re-typed
  EXPECT_EQ(li(h.v()), 7);
  EXPECT_TRUE(kelIsPlainAssigned(h.v()));

  struct Case {
    std::int32_t type, subtype;
    double d;
    unsigned cls;
  } cases[] = {{5, 21, 12.345, kelClassCurrency},
               {5, 0, 2.5, kelClassNumber},
               {2, 0, -3, kelClassSmallInt},
               {1, 0, 9, kelClassLogical}};
  for (const Case& c : cases) {
    if (c.type == 5)
      recordDouble(r, c.type, c.d);
    else
      recordLong(r, c.type, std::int32_t(c.d));
    std::memcpy(r + 4, &c.subtype, 4);
    Slot v;
    holder(v, r);
    EXPECT_EQ(kelValuePropResolve(v.v()), c.cls);
    switch (c.cls) {
      case kelClassCurrency: EXPECT_EQ(cyPayload(v.v()), 12345000.0); break;
      case kelClassNumber: EXPECT_EQ(nu(v.v()), 2.5); break;
      case kelClassSmallInt: EXPECT_EQ(si(v.v()), -3); break;
      default: EXPECT_EQ(lg(v.v()), 1u); break;
    }
  }
  // Blank: a blank value of its class; no type: a blank String.
  record(r, 6, 1);
  Slot b;
  holder(b, r);
  EXPECT_EQ(kelValuePropResolve(b.v()), unsigned(kelClassDate));
  EXPECT_TRUE(kelIsBlank(b.v()));
  record(r, 0, 0);
  Slot n;
  holder(n, r);
  EXPECT_EQ(kelValuePropResolve(n.v()), unsigned(kelClassString));
  EXPECT_TRUE(kelIsBlank(n.v()));
  // A date record resolves through the Date's own store.
  recordLong(r, 6, 730000);
  Slot d;
  holder(d, r);
  EXPECT_EQ(kelValuePropResolve(d.v()), unsigned(kelClassDate));
  EXPECT_EQ(std::int32_t(static_cast<kelDate*>(d.v())->value), 730000);
}

TEST_F(Holder, ResolveAsAWantedClass) {
  std::uint8_t r[32];
  Slot h;
  recordLong(r, 2, 5);
  holder(h, r);
  // SmallInt asked as Number: the promotion table's class.
  EXPECT_EQ(kelValuePropResolveAs(h.v(), kelClassNumber), unsigned(kelClassNumber));
  EXPECT_EQ(nu(h.v()), 5.0);
  record(r, 3, 1);
  holder(h, r);
  EXPECT_EQ(kelValuePropResolveAs(h.v(), kelClassLongInt), unsigned(kelClassLongInt));
  EXPECT_TRUE(kelIsBlank(h.v()));
}

// A memo record carries a store of the engine: held, copied and resolved, it comes to a Memo of
// the store's characters, whose own record lends a store of them again; a String takes them.
TEST_F(Holder, AMemoRecordsStoreResolvesToItsText) {
  std::uint8_t r[32] = {};
  ASSERT_TRUE(kelCopyTextRecord(r, "two\r\nlines", kelRec::Memo));
  Slot h, c, t;
  holder(h, r);
  EXPECT_EQ(kelValueClassId(h.v()), kelClassMemo);
  kelInitValueProp(c.v());
  ASSERT_EQ(1, kelValuePropCopyTo(h.v(), c.v(), 0));
  for (Slot* s : {&h, &c}) {
    ASSERT_EQ(unsigned(kelClassMemo), kelValuePropResolveAs(s->v(), kelClassString));
    const char* text = kelMemoTextOf(static_cast<kelMemo*>(s->v()));
    ASSERT_TRUE(text);
    EXPECT_STREQ("two\r\nlines", text);
  }
  kelInitString(t.v());
  ASSERT_EQ(1, kelAssign(t.v(), c.v(), 0));
  EXPECT_STREQ("two\r\nlines", kelStringText(t.v()));
  std::uint8_t back[32];
  kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(h.v(), kelSlotToValueProp)(h.v(), back);
  EXPECT_EQ(kelRec::Memo, kelRec::word(back, kelRec::Type));
  RichTextStore* store = nullptr;
  std::memcpy(&store, back + kelRec::Data, sizeof store);
  ASSERT_TRUE(store);
  RichTextStore* copy = kelCopyMemoStore(store);
  ASSERT_TRUE(copy);
  EXPECT_EQ("two\r\nlines", kelMemoStoreText(copy)) << "read from the engine's copy";
  kelFreeMemoStore(copy);
}

TEST_F(Holder, ReceiversReadItWithoutResolving) {
  std::uint8_t r[32];
  Slot h, d;
  recordLong(r, 6, 730001);
  holder(h, r);
  kelInitDate(d.v());
  EXPECT_EQ(kelCallStore(39, h.v(), d.v()), 1);
  EXPECT_EQ(std::int32_t(static_cast<kelDate*>(d.v())->value), 730001);
  EXPECT_EQ(h.v()->classId, kelClassValueProp);  // still a holder

  // The record handed out carries the holder's state and owns nothing.
  std::uint8_t out[32];
  toRecord(h.v(), out);
  EXPECT_EQ(recWord(out, 0), 6);
  EXPECT_EQ(recWord(out, 8) & 0x08, 0);

  // Set to null: assigned, not blank, held class 0.
  kelSetToNullValue(h.v());
  EXPECT_TRUE(kelIsAssigned(h.v()));
  EXPECT_FALSE(kelIsBlank(h.v()));
  EXPECT_EQ(kelValueClassId(h.v()), 0);
  EXPECT_EQ(std::uint32_t(static_cast<kelValueProp*>(h.v())->propId), 0u);

  // Pair words come back in the order set.
  kelSetLinkWords(h.v(), 5, 9);
  std::uint32_t a = 0, b = 0;
  kelGetLinkWords(h.v(), &a, &b);
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 9u);

  // A copy is a holder of the same property and value.
  recordDouble(r, 5, 1.25);
  holder(h, r);
  Slot c;
  kelInitAnyType(c.v());
  EXPECT_EQ(kelValuePropCopyTo(h.v(), c.v(), 0), 1);
  EXPECT_EQ(c.v()->classId, kelClassValueProp);
  EXPECT_EQ(std::uint32_t(static_cast<kelValueProp*>(c.v())->propId), 88u);
  EXPECT_EQ(kelValuePropResolve(c.v()), unsigned(kelClassNumber));
  EXPECT_EQ(nu(c.v()), 1.25);
}
}  // namespace holder_test
