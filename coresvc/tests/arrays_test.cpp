// The growable arrays arArray, arPtr and arName.
#include "arrays.h"

#include <gtest/gtest.h>

#include <cstring>

#include "coresvc/fastmem.h"

namespace arrays_test {

// Records of 12 bytes, added the way a subclass does: grow by one, then fill the slot.
struct Triple {
  int a, b, c;
};

class TripleArray : public arArray {
 public:
  int size() override { return sizeof(Triple); }
  int append(int a, int b, int c) {
    if (!grow(1) || m_count >= m_capacity) return -1;
    ++m_count;
    Triple t{a, b, c};
    std::memcpy(locationOf(m_count - 1), &t, sizeof t);
    return m_count - 1;
  }
  Triple get(int i) {
    Triple t;
    std::memcpy(&t, locationOf(i), sizeof t);
    return t;
  }
};

TEST(arArray, GrowByOneKeepsElementsAndCapacityFollowsTheCount) {
  TripleArray array;
  EXPECT_EQ(array.count(), 0);
  EXPECT_EQ(array.maxCount(), 0);
  EXPECT_EQ(array.locationOf(0), nullptr);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(array.append(i, i * 10, i * 100), i);
    EXPECT_EQ(array.maxCount(), i + 1);
  }
  EXPECT_EQ(array.get(3).b, 30);

  // grow when not full changes nothing.
  array.remove(4);
  EXPECT_EQ(array.grow(50), 1);
  EXPECT_EQ(array.maxCount(), 5);

  // Removing moves the later elements down; the capacity stays.
  EXPECT_EQ(array.remove(1), 1);
  EXPECT_EQ(array.count(), 3);
  EXPECT_EQ(array.get(0).a, 0);
  EXPECT_EQ(array.get(1).a, 2);
  EXPECT_EQ(array.get(2).c, 300);
  EXPECT_EQ(array.maxCount(), 5);
  EXPECT_EQ(array.remove(-1), 0);
  EXPECT_EQ(array.remove(3), 0);
  EXPECT_EQ(array.grow(-1), 0);

  int n = -1;
  Triple* copy = static_cast<Triple*>(array.copyOf(n));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(fastsize(copy), 3 * sizeof(Triple));
  EXPECT_EQ(copy[1].b, 20);
  arArray::freeCopy(copy);
  arArray::freeCopy(nullptr);

  array.reset();
  EXPECT_EQ(array.count(), 0);
  EXPECT_EQ(array.maxCount(), 0);
  n = -1;
  EXPECT_EQ(array.copyOf(n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(arArray, GrowWithoutStorageAllocatesExactly) {
  arArray array;
  EXPECT_EQ(array.size(), 4);
  EXPECT_EQ(array.grow(), 1);
  EXPECT_EQ(array.maxCount(), 100);
  EXPECT_EQ(array.count(), 0);
  EXPECT_EQ(array.grow(7), 1);  // not full: unchanged
  EXPECT_EQ(array.maxCount(), 100);
}

TEST(arPtr, HundredAndFirstAddGrowsTo200AndKeepsOrder) {
  arPtr array;
  static char items[201];
  for (int i = 0; i < 100; ++i) EXPECT_EQ(array.add(&items[i]), i);
  EXPECT_EQ(array.maxCount(), 100);
  EXPECT_EQ(array.add(&items[100]), 100);
  EXPECT_EQ(array.maxCount(), 200);
  EXPECT_EQ(array.count(), 101);
  for (int i = 0; i <= 100; ++i) ASSERT_EQ(array.at(i), &items[i]);
  EXPECT_EQ(array.ptr()[57], &items[57]);
}

TEST(arPtr, FindAndRemove) {
  arPtr array;
  int a, b, c;
  array.add(&a);
  array.add(&b);
  array.add(&c);
  array.add(&b);
  EXPECT_EQ(array.find(&b), 1);
  EXPECT_EQ(array.find(nullptr), -1);
  EXPECT_EQ(array.remove(static_cast<void*>(&b)), 1);  // the first one only
  EXPECT_EQ(array.count(), 3);
  EXPECT_EQ(array.at(0), &a);
  EXPECT_EQ(array.at(1), &c);
  EXPECT_EQ(array.at(2), &b);
  EXPECT_EQ(array.remove(static_cast<void*>(&a)), 1);
  EXPECT_EQ(array.remove(static_cast<void*>(&a)), -1);

  // Bounds.
  EXPECT_EQ(array.at(-1), nullptr);
  EXPECT_EQ(array.at(array.count()), nullptr);
  EXPECT_EQ(array.inRange(-1), 0);
  EXPECT_EQ(array.inRange(array.count()), 0);
  EXPECT_EQ(array.inRange(0), 1);

  // The last element away: count 0, capacity unchanged.
  arPtr one;
  one.add(&a);
  EXPECT_EQ(one.remove(0), 1);
  EXPECT_EQ(one.count(), 0);
  EXPECT_EQ(one.maxCount(), 100);
  EXPECT_EQ(one.remove(0), 0);
}

TEST(arName, KeepsCopiesAndFindsWithOrWithoutCase) {
  arName names;
  char source[] = "abc";
  EXPECT_EQ(names.add(source), 0);
  EXPECT_EQ(names.add("Second"), 1);
  EXPECT_EQ(names.add(static_cast<const char*>(nullptr)), -1);
  source[0] = 'X';  // the array holds its own copy
  EXPECT_STREQ(names.at(0), "abc");
  EXPECT_NE(names.at(0), source);
  EXPECT_EQ(fastsize(names.at(1)), 7u);

  struct Case {
    const char* key;
    int exact;
    int index;
  };
  const Case cases[] = {{"abc", 1, 0},    {"ABC", 0, 0}, {"ABC", 1, -1},  {"second", 0, 1},
                        {"Second", 1, 1}, {"ab", 0, -1}, {"abcd", 0, -1}, {"", 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(names.find(c.key, c.exact), c.index) << c.key << " " << c.exact;
  EXPECT_EQ(names.find("ABC"), 0);  // without exactness it ignores case
  EXPECT_EQ(names.find(static_cast<const char*>(nullptr)), -1);

  // Through the pointer array's slot the key is still compared as text.
  arPtr& asPointers = names;
  char key[] = "SECOND";
  EXPECT_EQ(asPointers.find(key), 1);
}

TEST(arName, RemoveHandsOverTheStringAndSpareSlotAbsorbsBadIndexes) {
  arName names;
  names.add("one");
  names.add("two");
  names.add("three");
  char* two = names.at(1);
  EXPECT_EQ(names.remove(1), 1);
  EXPECT_EQ(names.count(), 2);
  EXPECT_STREQ(names.at(1), "three");
  EXPECT_STREQ(two, "two");  // now the caller's
  fastfree(two);

  char* three = names.at(1);
  EXPECT_EQ(names.remove(static_cast<void*>(three)), 1);
  fastfree(three);

  EXPECT_STREQ(names[0], "one");
  char*& spare = names[-1];
  EXPECT_EQ(&names[5], &spare);
  EXPECT_NE(&names[0], &spare);
  EXPECT_EQ(names.at(-1), nullptr);

  names.reset();
  EXPECT_EQ(names.count(), 0);
  EXPECT_EQ(names.maxCount(), 0);
  EXPECT_EQ(names.add("again"), 0);
}

TEST(arName, DeletingThroughTheBaseFreesTheStrings) {
  const LONG before = fastblocks();
  arArray* names = new arName;
  static_cast<arName*>(names)->add("kept until the array goes");
  EXPECT_EQ(fastblocks(), before + 2);  // the storage and the copy
  delete names;                         // arName's own reset runs, not the base's
  EXPECT_EQ(fastblocks(), before);
}

// Every block an array takes goes back by the time it is reset or destroyed. The blocks are
// counted through the shared allocator: the heap beneath keeps them reachable, so a lost one
// never shows to a leak checker.
TEST(Arrays, EveryBlockGoesBack) {
  static char items[300];
  struct Case {
    const char* name;
    void (*run)();
  } cases[] = {
      {"records grown one by one, then reset",
       [] {
         TripleArray array;
         for (int i = 0; i < 20; ++i) array.append(i, i, i);
         array.reset();
         array.append(1, 2, 3);
       }},
      {"a copy handed out and freed",
       [] {
         TripleArray array;
         array.append(1, 2, 3);
         int n = 0;
         arArray::freeCopy(array.copyOf(n));
       }},
      {"pointers grown past two hundred",
       [] {
         arPtr array;
         for (char& item : items) array.add(&item);
         array.remove(0);
         array.remove(static_cast<void*>(&items[9]));
       }},
      {"names added, one removed and freed by its new owner",
       [] {
         arName names;
         for (const char* text : {"one", "two", "three"}) names.add(text);
         char* two = names.at(1);
         names.remove(1);
         fastfree(two);
       }},
      {"names reset and added again",
       [] {
         arName names;
         for (int i = 0; i < 150; ++i) names.add("name");
         names.reset();
         names.add("again");
       }},
  };
  for (const Case& c : cases) {
    const LONG before = fastblocks();
    c.run();
    EXPECT_EQ(fastblocks(), before) << c.name;
  }
}

}  // namespace arrays_test
