// The value formatting engine: numbers, dates, times, timestamps, logicals and the display word.
#include "coresvc/fmtvalue.h"
#include "win32/testhooks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>

namespace fmtvalue_test {

// The compile options shared by these tests, so that results differ by specification and not by
// option.
const DWORD kAll = FMT_OPT_ACCEPT_UNKNOWN_NAMES | FMT_OPT_LOOKUP_NAMES | FMT_OPT_DISPLAY;

// Compiles a specification in its constructor. A failure is reported with the text of the
// specification but does not end the test, because the fatal assertions of gtest return from the
// function and cannot stand in a constructor; def is then not to be relied on.
struct Compiled {
  FormatDef def;
  DWORD display = 0;
  explicit Compiled(const char* spec) { EXPECT_EQ(FmtCompile(spec, FMT_KIND_NONE, &def, &display, kAll), 0u) << spec; }
};

// The settings of one test come from the locale it sets; every test starts from the defaults.
class FmtValue : public ::testing::Test {
 protected:
  // The order matters: the formatter works from settings that GetSystemFormats has read, so the
  // locale must be reset first, or the marks of the test before would be read again.
  void SetUp() override {
    vrplat::ResetLocaleValues();
    GetSystemFormats();
  }
  // Repeated at the end so that tests of other suites in the same process do not meet a changed
  // locale.
  void TearDown() override {
    vrplat::ResetLocaleValues();
    GetSystemFormats();
  }
};

// Takes year, month, day, whereas DateStruct is filled as year, day, month. On failure it reports
// the error and returns 0, which the date formatter refuses as a bad date.
LONG Day(int year, int month, int day) {
  LONG date = 0;
  EXPECT_EQ(DateStructToLongDate(&date, DateStruct{year, BYTE(day), BYTE(month)}), 0u);
  return date;
}

TEST_F(FmtValue, NumbersByTheirFormats) {
  // Rounding comes before layout: 999.96 with one decimal carries into a new digit and gives
  // "1000.0". E-3 divides by a thousand, so 1234 shows as "1.23", and the +2 of the percent format
  // multiplies by a hundred. L1 asks for a digit before the point: 0.5 is ".50" without it and
  // "0.50" with it. In "W5.0" the value -12345 needs six characters, so the field is filled with
  // five asterisks.
  struct Case {
    const char* spec;
    double value;
    const char* text;
    DWORD code;
  } cases[] = {
      {"W.2,EC,S-0", 1234.5, "1,234.50", 0},
      {"W.2,EC,S-0", -1234.5, "(1,234.50)", 0},
      {"W.2,EC,S-0", 1234567.891, "1,234,567.89", 0},
      {"W.2,EC,S-0", 123.0, "123.00", 0},
      {"W.1,E(%)PB+2L1,S+4-5", 0.123, "12.3 %", 0},
      {"W.1,E(%)PB+2L1,S+4-5", -0.123, "-12.3 %", 0},
      {"W.2", 0.5, ".50", 0},
      {"W.2,EL1", 0.5, "0.50", 0},
      {"W.2,EL1", 0.005, "0.01", 0},
      {"W.0", 0.3, "0", 0},
      {"W.2", 0.0, ".00", 0},
      {"W.2,EL3", 5.25, "005.25", 0},
      {"W.1", 999.96, "1000.0", 0},
      {"W.2", 1e20, "1.00e+20", 0},
      {"W.4,ES", 12345.678, "1.2346e+4", 0},
      {"W.2,ES", 0.000123, "1.23e-4", 0},
      {"W.2,EST", 1.5, "1.5e+0", 0},
      {"W.2,ET", 1.5, "1.5", 0},
      {"W.2,ET", 2.0, "2", 0},
      {"W.3,ET", 0.001, ".001", 0},
      {"W.2,ET", 1e-300, "0", 0},  // rounded away entirely
      {"W.2,ES", 9.9996, "1.00e+1", 0},
      {"W.2,ES", 0.0, "0.00e+0", 0},
      {"W.2,E(DM)", -3.0, "-DM3.00", 0},
      {"W.2,E(DM),SD", -3.0, "DM3.00CR", 0},
      {"W.2,E(DM),SD", 3.0, "DM3.00DB", 0},
      {"W.2,E(DM)P+,S+", 3.0, "+DM 3.00", 0},
      {"W.2,E(DM)PB,S-7", -3.0, "3.00 DM-", 0},
      {"W.2,E(DM)PB,S-6", -3.0, "3.00- DM", 0},
      {"W.2,E(kr),S+4", 7.0, "7.00kr", 0},
      {"W.2,E-3", 1234.0, "1.23", 0},
      {"W.2,EN.D,", 1234.5, "1.234,50", 0},
      {"W5.0", -12345, "*****", FMTERR_BUFFER_SMALL},
      {"W8.2,EZ", 3.5, "00003.50", 0},
      {"W8.2,E*", -3.5, "-***3.50", 0},
      {"W8.2,EB", 3.5, "    3.50", 0},
      {"W8.2", 3.5, "3.50", 0},  // without a fill the width is left to the display step
      {"W3.2", 3.5, "***", FMTERR_BUFFER_SMALL},
  };
  for (const Case& c : cases) {
    Compiled f(c.spec);
    char out[256];
    // 1 on entry rounds to the decimals of the format; 0 would show all significant digits
    // instead.
    DWORD flag = 1;
    EXPECT_EQ(FmtFormatNumber(out, &flag, f.display, &c.value, &f.def, FMT_VALUE_DOUBLE), c.code) << c.spec;
    EXPECT_STREQ(out, c.text) << c.spec << " " << c.value;
  }
  Compiled nan("W.2");
  double notANumber = std::nan("");
  char out[256];
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &notANumber, &nan.def, FMT_VALUE_DOUBLE), DWORD(FMTERR_NAN));
  // With no width in the display word a failed value is shown as thirty asterisks.
  EXPECT_EQ(std::string(out), std::string(30, '*'));
  Compiled date("D1");
  // The kind of the format is checked before the value, so the same NaN now gives the
  // invalid-format code.
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &notANumber, &date.def, FMT_VALUE_DOUBLE), DWORD(FMTERR_INVALID_FORMAT));
}

TEST_F(FmtValue, NumberValueTypesDigitsAndTheInexactFlag) {
  char out[256];
  Compiled two("W.2,EL1");
  struct Case {
    double value;
    const char* text;
    DWORD inexact;
  } rounding[] = {{0.004, "0.00", 1}, {0.005, "0.01", 1}, {0.5, "0.50", 0}, {0.25, "0.25", 0}, {0.125, "0.13", 1}};
  // On return the flag tells whether the text lost digits. 0.004 becomes "0.00" and 0.125 becomes
  // "0.13", both inexact; 0.25 fits its two decimals and clears the flag. 0.125 is exact in
  // binary, so it is a true half and shows that halves round away from zero.
  for (const Case& c : rounding) {
    DWORD flag = 1;
    EXPECT_EQ(FmtFormatNumber(out, &flag, 0, &c.value, &two.def, FMT_VALUE_DOUBLE), 0u);
    EXPECT_STREQ(out, c.text) << c.value;
    EXPECT_EQ(flag, c.inexact) << c.value;
  }

  // A flag of 0 shows every significant digit of the value type.
  DWORD flag = 0;
  double value = 1.23456;
  EXPECT_EQ(FmtFormatNumber(out, &flag, 0, &value, &two.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "1.23456");
  // Set again before each call, since the call writes its answer into the same variable.
  flag = 0;
  float single = 2.5f;
  EXPECT_EQ(FmtFormatNumber(out, &flag, 0, &single, &two.def, FMT_VALUE_FLOAT), 0u);
  // The decimals of the format remain the minimum: 2.5 has one decimal but is filled up to two.
  EXPECT_STREQ(out, "2.50");
  flag = 0;
  float third = 1.0f / 3.0f;
  EXPECT_EQ(FmtFormatNumber(out, &flag, 0, &third, &two.def, FMT_VALUE_FLOAT), 0u);
  // A float shows six significant digits; the noise after them in the binary value of a third
  // stays out.
  EXPECT_STREQ(out, "0.333333");
  // More digits than the type shows fall back to scientific notation.
  value = 123456789012.0;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &value, &two.def, FMT_VALUE_DOUBLE10), 0u);
  EXPECT_STREQ(out, "1.23456789e+11");

  Compiled whole("W.0");
  Compiled fixed("W.2,EC");
  int32_t big = 1234567;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &big, &fixed.def, FMT_VALUE_LONG), 0u);
  EXPECT_STREQ(out, "1,234,567.00");
  int16_t small = -7;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &small, &whole.def, FMT_VALUE_SHORT), 0u);
  EXPECT_STREQ(out, "-7");
  int32_t zero = 0;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &zero, &whole.def, FMT_VALUE_LONG), 0u);
  EXPECT_STREQ(out, "0");
}

// Whole amounts held as floating values show as the same amounts held as integers, and round
// at the digits their type shows, up to the largest whole number a double holds exactly and past it.
TEST_F(FmtValue, WholeFloatingAmounts) {
  char out[256];
  Compiled fixed("W.2,EC");
  Compiled whole("W.0");
  for (int32_t amount : {1, -42, 7919, 100003, -9999999}) {
    // The text of the integer is the expected value, so the two types are held to each other and
    // not to a fixed string.
    char asLong[256];
    ASSERT_EQ(FmtFormatNumber(asLong, nullptr, 0, &amount, &fixed.def, FMT_VALUE_LONG), 0u);
    const double value = amount;
    EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &value, &fixed.def, FMT_VALUE_DOUBLE), 0u);
    EXPECT_STREQ(out, asLong) << amount;
  }
  // The first three values are 2^53 - 1, 2^53 and the negative of 2^53 + 2, around the limit of
  // exact whole doubles. The pair 12345678905 and 12345678904 differs in the eleventh digit, just
  // past the ten shown: the 5 rounds up to 1.234567891 and the 4 down to 1.234567890, whose last
  // zero is dropped.
  struct Case {
    double value;
    int type;
    const char* text;
  } cases[] = {{9007199254740991.0, FMT_VALUE_DOUBLE10, "9.007199255e+15"},
               {9007199254740992.0, FMT_VALUE_DOUBLE10, "9.007199255e+15"},
               {-9007199254740994.0, FMT_VALUE_DOUBLE10, "-9.007199255e+15"},
               {12345678905.0, FMT_VALUE_DOUBLE10, "1.234567891e+10"},
               {12345678904.0, FMT_VALUE_DOUBLE10, "1.23456789e+10"},
               {123456789.0, FMT_VALUE_DOUBLE, "123456789"},
               {2.5, FMT_VALUE_DOUBLE, "3"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &c.value, &whole.def, c.type), 0u) << c.text;
    EXPECT_STREQ(out, c.text);
  }
}

// Whole values of every number type show in a format as the general layout shows them, which
// a display word asking for capitals (no digit changes with it) always takes: plain formats with
// leading zeros and thousands marks, and formats that show a sign, a symbol, decimals or a scale.
TEST_F(FmtValue, WholeValuesOfEveryTypeShowAsTheGeneralLayout) {
  const char* specs[] = {"W.0", "W.0,EC", "W.0,EL4", "W.0,ECL7", "W.0,EN.D,", "W.0,S+", "W.0,S-0",
                         "W.2", "W.2,ET", "W.0,E-3", "W.0,E(kr),S+4", "W.0,ECL15"};
  // Chosen at the edges: where the number of digits grows (99 and 100, 999 and 1000), where 16
  // bits end (32767 and 32768), the largest 32-bit value, zero and negatives.
  const int32_t values[] = {1, 7, 42, 99, 100, 999, 1000, 32767, 32768, 100003, 1234567, 2147483647, 0, -5, -32767};
  const DWORD capitals = DWORD(FMT_CASE_UPPER) << FMT_DISP_CASE_SHIFT;
  for (const char* spec : specs) {
    Compiled f(spec);
    for (int32_t v : values) {
      const double floating = v;
      const int16_t small = int16_t(v);
      struct Typed {
        const void* value;
        int type;
      } typed[] = {{&v, FMT_VALUE_LONG}, {&floating, FMT_VALUE_DOUBLE}, {&small, FMT_VALUE_SHORT}};
      for (const Typed& t : typed) {
        // The cast to 16 bits above changes values that do not fit, so those are not compared as
        // shorts; the other types still run with them.
        if (t.type == FMT_VALUE_SHORT && (v < -32767 || v > 32767)) continue;
        // Both meanings of the flag are tried: 1 rounds to the format, 0 shows all digits.
        for (DWORD given : {DWORD(1), DWORD(0)}) {
          char expected[256], out[256];
          DWORD expectedFlag = given, flag = given;
          // The general layout gives the expected code, text and returned flag. Each call has its
          // own copy of the flag, because the first would otherwise alter the input of the second.
          const DWORD code = FmtFormatNumber(expected, &expectedFlag, capitals, t.value, &f.def, t.type);
          EXPECT_EQ(FmtFormatNumber(out, &flag, 0, t.value, &f.def, t.type), code) << spec << " " << v;
          EXPECT_STREQ(out, expected) << spec << " " << v << " type " << t.type;
          EXPECT_EQ(flag, expectedFlag) << spec << " " << v;
        }
      }
    }
  }
  // A fixed text as well: the comparison above would still hold if both layouts were wrong in the
  // same way.
  Compiled grouped("W.0,EC");
  const int32_t v = 1234567;
  char out[256];
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &v, &grouped.def, FMT_VALUE_LONG), 0u);
  EXPECT_STREQ(out, "1,234,567");
}

// A format changed in place (as the catalogue replaces one under its handle), or the Windows
// settings read again, shows in the next value formatted with it, though the value before took
// the same format.
TEST_F(FmtValue, AFormatChangedInPlaceShowsInTheNextValue) {
  FormatDef def;
  std::memset(&def, 0, sizeof def);
  ASSERT_EQ(FmtCompile("W.0", FMT_KIND_NONE, &def, nullptr, kAll), 0u);
  const int32_t v = 1234567;
  char out[256];
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &v, &def, FMT_VALUE_LONG), 0u);
  EXPECT_STREQ(out, "1234567");
  // Compiled into the same variable, so the address stays and only the contents change. Formatting
  // that went by the address alone would still give "1234567".
  ASSERT_EQ(FmtCompile("W.0,EC", FMT_KIND_NONE, &def, nullptr, kAll), 0u);
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &v, &def, FMT_VALUE_LONG), 0u);
  EXPECT_STREQ(out, "1,234,567");
  // The double takes the new thousands mark too, so the change is not seen by integers alone.
  const double floating = 40000;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &floating, &def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "40,000");
  // The marks of the Windows settings, taken when they are read again.
  ASSERT_EQ(FmtCompile("W.W,EDWNWLWPW,S", FMT_KIND_NONE, &def, nullptr, kAll), 0u);
  const double amount = 1234.5;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &amount, &def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "1,234.50");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &amount, &def, FMT_VALUE_DOUBLE), 0u);
  // Setting the locale alone changes nothing; the old marks stay in use until GetSystemFormats
  // runs.
  EXPECT_STREQ(out, "1,234.50");
  GetSystemFormats();
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &amount, &def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "1.234,50");
}

TEST_F(FmtValue, WindowsNumberAndCurrencySettings) {
  Compiled currency("W.$,EDWNWLWPW$W,S+W-W");
  Compiled number("W.W,EDWNWLWPW,S");
  char out[256];
  double positive = 1234.5, negative = -1234.5;
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &positive, &currency.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "$1,234.50");
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &negative, &currency.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "($1,234.50)");
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &negative, &number.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "-1,234.50");

  // Decimal comma and a currency after the number; seen only after GetSystemFormats.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  vrplat::SetLocaleValue(LOCALE_SCURRENCY, "kr");
  // By the Windows numbering, 3 puts the symbol after the number with a blank between, and 8 does
  // the same for negatives with a leading minus. The three digits set below belong to plain
  // numbers, so the currency keeps its two decimals: "-1.234,500" beside "-1.234,50 kr".
  vrplat::SetLocaleValue(LOCALE_ICURRENCY, "3");
  vrplat::SetLocaleValue(LOCALE_INEGCURR, "8");
  vrplat::SetLocaleValue(LOCALE_IDIGITS, "3");
  char point = 0, thousand = 0;
  // Asked before the settings are read again, so the point is still the old one. The format itself
  // is not compiled anew afterwards: it refers to the Windows settings and takes them when used.
  EXPECT_EQ(FmtGetSeparators(&number.def, &point, &thousand), 0u);
  EXPECT_EQ(point, '.');
  GetSystemFormats();
  EXPECT_EQ(FmtGetSeparators(&number.def, &point, &thousand), 0u);
  EXPECT_EQ(point, ',');
  EXPECT_EQ(thousand, '.');
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &negative, &number.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "-1.234,500");
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &positive, &currency.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "1.234,50 kr");
  EXPECT_EQ(FmtFormatNumber(out, nullptr, 0, &negative, &currency.def, FMT_VALUE_DOUBLE), 0u);
  EXPECT_STREQ(out, "-1.234,50 kr");

  // Resolved characters that cannot serve are replaced.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, "-");
  vrplat::SetLocaleValue(LOCALE_SCURRENCY, " kr");
  GetSystemFormats();
  FmtNumberBody body;
  // The minus as decimal mark is replaced by '.', and the symbol that begins with a blank becomes
  // empty.
  EXPECT_EQ(FmtResolveNumber(&body, &currency.def), 0u);
  EXPECT_EQ(body.pointChar, '.');
  EXPECT_STREQ(body.symbol, "");
  Compiled date("D1");
  EXPECT_EQ(FmtResolveNumber(&body, &date.def), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_EQ(FmtGetSeparators(&date.def, &point, &thousand), DWORD(FMTERR_INVALID_FORMAT));
}

TEST_F(FmtValue, Dates) {
  // Two-digit years are used only where they can be read back: 2001 and 2049 are shortened, while
  // 1949 and 2050 are written in full. "%%" in an order gives one percent sign, and an era element
  // without words leaves just the blank before it. A width of 5 cannot hold "03/04/01" and gives
  // five asterisks, but a name that does not fit is dropped without an error.
  struct Case {
    const char* spec;
    LONG date;
    DWORD display;
    const char* text;
    DWORD code;
  } cases[] = {
      {"DM2", Day(2001, 3, 4), 0, "03/04/01", 0},
      {"DM2", Day(1949, 3, 4), 0, "03/04/1949", 0},
      {"DM2", Day(2049, 12, 31), 0, "12/31/49", 0},
      {"DM2", Day(2050, 1, 1), 0, "01/01/2050", 0},
      {"D1,DM1D1Y1", Day(2007, 3, 4), 0, "3/4/7", 0},
      {"D2", Day(2001, 3, 4), 0, "March 04,2001", 0},
      {"D5,CU", Day(2001, 3, 4), 0, "04-MAR-01", 0},
      {"D11", Day(2024, 12, 31), 0, "24-12-31", 0},
      {"D11,DY3", Day(2024, 12, 31), 0, "2024-12-31", 0},
      {"DW2O(%W, %D.%M.)", Day(2024, 1, 7), 0, "Sunday, 07.01.", 0},
      {"DO(%W %D),CL", Day(2024, 1, 8), 0, "mon 08", 0},
      {"DO(%D 100%%)", Day(2024, 1, 8), 0, "08 100%", 0},
      {"DEYEA(AD)O(%Y %E)", Day(2024, 1, 8), 0, "24 AD", 0},
      {"DO(%Y %E)", Day(2024, 1, 8), 0, "24 ", 0},
      {"DWSMSDSYSOS", Day(2001, 3, 4), 0, "3/4/2001", 0},
      {"DWLMLDLYLOL", Day(2001, 3, 4), 0, "Sunday, March 04, 2001", 0},
      {"DM2", Day(2001, 3, 4), 5, "*****", FMTERR_BUFFER_SMALL},
      {"DM2", Day(2001, 3, 4), 8, "03/04/01", 0},
      {"DM4O(%D %M)", Day(2001, 3, 4), 4, "04 ", 0},  // a name that does not fit is left out
      {"DM2", 0, 0, "******************************", FMTERR_BAD_DATE},
  };
  for (const Case& c : cases) {
    Compiled f(c.spec);
    char out[256];
    EXPECT_EQ(FmtFormatDate(out, c.display, c.date, &f.def), c.code) << c.spec;
    EXPECT_STREQ(out, c.text) << c.spec;
  }
  Compiled time("T");
  char out[256];
  EXPECT_EQ(FmtFormatDate(out, 0, Day(2001, 1, 1), &time.def), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_EQ(std::string(out), std::string(30, '*'));

  // Windows date pictures become date bodies.
  vrplat::SetLocaleValue(LOCALE_SSHORTDATE, "dd.MM.yy");
  // Text in quotes is literal in a Windows picture, so ' de ' is copied into the order, while d,
  // MMMM and yyyy become %D, %M and %Y. The single d also means a day without a leading zero,
  // hence "4 de March".
  vrplat::SetLocaleValue(LOCALE_SLONGDATE, "dddd, d' de 'MMMM' de 'yyyy");
  GetSystemFormats();
  Compiled shortDate("DWSMSDSYSOS");
  EXPECT_EQ(FmtFormatDate(out, 0, Day(2001, 3, 4), &shortDate.def), 0u);
  EXPECT_STREQ(out, "04.03.01");
  Compiled longDate("DWLMLDLYLOL");
  FmtDateBody body;
  FmtResolveDate(&body, &longDate.def);
  EXPECT_STREQ(body.dateOrder, "%W, %D de %M de %Y");
  EXPECT_EQ(FmtFormatDate(out, 0, Day(2001, 3, 4), &longDate.def), 0u);
  EXPECT_STREQ(out, "Sunday, 4 de March de 2001");
}

TEST_F(FmtValue, TimesAndTimestamps) {
  // Times wrap around the day: -1 is one millisecond before midnight and shows 11:59:59 PM, and a
  // whole day back gives midnight. Milliseconds are cut and not rounded, so 5999 shows as 5
  // seconds. Noon counts as the afternoon half and takes the second word, "nm".
  struct Case {
    const char* spec;
    LONG time;
    const char* text;
  } cases[] = {
      {"TH2", -1, "11:59:59 PM"},
      {"TH2", -86400000, "12:00:00 AM"},
      {"TH2", 86400000 + 1000, "12:00:01 AM"},
      {"TH2", (13 * 60 + 20) * 60000 + 5999, "01:20:05 PM"},
      {"TO(%H:%M:%S)", -1, "23:59:59"},
      {"TH1M1S1O(%H.%M.%S)", (9 * 60 + 5) * 60000 + 7000, "9.5.7"},
      {"TNA(vm)NP(nm)", 12 * 3600000, "12:00:00 nm"},
      {"THWMWSWNWOW", (13 * 60 + 5) * 60000 + 9000, "1:05:09 PM"},
  };
  for (const Case& c : cases) {
    Compiled f(c.spec);
    char out[256];
    EXPECT_EQ(FmtFormatTime(out, 0, c.time, &f.def), 0u) << c.spec;
    EXPECT_STREQ(out, c.text) << c.spec;
  }
  double stamp = 0;
  FmtSampleTimeStamp(&stamp);
  char out[256];
  // In a time order %D stands for the whole formatted date. Without an order of its own the stamp
  // shows the time first and the date after a comma.
  Compiled m2("DM2,TH2");
  EXPECT_EQ(FmtFormatTimeStamp(out, 0, stamp, &m2.def), 0u);
  EXPECT_STREQ(out, "01:20:00 PM, 01/01/1901");
  Compiled windows("DWSMSDSYSOS,THWMWSWNWOW");
  EXPECT_EQ(FmtFormatTimeStamp(out, 0, stamp, &windows.def), 0u);
  EXPECT_STREQ(out, "1:20:00 PM, 1/1/1901");
  Compiled own("D9,TO(%D %H:%M)");
  EXPECT_EQ(FmtFormatTimeStamp(out, 0, stamp, &own.def), 0u);
  EXPECT_STREQ(out, "01.01.1901 13:20");
  // The text "01.01.1901 13:20" has 16 characters, so a width of 12 fails and is filled with
  // asterisks.
  EXPECT_EQ(FmtFormatTimeStamp(out, 12, stamp, &own.def), DWORD(FMTERR_BUFFER_SMALL));
  EXPECT_STREQ(out, "************");
  // Unlike a plain time, a negative timestamp does not wrap and is refused.
  EXPECT_EQ(FmtFormatTimeStamp(out, 0, -5.0, &own.def), DWORD(FMTERR_BAD_TIME));
  // This format holds a date as well as a time, so it is not accepted for a plain time; below, a
  // format with only a time is not accepted for a timestamp.
  EXPECT_EQ(FmtFormatTime(out, 0, 0, &own.def), DWORD(FMTERR_INVALID_FORMAT));
  Compiled time("T");
  EXPECT_EQ(FmtFormatTimeStamp(out, 0, stamp, &time.def), DWORD(FMTERR_INVALID_FORMAT));

  // A 24-hour locale with its own separator.
  vrplat::SetLocaleValue(LOCALE_ITIME, "1");
  vrplat::SetLocaleValue(LOCALE_ITLZERO, "1");
  vrplat::SetLocaleValue(LOCALE_STIME, ".");
  GetSystemFormats();
  Compiled windowsTime("THWMWSWNWOW");
  EXPECT_EQ(FmtFormatTime(out, 0, (8 * 60 + 5) * 60000, &windowsTime.def), 0u);
  EXPECT_STREQ(out, "08.05.00");
  FormatDef resolved;
  // The format was compiled under the old settings and still resolves to the new separator, now
  // without the AM/PM part of the order.
  FmtResolveTime(&resolved, &windows.def);
  EXPECT_STREQ(resolved.time.timeOrder, "%H.%M.%S, %D");
}

TEST_F(FmtValue, LogicalsAndTheDisplayWord) {
  Compiled yes("LY");
  char out[256];
  EXPECT_EQ(FmtFormatLogical(out, 0, 1, &yes.def), 0u);
  EXPECT_STREQ(out, "Yes");
  EXPECT_EQ(FmtFormatLogical(out, 2u << FMT_DISP_CASE_SHIFT, 0, &yes.def), 0u);
  EXPECT_STREQ(out, "NO");
  // Text too wide for the display word is cut to "Ye" and counts as success, whereas a number that
  // does not fit becomes asterisks.
  EXPECT_EQ(FmtFormatLogical(out, 2, 1, &yes.def), 0u);
  EXPECT_STREQ(out, "Ye");
  Compiled number("W.2");
  EXPECT_EQ(FmtFormatLogical(out, 0, 1, &number.def), DWORD(FMTERR_INVALID_FORMAT));

  // The low part of the display word is the width, with 0 for none; case and alignment are shifted
  // in above it. Centring "ab" in 5 leaves three blanks, one before and two after. Capitals for
  // each word also start after a hyphen. For a failed value the text gives way to asterisks, as
  // many as the width, or thirty without one.
  struct Case {
    const char* text;
    DWORD display;
    BOOL failed;
    const char* result;
  } cases[] = {
      {"hello world-wide", 1u << FMT_DISP_CASE_SHIFT, FALSE, "Hello World-Wide"},
      {"MIXED case", 1u << FMT_DISP_CASE_SHIFT, FALSE, "Mixed Case"},
      {"abc", 2u << FMT_DISP_CASE_SHIFT, FALSE, "ABC"},
      {"ABC", 3u << FMT_DISP_CASE_SHIFT, FALSE, "abc"},
      {"ab", 5 | (3u << FMT_DISP_ALIGN_SHIFT), FALSE, " ab  "},
      {"ab", 5 | (2u << FMT_DISP_ALIGN_SHIFT), FALSE, "   ab"},
      {"ab", 5 | (1u << FMT_DISP_ALIGN_SHIFT), FALSE, "ab   "},
      {"ab", 5, FALSE, "ab   "},
      {"abcdef", 4, FALSE, "abcd"},
      {"abc", 0, FALSE, "abc"},
      {"abc", 4, TRUE, "****"},
      {"abc", 0, TRUE, "******************************"},
  };
  for (const Case& c : cases) {
    // Changed in place: three letters can become thirty asterisks, so the buffer must be larger
    // than the text.
    char text[256];
    std::strcpy(text, c.text);
    FmtApplyDisplay(text, c.display, c.failed);
    EXPECT_STREQ(text, c.result) << c.text;
  }
}

TEST_F(FmtValue, ExponentsAndLocaleNames) {
  // The exponent is the number of digits before the point, 3 for 123, and falls below zero for
  // small values: 0.05 is 0.5 times 10^-1. The sign does not matter. It is taken after rounding to
  // few digits, so 9.96 counts as 10 and gives 2, and 0.999 counts as 1 and gives 1.
  struct Case {
    double value;
    int exponent;
  } cases[] = {{123, 3}, {9.96, 2}, {0.05, -1}, {-123, 3}, {1, 1}, {0.999, 1}};
  for (const Case& c : cases) EXPECT_EQ(FmtGetExponent(c.value), c.exponent) << c.value;

  char name[64];
  // Days count from 0 for Sunday and months from 0 for January. The second argument picks the
  // list: 0 and 1 are long and short months, 2 and 3 long and short days. The result is the length
  // without the terminator, and 0 for a list that does not exist, such as 4.
  EXPECT_EQ(GetDateString(0, 2, name, sizeof name), 6);
  EXPECT_STREQ(name, "Sunday");
  EXPECT_EQ(GetDateString(6, 3, name, sizeof name), 3);
  EXPECT_STREQ(name, "Sat");
  EXPECT_EQ(GetDateString(11, 0, name, sizeof name), 8);
  EXPECT_STREQ(name, "December");
  EXPECT_EQ(GetDateString(0, 1, name, sizeof name), 3);
  EXPECT_STREQ(name, "Jan");
  EXPECT_EQ(GetDateString(0, 4, name, sizeof name), 0);
}

}  // namespace fmtvalue_test
