// The shared allocator, the checked allocator and the byte operations.
#include "coresvc/fastmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows.h"
#include "win32/testhooks.h"

namespace fastmem_test {

// ---- Plain blocks ------------------------------------------------------------------

bool AllZero(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(FastMem, BlocksAreZeroFilledAndRememberTheirSize) {
  for (DWORD size : {0UL, 1UL, 7UL, 4096UL, 100000UL}) {
    void* p = fastmalloc(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(fastsize(p), size);
    EXPECT_TRUE(AllZero(p, size)) << size;
    std::memset(p, 0x5A, size);
    fastfree(p);
  }
  fastfree(nullptr);
  EXPECT_EQ(fastsize(nullptr), 0u);
  EXPECT_EQ(CheckMem(), 1);
}

TEST(FastMem, ImpossibleSizeGivesNull) {
  EXPECT_EQ(fastmalloc(0xFFFFFFFFUL), nullptr);
  EXPECT_EQ(fastmalloc(0xFFFFFFFDUL), nullptr);
}

TEST(FastMem, ReallocKeepsContentsAndZeroFillsTheTail) {
  BYTE* p = static_cast<BYTE*>(fastrealloc(nullptr, 8));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fastsize(p), 8u);
  EXPECT_TRUE(AllZero(p, 8));
  for (int i = 0; i < 8; ++i) p[i] = static_cast<BYTE>(i + 1);

  BYTE* grown = static_cast<BYTE*>(fastrealloc(p, 64));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(fastsize(grown), 64u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(grown[i], i + 1);
  EXPECT_TRUE(AllZero(grown + 8, 56));

  BYTE* shrunk = static_cast<BYTE*>(fastrealloc(grown, 3));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(fastsize(shrunk), 3u);
  EXPECT_EQ(shrunk[0], 1);
  EXPECT_EQ(shrunk[2], 3);

  // A failed reallocation leaves the old block as it was.
  EXPECT_EQ(fastrealloc(shrunk, 0xFFFFFFFFUL), nullptr);
  EXPECT_EQ(fastsize(shrunk), 3u);
  EXPECT_EQ(shrunk[1], 2);
  fastfree(shrunk);
}

TEST(FastMem, ByteOperations) {
  char text[] = "abcdefgh";
  lmemmov(text + 2, text, 5);  // overlapping, forwards
  EXPECT_STREQ(text, "ababcdeh");
  lmemmov(text, text + 1, 4);  // overlapping, backwards
  EXPECT_STREQ(text, "babccdeh");

  const BYTE high[] = {0x80}, low[] = {0x01};
  EXPECT_GT(lmemcmp(high, low, 1), 0);  // unsigned bytes
  EXPECT_LT(lmemcmp(low, high, 1), 0);
  EXPECT_EQ(lmemcmp("abcX", "abcY", 3), 0);
  EXPECT_EQ(lmemcmp(nullptr, nullptr, 0), 0);

  BYTE buffer[6] = {};
  lmemset(buffer + 1, 0x1F7, 4);  // only the low byte counts
  const BYTE expected[] = {0, 0xF7, 0xF7, 0xF7, 0xF7, 0};
  EXPECT_EQ(std::memcmp(buffer, expected, 6), 0);
  lmemset(nullptr, 0, 0);
  lmemmov(nullptr, nullptr, 0);
}

// ---- Checked blocks ----------------------------------------------------------------

std::vector<std::string> g_reports;
void Observe(const char* text, const char* file, int line) { g_reports.push_back(text); }

MemControlBlock Leading(const void* p) {
  MemControlBlock block;
  std::memcpy(&block, static_cast<const BYTE*>(p) - sizeof(MemControlBlock), sizeof block);
  return block;
}

MemControlBlock Trailing(const void* p, DWORD size) {
  MemControlBlock block;
  std::memcpy(&block, static_cast<const BYTE*>(p) + size, sizeof block);
  return block;
}

void PutField(void* at, size_t offset, DWORD value) { std::memcpy(static_cast<BYTE*>(at) + offset, &value, 4); }
DWORD GetField(const void* at, size_t offset) {
  DWORD value;
  std::memcpy(&value, static_cast<const BYTE*>(at) + offset, 4);
  return value;
}

class CheckedMem : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScanRate(0);
    previous_ = SetMemReportObserver(Observe);
    g_reports.clear();
    vrplat::headless::TakeMessageBoxLog();
    before_ = GetMemStats();
  }
  void TearDown() override {
    SetScanRate(0);
    SetMemReportObserver(previous_);
  }

  static std::vector<vrplat::headless::MessageBoxRecord> Boxes() { return vrplat::headless::TakeMessageBoxLog(); }

  MemStats before_;
  MemReportObserver previous_ = nullptr;
};

TEST_F(CheckedMem, AllocationAndReleaseAreAccounted) {
  BYTE* p = static_cast<BYTE*>(P_Malloc("alpha.cpp", 42, 10));
  ASSERT_NE(p, nullptr);
  MemStats after = GetMemStats();
  EXPECT_EQ(after.current - before_.current, 210);
  EXPECT_GE(after.maximum, after.current);
  EXPECT_EQ(after.allocations - before_.allocations, 1);
  EXPECT_EQ(after.histogram[3] - before_.histogram[3], 1);
  EXPECT_TRUE(AllZero(p, 10));

  MemControlBlock head = Leading(p), tail = Trailing(p, 10);
  EXPECT_EQ(head.size, 10);
  EXPECT_STREQ(head.file, "alpha.cpp");
  EXPECT_EQ(head.marker, MEMBLOCK_LIVE);
  EXPECT_EQ(head.scanned, 0u);
  EXPECT_EQ(head.line, 42);
  EXPECT_GE(head.slot, 0);
  EXPECT_EQ(std::memcmp(&head, &tail, sizeof head), 0);

  std::memset(p, 0x11, 10);
  P_Free("alpha.cpp", 50, p);
  after = GetMemStats();
  EXPECT_EQ(after.current, before_.current);
  EXPECT_EQ(after.frees - before_.frees, 1);
  EXPECT_EQ(after.errors, before_.errors);
  EXPECT_TRUE(g_reports.empty());
  // The freed block is kept aside: its bytes are 0xDE and both markers say freed.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0xDE);
  EXPECT_EQ(Leading(p).marker, MEMBLOCK_FREED);
  EXPECT_EQ(Trailing(p, 10).marker, MEMBLOCK_FREED);

  P_Free("alpha.cpp", 51, nullptr);
  EXPECT_EQ(GetMemStats().frees - before_.frees, 1);
}

TEST_F(CheckedMem, SizeHistogram) {
  struct Case {
    DWORD size;
    int counter;  // -1: not counted
  };
  const Case cases[] = {{0, -1}, {1, 0},      {2, 1},      {3, 1},      {4, 2},      {7, 2},
                        {8, 3},  {32768, 15}, {65535, 15}, {65536, 15}, {300000, 15}};
  for (const Case& c : cases) {
    MemStats start = GetMemStats();
    void* p = P_Malloc("h.cpp", 1, c.size);
    ASSERT_NE(p, nullptr);
    MemStats after = GetMemStats();
    for (int i = 0; i < MEMSTATS_HISTOGRAM; ++i)
      EXPECT_EQ(after.histogram[i] - start.histogram[i], i == c.counter ? 1 : 0) << c.size << " counter " << i;
    EXPECT_EQ(after.current - start.current, static_cast<LONG>(c.size + 200));
    P_Free("h.cpp", 2, p);
  }
}

TEST_F(CheckedMem, LongFileNameIsCut) {
  std::string name(120, 'f');
  void* p = P_Malloc(name.c_str(), 7, 4);
  MemControlBlock head = Leading(p);
  EXPECT_EQ(std::string(head.file), std::string(79, 'f'));
  P_Free("x.cpp", 8, p);
  void* q = P_Malloc(nullptr, 9, 4);  // no file name at all
  EXPECT_STREQ(Leading(q).file, "");
  P_Free(nullptr, 10, q);
  EXPECT_EQ(GetMemStats().errors, before_.errors);
}

TEST_F(CheckedMem, ByteAfterTheEndIsReportedByTheNextScan) {
  BYTE* p = static_cast<BYTE*>(P_Malloc("victim.cpp", 77, 16));
  int slot = Leading(p).slot;
  BYTE saved = p[16];
  p[16] ^= 0xFF;  // the trailing size's low byte
  EXPECT_TRUE(Boxes().empty());

  DoScanBlocks("scan.cpp", 5);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Mem Error");
  EXPECT_EQ(boxes[0].text,
            "in DoScanBlocks from scan.cpp:5\nblk " + std::to_string(slot) + ", from victim.cpp:77 has been hit");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_TASKMODAL));

  // A block is shown once, however often the scan finds it.
  DoScanBlocks("scan.cpp", 6);
  EXPECT_TRUE(Boxes().empty());

  p[16] = saved;
  P_Free("victim.cpp", 80, p);
  EXPECT_EQ(GetMemStats().errors, before_.errors);
}

TEST_F(CheckedMem, DamageAfterTheFirstScanIsReportedToo) {
  BYTE* p = static_cast<BYTE*>(P_Malloc("late.cpp", 3, 5));
  DoScanBlocks("scan.cpp", 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Leading(p).scanned, 1u);
  EXPECT_EQ(Trailing(p, 5).scanned, 1u);

  DWORD marker = GetField(p + 5, offsetof(MemControlBlock, marker));
  PutField(p + 5, offsetof(MemControlBlock, marker), 0);
  DoScanBlocks("scan.cpp", 2);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("from late.cpp:3 has been hit"), std::string::npos);

  PutField(p + 5, offsetof(MemControlBlock, marker), marker);
  P_Free("late.cpp", 4, p);
}

TEST_F(CheckedMem, DamagedLeadingBlockIsShownAsInfoDamaged) {
  BYTE* p = static_cast<BYTE*>(P_Malloc("lead.cpp", 1, 8));
  int slot = Leading(p).slot;
  BYTE* lead = p - sizeof(MemControlBlock);
  PutField(lead, offsetof(MemControlBlock, slot), 4999 - slot + 17);  // a slot that is not its own
  DoScanBlocks("scan.cpp", 9);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Info for block " + std::to_string(slot) + " has been damaged, beware...!");
  EXPECT_EQ(boxes[0].caption, "Mem Error");

  // Releasing it fails; it leaves the table, so later scans do not see it again.
  P_Free("lead.cpp", 2, p);
  EXPECT_EQ(GetMemStats().errors - before_.errors, 1);
  EXPECT_EQ(GetMemStats().frees, before_.frees);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "block num error\n");
  EXPECT_EQ(g_reports[1], "Tried to free a pointer pointing to garbage");
  DoScanBlocks("scan.cpp", 10);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CheckedMem, ScanRunsOnEveryKthOperation) {
  BYTE* victim = static_cast<BYTE*>(P_Malloc("v.cpp", 1, 4));
  victim[4] ^= 0xFF;
  SetScanRate(3);
  void* a = P_Malloc("op.cpp", 1, 4);  // 1st
  P_Free("op.cpp", 2, a);              // 2nd
  EXPECT_TRUE(Boxes().empty());
  void* b = P_Malloc("op.cpp", 3, 4);  // 3rd: scans
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("in malloc from op.cpp:3\n", 0), 0u) << boxes[0].text;

  BYTE* second = static_cast<BYTE*>(P_Malloc("w.cpp", 4, 4));  // 4th
  second[4] ^= 0xFF;
  P_Free("op.cpp", 5, b);  // 5th
  EXPECT_TRUE(Boxes().empty());
  P_Free("op.cpp", 6, nullptr);  // 6th: scans (a null release still counts)
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("in free from op.cpp:6\n", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("from w.cpp:4 has been hit"), std::string::npos);

  // Rate 0: no operation scans, while DoScanBlocks still does.
  SetScanRate(0);
  BYTE* third = static_cast<BYTE*>(P_Malloc("x.cpp", 7, 4));
  third[4] ^= 0xFF;
  for (int i = 0; i < 20; ++i) P_Free("op.cpp", 8, P_Malloc("op.cpp", 8, 1));
  EXPECT_TRUE(Boxes().empty());
  DoScanBlocks("scan.cpp", 9);
  EXPECT_EQ(Boxes().size(), 1u);

  for (BYTE* p : {victim, second, third}) {
    p[4] ^= 0xFF;
    P_Free("v.cpp", 10, p);
  }
  EXPECT_EQ(GetMemStats().errors, before_.errors);
}

// One kind of damage per case, and the message the release reports for it.
TEST_F(CheckedMem, ReleaseOfADamagedBlockIsRefused) {
  struct Case {
    const char* name;
    bool leading;  // damage in the leading (else the trailing) control block
    size_t offset;
    DWORD value;
    const char* message;
  };
  const Case cases[] = {
      {"trailing size", false, offsetof(MemControlBlock, size), 99, "size error\n"},
      {"leading size", true, offsetof(MemControlBlock, size), 1000000, "size error\n"},
      {"trailing slot", false, offsetof(MemControlBlock, slot), 4321, "block num error\n"},
      {"leading marker", true, offsetof(MemControlBlock, marker), 0, "Lower control block corrupt\n"},
      {"trailing marker", false, offsetof(MemControlBlock, marker), 7, "Upper control block corrupt\n"},
      {"leading marker freed", true, offsetof(MemControlBlock, marker), MEMBLOCK_FREED, "doubly freed block error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_reports.clear();
    MemStats start = GetMemStats();
    BYTE* p = static_cast<BYTE*>(P_Malloc("d.cpp", 1, 12));
    BYTE* at = c.leading ? p - sizeof(MemControlBlock) : p + 12;
    PutField(at, c.offset, c.value);
    std::memset(p, 0x33, 12);

    P_Free("d.cpp", 2, p);
    MemStats after = GetMemStats();
    EXPECT_EQ(after.errors - start.errors, 1);
    EXPECT_EQ(after.frees, start.frees);
    EXPECT_EQ(after.current - start.current, 212);  // still held
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0], c.message);
    EXPECT_EQ(g_reports[1], "Tried to free a pointer pointing to garbage");
    EXPECT_EQ(p[0], 0x33);  // not touched
    // Damage that a scan could still find was taken out of the table with it.
    DoScanBlocks("scan.cpp", 3);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(CheckedMem, DoubleFreeIsRecognised) {
  void* p = P_Malloc("twice.cpp", 1, 20);
  P_Free("twice.cpp", 2, p);
  P_Free("twice.cpp", 3, p);
  MemStats after = GetMemStats();
  EXPECT_EQ(after.frees - before_.frees, 1);
  EXPECT_EQ(after.errors - before_.errors, 1);
  EXPECT_EQ(after.current, before_.current);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "doubly freed block error\n");
  EXPECT_EQ(g_reports[1], "Tried to free a pointer pointing to garbage");
}

TEST_F(CheckedMem, LateDoubleFreeNeverReadsReleasedMemory) {
  // Freed blocks are kept aside only for a while (and very large ones not at all); a
  // second release after that is still refused, without reading what went back to the
  // heap (the address sanitizer would stop the test).
  void* big = P_Malloc("late.cpp", 1, 5u << 20);
  void* old = P_Malloc("late.cpp", 2, 16);
  P_Free("late.cpp", 3, big);
  P_Free("late.cpp", 4, old);
  // Of another size than `old`, so that the host allocator does not hand its address out again
  // (a block there would make the second release a plain double free).
  for (int i = 0; i < 300; ++i) P_Free("late.cpp", 5, P_Malloc("late.cpp", 5, 200));
  g_reports.clear();
  MemStats start = GetMemStats();
  P_Free("late.cpp", 6, big);
  P_Free("late.cpp", 7, old);
  MemStats after = GetMemStats();
  EXPECT_EQ(after.errors - start.errors, 2);
  EXPECT_EQ(after.frees, start.frees);
  EXPECT_EQ(after.current, start.current);
  ASSERT_EQ(g_reports.size(), 4u);
  EXPECT_EQ(g_reports[0], "Lower control block corrupt\n");
  EXPECT_EQ(g_reports[2], "Lower control block corrupt\n");
}

TEST_F(CheckedMem, ForeignPointerIsNotRead) {
  // A plain block has nothing of a checked block in front of it; reading there would
  // leave the allocation.
  void* plain = fastmalloc(8);
  P_Free("f.cpp", 1, plain);
  EXPECT_EQ(P_Realloc("f.cpp", 2, plain, 30), nullptr);
  MemStats after = GetMemStats();
  EXPECT_EQ(after.errors - before_.errors, 3);  // the release, the check and the failed reallocation
  ASSERT_EQ(g_reports.size(), 4u);
  EXPECT_EQ(g_reports[0], "Lower control block corrupt\n");
  EXPECT_EQ(g_reports[1], "Tried to free a pointer pointing to garbage");
  EXPECT_EQ(g_reports[3], "Reallocating bad memory block.");
  fastfree(plain);
}

TEST_F(CheckedMem, ReallocCopiesAndReleasesTheOldBlock) {
  BYTE* p = static_cast<BYTE*>(P_Realloc("r.cpp", 1, nullptr, 6));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetMemStats().allocations - before_.allocations, 1);
  std::memcpy(p, "abcdef", 6);

  BYTE* grown = static_cast<BYTE*>(P_Realloc("r.cpp", 2, p, 40));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::memcmp(grown, "abcdef", 6), 0);
  EXPECT_TRUE(AllZero(grown + 6, 34));
  EXPECT_EQ(Leading(grown).size, 40);
  EXPECT_EQ(Leading(grown).line, 2);
  MemStats after = GetMemStats();
  EXPECT_EQ(after.allocations - before_.allocations, 2);
  EXPECT_EQ(after.frees - before_.frees, 1);
  EXPECT_EQ(after.current - before_.current, 240);

  BYTE* shrunk = static_cast<BYTE*>(P_Realloc("r.cpp", 3, grown, 2));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(std::memcmp(shrunk, "ab", 2), 0);
  EXPECT_EQ(Trailing(shrunk, 2).size, 2);

  // A released block cannot be reallocated: the check and the reallocation both count.
  EXPECT_EQ(P_Realloc("r.cpp", 4, grown, 10), nullptr);
  after = GetMemStats();
  EXPECT_EQ(after.errors - before_.errors, 2);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "Lower control block corrupt\n");
  EXPECT_EQ(g_reports[1], "Reallocating bad memory block.");

  P_Free("r.cpp", 5, shrunk);
  EXPECT_EQ(GetMemStats().current, before_.current);
}

TEST_F(CheckedMem, ImpossibleSizeIsOutOfMemory) {
  EXPECT_EQ(P_Malloc("big.cpp", 1, 0xFFFFFFF0UL), nullptr);
  EXPECT_EQ(P_Malloc("big.cpp", 2, 0x7FFFFFF0UL), nullptr);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "Not enough memory.");
  MemStats after = GetMemStats();
  EXPECT_EQ(after.allocations, before_.allocations);
  EXPECT_EQ(after.current, before_.current);

  // A failed growth leaves the old block as it was.
  BYTE* p = static_cast<BYTE*>(P_Malloc("big.cpp", 3, 4));
  p[0] = 9;
  EXPECT_EQ(P_Realloc("big.cpp", 4, p, 0xFFFFFFF0UL), nullptr);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(Leading(p).marker, MEMBLOCK_LIVE);
  P_Free("big.cpp", 5, p);
  EXPECT_EQ(GetMemStats().frees - before_.frees, 1);
}

TEST_F(CheckedMem, BlockBeyondTheTableGetsSlotMinusOne) {
  std::vector<BYTE*> blocks;
  for (int i = 0; i < MEMBLOCK_TABLE_SIZE; ++i) {
    blocks.push_back(static_cast<BYTE*>(P_Malloc("many.cpp", i, 1)));
    ASSERT_EQ(Leading(blocks.back()).slot, i);  // the table is empty between tests
  }
  BYTE* extra = static_cast<BYTE*>(P_Malloc("extra.cpp", 1, 3));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(Leading(extra).slot, -1);
  EXPECT_EQ(Trailing(extra, 3).slot, -1);

  // Out of the table, out of the scans.
  extra[3] ^= 0xFF;
  DoScanBlocks("scan.cpp", 1);
  EXPECT_TRUE(Boxes().empty());
  extra[3] ^= 0xFF;

  // A freed entry is the lowest free one for the next block.
  P_Free("many.cpp", 2, blocks[1234]);
  BYTE* again = static_cast<BYTE*>(P_Malloc("again.cpp", 1, 1));
  EXPECT_EQ(Leading(again).slot, 1234);
  blocks[1234] = again;

  P_Free("extra.cpp", 2, extra);
  for (BYTE* p : blocks) P_Free("many.cpp", 3, p);
  MemStats after = GetMemStats();
  EXPECT_EQ(after.errors, before_.errors);
  EXPECT_EQ(after.current, before_.current);
  EXPECT_EQ(after.frees - before_.frees, MEMBLOCK_TABLE_SIZE + 2);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(CheckedMem, CheckMemAnswersWhatTheScanFinds) {
  // Sound blocks pass; a damaged trailing or leading block fails the check for as long as the
  // damage lasts, though the scan shows each block only once; the scan schedule stays as set.
  BYTE* p = static_cast<BYTE*>(P_Malloc("check.cpp", 1, 6));
  BYTE* q = static_cast<BYTE*>(P_Malloc("check.cpp", 2, 6));
  EXPECT_EQ(CheckMem(), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Leading(p).scanned, 1u);  // the check is the table scan

  p[6] ^= 0xFF;
  EXPECT_EQ(CheckMem(), 0);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("in CheckMem from ", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("from check.cpp:1 has been hit"), std::string::npos);
  EXPECT_EQ(CheckMem(), 0);  // still damaged, shown already
  EXPECT_TRUE(Boxes().empty());
  p[6] ^= 0xFF;
  EXPECT_EQ(CheckMem(), 1);

  BYTE* lead = q - sizeof(MemControlBlock);
  DWORD marker = GetField(lead, offsetof(MemControlBlock, marker));
  PutField(lead, offsetof(MemControlBlock, marker), 0);
  EXPECT_EQ(CheckMem(), 0);
  EXPECT_EQ(Boxes().size(), 1u);
  PutField(lead, offsetof(MemControlBlock, marker), marker);
  EXPECT_EQ(CheckMem(), 1);

  // With rate 2 the second operation scans, CheckMem in between or not.
  BYTE* r = static_cast<BYTE*>(P_Malloc("check.cpp", 3, 6));
  SetScanRate(2);
  P_Free("op.cpp", 1, nullptr);
  EXPECT_EQ(CheckMem(), 1);
  r[6] ^= 0xFF;
  P_Free("op.cpp", 2, nullptr);  // the second operation: scans
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("in free from op.cpp:2\n", 0), 0u) << boxes[0].text;
  SetScanRate(0);
  r[6] ^= 0xFF;

  P_Free("check.cpp", 4, p);
  P_Free("check.cpp", 5, q);
  P_Free("check.cpp", 6, r);
  EXPECT_EQ(GetMemStats().errors, before_.errors);
}

TEST_F(CheckedMem, ReportsAreSafeWithDamagedNames) {
  // The listings read a block's name within its own field, terminated or not.
  BYTE* p = static_cast<BYTE*>(P_Malloc("n.cpp", 1, 4));
  std::memset(p - sizeof(MemControlBlock) + offsetof(MemControlBlock, file), 'z', MEMBLOCK_FILE_CHARS);
  std::memset(p + 4 + offsetof(MemControlBlock, file), 'z', MEMBLOCK_FILE_CHARS);
  p[4] ^= 0xFF;
  DumpBlockStats();
  PrintMemStats();
  DoScanBlocks("scan.cpp", 1);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(", from " + std::string(79, 'z') + ":1 has been hit"), std::string::npos);
  p[4] ^= 0xFF;
  P_Free("n.cpp", 2, p);
  EXPECT_EQ(GetMemStats().errors, before_.errors);
}

}  // namespace fastmem_test
