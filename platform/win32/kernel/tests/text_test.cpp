// Code pages, string functions and wsprintf of the kernel.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/string.h"
#include "win32/textconv.h"

namespace text_test {

// 1252 bytes as a std::string.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  // The list holds ints, so a call can write 0xE9 without a cast; the narrowing to char happens
  // here. A 0 in the list becomes an element that size() counts, though code reading c_str() stops
  // at it.
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(CodePages, EveryByteOfBothPagesRoundTrips) {
  for (UINT page : {1252u, 437u}) {
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      WCHAR w = 0;
      ASSERT_EQ(MultiByteToWideChar(page, 0, &in, 1, &w, 1), 1);
      char out = 0;
      // Starts as TRUE so that the check for FALSE below proves the call wrote to it; an exact
      // conversion must clear the flag.
      BOOL used = TRUE;
      ASSERT_EQ(WideCharToMultiByte(page, 0, &w, 1, &out, 1, nullptr, &used), 1);
      EXPECT_EQ(static_cast<unsigned char>(out), b) << "page " << page << " byte " << b;
      EXPECT_FALSE(used) << "page " << page << " byte " << b;
      // UTF-8 on the way out and back.
      std::string utf8 = page == 1252 ? vrplat::AnsiToUtf8(&in, 1) : vrplat::OemToUtf8(&in, 1);
      // The length is passed on instead of relying on a terminator: byte 0 converts to a string
      // holding one NUL, and measuring that by its terminator would give an empty result.
      int n = static_cast<int>(utf8.size());
      std::string back = page == 1252 ? vrplat::Utf8ToAnsi(utf8.data(), n) : vrplat::Utf8ToOem(utf8.data(), n);
      EXPECT_EQ(back, std::string(1, in)) << "page " << page << " byte " << b;
    }
  }
}

TEST(CodePages, CharactersOfThePages) {
  struct {
    UINT page;
    int byte;
    char16_t unicode;
  } cases[] = {
      {1252, 0x80, u'\u20AC'},
      {1252, 0x8A, u'\u0160'},
      {1252, 0x9F, u'\u0178'},
      {1252, 0xA0, u'\u00A0'},
      {1252, 0xE9, u'\u00E9'},
      {1252, 0x41, u'A'},
      // the five bytes 1252 leaves undefined map to the C1 controls
      {1252, 0x81, u'\u0081'},
      {1252, 0x8D, u'\u008D'},
      {1252, 0x8F, u'\u008F'},
      {1252, 0x90, u'\u0090'},
      {1252, 0x9D, u'\u009D'},
      {437, 0x80, u'\u00C7'},
      {437, 0x82, u'\u00E9'},
      {437, 0xE1, u'\u00DF'},
      {437, 0xB0, u'\u2591'},
      {437, 0xC4, u'\u2500'},
      {437, 0xFF, u'\u00A0'},
      {437, 0x9B, u'\u00A2'},
  };
  for (const auto& c : cases) {
    unsigned char b = static_cast<unsigned char>(c.byte);
    EXPECT_EQ(c.page == 1252 ? vrplat::AnsiCharToUnicode(b) : vrplat::OemCharToUnicode(b), c.unicode)
        << c.page << " " << c.byte;
    EXPECT_EQ(c.page == 1252 ? vrplat::UnicodeToAnsiChar(c.unicode) : vrplat::UnicodeToOemChar(c.unicode), c.byte);
  }
  // U+0100 is not in 1252, so the exact lookup reports -1; asking for a best fit finds the base
  // letter A. The same goes for U+00C0, which 437 lacks.
  EXPECT_EQ(vrplat::UnicodeToAnsiChar(u'\u0100'), -1);
  EXPECT_EQ(vrplat::UnicodeToAnsiChar(u'\u0100', true), 'A');
  EXPECT_EQ(vrplat::UnicodeToOemChar(u'\u00C0', true), 'A');
}

TEST(CodePages, Utf8ConversionsAndMalformedInput) {
  EXPECT_EQ(vrplat::AnsiToUtf8(B({0xE9, 0x80}).c_str()), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(vrplat::Utf8ToAnsi("\xC3\xA9\xE2\x82\xAC"), B({0xE9, 0x80}));
  // Outside the page: best fit (A for A-macron), else '?'; one '?' for a surrogate pair.
  EXPECT_EQ(vrplat::Utf8ToAnsi("\xC4\x80-\xE4\xB8\x80-\xF0\x9F\x98\x80"), "A-?-?");
  std::u16string smile = vrplat::Utf8ToUtf16("\xF0\x9F\x98\x80");
  ASSERT_EQ(smile.size(), 2u);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(smile[0], 0xD83D);
  EXPECT_EQ(smile[1], 0xDE00);
  EXPECT_EQ(vrplat::Utf16ToUtf8(smile.c_str()), "\xF0\x9F\x98\x80");
  // A lone surrogate becomes U+FFFD in UTF-8.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  // The literal is split because a hex escape takes all hex digits that follow it: the b would be
  // read as part of \xBD.
  EXPECT_EQ(vrplat::Utf16ToUtf8(lone),
            "a\xEF\xBF\xBD"
            "b");
  // Malformed UTF-8: a stray continuation, an overlong form, a cut sequence, an encoded surrogate.
  struct {
    const char* in;
    std::u16string out;
  } bad[] = {
      {"a\x80z", u"a\uFFFDz"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"x\xE2\x82", u"x\uFFFD"},
      {"\xED\xA0\x80!", u"\uFFFD!"},
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  // Each row is decoded twice: Utf8ToUtf16 replaces the bad bytes and goes on, while
  // MB_ERR_INVALID_CHARS must make the API refuse the whole string. E2 82 at the end is one broken
  // sequence and gives one U+FFFD; neither C0 nor AF can start a sequence, so each gives its own.
  for (const auto& c : bad) {
    EXPECT_EQ(vrplat::Utf8ToUtf16(c.in), c.out) << c.in;
    WCHAR buf[16];
    // Cleared in each round, or the error left by the previous row would satisfy the check even if
    // this call set none.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.in, -1, buf, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(CodePages, ConversionSizesAndErrors) {
  WCHAR w[8];
  // A null buffer with size 0 asks how many units are needed. Length -1 means the input ends at
  // its NUL, which is converted and counted too; an explicit length of 3 counts just the three
  // letters.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // with the terminator
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 4), 4);
  EXPECT_EQ(std::u16string(w), u"abc");
  SetLastError(0);
  // The text needs four units with its terminator, so a size of 3 fails outright: the result is 0,
  // not the number of units that fit.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", -1, w, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // A length of 0 is an invalid argument, not an empty string that converts to nothing, so a
  // caller whose text may be empty has to handle that case before the call.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC", -1, nullptr, 0), 2);
  // The size is in bytes: U+20AC takes three in UTF-8 and the terminator one more.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, u"\u00E9", 1, nullptr, 0, nullptr, nullptr), 1);
  char out[8];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abcd", -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // UTF-8 takes no default character.
  BOOL used;
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, "*", &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePages, DefaultCharacterAndBestFit) {
  char out[8] = {};
  BOOL used = FALSE;
  // U+4E00 has neither a byte nor a best fit in 1252, so the caller's * takes its place and the
  // flag is set. With an explicit length of 3 no terminator is written, which is why the result is
  // compared as a counted string.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"x\u4E00y", 3, out, 8, "*", &used), 3);
  EXPECT_EQ(std::string(out, 3), "x*y");
  EXPECT_TRUE(used);
  used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u0100\uFF21", 2, out, 8, nullptr, &used), 2);
  EXPECT_EQ(std::string(out, 2), "AA");  // best fits do not count as the default
  EXPECT_FALSE(used);
  // The same U+0100 that became A above turns into the default once best fits are switched off. No
  // default was passed, so it is the page's own ?, and the flag is set.
  ASSERT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, u"\u0100", 1, out, 8, nullptr, &used), 1);
  EXPECT_EQ(out[0], '?');
  EXPECT_TRUE(used);
  ASSERT_EQ(WideCharToMultiByte(437, 0, u"\u00E9\u20AC", 2, out, 8, nullptr, &used), 2);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x82);
}

// The other single-byte Windows pages convert both ways; a character a page lacks is its
// default character; the font character sets name their pages.
TEST(CodePages, TheOtherSingleBytePages) {

  struct {
    UINT page;
    unsigned char charSet;
    int byte;
    char16_t unicode;
  } cases[] = {
      {1250, EASTEUROPE_CHARSET, 0xA3, u'\u0141'}, {1251, RUSSIAN_CHARSET, 0xCF, u'\u041F'},
      {1251, RUSSIAN_CHARSET, 0x88, u'\u20AC'},    {1253, GREEK_CHARSET, 0xE1, u'\u03B1'},
      {1254, TURKISH_CHARSET, 0xF0, u'\u011F'},    {1255, HEBREW_CHARSET, 0xE0, u'\u05D0'},
      {1256, ARABIC_CHARSET, 0xC7, u'\u0627'},     {1257, BALTIC_CHARSET, 0xE0, u'\u0105'},
      {1258, VIETNAMESE_CHARSET, 0xD0, u'\u0110'}, {874, THAI_CHARSET, 0xA1, u'\u0E01'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_TRUE(IsValidCodePage(c.page));
    EXPECT_EQ(c.page, vrplat::CodePageOfCharSet(c.charSet));
    char in[2] = {static_cast<char>(c.byte), 'a'};
    WCHAR w[2] = {};
    ASSERT_EQ(2, MultiByteToWideChar(c.page, 0, in, 2, w, 2));
    EXPECT_EQ(c.unicode, w[0]);
    EXPECT_EQ(u'a', w[1]);
    EXPECT_EQ(c.unicode, vrplat::CodePageCharToUnicode(c.page, static_cast<unsigned char>(c.byte)));
    char out[2] = {};
    BOOL used = TRUE;
    // Best fits are off, so the byte must come from an exact match and a look-alike cannot pass
    // for a round trip.
    ASSERT_EQ(2, WideCharToMultiByte(c.page, WC_NO_BEST_FIT_CHARS, w, 2, out, 2, nullptr, &used));
    EXPECT_EQ(c.byte, static_cast<unsigned char>(out[0]));
    EXPECT_FALSE(used);
  }
  char out = 0;
  BOOL used = FALSE;
  ASSERT_EQ(1, WideCharToMultiByte(1251, 0, u"\u00E9", 1, &out, 1, nullptr, &used));
  EXPECT_EQ('?', out);
  EXPECT_TRUE(used);
  EXPECT_EQ(1252u, vrplat::CodePageOfCharSet(ANSI_CHARSET));
  EXPECT_EQ(1252u, vrplat::CodePageOfCharSet(DEFAULT_CHARSET));
  EXPECT_EQ(437u, vrplat::CodePageOfCharSet(OEM_CHARSET));
  // Zero means that no single-byte page belongs to the character set: the symbol set has no page
  // here, and Shift-JIS is double-byte.
  EXPECT_EQ(0u, vrplat::CodePageOfCharSet(SYMBOL_CHARSET));
  EXPECT_EQ(0u, vrplat::CodePageOfCharSet(SHIFTJIS_CHARSET));
  EXPECT_FALSE(IsValidCodePage(932));
}

// The lead bytes of the double-byte pages; the single-byte pages have none.
TEST(CodePages, LeadBytesOfTheDoubleBytePages) {
  // Testing the bytes on either side of a range catches a bound that is off by one. Page 932 has
  // two rows since its lead bytes form two ranges, with 0xA0 to 0xDF between them.
  struct {
    UINT page;
    int first, last;  // a range of lead bytes
    int below, above;  // the bytes just outside it
  } cases[] = {
      {932, 0x81, 0x9F, 0x80, 0xA0}, {932, 0xE0, 0xFC, 0xDF, 0xFD}, {936, 0x81, 0xFE, 0x80, 0xFF},
      {949, 0x81, 0xFE, 0x80, 0xFF}, {950, 0x81, 0xFE, 0x80, 0xFF}, {1361, 0x84, 0xD3, 0x83, 0xD4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_TRUE(IsDBCSLeadByteEx(c.page, BYTE(c.first)));
    EXPECT_TRUE(IsDBCSLeadByteEx(c.page, BYTE(c.last)));
    EXPECT_FALSE(IsDBCSLeadByteEx(c.page, BYTE(c.below)));
    EXPECT_FALSE(IsDBCSLeadByteEx(c.page, BYTE(c.above)));
    EXPECT_FALSE(IsDBCSLeadByteEx(c.page, 'A'));
  }
  for (UINT page : {1252u, 1251u, 437u})
    for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsDBCSLeadByteEx(page, BYTE(b)));
}

TEST(CodePages, PageInformation) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  // LeadByte is a list of ranges ended by zeros, so a zero in front means the page has no lead
  // bytes.
  EXPECT_EQ(info.LeadByte[0], 0);
  ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
  EXPECT_EQ(info.MaxCharSize, 4u);
  EXPECT_FALSE(GetCPInfo(936, &info));
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b)));
}

TEST(Strings, OemConversions) {
  // The final 0 is an element of its own, so text holds eight bytes, and the converted string with
  // its terminator just fills oem. 0xE9 becomes 0x82 and 0xC4 becomes 0x8E; 0x81 has no OEM
  // equivalent and becomes ?, which the way back cannot undo.
  std::string text = B({'C', 'a', 'f', 0xE9, ' ', 0xC4, 0x81, 0});
  char oem[8];
  ASSERT_TRUE(CharToOemA(text.c_str(), oem));
  EXPECT_EQ(std::string(oem), B({'C', 'a', 'f', 0x82, ' ', 0x8E, '?'}));
  char back[8];
  ASSERT_TRUE(OemToCharA(oem, back));
  EXPECT_EQ(std::string(back), B({'C', 'a', 'f', 0xE9, ' ', 0xC4, '?'}));
  // In place, and box drawing to its look-alikes.
  char box[] = {static_cast<char>(0xDA), static_cast<char>(0xC4), static_cast<char>(0xB3), static_cast<char>(0xCD), 0};
  // Source and target can be the same buffer because each byte yields exactly one byte, so no
  // unread input is overwritten.
  ASSERT_TRUE(OemToCharBuffA(box, box, 4));
  EXPECT_EQ(std::string(box), "+-|=");
  // Counted form stops at the count.
  char part[] = {static_cast<char>(0xE9), static_cast<char>(0xE9), 0};
  ASSERT_TRUE(CharToOemBuffA(part, part, 1));
  EXPECT_EQ(std::string(part), B({0x82, 0xE9}));
  SetLastError(0);
  EXPECT_FALSE(CharToOemA(nullptr, oem));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The distance between the two cases varies: 0xE9 and 0xC9 are 0x20 apart, 0x9A and 0x8A only
// 0x10, 0xFF and 0x9F as much as 0x60. Adding or subtracting a fixed 0x20 would fail on these
// rows.
TEST(Strings, CaseOf1252Letters) {
  struct {
    int lower, upper;
  } pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0xE9, 0xC9}, {0xE0, 0xC0}, {0xFE, 0xDE},
               {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xF8, 0xD8}};
  for (const auto& p : pairs) {
    char s[] = {static_cast<char>(p.lower), 0};
    CharUpperA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), p.upper) << p.lower;
    CharLowerA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), p.lower) << p.upper;
    // A character in the low word of the pointer.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(p.lower)))),
              static_cast<ULONG_PTR>(p.upper));
    EXPECT_TRUE(IsCharLowerA(static_cast<CHAR>(p.lower)));
    EXPECT_TRUE(IsCharUpperA(static_cast<CHAR>(p.upper)));
  }
  // Sharp s, micro sign, the multiplication and division signs have no other case.
  for (int c : {0xDF, 0xB5, 0xD7, 0xF7, 0x31, 0x40}) {
    char s[] = {static_cast<char>(c), 0};
    CharUpperA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), c);
    CharLowerA(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), c);
  }
  char buf[] = "abcdef";
  EXPECT_EQ(CharUpperBuffA(buf, 3), 3u);
  EXPECT_STREQ(buf, "ABCdef");
  // The count limits the work: the first two letters are lowered, and the C left by the call
  // before stays.
  EXPECT_EQ(CharLowerBuffA(buf, 2), 2u);
  EXPECT_STREQ(buf, "abCdef");
  WCHAR wide[] = u"\u00E9\u0101\u03B1z";
  CharUpperW(wide);
  EXPECT_EQ(std::u16string(wide), u"\u00C9\u0100\u0391Z");
}

TEST(Strings, CharacterClasses) {
  // Some rows go against intuition: 0xB2, superscript two, counts as a digit; 0xDF and 0xAA are
  // lower case letters though 1252 has no upper case for them; 0x80, the euro sign, belongs to no
  // class tested.
  struct {
    int c;
    bool alpha, digit, upper, lower;
  } cases[] = {
      {'a', true, false, false, true},    {'Q', true, false, true, false},    {'7', false, true, false, false},
      {' ', false, false, false, false},  {0xE9, true, false, false, true},   {0xC9, true, false, true, false},
      {0xDF, true, false, false, true},   {0x83, true, false, false, true},   {0x8A, true, false, true, false},
      {0xD7, false, false, false, false}, {0x80, false, false, false, false}, {0xAA, true, false, false, true},
      {0xB2, false, true, false, false},  {0x81, false, false, false, false},
  };
  for (const auto& c : cases) {
    CHAR ch = static_cast<CHAR>(c.c);
    EXPECT_EQ(IsCharAlphaA(ch) != 0, c.alpha) << c.c;
    // The digit column is checked only here, joined with alpha.
    EXPECT_EQ(IsCharAlphaNumericA(ch) != 0, c.alpha || c.digit) << c.c;
    EXPECT_EQ(IsCharUpperA(ch) != 0, c.upper) << c.c;
    EXPECT_EQ(IsCharLowerA(ch) != 0, c.lower) << c.c;
  }
}

TEST(Strings, CopiesAndLengths) {
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  // The fill shows which bytes a call touches. The count of lstrcpynA includes the terminator:
  // with 1 it writes only the NUL and buf[1] keeps its x, with 4 it copies three letters.
  EXPECT_EQ(lstrcpynA(buf, "abcdef", 1), buf);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 'x');
  lstrcpynA(buf, "abcdef", 4);
  EXPECT_STREQ(buf, "abc");
  lstrcpynA(buf, "ab", 10);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(lstrcatA(buf, "cd"), buf);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(lstrlenA(buf), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"\u00E9t\u00E9"), 3);
  EXPECT_EQ(lstrcpyA(nullptr, "a"), nullptr);
  EXPECT_EQ(lstrcatA(buf, nullptr), nullptr);
  WCHAR w[4];
  lstrcpynW(w, u"wide", 4);
  EXPECT_EQ(std::u16string(w), u"wid");
  const char* text = "ab";
  // EXPECT_EQ on char pointers compares addresses, not text, which is what these four checks need:
  // they test where the pointer lands.
  EXPECT_EQ(CharNextA(text), text + 1);
  EXPECT_EQ(CharNextA(text + 2), text + 2);  // never past the terminator
  EXPECT_EQ(CharPrevA(text, text), text);    // never before the start
  EXPECT_EQ(CharPrevA(text, text + 2), text + 1);
}

TEST(Strings, ComparisonOrder) {
  // a, b, and the expected signs of lstrcmpA and lstrcmpiA.
  struct {
    const char* a;
    const char* b;
    int cmp, cmpi;
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "ABC", -1, 0},  // lower case first, equal without case
      {"a", "B", -1, -1},     // not byte order
      {"B", "a", 1, 1},
      {"Ab", "aB", 1, 0},  // the first difference in case decides
      {"ab", "abc", -1, -1},
      {"e", "\xE9", -1, -1},  // accented letters next to their base letter
      {"\xE9", "f", -1, -1},
      {"\xE9"
       "a",
       "ef", -1, -1},  // accents count only after the letters
      {"\xC9", "\xE9", 1, 0},
      {"z", "\xE0", 1, 1},
      {"coop", "co-op", -1, -1},  // the hyphen counts last
      {"co-op", "cop", -1, -1},
      {"it's", "its", 1, 1},
      {"strasse",
       "stra\xDF"
       "e",
       -1, -1},  // sharp s sorts as ss
      {"stra\xDF"
       "e",
       "strast", -1, -1},
      {"_", "a", -1, -1},  // symbols before digits before letters
      {"!", "0", -1, -1},
      {"9", "a", -1, -1},
      {"10", "9", -1, -1},
      {"", "a", -1, -1},
      {"a\x01"
       "b",
       "ab", 0, 0},  // controls have no weight
      {"\xFF", "y", 1, 1},
      {"\xFE", "z", 1, 1},  // thorn after z
  };
  // The size of a comparison result carries no meaning, so only its sign is checked.
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(lstrcmpA(c.a, c.b)), c.cmp) << c.a << " / " << c.b;
    // Swapping the arguments must swap the sign, or the order could not be used for sorting.
    EXPECT_EQ(sign(lstrcmpA(c.b, c.a)), -c.cmp) << c.b << " / " << c.a;
    EXPECT_EQ(sign(lstrcmpiA(c.a, c.b)), c.cmpi) << c.a << " / " << c.b;
    EXPECT_EQ(sign(lstrcmpiA(c.b, c.a)), -c.cmpi) << c.b << " / " << c.a;
  }
  EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpA(nullptr, "a"), 0);
  EXPECT_GT(lstrcmpiA("a", nullptr), 0);
  EXPECT_LT(lstrcmpiW(u"\u00E9", u"F"), 0);
}

// Calls wvsprintfA, the va_list form, and returns the text. The buffer is larger than the 1024
// bytes the output may fill. The length check uses EXPECT because ASSERT leaves the function
// without a value and does not compile in one that returns a string.
std::string Format(const char* format, ...) {
  char buf[1100];
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buf, format, args);
  va_end(args);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << format;
  return buf;
}

// Each got string is built while the array is initialised, so the length checks in Format run
// before the loop compares the texts. %hd keeps the low 16 bits: 65537 prints as 1. Width counts
// the sign, so %05d turns -42 into -0042. Precision sets a minimum of digits: %5.3d makes 007 of
// 7, then pads with spaces to five. %#x adds no prefix to 0.
TEST(Wsprintf, Directives) {
  struct {
    std::string got;
    const char* want;
  } cases[] = {
      {Format("%d|%i", 42, -7), "42|-7"},
      {Format("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
      {Format("%u", -1), "4294967295"},
      {Format("%x %X %#x %#X %#x", 255, 255, 255, 171, 0), "ff FF 0xff 0XAB 0"},
      // 'l' is the 32-bit size, as on Windows: DWORD and LONG arguments.
      {Format("%08lx|%lu|%ld", DWORD{0xBEEF}, DWORD{4000000000u}, LONG{-5}), "0000beef|4000000000|-5"},
      {Format("%.3d|%5.3d|%-6.2d|", 7, 7, 7), "007|  007|07    |"},
      {Format("%hd %hu", 65537, 65535 + 3), "1 2"},
      {Format("%I64d %I64u %I64x", -(1ll << 40), 1ull << 63, 0x123456789Aull),
       "-1099511627776 9223372036854775808 123456789a"},
      {Format("%c%c|%3c|%-3c|", 'o', 'k', 'x', 'y'), "ok|  x|y  |"},
      {Format("%lc%C", static_cast<int>(u'\u00E9'), static_cast<int>(u'\u0100')),
       "\xE9"
       "A"},
      {Format("%s|%.2s|%-6s|%6s", "abc", "abc", "ab", "ab"), "abc|ab|ab    |    ab"},
      {Format("%s %ls", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)), "(null) (null)"},
      {Format("%hs %ls %S %ws", "n", u"w\u00E9", u"S", u"w"), "n w\xE9 S w"},
      {Format("%p|%p", reinterpret_cast<void*>(0x1234abcd), reinterpret_cast<void*>(0x7e00000012345678)),
       "000000001234ABCD|7E00000012345678"},
      {Format("100%% %q %f", 1), "100% q f"},  // unknown letters are copied, take no argument
      {Format("end%"), "end"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, OutputIsCutAt1023Characters) {
  std::string big(2000, 'x');
  char buf[1100];
  std::memset(buf, '#', sizeof buf);
  // The full text would be 2002 characters. It is cut to 1023, the < and 1022 x, so the closing >
  // is lost and the NUL lands in the last of 1024 bytes. The result is the number written, not the
  // number wanted.
  int n = wsprintfA(buf, "<%s>", big.c_str());
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(buf[0], '<');
  EXPECT_EQ(buf[1022], 'x');
  EXPECT_EQ(buf[1023], '\0');
  EXPECT_EQ(buf[1024], '#');  // nothing written past the 1024 bytes
  // Padding is cut the same way.
  n = wsprintfA(buf, "%5000d", 1);
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(buf[1023], '\0');
}

}  // namespace text_test
