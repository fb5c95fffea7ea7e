// OLE automation strings: layout, lengths with embedded zeros and odd byte counts,
// reallocation, and what freeing accepts.
#include <gtest/gtest.h>
#include <cstring>
#include <windows.h>

namespace bstr_test {

DWORD PrefixOf(BSTR string) {
  DWORD count;
  std::memcpy(&count, reinterpret_cast<const BYTE*>(string) - 4, 4);
  return count;
}

TEST(Bstr, LayoutAndLengths) {
  BSTR text = SysAllocString(u"Vandrel");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 7u);
  EXPECT_EQ(SysStringByteLen(text), 14u);
  EXPECT_EQ(PrefixOf(text), 14u);  // a byte count just before the text
  EXPECT_EQ(text[7], u'\0');
  EXPECT_EQ(std::memcmp(text, u"Vandrel", 16), 0);
  SysFreeString(text);

  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  SysFreeString(empty);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
}

TEST(Bstr, EmbeddedZerosCount) {
  const char16_t withZeros[] = {u'a', 0, u'b', 0, u'c'};
  BSTR text = SysAllocStringLen(withZeros, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(std::memcmp(text, withZeros, sizeof withZeros), 0);
  EXPECT_EQ(text[5], u'\0');
  SysFreeString(text);

  BSTR zeros = SysAllocStringLen(nullptr, 4);  // room for the caller to fill
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(SysStringLen(zeros), 4u);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(zeros[i], u'\0');
  SysFreeString(zeros);
}

TEST(Bstr, OddByteLengths) {
  const char bytes[] = "abcdefg";
  for (UINT length : {0u, 1u, 2u, 3u, 5u, 7u}) {
    BSTR text = SysAllocStringByteLen(bytes, length);
    ASSERT_NE(text, nullptr) << length;
    EXPECT_EQ(SysStringByteLen(text), length);
    EXPECT_EQ(SysStringLen(text), length / 2);
    const BYTE* raw = reinterpret_cast<const BYTE*>(text);
    EXPECT_EQ(std::memcmp(raw, bytes, length), 0);
    EXPECT_EQ(raw[length], 0);  // a zero character follows the bytes
    EXPECT_EQ(raw[length + 1], 0);
    SysFreeString(text);
  }
  BSTR blank = SysAllocStringByteLen(nullptr, 3);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringByteLen(blank), 3u);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(blank)[2], 0);
  SysFreeString(blank);
}

TEST(Bstr, Reallocation) {
  BSTR text = SysAllocString(u"hello world");
  // The new text may come from the old string itself.
  ASSERT_TRUE(SysReAllocString(&text, text + 6));
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(std::memcmp(text, u"world", 12), 0);

  // Without a text the old contents are kept up to the new length.
  ASSERT_TRUE(SysReAllocStringLen(&text, nullptr, 8));
  EXPECT_EQ(SysStringLen(text), 8u);
  EXPECT_EQ(std::memcmp(text, u"world\0\0\0", 18), 0);
  ASSERT_TRUE(SysReAllocStringLen(&text, nullptr, 3));
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(std::memcmp(text, u"wor", 8), 0);

  ASSERT_TRUE(SysReAllocStringLen(&text, u"abcdef", 2));
  EXPECT_EQ(std::memcmp(text, u"ab", 6), 0);
  ASSERT_TRUE(SysReAllocString(&text, nullptr));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 0u);

  // A length that cannot be allocated leaves the old string as it was.
  ASSERT_TRUE(SysReAllocString(&text, u"kept"));
  EXPECT_FALSE(SysReAllocStringLen(&text, nullptr, 0x7FFFFFFF));
  EXPECT_EQ(SysStringLen(text), 4u);
  EXPECT_EQ(std::memcmp(text, u"kept", 10), 0);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFF), nullptr);
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFF), nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
  SysFreeString(text);

  BSTR fresh = nullptr;  // reallocating a null string makes a new one
  ASSERT_TRUE(SysReAllocString(&fresh, u"new"));
  EXPECT_EQ(SysStringLen(fresh), 3u);
  SysFreeString(fresh);
}

TEST(Bstr, FreeingAcceptsNullAndIgnoresForeignStrings) {
  SysFreeString(nullptr);
  // A BSTR image built in the caller's own memory: lengths read its count, freeing
  // leaves it alone.
  alignas(4) BYTE image[4 + 8] = {6, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0};
  BSTR foreign = reinterpret_cast<BSTR>(image + 4);
  EXPECT_EQ(SysStringLen(foreign), 3u);
  SysFreeString(foreign);
  EXPECT_EQ(image[4], 'a');

  BSTR text = SysAllocString(u"twice");
  SysFreeString(text);
  SysFreeString(text);  // a second free is ignored, not a heap fault
}

}  // namespace bstr_test
