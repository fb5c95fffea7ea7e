// The value layer's handle tables: handles of index and generation, reuse, stale handles, and
// the value images that keep 32-bit handles where they refer to memory.
#include <gtest/gtest.h>
#include "value_storage.h"
#include <cstring>
#include <vector>
#include "coresvc/blob.h"
#include "kelrun/RTL/datum.h"

namespace handles_test {

using Slot = kelTestStorage<64>;

TEST(HandleTable, LookupReleaseAndReuse) {
  int a = 1, b = 2, c = 3;
  kelHandleTable<int> t(0, 3);  // entries 1 and 2; reuse at once
  std::uint32_t ha = t.add(&a), hb = t.add(&b);
  ASSERT_NE(ha, 0u);
  ASSERT_NE(hb, 0u);
  EXPECT_LT(ha, 0x80000000u);
  EXPECT_EQ(t.get(ha), &a);
  EXPECT_EQ(t.get(hb), &b);
  EXPECT_EQ(t.live(), 2u);
  // Handle 0, an index past the end and a handle with bit 31 find nothing.
  EXPECT_EQ(t.get(0), nullptr);
  EXPECT_EQ(t.get(kelMakeHandle(3, 1)), nullptr);
  EXPECT_EQ(t.get(ha | 0x80000000u), nullptr);
  EXPECT_EQ(t.get(kelMakeHandle(kelHandleIndex(ha), kelHandleGeneration(ha) + 1)), nullptr);
  EXPECT_EQ(t.add(nullptr), 0u);
  EXPECT_EQ(t.add(&c), 0u);  // full

  // Releasing answers the memory once; the stale handle then finds nothing, even after the
  // entry is reused with the next generation.
  EXPECT_EQ(t.release(ha), &a);
  EXPECT_EQ(t.release(ha), nullptr);
  EXPECT_EQ(t.get(ha), nullptr);
  EXPECT_FALSE(t.set(ha, &c));
  std::uint32_t hc = t.add(&c);
  EXPECT_EQ(kelHandleIndex(hc), kelHandleIndex(ha));
  EXPECT_EQ(kelHandleGeneration(hc), kelHandleGeneration(ha) + 1);
  EXPECT_EQ(t.get(hc), &c);
  EXPECT_EQ(t.get(ha), nullptr);
  EXPECT_TRUE(t.set(hc, &a));
  EXPECT_EQ(t.get(hc), &a);

  // The generation turns over without ever giving 0 or an old handle of the last round.
  std::uint32_t previous = hc;
  t.release(hc);
  for (int i = 0; i < 1100; ++i) {
    std::uint32_t h = t.add(&a);
    ASSERT_NE(h, previous);
    ASSERT_NE(kelHandleGeneration(h), 0u);
    ASSERT_EQ(kelHandleIndex(h), kelHandleIndex(ha));
    t.release(h);
    previous = h;
  }
}

// The first block of entries is part of the table, the others are allocated: handles on both
// sides of each block boundary look up, go stale and come back alike.
TEST(HandleTable, EntriesOnBothSidesOfABlockBoundary) {
  static int x[3000];
  kelHandleTable<int> t(0);
  std::vector<std::uint32_t> h(3000);
  for (int i = 0; i < 3000; ++i) h[std::size_t(i)] = t.add(&x[i]);
  for (int i : {1, 1022, 1023, 1024, 1025, 2047, 2048, 2999}) {
    const std::uint32_t k = h[std::size_t(i - 1)];
    EXPECT_EQ(kelHandleIndex(k), std::uint32_t(i));
    EXPECT_EQ(t.get(k), &x[i - 1]) << i;
    EXPECT_EQ(t.release(k), &x[i - 1]) << i;
    EXPECT_EQ(t.get(k), nullptr) << i;
    const std::uint32_t again = t.add(&x[i - 1]);
    EXPECT_EQ(kelHandleIndex(again), std::uint32_t(i)) << i;
    EXPECT_EQ(t.get(again), &x[i - 1]) << i;
    EXPECT_EQ(t.get(k), nullptr) << i;
  }
  EXPECT_EQ(t.get(kelMakeHandle(3001, 1)), nullptr);    // past the count, inside a made block
  EXPECT_EQ(t.get(kelMakeHandle(900000, 1)), nullptr);  // a block never made
  EXPECT_EQ(t.live(), 3000u);
}

TEST(HandleTable, ReleasedEntriesWaitInOrder) {
  int x[5] = {};
  kelHandleTable<int> t(2);  // reused once more than two wait
  std::uint32_t h[3];
  for (int i = 0; i < 3; ++i) h[i] = t.add(&x[i]);
  t.release(h[1]);
  t.release(h[0]);
  EXPECT_EQ(kelHandleIndex(t.add(&x[3])), 4u);  // two waiting: a new entry
  t.release(h[2]);
  // Three waiting: the first released comes back first.
  EXPECT_EQ(kelHandleIndex(t.add(&x[4])), kelHandleIndex(h[1]));
}

// A value image copied, the original cleared, the copy read: the copy's handle is stale and
// the value layer raises its internal error instead of reading freed memory.
TEST(ValueHandles, StaleCopyOfAnImageRaises) {
  struct Case {
    const char* name;
    void (*fill)(kelDatum*);
    const void* (*read)(kelDatum*);
    bool text;              // a text value: storing it reads its text
    std::size_t (*live)();  // entries of the table that holds what the value owns
  } cases[] = {
      {"String",
       [](kelDatum* v) {
         kelInitString(v);
         kelAssignString(v, "some text");
       },
       [](kelDatum* v) -> const void* { return kelTextOf(v); }, true, [] { return kelStringBuffers().live(); }},
      {"Memo",
       [](kelDatum* v) {
         kelInitMemo(v);
         kelAssignString(v, "a memo");
       },
       [](kelDatum* v) -> const void* { return kelTextOf(v); }, true, [] { return kelMemoTexts().live(); }},
      {"Binary",
       [](kelDatum* v) {
         kelInitBinary(v);
         ASSERT_EQ(kelAttachBinaryRecord(static_cast<kelBinary*>(v), Blob_newOfSize(16)), 1);
       },
       [](kelDatum* v) -> const void* { return kelBinaryRecordOf(static_cast<kelBinary*>(v)); }, false,
       [] { return kelBinaryRecords().live(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slot original, copy, target;
    const std::size_t before = c.live();
    c.fill(original.v());
    EXPECT_EQ(c.live(), before + 1);
    EXPECT_NE(c.read(original.v()), nullptr);
    std::memcpy(copy.bytes, original.bytes, std::size_t(kelObjectSize(original.v())));
    EXPECT_EQ(c.read(copy.v()), c.read(original.v()));  // the copy shares the handle

    kelClear(original.v());
    EXPECT_EQ(c.live(), before);  // the table can hold no leak the leak checker cannot see
    kelScriptError e = kelRaised([&] { c.read(copy.v()); });
    EXPECT_EQ(e.messageId, 34818);
    EXPECT_EQ(e.category, kelMsgClass);
    // The same through an operation of the value: storing the copy somewhere.
    kelInitAnyType(target.v());
    if (c.text) {
      EXPECT_EQ(kelRaised([&] { kelAssign(target.v(), copy.v(), 0); }).messageId, 34818);
    }

    // The original filled again gets a handle of its own; the stale copy stays stale, and
    // clearing it releases nothing of anybody else's.
    c.fill(original.v());
    EXPECT_EQ(kelRaised([&] { c.read(copy.v()); }).messageId, 34818);
    kelClear(copy.v());
    EXPECT_NE(c.read(original.v()), nullptr);
    EXPECT_EQ(c.live(), before + 1);
    kelClear(original.v());
    EXPECT_EQ(c.live(), before);
  }
}

TEST(ValueHandles, StringHandleSurvivesItsBufferGrowing) {
  Slot s;
  kelInitString(s.v());
  kelAssignString(s.v(), "ab");
  std::uint32_t h = static_cast<kelAnnn*>(s.v())->text;
  kelAssignString(s.v(), "a much longer text than before");
  EXPECT_EQ(std::uint32_t(static_cast<kelAnnn*>(s.v())->text), h);
  EXPECT_STREQ(kelTextOf(s.v()), "a much longer text than before");
  EXPECT_EQ(std::int32_t(static_cast<kelAnnn*>(s.v())->capacity), 30);
  // A String stored into itself (the text lies in its own buffer while it moves).
  kelAssignString(s.v(), kelTextOf(s.v()));
  EXPECT_STREQ(kelTextOf(s.v()), "a much longer text than before");
}

TEST(ValueHandles, ClassTableReferences) {
  // An image without a class table (all zero) fails with the internal error, not a crash.
  Slot zero;
  EXPECT_EQ(kelRaised([&] { kelObjectSize(zero.v()); }).messageId, 34818);
  // Re-typing by prototype image brings the prototype's table handle.
  Slot a;
  kelInitAnyType(a.v());
  ASSERT_EQ(AnyTypeImageOf(a.v(), kelClassString), 1);
  EXPECT_EQ(std::uint32_t(a.v()->table.handle),
            std::uint32_t(kelGetInitializationArray()[kelClassString].value->table.handle));
  EXPECT_EQ(kelObjectSize(a.v()), 26);
  EXPECT_LT(std::uint32_t(a.v()->table.handle), 0x80000000u);
}

TEST(ValueHandles, PropertyEntriesOfValueProp) {
  static const int entryA = 1, entryB = 2;
  Slot p, q;
  kelInitValueProp(p.v());
  kelInitValueProp(q.v());
  auto* vp = static_cast<kelValueProp*>(p.v());
  auto* vq = static_cast<kelValueProp*>(q.v());
  EXPECT_EQ(kelPropertyEntryOf(vp), nullptr);
  kelSetPropertyEntry(vp, &entryA);
  kelSetPropertyEntry(vq, &entryA);
  EXPECT_EQ(std::uint32_t(vp->propEntry), std::uint32_t(vq->propEntry));  // one handle per entry
  EXPECT_EQ(kelPropertyEntryOf(vp), &entryA);
  kelSetPropertyEntry(vq, &entryB);
  EXPECT_EQ(kelPropertyEntryOf(vq), &entryB);
  const std::uint32_t heldB = vq->propEntry;
  kelSetPropertyEntry(vq, &entryB);  // handed again to the value that holds it
  EXPECT_EQ(std::uint32_t(vq->propEntry), heldB);
  // The catalogue goes away: holders still naming the entry fail.
  kelForgetPropertyEntry(&entryA);
  EXPECT_EQ(kelRaised([&] { kelPropertyEntryOf(vp); }).messageId, 34818);
  EXPECT_EQ(kelPropertyEntryOf(vq), &entryB);
  kelSetPropertyEntry(vp, nullptr);
  EXPECT_EQ(std::uint32_t(vp->propEntry), 0u);
  // The entry handed last, forgotten and handed again, gets a handle that resolves to it.
  kelSetPropertyEntry(vp, &entryB);
  kelForgetPropertyEntry(&entryB);
  kelSetPropertyEntry(vq, &entryB);
  EXPECT_EQ(kelPropertyEntryOf(vq), &entryB);
  kelSetPropertyEntry(vp, nullptr);
  kelSetPropertyEntry(vq, nullptr);
  kelForgetPropertyEntry(&entryA);
  kelForgetPropertyEntry(&entryB);
}

}  // namespace handles_test
