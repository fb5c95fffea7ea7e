// The user's locale: values, character classes, comparison, mapping and formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/locale.h"
#include "win32/string.h"
#include "win32/testhooks.h"

namespace locale_test {

// Checks the locale calls against fixed English (United States) results, from single values
// through character classes and comparison to finished numbers and dates. Info reads one value as
// text and is the base of the value tests, while the others call the functions directly with
// tables of input and expected output. The calls ending in A get Windows-1252 bytes and those
// ending in W get UTF-16. Overrides set by a test are shared state, which TearDown resets so that
// the next test starts from the defaults. The last error is usually cleared before a call that
// should fail, so a stale code can't pass for the expected one.
class LocaleTest : public ::testing::Test {
 protected:
  void TearDown() override { vrplat::ResetLocaleValues(); }

  // Reads a value into a local buffer and returns it as a string. It also checks that the count
  // returned includes the terminator, so an empty value still gives 1.
  static std::string Info(LCTYPE type, LCID locale = LOCALE_USER_DEFAULT) {
    char buf[128];
    int n = GetLocaleInfoA(locale, type, buf, sizeof buf);
    EXPECT_GT(n, 0) << std::hex << type;
    // The buffer may be unset after a failure, so a marker is returned that matches no expected
    // value.
    if (n <= 0) return "<error>";
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)) + 1);
    return buf;
  }
};

TEST_F(LocaleTest, DefaultIdsAreEnglishUnitedStates) {
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  EXPECT_TRUE(IsValidLocale(0x0409, LCID_SUPPORTED));
  // A well-formed id is not enough; the locale must also be supported, and the error test below
  // has a value request for the same id refused.
  EXPECT_FALSE(IsValidLocale(0x0407, LCID_SUPPORTED));
}

TEST_F(LocaleTest, ValuesOfEnglishUnitedStates) {
  struct {
    LCTYPE type;
    const char* value;
  } cases[] = {
      {LOCALE_SDECIMAL, "."},
      {LOCALE_STHOUSAND, ","},
      {LOCALE_SGROUPING, "3;0"},
      {LOCALE_SCURRENCY, "$"},
      {LOCALE_ICURRDIGITS, "2"},
      {LOCALE_ICURRENCY, "0"},
      {LOCALE_INEGCURR, "0"},
      {LOCALE_SSHORTDATE, "M/d/yyyy"},
      {LOCALE_SLONGDATE, "dddd, MMMM dd, yyyy"},
      {LOCALE_STIMEFORMAT, "h:mm:ss tt"},
      {LOCALE_S1159, "AM"},
      {LOCALE_S2359, "PM"},
      {LOCALE_SDATE, "/"},
      {LOCALE_STIME, ":"},
      {LOCALE_IDATE, "0"},
      {LOCALE_ITIME, "0"},
      {LOCALE_SDAYNAME1, "Monday"},
      {LOCALE_SDAYNAME7, "Sunday"},
      {LOCALE_SABBREVDAYNAME3, "Wed"},
      {LOCALE_SMONTHNAME1, "January"},
      {LOCALE_SMONTHNAME12, "December"},
      {LOCALE_SMONTHNAME13, ""},
      {LOCALE_SABBREVMONTHNAME9, "Sep"},
      {LOCALE_SLIST, ","},
      {LOCALE_IMEASURE, "1"},
      {LOCALE_SNATIVELANGNAME, "English"},
      {LOCALE_SENGLANGUAGE, "English"},
      {LOCALE_SABBREVLANGNAME, "ENU"},
      {LOCALE_SCOUNTRY, "United States"},
      {LOCALE_ICOUNTRY, "1"},
      {LOCALE_IDEFAULTANSICODEPAGE, "1252"},
      {LOCALE_IDEFAULTCODEPAGE, "437"},
      {LOCALE_ILANGUAGE, "0409"},
      {LOCALE_SNEGATIVESIGN, "-"},
      {LOCALE_IFIRSTDAYOFWEEK, "6"},
      {LOCALE_ILZERO, "1"},
      {LOCALE_IDIGITS, "2"},
      {LOCALE_ITLZERO, "0"},
  };
  // Numbers are compared as text here. The first day of the week counts from Monday as 0, so "6"
  // is Sunday, the same day as LOCALE_SDAYNAME7. The thirteenth month is empty but must still
  // succeed, since Info demands a count above zero.
  for (const auto& c : cases) EXPECT_EQ(Info(c.type), c.value) << std::hex << c.type;
  // The same values for the system locale and the explicit id.
  EXPECT_EQ(Info(LOCALE_SSHORTDATE, LOCALE_SYSTEM_DEFAULT), "M/d/yyyy");
  EXPECT_EQ(Info(LOCALE_SSHORTDATE, 0x0409), "M/d/yyyy");
  WCHAR wide[32];
  // The count is in characters, not bytes: five letters and the terminator.
  ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME3, wide, 32), 6);
  EXPECT_EQ(std::u16string(wide), u"March");
}

TEST_F(LocaleTest, SizesNumbersAndErrors) {
  // A null buffer of size 0 asks for the space needed: the pattern "dddd, MMMM dd, yyyy" has 19
  // characters, plus the terminator.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, nullptr, 0), 20);
  char small[4];
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char exact[4];
  // Three letters and the terminator fill the buffer exactly, the smallest size that works.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, exact, 4), 4);
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of text, hence the cast.
  // The result counts the 4 bytes it takes.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICURRDIGITS | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPSTR>(&number), sizeof number),
            4);
  EXPECT_EQ(number, 2u);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPSTR>(&number), sizeof number),
            4);
  EXPECT_EQ(number, 0x0409u);  // written in hexadecimal
  // The wide call counts in 16-bit units, so the same DWORD is 2 here rather than 4.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            2);
  EXPECT_EQ(number, 6u);
  SetLastError(0);
  // The decimal separator is text with no numeric form, so asking for a number is an error of
  // flags.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPSTR>(&number), sizeof number),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  char buf[32];
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  SetLastError(0);
  // An unsupported locale is reported as a bad parameter, while an unknown value type, as above,
  // is reported as bad flags.
  EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SDECIMAL, buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(LocaleTest, UserOverrides) {
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_SSHORTDATE, "dd.MM.yyyy");
  EXPECT_EQ(Info(LOCALE_SDECIMAL), ",");
  // The override hides the built-in value without replacing it, so this flag still reaches it.
  EXPECT_EQ(Info(LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), ".");
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  char buf[64];
  ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "05.03.2024");
  // The input is written with a point whatever the locale says; the override affects just the
  // output, and the two decimals come from LOCALE_IDIGITS.
  ASSERT_GT(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1.5", nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "1,50");
  // Null removes the override and brings the built-in value back.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, nullptr);
  EXPECT_EQ(Info(LOCALE_SDECIMAL), ".");
}

TEST_F(LocaleTest, CharacterTypesOf1252) {
  // Entry by entry this lines up with the expected classes below, so a character added here needs
  // its class at the same place. The casts are needed because values above 0x7F don't fit a signed
  // char inside braces.
  const char text[] = {'A',
                       'f',
                       'g',
                       '5',
                       ' ',
                       '\t',
                       '\n',
                       '!',
                       static_cast<char>(0xA0),
                       static_cast<char>(0xE9),
                       static_cast<char>(0xC9),
                       static_cast<char>(0x80),
                       static_cast<char>(0x81),
                       static_cast<char>(0xB2),
                       static_cast<char>(0xDF),
                       0};
  const WORD want[] = {
      C1_UPPER | C1_ALPHA | C1_XDIGIT,
      C1_LOWER | C1_ALPHA | C1_XDIGIT,
      C1_LOWER | C1_ALPHA,
      C1_DIGIT | C1_XDIGIT,
      C1_SPACE | C1_BLANK,
      C1_SPACE | C1_BLANK | C1_CNTRL,
      C1_SPACE | C1_CNTRL,
      C1_PUNCT,
      C1_SPACE | C1_BLANK,
      C1_LOWER | C1_ALPHA,
      C1_UPPER | C1_ALPHA,
      C1_PUNCT,
      C1_CNTRL,
      C1_DIGIT | C1_PUNCT,
      C1_LOWER | C1_ALPHA,
      C1_CNTRL,  // the terminator, included with a count of -1
  };
  WORD types[16];
  // Filled with a value that none of the expected classes equals, so an entry the call leaves
  // untouched is noticed.
  std::fill(std::begin(types), std::end(types), 0xFFFF);
  ASSERT_TRUE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, text, -1, types));
  // C1_DEFINED is expected on every character, so it is added here rather than repeated in the
  // table.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(types[i], want[i] | C1_DEFINED) << "character " << i;
  ASSERT_TRUE(GetStringTypeA(LOCALE_USER_DEFAULT, CT_CTYPE2, "a1 ", 3, types));
  EXPECT_EQ(types[0], C2_LEFTTORIGHT);
  EXPECT_EQ(types[1], C2_EUROPENUMBER);
  EXPECT_EQ(types[2], C2_WHITESPACE);
  // The text holds five UTF-16 units: a letter, a symbol, a combining accent, a katakana letter
  // and an ideograph.
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE3, u"a+\u0301\u30A2\u4E00", 5, types));
  EXPECT_EQ(types[0], C3_ALPHA);
  EXPECT_EQ(types[1], C3_SYMBOL);
  EXPECT_EQ(types[2], C3_NONSPACING | C3_DIACRITIC);
  EXPECT_EQ(types[3], C3_KATAKANA | C3_FULLWIDTH | C3_ALPHA);
  EXPECT_EQ(types[4], C3_IDEOGRAPH | C3_FULLWIDTH | C3_ALPHA);
  SetLastError(0);
  // The kinds of class can't be combined, as there is one result word per character and each kind
  // gives it its own meaning.
  EXPECT_FALSE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1 | CT_CTYPE2, "a", 1, types));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_FALSE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, nullptr, 1, types));
}

TEST_F(LocaleTest, CompareStringFlagsAndLengths) {
  // A length of -1 means up to the terminator; any other length is a count, so "abcX" with 3
  // compares as "abc".
  struct {
    DWORD flags;
    const char* a;
    int aLength;
    const char* b;
    int bLength;
    int want;
  } cases[] = {
      {0, "abc", -1, "abd", -1, CSTR_LESS_THAN},
      {0, "abc", -1, "ABC", -1, CSTR_LESS_THAN},
      {NORM_IGNORECASE, "abc", -1, "ABC", -1, CSTR_EQUAL},
      {0, "abcX", 3, "abc", -1, CSTR_EQUAL},  // counts
      {0, "abc", 2, "abc", 3, CSTR_LESS_THAN},
      {0, "coop", -1, "co-op", -1, CSTR_LESS_THAN},
      {SORT_STRINGSORT, "coop", -1, "co-op", -1, CSTR_GREATER_THAN},  // the hyphen is a symbol
      {NORM_IGNORENONSPACE, "r\xE9sum\xE9", -1, "resume", -1, CSTR_EQUAL},
      {NORM_IGNORENONSPACE, "R\xE9sum\xE9", -1, "resume", -1, CSTR_GREATER_THAN},
      {NORM_IGNORESYMBOLS, "a.b!", -1, "ab", -1, CSTR_EQUAL},
      {NORM_IGNORECASE | NORM_IGNORENONSPACE, "\xC9T\xC9", -1, "ete", -1, CSTR_EQUAL},
  };
  // Case counts only as a late tie-break, with lower case first, so "abc" is less than "ABC".
  // Ignoring accents does not ignore case, which is why the capital R still decides one row. By
  // default the hyphen hardly counts and "coop" comes first; with SORT_STRINGSORT it ranks below
  // the letters, so "co-op" does.
  for (const auto& c : cases)
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.flags, c.a, c.aLength, c.b, c.bLength), c.want)
        << c.a << " / " << c.b << " flags " << c.flags;
  // Letters outside 1252 sort with their base letter.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -1, u"\u0101", -1), CSTR_LESS_THAN);
  // Together with the line above this places the accented letter between "a" and "b".
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"\u0101", -1, u"b", -1), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORENONSPACE, u"\u0101", -1, u"a", -1), CSTR_EQUAL);
  SetLastError(0);
  // Failure is 0, which differs from the results for less, equal and greater.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, -1, "a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0x40000000, "a", -1, "a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

// A sort key must give the same order under plain byte comparison as CompareStringA gives for the
// text itself, for each set of flags.
TEST_F(LocaleTest, SortKeysOrderAsCompareString) {
  std::vector<std::string> words = {"apple",
                                    "Apple",
                                    "APPLE",
                                    "\xE4pple",
                                    "b",
                                    "co-op",
                                    "coop",
                                    "cop",
                                    "10",
                                    "9",
                                    "_x",
                                    "stra\xDF"
                                    "e",
                                    "strasse",
                                    "",
                                    "a b",
                                    "ab",
                                    "\xC6on",
                                    "aeon",
                                    "z",
                                    "\xFE"};
  for (DWORD flags : {0ul, static_cast<unsigned long>(NORM_IGNORECASE), static_cast<unsigned long>(SORT_STRINGSORT)}) {
    auto byCompare = words;
    // A stable sort is needed in both places: with case ignored "apple" and "Apple" are equal, and
    // only their order in the list decides. An unstable sort could arrange such ties differently
    // and fail the comparison.
    std::stable_sort(byCompare.begin(), byCompare.end(), [flags](const std::string& a, const std::string& b) {
      return CompareStringA(LOCALE_USER_DEFAULT, flags, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
    });
    // Asks for the key's length first and then fills a string of that size. Even the empty word
    // must yield a key, since the length has to be above zero.
    auto key = [flags](const std::string& s) {
      int n = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | flags, s.c_str(), -1, nullptr, 0);
      EXPECT_GT(n, 0);
      std::string k(static_cast<size_t>(n), '\0');
      EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | flags, s.c_str(), -1, k.data(), n), n);
      return k;
    };
    auto byKey = words;
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    EXPECT_EQ(byCompare, byKey) << "flags " << flags;
  }
}

TEST_F(LocaleTest, MapStringCase) {
  char buf[16];
  // The literal is split after \xDF because a hex escape would otherwise take in the following "e"
  // as another digit. Eight characters and the terminator make 9.
  ASSERT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE,
                         "stra\xDF"
                         "e \xFF",
                         -1, buf, sizeof buf),
            9);
  // The sharp s stays as it is, as "SS" would change the length of the text.
  EXPECT_STREQ(buf,
               "STRA\xDF"
               "E \x9F");
  EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, "ABC", 3, nullptr, 0), 3);
  ASSERT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, "AB\xC9", 3, buf, sizeof buf), 3);
  // With a count of 3 no terminator is processed, so the string is built from the length instead
  // of being read up to a zero.
  EXPECT_EQ(std::string(buf, 3), "ab\xE9");
  SetLastError(0);
  // A length of -1 includes the terminator, so 4 bytes are needed and 3 are too few.
  EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, "ABC", -1, buf, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  SetLastError(0);
  EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_UPPERCASE, "A", -1, buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  WCHAR w[8];
  // The wide call maps the second letter as well, which has no place in Windows-1252.
  ASSERT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, u"\u00E9\u0101", 2, w, 8), 2);
  EXPECT_EQ(std::u16string(w, 2), u"\u00C9\u0100");
}

TEST_F(LocaleTest, NumberFormat) {
  struct {
    const char* value;
    const char* want;
  } cases[] = {
      {"1234567.891", "1,234,567.89"}, {"-1234.5", "-1,234.50"}, {"0.5", "0.50"}, {".5", "0.50"},
      {"999.995", "1,000.00"},         {"-0.001", "0.00"},       {"12", "12.00"}, {"000123", "123.00"},
  };
  char buf[64];
  // Rounding carries through the whole number: "999.995" becomes 1000.00 and gains a separator.
  // "-0.001" rounds to zero and loses its sign, and leading zeros in the input are dropped.
  for (const auto& c : cases) {
    ASSERT_GT(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, c.value, nullptr, buf, sizeof buf), 0) << c.value;
    EXPECT_STREQ(buf, c.want) << c.value;
  }
  // Arrays rather than literals, because the structure takes pointers to non-const characters.
  char dec[] = ".", sep[] = ",";
  // No decimals, so 1234567.5 rounds up to 1234568. Grouping 32 means three digits first and then
  // groups of two, giving 12,34,568, and negative order 0 puts it in parentheses.
  NUMBERFMTA f{0, 0, 32, dec, sep, 0};
  ASSERT_GT(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "-1234567.5", &f, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "(12,34,568)");
  // Three decimals pad .25 to .250, the leading zero is switched off, and negative order 3 sets
  // the minus sign at the end.
  NUMBERFMTA g{3, 0, 0, dec, sep, 3};
  ASSERT_GT(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "-0.25", &g, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, ".250-");
  // "1,000.00" has 8 characters, plus the terminator.
  EXPECT_EQ(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1000", nullptr, nullptr, 0), 9);
  // Input may hold digits, one point and a leading minus; an empty text, a lone minus, a plus sign
  // or a space is refused.
  for (const char* bad : {"12a", "", "-", "1.2.3", "+1", " 1"}) {
    SetLastError(0);
    EXPECT_EQ(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, bad, nullptr, buf, sizeof buf), 0) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad;
  }
  SetLastError(0);
  EXPECT_EQ(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1000", nullptr, buf, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(LocaleTest, DateAndTimeFormats) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;        // a Tuesday
  t.wDayOfWeek = 6;  // wrong on purpose: the formatter works it out
  t.wHour = 13;
  t.wMinute = 5;
  t.wSecond = 9;
  char buf[64];
  struct {
    DWORD flags;
    const char* format;
    const char* want;
  } dates[] = {
      {DATE_SHORTDATE, nullptr, "3/5/2024"},
      {DATE_LONGDATE, nullptr, "Tuesday, March 05, 2024"},
      {DATE_YEARMONTH, nullptr, "March, 2024"},
      {0, "ddd', 'MMM d yy", "Tue, Mar 5 24"},
      {0, "'It''s' yyyy-MM-dd gg", "It's 2024-03-05 A.D."},
      {0, "y/yyyyy", "24/2024"},
  };
  // Inside quotes a doubled quote stands for one, so 'It''s' prints It's. A single "y" gives the
  // year without its century, 24, and five give the full 2024.
  for (const auto& d : dates) {
    ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, d.flags, &t, d.format, buf, sizeof buf), 0) << d.want;
    EXPECT_STREQ(buf, d.want);
  }
  struct {
    DWORD flags;
    const char* format;
    int hour;
    const char* want;
  } times[] = {
      {0, nullptr, 13, "1:05:09 PM"},
      {TIME_NOSECONDS, nullptr, 13, "1:05 PM"},
      {TIME_NOMINUTESORSECONDS, nullptr, 13, "1 PM"},
      {TIME_NOTIMEMARKER, nullptr, 13, "1:05:09"},
      {0, nullptr, 0, "12:05:09 AM"},
      {TIME_FORCE24HOURFORMAT, "hh:mm", 13, "13:05"},
      {0, "HH'h'mm t", 9, "09h05 A"},
  };
  // The same minutes and seconds serve for all rows and just the hour changes. Hour 0 shows as 12
  // AM, and the 24-hour flag wins over the "hh" in the format, printing 13 instead of 01.
  for (const auto& c : times) {
    t.wHour = static_cast<WORD>(c.hour);
    ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, c.flags, &t, c.format, buf, sizeof buf), 0) << c.want;
    EXPECT_STREQ(buf, c.want);
  }
  // Works on a copy so that the valid time remains for the checks after it.
  SYSTEMTIME bad = t;
  bad.wMonth = 2;
  // Each field is within its own range, but February has no such day, so the date must be checked
  // as a whole.
  bad.wDay = 30;
  SetLastError(0);
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  bad = t;
  // Hours run from 0 to 23, so this is the first value out of range.
  bad.wHour = 24;
  EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buf, sizeof buf), 0);
  SetLastError(0);
  // A format string and a flag that selects a ready-made format exclude each other.
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &t, "d", buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  // "3/5/2024" has 8 characters, plus the terminator.
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, nullptr, 0), 9);
}

}  // namespace locale_test
