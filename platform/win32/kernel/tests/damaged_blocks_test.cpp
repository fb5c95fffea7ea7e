// Resource blocks that a damaged library holds: VRRESBLK.DLL exports a block that the test
// writes, and the resource calls read it through the module loader as any library's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "vrplat/lebytes.h"

namespace damaged_blocks_test {

struct Block {
  std::vector<BYTE> data;
  void Word(WORD v) { vrplat::le::Append16(data, v); }
  void Dword(DWORD v) { vrplat::le::Append32(data, v); }
  void Put32(size_t at, DWORD v) { vrplat::le::Put32(data.data() + at, v); }
};

// A sound block: RCDATA 1 ("abcd") and a string table (block 1: string 1 is "Hi"),
// then a name "X" that no entry uses.
Block Sound() {
  Block b;
  b.data = {'V', 'R', 'E', 'S'};
  b.Word(1);
  b.Word(16);
  b.Dword(2);
  b.Dword(0);  // the block's size, set below
  // Entries: RT_STRING 1 at 56, RT_RCDATA 1 at 92 (sorted by type).
  for (DWORD entry : {6u, 10u}) {
    b.Dword(entry);
    b.Dword(1);
    b.Dword(0);
    b.Dword(entry == 6 ? 56 : 92);
    b.Dword(entry == 6 ? 36 : 4);
  }
  // The string table: 16 counted strings, the second one "Hi".
  b.Word(0);
  b.Word(2);
  b.Word('H');
  b.Word('i');
  for (int i = 2; i < 16; ++i) b.Word(0);
  for (char c : std::string("abcd")) b.data.push_back(static_cast<BYTE>(c));
  b.Word(1);  // a name "X" at 96
  b.Word('X');
  b.Put32(12, static_cast<DWORD>(b.data.size()));
  return b;
}

class DamagedBlocks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadLibraryA("VRRESBLK.DLL"); }
  void SetUp() override { ASSERT_NE(module_, nullptr) << GetLastError(); }
  void TearDown() override { Hold(Block{}); }

  static void Hold(const Block& b) {
    auto* data = reinterpret_cast<BYTE*>(GetProcAddress(module_, "VrResourceData"));
    auto* size = reinterpret_cast<DWORD*>(GetProcAddress(module_, "VrResourceSize"));
    ASSERT_TRUE(data && size);
    ASSERT_LE(b.data.size(), 16384u);
    std::memset(data, 0, 16384);
    if (!b.data.empty()) std::memcpy(data, b.data.data(), b.data.size());
    *size = static_cast<DWORD>(b.data.size());
  }

  static HMODULE module_;
};
HMODULE DamagedBlocks::module_ = nullptr;

// Each damage is refused with a clear error; the sound block reads.
TEST_F(DamagedBlocks, DamageIsRefusedAndNothingOutsideTheBlockIsRead) {
  struct Case {
    const char* what;
    size_t at;  // a DWORD of the block to change, or 0 for none
    DWORD value;
    DWORD rcdata;  // error of FindResourceA(1, RT_RCDATA), 0 when it is found
    DWORD string;  // error of FindResourceA(1, RT_STRING), 0 when it is found
  } cases[] = {
      {"sound", 0, 0, 0, 0},
      {"count past the block", 8, 1000, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
      {"size field past the block", 12, 4096, ERROR_INVALID_DATA, ERROR_INVALID_DATA},
      {"payload past the block", 16 + 20 + 12, 200, ERROR_INVALID_DATA, 0},
      {"payload longer than the block", 16 + 20 + 16, 0xFFFFFFF0u, ERROR_INVALID_DATA, 0},
      {"payload at an odd offset", 16 + 20 + 12, 93, ERROR_INVALID_DATA, 0},
      {"string table off a multiple of 4", 16 + 12, 58, 0, ERROR_INVALID_DATA},
      // The directory is out of order too: nothing of the type is found.
      {"type named outside the block", 16, 0x80000000u | 5000, ERROR_RESOURCE_TYPE_NOT_FOUND,
       ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    Block b = Sound();
    if (c.at) b.Put32(c.at, c.value);
    Hold(b);
    SetLastError(0);
    HRSRC info = FindResourceA(module_, MAKEINTRESOURCEA(1), RT_RCDATA);
    EXPECT_EQ(info == nullptr, c.rcdata != 0) << c.what;
    EXPECT_EQ(GetLastError(), c.rcdata) << c.what;
    if (info) {
      auto* bytes = static_cast<const char*>(LockResource(LoadResource(module_, info)));
      ASSERT_NE(bytes, nullptr) << c.what;
      EXPECT_EQ(std::string(bytes, SizeofResource(module_, info)), "abcd") << c.what;
    }
    SetLastError(0);
    info = FindResourceA(module_, MAKEINTRESOURCEA(1), RT_STRING);
    EXPECT_EQ(info == nullptr, c.string != 0) << c.what;
    EXPECT_EQ(GetLastError(), c.string) << c.what;
    // A payload's words are read where they stand.
    if (info) EXPECT_EQ(reinterpret_cast<uintptr_t>(LoadResource(module_, info)) % 4, 0u) << c.what;
  }
}

// Enumeration over a block whose names point outside it stops with an error; a name that
// the block holds is handed out as text.
TEST_F(DamagedBlocks, EnumerationChecksEveryName) {
  Block b = Sound();
  b.Put32(16 + 20 + 4, 0x80000000u | 96);  // RCDATA named "X"
  Hold(b);
  std::vector<std::string> names;
  auto collect = [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) -> BOOL {
    auto* out = reinterpret_cast<std::vector<std::string>*>(param);
    out->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name);
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceNamesA(module_, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names, std::vector<std::string>{"X"});
  EXPECT_NE(FindResourceA(module_, "x", RT_RCDATA), nullptr);

  b.Put32(16 + 20 + 4, 0x80000000u | 99);  // the name's length runs past the block
  Hold(b);
  names.clear();
  SetLastError(0);
  EXPECT_FALSE(EnumResourceNamesA(module_, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(FindResourceA(module_, "X", RT_RCDATA), nullptr);
}

}  // namespace damaged_blocks_test
