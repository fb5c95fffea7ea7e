// The shared record tables: slots and overflow, walks, backing files, and a second process.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "printhost/sharedtable.h"
#include "testsupport/child.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace tables_test {

using printhost::SharedTable;
using printhost::SharedTableOptions;

// Checks a shared table both through its calls and through the raw bytes of its mapping: a header
// of 28 bytes, an optional extra area, then slots of a 4-byte word and a record. Plain gives each
// table object names of its own, so that tests do not meet in one mapping. Word reads past the
// accessors, and TakeAll empties the table it looks at. Two tests fork a child to see the mapping
// from another process, and the BackingFile fixture adds a file and a registry value that outlive
// the table.
SharedTableOptions Plain(const char* name, uint32_t capacity, uint16_t perBlock) {
  SharedTableOptions o;
  o.mappingName = std::string("PhTest") + name + "Object";
  o.mutexName = std::string("PhTest") + name + "Mutex";
  o.recordLength = 4;
  o.capacity = capacity;
  o.perBlock = perBlock;
  o.initialise = true;
  return o;
}

// Copied bytewise since an offset need not be aligned: after an extra area of six bytes the first
// slot starts at byte 34.
uint32_t Word(const SharedTable& t, size_t offset) {
  uint32_t w;
  std::memcpy(&w, t.View() + offset, 4);
  return w;
}

// Runs until Take answers false, so the table is empty afterwards and a test that goes on must put
// records again.
std::vector<uint32_t> TakeAll(SharedTable& t) {
  std::vector<uint32_t> out;
  uint32_t v;
  while (t.Take(&v)) out.push_back(v);
  return out;
}

TEST(SharedTables, FullTableWithoutOverflowKeepsTheNewestInOrder) {
  SharedTable t;
  // With no records per block there is no overflow chain. The fourth and fifth Put still answer
  // true, and push out 1 and 2.
  ASSERT_TRUE(t.Open(Plain("Keep", 3, 0)));
  EXPECT_EQ(Word(t, 8), 3u);
  EXPECT_EQ(Word(t, 12), 1u);  // change counter starts at 1
  for (uint32_t v = 1; v <= 5; ++v) ASSERT_TRUE(t.Put(&v));
  EXPECT_EQ(t.Count(), 3u);
  // The counter started at 1 and moved with each of the five Puts, including the two that dropped
  // a record.
  EXPECT_EQ(Word(t, 12), 6u);
  EXPECT_EQ(TakeAll(t), (std::vector<uint32_t>{3, 4, 5}));
  // freed slots carry the fill byte, word and record
  const uint8_t* slot = t.View() + 28;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(slot[i], 0x50) << i;
}

TEST(SharedTables, HeaderWordsSitAtTheirBytes) {
  SharedTableOptions o = Plain("Header", 2, 0);
  o.kind = 1536;
  o.extra = 6;
  SharedTable t;
  ASSERT_TRUE(t.Open(o));
  uint32_t v = 0xA1B2C3D4;
  ASSERT_TRUE(t.Put(&v));
  struct Expected {
    size_t offset;
    uint32_t value;
  } words[] = {{0, 1536}, {4, 1}, {8, 2}, {12, 2}, {16, 6}, {20, 0}, {24, 0}};
  // After one Put the count at byte 4 is 1 and the change counter at byte 12 has gone from 1 to 2;
  // byte 16 holds the length of the extra area.
  for (const Expected& w : words) EXPECT_EQ(Word(t, w.offset), w.value) << "offset " << w.offset;
  EXPECT_EQ(t.Extra(), t.View() + 28);
  // the first slot follows the extra area: its word 0, then the record
  EXPECT_EQ(Word(t, 28 + 6), 0u);
  // The extra area is not padded: six bytes put the slot's word at 34 and its record at 38.
  EXPECT_EQ(Word(t, 28 + 6 + 4), 0xA1B2C3D4u);
}

TEST(SharedTables, OverflowChainGrowsAndTakeRefillsFromItsOldest) {
  SharedTable t;
  ASSERT_TRUE(t.Open(Plain("Chain", 2, 3)));
  for (uint32_t v = 1; v <= 9; ++v) ASSERT_TRUE(t.Put(&v));
  EXPECT_EQ(Word(t, 4), 2u);  // two in the slots, seven in three blocks of the chain
  EXPECT_EQ(t.Count(), 9u);
  uint32_t v = 0;
  ASSERT_TRUE(t.Take(&v));
  EXPECT_EQ(v, 1u);
  uint32_t second;
  // Byte 40 is the record of the second slot: header 28, one whole slot of 8, then the word of 4.
  // Taking 1 moved 2 into the first slot and made this one free.
  std::memcpy(&second, t.View() + 28 + 8 + 4, 4);
  EXPECT_EQ(second, 3u) << "the last slot is refilled from the chain's oldest record";
  EXPECT_EQ(TakeAll(t), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(t.Take(nullptr));
}

TEST(SharedTables, WalkRemovesStopsAndContinuesIntoTheChain) {
  SharedTable t;
  ASSERT_TRUE(t.Open(Plain("Walk", 3, 3)));
  for (uint32_t v = 1; v <= 7; ++v) t.Put(&v);
  std::vector<uint32_t> seen;
  // remove the even ones, slots and chain alike; indexes continue into the chain
  int answer = t.Walk([&](uint8_t* record, uint32_t index) {
    uint32_t v;
    std::memcpy(&v, record, 4);
    // Index and value in one number: 204 is the value 4 met at index 2. After a removal the next
    // record moves into the freed place, so 5 is also met at index 2 and 205 follows.
    seen.push_back(index * 100 + v);
    return v % 2 == 0 ? printhost::kWalkRemove : printhost::kWalkGoOn;
  });
  EXPECT_EQ(answer, printhost::kWalkEnd);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 102, 103, 204, 205, 306, 307}));
  EXPECT_EQ(TakeAll(t), (std::vector<uint32_t>{1, 3, 5, 7}));

  for (uint32_t v = 1; v <= 4; ++v) t.Put(&v);
  // An answer of 4 ends the walk and leaves the record where it is. The 7 below ends it too but
  // removes the record, which is why 2 is gone from the list after it.
  EXPECT_EQ(t.Walk([](uint8_t* record, uint32_t) { return record[0] == 2 ? 4 : 2; }), 4);
  EXPECT_EQ(t.Walk([](uint8_t* record, uint32_t) { return record[0] == 2 ? 7 : 2; }), 7);
  EXPECT_EQ(TakeAll(t), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(t.Walk([](uint8_t*, uint32_t) { return 2; }), printhost::kWalkEnd) << "an empty table walks to its end";
}

TEST(SharedTables, PrivateListWalkOfAnEmptyListAnswersZero) {
  printhost::OverflowChain list;
  // Records of 4 bytes, three to a block, so four records take two blocks and the fourth stands
  // alone in the second.
  list.Reset(4, 3);
  // A chain without records answers 0, unlike a table, whose walk answers kWalkEnd when empty.
  EXPECT_EQ(list.Walk([](uint8_t*, uint32_t) { return 2; }, 0, true, nullptr), 0);
  for (uint32_t v = 1; v <= 4; ++v) list.Append(&v);
  EXPECT_EQ(list.BlockCount(), 2u);
  list.Walk([](uint8_t* r, uint32_t) { return r[0] == 4 ? printhost::kWalkRemove : 2; }, 0, true, nullptr);
  EXPECT_EQ(list.BlockCount(), 1u) << "a block that became empty is freed";
  EXPECT_EQ(list.Count(), 3u);
}

TEST(SharedTables, HeaderWordsOfAnotherProcessAreNotTrustedBeyondTheMapping) {
  // a mapping whose count word claims more records than it has slots
  HANDLE small =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 28 + 2 * 8, "PhTestBadCountObject");
  ASSERT_NE(small, nullptr);
  uint8_t* bytes = static_cast<uint8_t*>(MapViewOfFile(small, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  // Kind, count, capacity, change counter and extra length, in the order of the header. The
  // mapping has room for the two slots it names, but not for 99 records.
  const uint32_t header[5] = {0, 99, 2, 1, 0};
  std::memcpy(bytes, header, sizeof(header));
  SharedTable t;
  // The mapping already exists, so Open takes the header as it stands; the count is then held to
  // the capacity of 2 when it is read.
  ASSERT_TRUE(t.Open(Plain("BadCount", 2, 0)));
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(TakeAll(t).size(), 2u);
  t.Close();
  // a mapping whose capacity word claims more slots than its bytes hold is refused
  HANDLE tiny = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 40, "PhTestBadSizeObject");
  uint8_t* tinyBytes = static_cast<uint8_t*>(MapViewOfFile(tiny, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  // 1000 slots of 8 bytes would end far past a mapping that was asked for with 40 bytes.
  const uint32_t claims[5] = {0, 0, 1000, 1, 0};
  std::memcpy(tinyBytes, claims, sizeof(claims));
  EXPECT_FALSE(t.Open(Plain("BadSize", 2, 0)));
  UnmapViewOfFile(bytes);
  UnmapViewOfFile(tinyBytes);
  CloseHandle(small);
  CloseHandle(tiny);
}

TEST(SharedTables, ClosedTableDoesNothing) {
  SharedTable t;
  // No call may reach for the view here, as there is none: each answers the value for nothing done
  // or nothing there.
  uint32_t v = 1;
  EXPECT_FALSE(t.Put(&v));
  EXPECT_FALSE(t.Take(&v));
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_EQ(t.Walk([](uint8_t*, uint32_t) { return 2; }), 0);
  EXPECT_EQ(t.Extra(), nullptr);
}

TEST(SharedTables, SecondProcessNeverReinitialisesTheMapping) {
  SharedTable t;
  ASSERT_TRUE(t.Open(Plain("Second", 4, 0)));
  uint32_t v = 42;
  t.Put(&v);
  pid_t child = testsupport::ForkChild([&]() -> int {
    SharedTable other;
    // The options ask for initialising as the parent's did, yet the record put by the parent must
    // still be there. Each exit code names the step that failed.
    if (!other.Open(Plain("Second", 4, 0)) || other.Created()) _exit(2);
    if (other.Count() != 1) _exit(3);
    uint32_t w = 43;
    other.Put(&w);
    // Closed by hand, because _exit runs no destructors.
    other.Close();
    _exit(0);
  });
  EXPECT_EQ(testsupport::WaitChild(child), 0);
  EXPECT_EQ(TakeAll(t), (std::vector<uint32_t>{42, 43}));
}

// Run by the test below in a process of another user: answers 0 when the mapping stays closed,
// by its name and by the host objects of the first user's namespace themselves.
TEST(SharedTables, DISABLED_ProbeAsAnotherUser) {
  HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "PhTestPrivateObject");
  if (m) _exit(1);
  DIR* folder = opendir("/dev/shm");
  // Without this folder there are no host objects to look at, so the probe has nothing to report.
  if (!folder) _exit(0);
  int seen = 0;
  while (dirent* e = readdir(folder)) {
    if (std::strncmp(e->d_name, "vandrel-u0-", 11) != 0) continue;
    ++seen;
    int fd = open((std::string("/dev/shm/") + e->d_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) _exit(2);
  }
  closedir(folder);
  // Seeing no object at all answers 3, so the probe cannot succeed by searching for the wrong
  // names.
  _exit(seen > 0 ? 0 : 3);
}

TEST(SharedTables, AnotherUsersProcessCannotOpenTheMapping) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  SharedTable t;
  ASSERT_TRUE(t.Open(Plain("Private", 1, 0)));
  char self[4096] = {};
  // readlink writes no closing zero; the zeroed array and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  pid_t child = testsupport::ForkChild([&]() -> int {
    // The group goes first, since a process that has given up its user may no longer change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(97);
    // The program is started anew because a forked child would still have the parent's mapping in
    // its memory.
    execl(self, self, "--gtest_filter=SharedTables.DISABLED_ProbeAsAnotherUser", "--gtest_also_run_disabled_tests",
          static_cast<char*>(nullptr));
    _exit(127);
  });
  const int answer = testsupport::WaitChild(child);
  ASSERT_TRUE(answer >= 0 && answer < 128) << "the probe ended by a signal";
  if (answer == 97 || answer == 127) GTEST_SKIP() << "cannot run as another user here";
  EXPECT_NE(answer, 1) << "another user opened the mapping by its name";
  EXPECT_NE(answer, 2) << "another user opened a host object of the user's namespace";
  EXPECT_EQ(answer, 0) << "the probe saw no object of the user's namespace";
}

class BackingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table's path is kept in the registry, so a value left by an earlier run would lead to an
    // old file. The reload makes the process forget what it has read already.
    unlink(vrplat::RegistryFilePath().c_str());
    vrplat::RegistryReload();
  }
  SharedTableOptions Options(uint32_t capacity) {
    SharedTableOptions o = Plain("File", capacity, 0);
    o.fileName = "PHTEST.{PB";
    o.root = HKEY_CURRENT_USER;
    o.key = "Software\\PhTest\\Files";
    o.pathValue = "Path";
    o.kind = 1536;
    o.recordLength = 8;
    o.initialise = false;
    return o;
  }
  // A file that cannot be opened gives empty text, so the size checks fail rather than the read.
  static std::string ReadAll(const std::string& path) {
    std::string bytes;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
  }
};

TEST_F(BackingFile, IsMadeKeptAndRecreatedWhenItsCapacityDiffers) {
  std::string path;
  {
    // The scope closes the table before its file is read back or opened with another capacity.
    SharedTable t;
    ASSERT_TRUE(t.Open(Options(3)));
    path = t.BackingPath();
    uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    t.Put(record);
  }
  std::string bytes = ReadAll(path);
  // The header and three slots, each a word of 4 bytes and a record of 8.
  ASSERT_EQ(bytes.size(), 28u + 3 * 12);
  EXPECT_EQ(uint8_t(bytes[0]), 0x00);
  EXPECT_EQ(uint8_t(bytes[1]), 0x06);  // kind 1536
  EXPECT_EQ(bytes[4], 1);              // one record survives the end of every process
  // The record of the second slot, which was not used, holds the fill byte.
  EXPECT_EQ(uint8_t(bytes[28 + 12 + 4]), 0x50);
  {
    SharedTable t;
    ASSERT_TRUE(t.Open(Options(3)));
    EXPECT_EQ(t.Count(), 1u) << "the same capacity keeps the content";
  }
  {
    SharedTable t;
    ASSERT_TRUE(t.Open(Options(5)));
    EXPECT_EQ(t.Count(), 0u) << "another capacity re-creates the file";
    EXPECT_EQ(Word(t, 8), 5u);
  }
  EXPECT_EQ(ReadAll(path).size(), 28u + 5 * 12);
}

}  // namespace tables_test
