// The pool of objects' memory: a freed block taken back zeroed by the next block of its size,
// blocks of one slab and of many kept apart, the largest from the heap; and an object's memory
// through AllocateObject and FreeObject (zeroed when made again; caught when used after its
// free under the address sanitizer).
#include "objpool.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "objtest.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace objpool_test {

using objsvc::BlockPool;

bool allZero(const void* block, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(ObjectPool, FreedBlocksComeBackZeroedForTheirSizeOnly) {
  BlockPool pool;
  void* a = pool.take(200);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(a) % 16);
  EXPECT_TRUE(allZero(a, 200));
  std::memset(a, 0xA5, 200);
  pool.give(a);
  void* other = pool.take(300);
  EXPECT_NE(a, other) << "a block of another step does not take a freed one";
  void* again = pool.take(193);
  EXPECT_EQ(a, again) << "a size of the same 16-byte step takes the freed block";
  EXPECT_TRUE(allZero(again, 208)) << "and finds it zeroed, to the end of its step";
  // Last freed, first taken back.
  void* b = pool.take(200);
  pool.give(again);
  pool.give(b);
  EXPECT_EQ(b, pool.take(200));
  EXPECT_EQ(again, pool.take(200));
  void* empty = pool.take(0);
  EXPECT_NE(nullptr, empty) << "an empty block is still a block of its own";
  pool.give(empty);
  pool.release();
}

TEST(ObjectPool, BlocksAcrossSlabsAndTheLargestStayApart) {
  BlockPool pool;
  // Enough blocks of several sizes for a few slabs, each filled with a mark of its own.
  const std::size_t sizes[] = {16, 40, 200, 1000, BlockPool::kLargest, BlockPool::kLargest + 1, 10000};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (int round = 0; round < 60; ++round)
    for (std::size_t n : sizes) {
      auto* p = static_cast<unsigned char*>(pool.take(n));
      ASSERT_NE(nullptr, p);
      ASSERT_TRUE(allZero(p, n));
      std::memset(p, int(blocks.size() & 0xFF) | 1, n);
      blocks.emplace_back(p, n);
    }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto [p, n] = blocks[i];
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(int(i & 0xFF) | 1, p[k]) << "block " << i << " overwritten";
  }
  // Every block given back, then taken again: the pooled ones are the same blocks, zeroed.
  std::set<void*> given;
  for (auto [p, n] : blocks) {
    pool.give(p);
    if (n <= BlockPool::kLargest) given.insert(p);
  }
  std::vector<void*> again;
  for (int round = 0; round < 60; ++round)
    for (std::size_t n : sizes) {
      void* p = pool.take(n);
      ASSERT_TRUE(allZero(p, n));
      if (n <= BlockPool::kLargest) {
        EXPECT_EQ(1u, given.erase(p));
      }
      again.push_back(p);
    }
  EXPECT_TRUE(given.empty());
  for (void* p : again) pool.give(p);
  pool.release();
}

// Small heap blocks given back are kept for the next block they hold whole: never handed out
// for more than they hold, whatever size the heap gave them; taken blocks may go to free().
TEST(HeapBlocks, AKeptBlockServesOnlySizesItHoldsWhole) {
  objsvc::HeapBlockCache cache;
  constexpr std::size_t kStep = objsvc::HeapBlockCache::kStep;
  char* a = cache.take(10);
  ASSERT_NE(nullptr, a);
  cache.give(a, kStep);
  EXPECT_EQ(a, cache.take(kStep)) << "a block taken for 10 bytes holds a whole step";
  cache.give(a, kStep);
  char* longer = cache.take(kStep + 1);
  EXPECT_NE(a, longer) << "a longer block is never the shorter one";
  std::memset(longer, 'x', kStep + 1);
  // A block the heap made for 40 bytes holds two whole steps, not three.
  auto* heap = static_cast<char*>(std::malloc(40));
  cache.give(heap, 40);
  char* three = cache.take(3 * kStep);
  EXPECT_NE(heap, three);
  char* two = cache.take(2 * kStep);
  EXPECT_EQ(heap, two);
  std::memset(two, 'y', 2 * kStep);
  // A block above the largest size kept comes from the heap, and is kept as one of that size.
  constexpr std::size_t kLargest = objsvc::HeapBlockCache::kSizes * kStep;
  char* big = cache.take(kLargest + 1);
  ASSERT_NE(nullptr, big);
  cache.give(big, kLargest + 1);
  char* bigger = cache.take(kLargest + 1);
  EXPECT_NE(big, bigger) << "sizes above the largest are not kept for";
  EXPECT_EQ(big, cache.take(kLargest));
  EXPECT_EQ(a, cache.take(1)) << "the first block is still kept";
  for (char* p : {a, longer, three, two, big, bigger}) std::free(p);
  cache.release();
  // Through the runtime: a name given back is taken by the next name it holds.
  char* name = UIOtakeBlock(7);
  ASSERT_NE(nullptr, name);
  UIOgiveBlock(name);
  EXPECT_EQ(name, UIOtakeBlock(12));
  std::free(name);
#if defined(__SANITIZE_ADDRESS__)
  // A kept block is out of bounds to the address checker until it is taken again, so a text
  // used after its object went is still caught.
  char* kept = cache.take(kStep);
  cache.give(kept, kStep);
  EXPECT_TRUE(__asan_address_is_poisoned(kept + 8));
  EXPECT_EQ(kept, cache.take(kStep));
  EXPECT_FALSE(__asan_address_is_poisoned(kept + 8));
  cache.give(kept, kStep);
  cache.release();
#endif
}

class ObjectMemory : public objtest::ObjTest {};

TEST_F(ObjectMemory, AnObjectMadeAgainStartsZeroed) {
  UIClassInfo* cls = UICregister();
  UIObject* o = AllocateObject(cls);
  ASSERT_NE(nullptr, o);
  const std::uint32_t handle = o->handle;
  std::memset(reinterpret_cast<char*>(o) + sizeof(UIObject), 0x5A, cls->objectSize - sizeof(UIObject));
  o->left = o->top = 77;
  o->objectFlags = 0xFFFF;
  FreeObject(o);
  UIObject* again = AllocateObject(cls);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(cls, again->cls);
  EXPECT_NE(handle, again->handle);
  EXPECT_EQ(again, UIOfromHandle(again->handle));
  EXPECT_EQ(0, again->left);
  EXPECT_EQ(0u, again->objectFlags);
  EXPECT_TRUE(allZero(reinterpret_cast<char*>(again) + sizeof(UIObject), cls->objectSize - sizeof(UIObject)));
  FreeObject(again);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(ObjectMemory, AFreedObjectsMemoryIsCaughtUnderTheSanitizer) {
  UIObject* o = AllocateObject(UICregister());
  ASSERT_NE(nullptr, o);
  EXPECT_FALSE(__asan_address_is_poisoned(o));
  FreeObject(o);
  EXPECT_TRUE(__asan_address_is_poisoned(o)) << "a use after free must be reported";
  UIObject* next = AllocateObject(UICregister());
  EXPECT_NE(o, next) << "the freed memory is held back, not handed out again at once";
  EXPECT_TRUE(__asan_address_is_poisoned(o));
  FreeObject(next);
}
#endif

}  // namespace objpool_test
