// Global, local and heap memory.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/memory.h"
#include "win32/sync.h"

namespace memory_test {

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

void Fill(void* p, size_t n) {
  auto* b = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
}

bool Filled(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
  return true;
}

// Larger than any host allocation can grow in place from a small block.
constexpr SIZE_T kFarLarger = 4 * 1024 * 1024;

TEST(GlobalMemory, MoveableObjectsCountLocksInTheirFlags) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalFlags(h), 0u);
  EXPECT_EQ(GlobalSize(h), 100u);

  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_TRUE(AllZero(p, 100));
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);

  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));  // unlocked now: false with no error
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GlobalFlags(h), 0u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);

  // Fixed memory: the handle is the pointer and no lock is counted.
  HGLOBAL f = GlobalAlloc(GPTR, 16);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GlobalLock(f), f);
  EXPECT_EQ(GlobalFlags(f), 0u);
  EXPECT_EQ(GlobalHandle(f), f);
  EXPECT_TRUE(AllZero(f, 16));
  EXPECT_EQ(GlobalFree(f), nullptr);
}

TEST(GlobalMemory, DiscardedObjectsCannotBeLockedUntilReallocated) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE));

  GlobalLock(h);
  EXPECT_EQ(GlobalDiscard(h), nullptr);  // not while locked
  GlobalUnlock(h);
  EXPECT_EQ(GlobalDiscard(h), h);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE | GMEM_DISCARDED));
  EXPECT_EQ(GlobalSize(h), 0u);
  SetLastError(0);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));

  EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE));
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 8));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);

  // A moveable object of no size starts discarded.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalFlags(empty) & GMEM_DISCARDED, static_cast<UINT>(GMEM_DISCARDED));
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(GlobalMemory, ReallocationKeepsContents) {
  // Moveable and unlocked: may move, the handle stays, the new tail is zeroed on request.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  Fill(GlobalLock(h), 64);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, kFarLarger, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), kFarLarger);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_TRUE(Filled(p, 64));
  EXPECT_TRUE(AllZero(p + 64, kFarLarger - 64));

  // Locked: stays in place unless GMEM_MOVEABLE allows the move.
  EXPECT_EQ(GlobalReAlloc(h, 2 * kFarLarger, 0), nullptr);
  EXPECT_EQ(GlobalSize(h), kFarLarger);
  EXPECT_EQ(GlobalReAlloc(h, 2 * kFarLarger, GMEM_MOVEABLE), h);
  p = static_cast<unsigned char*>(GlobalLock(h));  // lock count 2 now
  EXPECT_TRUE(Filled(p, 64));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalReAlloc(h, 10, 0), h);  // shrinking never moves
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFree(h), nullptr);

  // Fixed: grows where it is or, with GMEM_MOVEABLE, gets a new address.
  void* f = GlobalAlloc(GMEM_FIXED, 16);
  Fill(f, 16);
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(f, kFarLarger, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(Filled(f, 16));
  void* g = GlobalReAlloc(f, kFarLarger, GMEM_MOVEABLE);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(Filled(g, 16));
  EXPECT_EQ(GlobalSize(g), kFarLarger);
  if (g != f) {
    EXPECT_EQ(GlobalSize(f), 0u);  // the old address is no block any more
  }
  EXPECT_EQ(GlobalFree(g), nullptr);

  // GMEM_MODIFY turns a fixed block into a moveable object over the same memory.
  void* fixed = GlobalAlloc(GMEM_FIXED, 8);
  HGLOBAL moveable = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(moveable, nullptr);
  EXPECT_NE(moveable, fixed);
  EXPECT_EQ(GlobalLock(moveable), fixed);
  EXPECT_EQ(GlobalHandle(fixed), moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

TEST(GlobalMemory, BadHandlesGiveErrors) {
  int onStack = 0;
  // Everything is allocated before the two blocks are freed, so no later allocation can be
  // given a freed block's address again.
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 4);
  HGLOBAL freedFixed = GlobalAlloc(GMEM_FIXED, 4);
  HANDLE heapBlock = HeapAlloc(GetProcessHeap(), 0, 4);
  HANDLE otherHeap = HeapCreate(0, 0, 0);
  HANDLE otherHeapBlock = HeapAlloc(otherHeap, 0, 4);
  GlobalFree(freed);
  GlobalFree(freedFixed);

  for (HGLOBAL bad :
       {static_cast<HGLOBAL>(&onStack), reinterpret_cast<HGLOBAL>(0x12345678), freed, freedFixed, otherHeapBlock}) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFlags(bad), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalReAlloc(bad, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFree(bad), bad);
    EXPECT_EQ(LocalFree(bad), bad);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(GlobalHandle(&onStack), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);

  // Flags outside the valid set.
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GMEM_MODIFY, 4), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A size no 32-bit process can have.
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0xFFFFFFF0u), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, heapBlock));
  EXPECT_TRUE(HeapDestroy(otherHeap));
}

TEST(LocalMemory, SharesTheGlobalTableWithItsOwnFlags) {
  HLOCAL h = LocalAlloc(LHND | LMEM_DISCARDABLE, 12);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LocalFlags(h), static_cast<UINT>(LMEM_DISCARDABLE));
  void* p = LocalLock(h);
  EXPECT_TRUE(AllZero(p, 12));
  EXPECT_EQ(LocalFlags(h), static_cast<UINT>(LMEM_DISCARDABLE | 1));
  EXPECT_EQ(LocalHandle(p), h);
  EXPECT_FALSE(LocalUnlock(h));
  EXPECT_EQ(LocalSize(h), 12u);
  EXPECT_EQ(LocalReAlloc(h, 24, LMEM_ZEROINIT), h);
  EXPECT_EQ(LocalSize(h), 24u);
  EXPECT_EQ(LocalFree(h), nullptr);

  // Global and local memory are one pool, as on Windows.
  HLOCAL fixed = LocalAlloc(LPTR, 8);
  EXPECT_EQ(GlobalSize(fixed), 8u);
  EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST(Heaps, AllocateZeroReallocateAndFree) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetProcessHeap(), heap);

  auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 40));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 40));
  EXPECT_EQ(HeapSize(heap, 0, p), 40u);
  Fill(p, 40);

  // In place only: shrinking keeps the address, a large growth fails and changes nothing.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 20), p);
  SetLastError(0);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, kFarLarger), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(HeapSize(heap, 0, p), 20u);
  EXPECT_TRUE(Filled(p, 20));

  auto* q = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 1000));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(Filled(q, 20));
  EXPECT_TRUE(AllZero(q + 20, 980));
  EXPECT_TRUE(HeapFree(heap, 0, q));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));

  // Twice freed, never allocated, or the data of a moveable object: refused.
  int onStack = 0;
  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 4);
  void* moveableData = GlobalLock(moveable);
  for (void* bad : {static_cast<void*>(q), static_cast<void*>(&onStack), moveableData}) {
    SetLastError(0);
    EXPECT_FALSE(HeapFree(heap, 0, bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(HeapSize(heap, 0, bad), static_cast<SIZE_T>(-1));
    EXPECT_EQ(HeapReAlloc(heap, 0, bad, 8), nullptr);
  }
  GlobalFree(moveable);
}

TEST(Heaps, PrivateHeapsKeepTheirBlocksAndLimits) {
  HANDLE heap = HeapCreate(0, 0, 4096);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 3000);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 2000), nullptr);  // beyond the heap's maximum
  EXPECT_EQ(HeapReAlloc(heap, 0, a, 5000), nullptr);
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, a));  // a block of another heap
  EXPECT_TRUE(HeapFree(heap, 0, a));
  void* b = HeapAlloc(heap, 0, 4000);  // the room is back
  EXPECT_NE(b, nullptr);
  EXPECT_TRUE(HeapDestroy(heap));  // frees b with the heap

  int onStack = 0;
  for (HANDLE bad : {heap, static_cast<HANDLE>(&onStack)}) {
    SetLastError(0);
    EXPECT_EQ(HeapAlloc(bad, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(HeapDestroy(bad));
  }
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
  void* stillThere = HeapAlloc(GetProcessHeap(), 0, 8);
  EXPECT_NE(stillThere, nullptr);
  HeapFree(GetProcessHeap(), 0, stillThere);
}

TEST(Heaps, ThreadsAllocateAndFreeTogether) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        HGLOBAL h = GlobalAlloc(GHND, 16 + i % 64);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        p[0] = 1;
        GlobalUnlock(h);
        GlobalReAlloc(h, 200, GMEM_MOVEABLE);
        GlobalFree(h);
        void* b = HeapAlloc(GetProcessHeap(), 0, 32);
        HeapFree(GetProcessHeap(), 0, b);
      }
    });
  }
  for (auto& t : threads) t.join();
}

// Pages: a reservation commits in parts, each committed page zero-filled and answering its
// previous protection; decommitted pages lose their contents; an address the layer did not
// hand out, or a range past the reservation, is refused.
TEST(Pages, ReserveCommitProtectDecommitAndRelease) {
  const SIZE_T page = SIZE_T(sysconf(_SC_PAGESIZE));
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  DWORD old = 0;
  EXPECT_FALSE(VirtualProtect(base, page, PAGE_READONLY, &old)) << "not committed";
  EXPECT_EQ(VirtualAlloc(base + page + 5, 10, MEM_COMMIT, PAGE_READWRITE), base + page) << "whole pages";
  EXPECT_TRUE(AllZero(base + page, page));
  Fill(base + page, page);
  EXPECT_EQ(VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE), base + page);
  EXPECT_TRUE(Filled(base + page, page)) << "a committed page keeps its contents";
  EXPECT_TRUE(VirtualProtect(base + page, page, PAGE_EXECUTE_READ, &old));
  EXPECT_EQ(old, static_cast<DWORD>(PAGE_READWRITE));
  EXPECT_TRUE(VirtualProtect(base + page, page, PAGE_READWRITE, &old));
  EXPECT_EQ(old, static_cast<DWORD>(PAGE_EXECUTE_READ));
  EXPECT_TRUE(VirtualFree(base + page, page, MEM_DECOMMIT));
  EXPECT_EQ(VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE), base + page);
  EXPECT_TRUE(AllZero(base + page, page)) << "decommitted pages come back empty";

  const struct {
    void* at;
    SIZE_T bytes;
  } refused[] = {{base + 3 * page, 1}, {base + 2 * page, 2 * page}, {&old, 4}};
  for (const auto& r : refused) {
    EXPECT_EQ(VirtualAlloc(r.at, r.bytes, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), 487u);
  }
  EXPECT_EQ(VirtualAlloc(nullptr, page, MEM_COMMIT, 0x3), nullptr) << "not a page code";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(VirtualFree(base + page, 0, MEM_RELEASE)) << "a release names the reservation's start";
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE)) << "given back once";
  void* both = VirtualAlloc(nullptr, 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(both, nullptr);
  static_cast<unsigned char*>(both)[page - 1] = 1;
  EXPECT_TRUE(VirtualFree(both, 0, MEM_RELEASE));
}

}  // namespace memory_test
