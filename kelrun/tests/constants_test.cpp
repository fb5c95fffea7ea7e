// What compiled modules take from the class records: values built from the compiler's constant
// images (entry 1 of the constructors), the containers' constructors, the loop test of counted
// loops, and the cells of container elements that the index operators hand to compiled code.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/dynarray.h"
#include "RTL/record.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"

namespace constants_test {
using namespace kelnum;
using Big = kelTestStorage<128>;
using MakeFrom = int (*)(void*, const void*);
using Make = void* (*)(void*, std::uintptr_t);

MakeFrom fromImage(unsigned classId) {
  return reinterpret_cast<MakeFrom>(GetRtlClassInfo()[classId]->classConstructors[1]);
}
std::vector<unsigned char> word(std::int32_t n) {
  std::vector<unsigned char> b(4);
  std::memcpy(b.data(), &n, 4);
  return b;
}
// The 10-byte extended real the compiler writes for Number, Currency and DateTime.
std::vector<unsigned char> extended(long double d) {
  std::vector<unsigned char> b(10);
  std::memcpy(b.data(), &d, 10);
  return b;
}

// A module's string constants, as the executor's loader would read them.
const std::vector<std::string> kNames = {"alpha", "", std::string(255, 'x')};
const char* nameText(std::uint32_t id) { return id == 0 || id > kNames.size() ? nullptr : kNames[id - 1].c_str(); }

class Constants : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelClearErrorStack();
  }
  void TearDown() override { kelSetStringConstSource(nullptr); }
};

TEST_F(Constants, ScalarsFromTheirImages) {
  const std::int16_t small = -1234;
  std::vector<unsigned char> smallImage(2);
  std::memcpy(smallImage.data(), &small, 2);
  struct Case {
    unsigned cls;
    std::vector<unsigned char> image;
    int size;
    double value;  // read back through the class's payload
  } cases[] = {
      {kelClassSmallInt, smallImage, 8, -1234},
      {kelClassLongInt, word(70000), 10, 70000},
      {kelClassLongInt, word(-2147483647 - 1), 10, -2147483648.0},
      {kelClassLogical, word(7), 10, 1},
      {kelClassLogical, word(0), 10, 0},
      {kelClassNumber, extended(2.5L), 16, 2.5},
      {kelClassNumber, extended(-1e-300L), 16, -1e-300},
      {kelClassNumber, extended(0.1L), 16, 0.1},
      {kelClassCurrency, extended(12.34L), 16, 12340000},
      {kelClassDate, word(730000), 10, 730000},
      {kelClassTime, word(3600000), 10, 3600000},
      {kelClassDateTime, extended(63000000000000.0L), 14, 63000000000000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Big v;
    std::memset(v.bytes, 0xAB, sizeof v.bytes);
    ASSERT_EQ(fromImage(c.cls)(v.bytes, c.image.data()), c.size);
    EXPECT_EQ(v.v()->classId, c.cls);
    EXPECT_TRUE(kelIsAssigned(v.v()));
    EXPECT_TRUE(kelIsFixedClass(v.v()));
    double got = 0;
    switch (c.cls) {
      case kelClassSmallInt: got = kelSmallIntValue(v.v()); break;
      case kelClassLongInt: got = kelLongIntValue(v.v()); break;
      case kelClassLogical: got = static_cast<kelLogical*>(v.v())->value; break;
      case kelClassNumber: got = static_cast<kelNumber*>(v.v())->value; break;
      case kelClassCurrency: got = static_cast<kelMoney*>(v.v())->value; break;
      case kelClassDate: got = static_cast<kelDate*>(v.v())->value; break;
      case kelClassTime: got = static_cast<kelTime*>(v.v())->value; break;
      case kelClassDateTime: got = static_cast<kelDateTime*>(v.v())->value; break;
    }
    EXPECT_EQ(got, c.value);
  }
  // Classes the compiler writes no image for build nothing.
  Big p;
  EXPECT_EQ(fromImage(kelClassPoint)(p.bytes, word(1).data()), 0);
}

TEST_F(Constants, StringsFromTheRunningModule) {
  Big v;
  // No module runs: the internal error, nothing built.
  EXPECT_EQ(raisedId([&] { fromImage(kelClassString)(v.bytes, word(1).data()); }), 34818);
  EXPECT_EQ(v.v()->table.handle, 0u);
  kelSetStringConstSource(&nameText);
  struct Case {
    std::int32_t id;
    const char* text;  // null: the load fails
  } cases[] = {{1, "alpha"}, {2, ""}, {3, kNames[2].c_str()}, {0, nullptr}, {4, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Big s;
    if (!c.text) {
      EXPECT_EQ(raisedId([&] { fromImage(kelClassString)(s.bytes, word(c.id).data()); }), 34818);
      continue;
    }
    ASSERT_EQ(fromImage(kelClassString)(s.bytes, word(c.id).data()), 26);
    EXPECT_EQ(s.v()->classId, kelClassString);
    EXPECT_TRUE(kelIsAssigned(s.v()));
    EXPECT_EQ(kelIsBlank(s.v()), *c.text == 0);
    EXPECT_STREQ(kelStringText(s.v()) ? kelStringText(s.v()) : "", c.text);
  }
}

// Declarations give the containers an image: element class byte and a 32-bit size.
TEST_F(Constants, ContainersFromTheirRecords) {
  auto decl = [](unsigned cls, std::uint32_t n) {
    std::vector<unsigned char> b(5);
    b[0] = std::uint8_t(cls);
    std::memcpy(b.data() + 1, &n, 4);
    return b;
  };
  Big fixed, open, untyped, dyn, it;
  ASSERT_EQ(fromImage(kelClassArray)(fixed.bytes, decl(kelClassLongInt, 3).data()), 54);
  EXPECT_EQ(kelArrayCount(fixed.v()), 3u);
  EXPECT_FALSE(kelArrayIsResizable(fixed.v()));
  EXPECT_EQ(kelArrayElementAt(fixed.v(), 2, 0)->classId, kelClassLongInt);
  ASSERT_EQ(fromImage(kelClassArray)(open.bytes, decl(kelClassString, 0).data()), 54);
  EXPECT_TRUE(kelArrayIsResizable(open.v()));
  EXPECT_EQ(kelArrayCount(open.v()), 0u);
  // An image without an element class gives AnyType elements.
  ASSERT_EQ(fromImage(kelClassArray)(untyped.bytes, decl(0, 2).data()), 54);
  EXPECT_EQ(kelArrayElementAt(untyped.v(), 1, 0)->classId, kelClassAnyType);
  ASSERT_EQ(fromImage(kelClassDynArray)(dyn.bytes, decl(kelClassSmallInt, 0).data()), 30);
  EXPECT_EQ(dyn.v()->classId, kelClassDynArray);
  Slot one;
  ASSERT_EQ(kelDynSetItem(dyn.v(), "k", longInt(one, 9)), 1);
  EXPECT_EQ(kelDynFind(dyn.v(), "K")->classId, kelClassSmallInt);
  ASSERT_EQ(fromImage(kelClassDynIterator)(it.bytes, decl(0, 0).data()), 30);
  EXPECT_EQ(it.v()->classId, kelClassDynIterator);
  // Entry 0 builds the default values.
  for (unsigned cls : {unsigned(kelClassArray), unsigned(kelClassDynArray), unsigned(kelClassDynIterator)}) {
    SCOPED_TRACE(cls);
    Big d;
    auto make = reinterpret_cast<Make>(GetRtlClassInfo()[cls]->classConstructors[0]);
    EXPECT_EQ(make(d.bytes, 0), d.bytes);
    EXPECT_EQ(d.v()->classId, cls);
    EXPECT_EQ(make(nullptr, 0), nullptr);
  }
}

TEST_F(Constants, CountedLoopTestIsBound) {
  // kel$ForCompare(counter, end[, step]) for every operand form the vocabulary lists.
  for (int n = 52; n <= 79; ++n) {
    SCOPED_TRACE(n);
    const std::uint16_t id = std::uint16_t(kelClassAnyType << 8 | n);
    ASSERT_NE(kelProcedureEntry(id), nullptr);
    EXPECT_NE(kelProcedureRoutine(id), nullptr);
  }
  Slot counter, end, step;
  kelDatum* args[] = {longInt(counter, 5), longInt(end, 3), smallInt(step, -1)};
  EXPECT_NE(kelCallProcedure(kelClassAnyType << 8 | 53, 3, args, nullptr), 0);  // 5 down to 3 runs
  EXPECT_EQ(kelCallProcedure(kelClassAnyType << 8 | 68, 2, args, nullptr), 0);  // 5 up to 3 does not
}

// A stand-in for the executor's areas: a mapping takes the first free area, as the executor's
// does, so an area given back is given to the next block; and a stand-in for its stack, where
// the words of running methods (and so the cells they hold) lie.
struct FakeAreas {
  struct Area {
    void* block;
    std::uint32_t size;
    bool mapped;
  };
  static inline std::vector<Area> areas;
  static inline int unmapped = 0, mapped = 0;
  static inline std::vector<unsigned char> stack;
  static std::uint32_t map(void* block, std::uint32_t size, bool) {
    ++mapped;
    for (std::size_t i = 0; i < areas.size(); ++i)
      if (!areas[i].mapped) {
        areas[i] = {block, size, true};
        return 0x40000000u | std::uint32_t(i + 1) << 24;
      }
    areas.push_back({block, size, true});
    return 0x40000000u | std::uint32_t(areas.size()) << 24;
  }
  static void unmap(std::uint32_t cell) {
    ++unmapped;
    areas.at(((cell >> 24) & 63) - 1).mapped = false;
  }
  static bool repoint(std::uint32_t cell, void* block, std::uint32_t size, bool) {
    Area& a = areas.at(((cell >> 24) & 63) - 1);
    if (!a.mapped) return false;
    a = {block, size, true};
    return true;
  }
  static void live(const unsigned char** from, std::size_t* bytes) {
    *from = stack.data();
    *bytes = stack.size();
  }
  // The memory a cell names (null where the executor refuses it).
  static unsigned char* at(std::uint32_t cell) {
    const Area& a = areas.at(((cell >> 24) & 63) - 1);
    if (!a.mapped || (cell & 0xFFFFFF) >= a.size) return nullptr;
    return static_cast<unsigned char*>(a.block) + (cell & 0xFFFFFF);
  }
  // Keeps a cell on the stack at a byte offset (frames have odd sizes, so any offset).
  static void hold(std::size_t offset, std::uint32_t cell) {
    if (stack.size() < offset + 4) stack.resize(offset + 4);
    std::memcpy(stack.data() + offset, &cell, 4);
  }
};
class ElementCells : public Constants {
 protected:
  void SetUp() override {
    Constants::SetUp();
    FakeAreas::areas.clear();
    FakeAreas::unmapped = FakeAreas::mapped = 0;
    FakeAreas::stack.assign(64, 0);
    kelSetAreaMapper(&FakeAreas::map, &FakeAreas::unmap);
    kelSetCellKeeper(&FakeAreas::live, &FakeAreas::repoint);
  }
  void TearDown() override {
    kelSetAreaMapper(nullptr, nullptr);
    kelSetCellKeeper(nullptr, nullptr);
    Constants::TearDown();
  }
};
using IndexSlot = std::intptr_t (*)(kelDatum*, kelDatum*);
std::uint32_t callSlot(kelDatum* container, int slot, kelDatum* index) {
  return std::uint32_t(reinterpret_cast<IndexSlot>(container->table->slot[slot])(container, index));
}

TEST_F(ElementCells, ArrayIndexOperatorsAnswerTheElementsCell) {
  Big a;
  kelInitArrayOf(a.v(), kelClassSmallInt, 3000);  // two blocks of 2048 SmallInts
  Slot i1, i2, i3, n;
  for (int slot : {393, 394, 395, 396}) {
    SCOPED_TRACE(slot);
    kelDatum* index = slot == 394 ? smallInt(i1, 2049) : slot == 396 ? number(n, 2049.7) : longInt(i2, 2049);
    const std::uint32_t cell = callSlot(a.v(), slot, index);
    EXPECT_EQ(FakeAreas::at(cell), reinterpret_cast<unsigned char*>(kelArrayElementAt(a.v(), 2048, 0)));
  }
  // One mapping served the second block for all four; the first block gets its own.
  EXPECT_EQ(FakeAreas::areas.size(), 1u);
  const std::uint32_t first = callSlot(a.v(), 395, longInt(i3, 1));
  EXPECT_EQ(FakeAreas::at(first), reinterpret_cast<unsigned char*>(kelArrayElementAt(a.v(), 0, 0)));
  EXPECT_EQ(FakeAreas::areas.size(), 2u);
  // Out of range: 34948 with the index and the limit; no mapping.
  Slot bad;
  kelScriptError e = kelRaised([&] { callSlot(a.v(), 395, longInt(bad, 3001)); });
  EXPECT_EQ(e.messageId, 34948);
  EXPECT_EQ(e.number, 3001);
  EXPECT_EQ(e.number2, 3000);
  // Releasing the storage withdraws its mappings.
  kelArrayReleaseStorage(a.v());
  EXPECT_EQ(FakeAreas::unmapped, 2);
}

TEST_F(ElementCells, DynArrayIndexOperatorsReadAndWrite) {
  Big d;
  kelInitDynArrayOf(d.v(), kelClassLongInt);
  Slot key, other, seven;
  kelInitConstString(key.v(), "Name");
  kelInitConstString(other.v(), "missing");
  // Writing makes the item; reading a missing key raises 34832.
  const std::uint32_t w = callSlot(d.v(), 380, key.v());
  auto* item = reinterpret_cast<kelDatum*>(FakeAreas::at(w));
  ASSERT_EQ(item, kelDynFind(d.v(), "NAME"));
  kelAssign(item, longInt(seven, 7), 0);
  const std::uint32_t r = callSlot(d.v(), 378, key.v());
  EXPECT_EQ(kelLongIntValue(reinterpret_cast<kelDatum*>(FakeAreas::at(r))), 7);
  EXPECT_EQ(raisedId([&] { callSlot(d.v(), 377, other.v()); }), 34832);
  EXPECT_EQ(kelDynCount(d.v()), 1u);
  // Removing the item withdraws its mapping.
  EXPECT_EQ(kelDynRemove(d.v(), "name"), 1);
  EXPECT_EQ(FakeAreas::unmapped, 1);
}

// A DynArray item is a block of its own, so every new key takes a mapping.
std::uint32_t writeKey(kelDatum* d, const std::string& key) {
  Slot k;
  kelInitConstString(k.v(), key.c_str());
  return callSlot(d, 379, k.v());
}

TEST_F(ElementCells, TheLeastRecentlyUsedAreaGivesWay) {
  Big d;
  kelInitDynArrayOf(d.v(), kelClassLongInt);
  std::vector<std::uint32_t> cells;
  for (int k = 0; k <= kelReferenceAreas; ++k) cells.push_back(writeKey(d.v(), "k" + std::to_string(k)));
  // The 17th item took an area while no cell was held: k0's, the least recently used.
  EXPECT_EQ(FakeAreas::mapped, kelReferenceAreas);
  EXPECT_EQ(kelReferenceAreasInUse(), kelReferenceAreas);
  EXPECT_EQ(cells[kelReferenceAreas] >> 24, cells[0] >> 24);
  // Using k1 again makes k2 the next to give way.
  EXPECT_EQ(writeKey(d.v(), "k1"), cells[1]);
  const std::uint32_t k17 = writeKey(d.v(), "k17");
  EXPECT_EQ(k17 >> 24, cells[2] >> 24);
  EXPECT_EQ(FakeAreas::at(k17), reinterpret_cast<unsigned char*>(kelDynFind(d.v(), "k17")));
}

// A cell that a running method holds keeps naming its element however many other blocks are
// referenced meanwhile; cells no longer held let their areas go again.
TEST_F(ElementCells, AHeldCellKeepsItsBlock) {
  struct Case {
    const char* name;
    int held;            // cells kept on the stack, from the first
    std::size_t offset;  // where the first lies on the stack
    int others;          // blocks referenced while they are held
    int areasAfter;      // areas the value layer holds after that
  };
  const Case cases[] = {
      {"one held cell, aligned", 1, 8, 40, kelReferenceAreas},
      {"one held cell, odd offset", 1, 13, 40, kelReferenceAreas},
      {"every area held", kelReferenceAreas + 4, 1, 10, kelReferenceAreas + 4 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Big d;
    kelInitDynArrayOf(d.v(), kelClassLongInt);
    FakeAreas::stack.assign(64, 0);
    std::vector<std::uint32_t> held;
    for (int k = 0; k < c.held; ++k) {
      held.push_back(writeKey(d.v(), "held" + std::to_string(k)));
      FakeAreas::hold(c.offset + 4 * std::size_t(k), held.back());
      Slot n;
      kelAssign(reinterpret_cast<kelDatum*>(FakeAreas::at(held.back())), longInt(n, 1000 + k), 0);
    }
    for (int k = 0; k < c.others; ++k) {
      Slot n;
      kelAssign(reinterpret_cast<kelDatum*>(FakeAreas::at(writeKey(d.v(), "o" + std::to_string(k)))), longInt(n, k), 0);
    }
    EXPECT_EQ(kelReferenceAreasInUse(), std::min(c.areasAfter, kelReferenceAreas + c.held));
    for (int k = 0; k < c.held; ++k) {
      auto* v = reinterpret_cast<kelDatum*>(FakeAreas::at(held[std::size_t(k)]));
      ASSERT_EQ(v, kelDynFind(d.v(), ("held" + std::to_string(k)).c_str())) << k;
      EXPECT_EQ(kelLongIntValue(v), 1000 + k);
    }
    // Once the stack no longer holds them, the extra areas go back at the next miss.
    FakeAreas::stack.assign(64, 0);
    writeKey(d.v(), "after");
    EXPECT_EQ(kelReferenceAreasInUse(), kelReferenceAreas);
    kelDynEmpty(d.v());
  }
}

// An element forgotten (its item removed) while a cell into it is held: its area stays, empty,
// so the held cell is refused instead of reaching the next block; when the cell is let go the
// area serves again.
TEST_F(ElementCells, AHeldCellOfARemovedItemIsRefused) {
  Big d;
  kelInitDynArrayOf(d.v(), kelClassLongInt);
  const std::uint32_t cell = writeKey(d.v(), "gone");
  FakeAreas::hold(5, cell);
  ASSERT_EQ(kelDynRemove(d.v(), "gone"), 1);
  EXPECT_EQ(FakeAreas::at(cell), nullptr);
  for (int k = 0; k < 3 * kelReferenceAreas; ++k) {
    const std::uint32_t other = writeKey(d.v(), "k" + std::to_string(k));
    ASSERT_NE(other >> 24, cell >> 24) << k;
  }
  EXPECT_EQ(FakeAreas::at(cell), nullptr);
  // Not held: the empty area is the first to serve again.
  FakeAreas::stack.assign(64, 0);
  const std::uint32_t next = writeKey(d.v(), "next");
  EXPECT_EQ(next >> 24, cell >> 24);
  EXPECT_EQ(FakeAreas::at(next), reinterpret_cast<unsigned char*>(kelDynFind(d.v(), "next")));
  // Without a held cell a removed item's area is given back.
  const int before = FakeAreas::unmapped;
  ASSERT_EQ(kelDynRemove(d.v(), "next"), 1);
  EXPECT_EQ(FakeAreas::unmapped, before + 1);
}

// When more cells are held than the value layer may take areas, the next reference fails
// clearly instead of giving a held area away.
TEST_F(ElementCells, TooManyHeldCellsRaise) {
  Big d;
  kelInitDynArrayOf(d.v(), kelClassLongInt);
  for (int k = 0; k < kelMaxReferenceAreas; ++k)
    FakeAreas::hold(4 * std::size_t(k), writeKey(d.v(), "k" + std::to_string(k)));
  EXPECT_EQ(raisedId([&] { writeKey(d.v(), "one more"); }), 34818);
  EXPECT_EQ(kelReferenceAreasInUse(), kelMaxReferenceAreas);
  kelDynEmpty(d.v());
}

// A Record declaration's descriptor (count, then per field its class and name) through the
// record's constructor; its element operator (slot 366) answers a field's cell.
TEST_F(ElementCells, RecordFieldsByNumber) {
  std::vector<unsigned char> descriptor = {
      2, 0, 0, 0, std::uint8_t(kelClassLongInt), 'A', 0, std::uint8_t(kelClassAnyType), 'B', 0};
  Big r;
  ASSERT_EQ(fromImage(kelClassRecord)(r.bytes, descriptor.data()), int(GetRtlClassInfo()[kelClassRecord]->classSize));
  ASSERT_EQ(kelRecordFieldCount(r.v()), 2u);
  Slot one, two, three;
  const std::uint32_t a = callSlot(r.v(), 366, smallInt(one, 1));
  EXPECT_EQ(reinterpret_cast<kelDatum*>(FakeAreas::at(a)), kelRecordFieldAt(r.v(), 0));
  EXPECT_EQ(kelRecordFieldAt(r.v(), 0)->classId, kelClassLongInt);
  // The AnyType field is mapped over the whole of its storage.
  const std::uint32_t b = callSlot(r.v(), 366, longInt(two, 2));
  EXPECT_EQ(FakeAreas::areas.back().size, 62u);
  EXPECT_EQ(reinterpret_cast<kelDatum*>(FakeAreas::at(b)), kelRecordFieldAt(r.v(), 1));
  kelScriptError e = kelRaised([&] { callSlot(r.v(), 366, smallInt(three, 3)); });
  EXPECT_EQ(e.messageId, 34960);
  EXPECT_EQ(e.number, 3);
}

TEST(ElementCellsWithoutExecutor, RaiseNotAvailable) {
  kelGetInitializationArray();
  Big a;
  kelInitArrayOf(a.v(), kelClassLongInt, 2);
  Slot i;
  EXPECT_EQ(raisedId([&] { callSlot(a.v(), 395, longInt(i, 1)); }), kelErrNotAvailableYet);
  // Other classes do not have the element slots.
  Slot n;
  EXPECT_EQ(raisedId([&] { callSlot(longInt(n, 1), 395, longInt(i, 1)); }), 34818);
}

}  // namespace constants_test
