// Resource strings from the system's resource library VRRES09.DLL and the test library
// VRRESTST.DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/resmodules.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/resource.h"

namespace loadstring_test {

// The base fixture supplies the module handles system_ and test_ that every test here loads from.
class LoadStringTest : public vrtest::ResourceModulesTest {};

TEST_F(LoadStringTest, SystemStringsOfTheRuntimeServices) {
  char text[64];
  // The result counts characters without the terminator, so "Confirmation" gives 12.
  EXPECT_EQ(LoadStringA(system_, 26330, text, sizeof text), 12);
  EXPECT_STREQ(text, "Confirmation");
  // The old-Windows warning and its caption exist.
  EXPECT_GT(LoadStringA(system_, 25250, text, sizeof text), 0);
  EXPECT_GT(LoadStringA(system_, 25251, text, sizeof text), 0);
}

TEST_F(LoadStringTest, StringsAtTheEdgesOfTheirBlocks) {
  struct Case {
    UINT id;
    const char* text;
  };
  // Ids 0 and 15 share block 1; 16 opens block 2, whose German version is not chosen
  // when any language will do.
  for (const Case& c : {Case{0, "zero"}, Case{15, "fifteen"}, Case{16, "sixteen"}}) {
    char a[32];
    char16_t w[32];
    EXPECT_EQ(LoadStringA(test_, c.id, a, sizeof a), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(a, c.text);
    // The wide size is in characters, not bytes: sizeof w would be 64 and claim twice the room
    // there is.
    EXPECT_EQ(LoadStringW(test_, c.id, w, 32), static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(std::u16string(w), std::u16string(c.text, c.text + std::strlen(c.text)));
  }
}

TEST_F(LoadStringTest, TruncatesToTheBufferAndEndsTheText) {
  const std::string full = "0123456789abcdefghijklmnopqrstuvwxyz";  // string 19
  // Size 1 has room for the terminator alone, 36 is one short of the whole text, 37 fits it
  // exactly and 100 leaves room over.
  for (int size : {1, 2, 5, 36, 37, 100}) {
    SCOPED_TRACE("size " + std::to_string(size));
    // One place goes to the terminator: size 5 gives 4 ("0123"), 36 gives 35 (the "z" is lost), 37
    // and 100 both give 36.
    int expected = std::min(size - 1, static_cast<int>(full.size()));
    char a[128];
    // The fill makes the check of a[size] below meaningful; the array must stay longer than the
    // largest size tried, as a[100] is read.
    std::memset(a, 'X', sizeof a);
    EXPECT_EQ(LoadStringA(test_, 19, a, size), expected);
    EXPECT_EQ(std::string(a), full.substr(0, static_cast<size_t>(expected)));
    EXPECT_EQ(a[size], 'X') << "nothing written past the buffer";

    char16_t w[128];
    std::fill(std::begin(w), std::end(w), u'X');
    EXPECT_EQ(LoadStringW(test_, 19, w, size), expected);
    EXPECT_EQ(std::u16string(w), std::u16string(full.begin(), full.begin() + expected));
    EXPECT_EQ(w[size], u'X');
  }
  // Size 0: nothing is written to a narrow buffer.
  char a[4] = {'X', 'X', 'X', 'X'};
  EXPECT_EQ(LoadStringA(test_, 19, a, 0), 0);
  EXPECT_EQ(a[0], 'X');
}

TEST_F(LoadStringTest, WideSizeZeroGivesAPointerToTheResourceText) {
  LPCWSTR text = nullptr;
  // With size 0 the buffer argument is taken as the address of a pointer to fill in, hence the
  // cast of &text.
  int length = LoadStringW(test_, 19, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_EQ(length, 36);
  ASSERT_NE(text, nullptr);
  // The length is passed because strings in a resource block are counted and need not end in a
  // null.
  EXPECT_EQ(std::u16string(text, 36), u"0123456789abcdefghijklmnopqrstuvwxyz");
  const BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(vrplat::ModuleResourceData(test_, &block, &size));
  auto* p = reinterpret_cast<const BYTE*>(text);
  // 36 UTF-16 units take 72 bytes, so the last one must end within the block.
  EXPECT_TRUE(p >= block && p + 72 <= block + size) << "inside the library's block";

  // A start value other than null shows that the failed call itself clears the pointer.
  text = reinterpret_cast<LPCWSTR>(1);
  EXPECT_EQ(LoadStringW(test_, 12345, reinterpret_cast<LPWSTR>(&text), 0), 0);
  EXPECT_EQ(text, nullptr);
}

TEST_F(LoadStringTest, MissingAndEmptyStringsGiveAnEmptyText) {
  // 1: an empty slot of an existing block; 17: written as ""; 12345: no block; 65535: the
  // last id; the program itself has no strings at all.
  struct Case {
    HMODULE module;
    UINT id;
    DWORD error;
  };
  // 70000 lies beyond the 16-bit ids and must fail like any missing one. A module without any
  // strings gives a different error from one that merely lacks the id.
  const Case cases[] = {
      {test_, 1, ERROR_RESOURCE_NAME_NOT_FOUND},     {test_, 17, ERROR_RESOURCE_NAME_NOT_FOUND},
      {test_, 12345, ERROR_RESOURCE_NAME_NOT_FOUND}, {test_, 65535, ERROR_RESOURCE_NAME_NOT_FOUND},
      {test_, 70000, ERROR_RESOURCE_NAME_NOT_FOUND}, {nullptr, 0, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    char a[8] = "stale";
    char16_t w[8] = u"stale";
    // Cleared on each pass so that an error left by the previous case cannot satisfy the check,
    // which comes before the wide call can set its own.
    SetLastError(0);
    EXPECT_EQ(LoadStringA(c.module, c.id, a, sizeof a), 0);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_STREQ(a, "");
    EXPECT_EQ(LoadStringW(c.module, c.id, w, 8), 0);
    EXPECT_EQ(w[0], u'\0');
  }
  // String 0 exists ("zero"), so the failure comes from the null buffer and not from the id.
  EXPECT_EQ(LoadStringA(test_, 0, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(LoadStringTest, TextsOutsideAsciiConvertToWindows1252) {
  char a[64];
  char16_t w[64];
  // Written with \x escapes of Windows-1252 in the source.
  EXPECT_EQ(LoadStringA(test_, 18, a, sizeof a), 16);
  // Each character is one byte in Windows-1252, so the narrow and wide lengths agree.
  EXPECT_STREQ(a, "Caf\xE9 \x80 5 \x96 na\xEFve");
  EXPECT_EQ(LoadStringW(test_, 18, w, 64), 16);
  EXPECT_EQ(std::u16string(w), u"Café € 5 – naïve");
  // Written in UTF-8 in the source.
  EXPECT_EQ(LoadStringA(test_, 40, a, sizeof a), 18);
  // The literal is split after \xDF because the "e" that follows is a hex digit and would be read
  // as part of the escape.
  EXPECT_STREQ(a,
               "Gr\xFC\xDF"
               "e \x96 \x93quoted\x94 \x80");
  EXPECT_EQ(LoadStringW(test_, 40, w, 64), 18);
  EXPECT_EQ(std::u16string(w), u"Grüße – “quoted” €");
}

}  // namespace loadstring_test
