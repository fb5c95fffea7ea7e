// The readers of typed text: numbers, dates, times and timestamps by their formats, with
// the codes and counts of the part at fault and the detailed message of invalid characters.
#include "coresvc/fmtparse.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>

#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "fmtfixture.h"
#include "zqe/zqe.h"

namespace fmtparse_test {

const DWORD kAll = FMT_OPT_ACCEPT_UNKNOWN_NAMES | FMT_OPT_LOOKUP_NAMES | FMT_OPT_DISPLAY;

FormatDef Compiled(const char* spec) {
  FormatDef def;
  std::memset(&def, 0, sizeof def);
  EXPECT_EQ(FmtCompile(spec, FMT_KIND_NONE, &def, nullptr, kAll), 0u) << spec;
  return def;
}

LONG Time(int hour, int minute, int second) {
  LONG t = 0;
  ZqeTimeEncode(WORD(hour), WORD(minute), WORD(second * 1000), &t);
  return t;
}

class FmtParse : public FmtCatalogTest {};

TEST_F(FmtParse, NumbersReadAsDoubles) {
  FormatDef comma = Compiled("W.2,EC,S-0");
  FormatDef percent = Compiled("N(Percent),W.1,E(%)PB+2L1,S+4-5");
  FormatDef dm = Compiled("W.2,E(DM)");
  FormatDef plain = Compiled("W.2");
  FormatDef trailing = Compiled("W.2,E(DM),S+3-3");
  struct Case {
    const FormatDef* def;
    const char* text;
    DWORD code;
    double value;  // stored (also after 0x8306)
    int count;     // -1: not written
  } cases[] = {
      {&comma, "(1,234.50)", 0, -1234.5, -1},
      {&comma, "1,234,567.891", 0, 1234567.891, -1},
      {&comma, " -12 ", 0, -12, -1},
      {&comma, "+.5", 0, 0.5, -1},
      {&comma, "0.000120", 0, 0.00012, -1},
      {&comma, "1.5e3", 0, 1500, -1},
      {&comma, "15E-1", 0, 1.5, -1},
      {&comma, "1e", FMTERR_INCOMPLETE_EXP, 99, 2},
      {&comma, "1.2.3", FMTERR_ONE_POINT, 99, 3},
      {&comma, "--5", FMTERR_ONE_SIGN, 99, 1},
      {&comma, "(-5)", FMTERR_ONE_SIGN, 99, 1},
      {&comma, "5)", FMTERR_INVALID_CHAR, 5, 1},
      {&comma, "(5))", FMTERR_BRACKETS, 99, 3},
      {&comma, "(5", FMTERR_BRACKETS, 99, 2},
      {&comma, "12abc", FMTERR_INVALID_CHAR, 12, 2},
      {&comma, "12-", FMTERR_INVALID_CHAR, 12, 2},
      {&comma, "", FMTERR_MISSING_NUMBER, 99, 0},
      {&comma, "-", FMTERR_MISSING_NUMBER, 99, 1},
      {&comma, ".", FMTERR_MISSING_NUMBER, 99, 1},
      {&comma, " . ", FMTERR_MISSING_NUMBER, 99, 3},
      {&comma, "-.", FMTERR_MISSING_NUMBER, 99, 2},
      {&comma, "   ", FMTERR_MISSING_NUMBER, 99, 3},
      {&comma, "0", 0, 0, -1},
      {&comma, "1234567890123456", FMTERR_OUT_OF_RANGE, 99, 0},
      {&comma, "123456789012345", 0, 123456789012345.0, -1},
      {&comma, "1.0000000000000000000", 0, 1, -1},
      {&comma, "1e400", FMTERR_OUT_OF_RANGE, 99, 0},
      {&percent, "50%", 0, 0.5, -1},
      {&percent, "50", 0, 50, -1},
      {&percent, "12.5 %", 0, 0.125, -1},
      {&dm, "dm3.50", 0, 3.5, -1},
      {&dm, "3.50 DM", 0, 3.5, -1},
      {&dm, "3 d", FMTERR_INCOMPLETE_SYMBOL, 99, 2},
      {&dm, "3 dx", FMTERR_INVALID_CHAR, 3, 2},
      {&dm, "DM3DM", FMTERR_INVALID_CHAR, 3, 3},
      {&plain, "3 DM", FMTERR_INVALID_CHAR, 3, 2},
      {&trailing, "DM3-", 0, -3, -1},
  };
  for (const Case& c : cases) {
    double value = 99;
    int count = -1;
    EXPECT_EQ(FmtReadDouble(&value, nullptr, &count, c.text, c.def), c.code) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  // Another decimal point and thousands separator, from the Windows settings.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  GetSystemFormats();
  FormatDef windows = Compiled("W.W,EDWNWLWPW,S");
  double value = 0;
  EXPECT_EQ(FmtReadDouble(&value, nullptr, nullptr, "1.234,5", &windows), 0u);
  EXPECT_DOUBLE_EQ(value, 1234.5);
  // A long double reads 18 digits.
  EXPECT_EQ(FmtReadLongDouble(&value, nullptr, nullptr, "123456789012345678", &windows), 0u);
  EXPECT_DOUBLE_EQ(value, 123456789012345678.0);
  EXPECT_EQ(FmtReadLongDouble(&value, nullptr, nullptr, "1234567890123456789", &windows), DWORD(FMTERR_OUT_OF_RANGE));
  FormatDef date = Compiled("DM2");
  EXPECT_EQ(FmtReadDouble(&value, nullptr, nullptr, "1", &date), DWORD(FMTERR_INVALID_FORMAT));
}

TEST_F(FmtParse, NumbersReadAsIntegers) {
  FormatDef integer = Compiled("W.0");
  FormatDef fixed = Compiled("W.2");
  struct Case {
    const FormatDef* def;
    const char* text;
    DWORD longCode;
    LONG longValue;
    DWORD shortCode;
    SHORT shortValue;
  } cases[] = {
      {&integer, "-32768", 0, -32768, 0, -32768},
      {&integer, "32767", 0, 32767, 0, 32767},
      {&integer, "32768", 0, 32768, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "40000", 0, 40000, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "123456", 0, 123456, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "2147483647", 0, 2147483647, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "-2147483648", 0, LONG(-2147483647 - 1), FMTERR_OUT_OF_RANGE, 7},
      {&integer, "2147483648", FMTERR_OUT_OF_RANGE, 7, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "12345678901", FMTERR_OUT_OF_RANGE, 7, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "1.5", FMTERR_OUT_OF_RANGE, 7, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "3.0", 0, 3, 0, 3},
      {&integer, "1e3", 0, 1000, 0, 1000},
      {&integer, "0.0", 0, 0, 0, 0},
      {&fixed, "12.34", 0, 12, 0, 12},
      {&fixed, "12.345", FMTERR_OUT_OF_RANGE, 7, FMTERR_OUT_OF_RANGE, 7},
      {&integer, "12x", FMTERR_INVALID_CHAR, 12, FMTERR_INVALID_CHAR, 12},
      {&integer, "x", FMTERR_INVALID_CHAR, 7, FMTERR_INVALID_CHAR, 7},
  };
  for (const Case& c : cases) {
    LONG l = 7;
    SHORT s = 7;
    EXPECT_EQ(FmtReadLong(&l, nullptr, nullptr, c.text, c.def), c.longCode) << c.text;
    EXPECT_EQ(l, c.longValue) << c.text;
    EXPECT_EQ(FmtReadShort(&s, nullptr, nullptr, c.text, c.def), c.shortCode) << c.text;
    EXPECT_EQ(s, c.shortValue) << c.text;
  }
}

TEST_F(FmtParse, DatesByTheirOrder) {
  FormatDef mdy = Compiled("DM2");  // %M/%D/%Y
  FormatDef dmy = Compiled("DD1M1Y3O(%D.%M.%Y)");
  FormatDef longNames = Compiled("DM4D1Y3O(%M %D %Y)");
  FormatDef shortNames = Compiled("DM3D1Y3O(%M %D %Y)");
  FormatDef weekday = Compiled("DW2M4D1Y3O(%W, %M %D, %Y)");
  FormatDef era = Compiled("DM1D1Y3EYEA(A.D.)EB(B.C.)O(%M/%D/%Y %E)");
  FormatDef monthYear = Compiled("DM1Y3O(%M/%Y)");
  struct Case {
    const FormatDef* def;
    const char* text;
    DWORD code;
    int count;
    LONG date;  // stored, 0: unchanged
  } cases[] = {
      {&mdy, "1-2-2024", 0, 8, Day(2024, 1, 2)},
      {&mdy, "1 2 2024", 0, 8, Day(2024, 1, 2)},
      {&mdy, "1/2/2024", 0, 8, Day(2024, 1, 2)},
      {&mdy, " 1/2/2024 ", 0, 10, Day(2024, 1, 2)},
      {&mdy, "122024", FMTERR_MISSING_ELEMENT + 5, 2, 0},
      {&mdy, "1/2", FMTERR_MISSING_ELEMENT + 6, 3, 0},
      {&mdy, "", FMTERR_MISSING_ELEMENT + FMT_ELEM_MONTH, 0, 0},
      {&mdy, "x/2/2024", FMTERR_BAD_ELEMENT + FMT_ELEM_MONTH, 0, 0},
      {&mdy, "13/2/2024", FMTERR_BAD_ELEMENT + FMT_ELEM_MONTH, 0, 0},
      {&mdy, "1/x/2024", FMTERR_BAD_ELEMENT + FMT_ELEM_DAY, 2, 0},
      {&mdy, "2/30/2024", FMTERR_BAD_DATE, 2, 0},
      {&mdy, "7/4/49", 0, 6, Day(2049, 7, 4)},
      {&mdy, "7/4/50", 0, 6, Day(1950, 7, 4)},
      {&mdy, "7/4/0049", 0, 8, Day(49, 7, 4)},
      {&mdy, "1/2/2024x", FMTERR_INVALID_CHAR, 8, Day(2024, 1, 2)},
      {&dmy, "4.7.2024", 0, 8, Day(2024, 7, 4)},
      {&dmy, "4/7/24", 0, 6, Day(2024, 7, 4)},
      {&longNames, "jul 4 2024", FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_MONTH, 0, 0},
      {&longNames, "July 4 2024", 0, 11, Day(2024, 7, 4)},
      {&longNames, "may 4 2024", 0, 10, Day(2024, 5, 4)},
      {&shortNames, "jul 4 2024", 0, 10, Day(2024, 7, 4)},
      {&shortNames, "xyz 4 2024", FMTERR_BAD_ELEMENT + FMT_ELEM_MONTH, 0, 0},
      {&weekday, "Thursday, July 4, 2024", 0, 22, Day(2024, 7, 4)},
      {&weekday, "Monday, July 4, 2024", 0, 20, Day(2024, 7, 4)},  // the weekday does not count
      {&weekday, "July 4, 2024", 0, 12, Day(2024, 7, 4)},          // a bad weekday is passed over
      {&weekday, "xx July 4, 2024", FMTERR_BAD_ELEMENT + FMT_ELEM_MONTH, 0, 0},
      {&weekday, "thu", FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_WEEKDAY, 0, 0},
      {&era, "7/4/2024 A.D.", 0, 13, Day(2024, 7, 4)},
      {&era, "7/4/2024 b.c.", FMTERR_BAD_DATE, 2, 0},  // the engine's years start at 1
      {&era, "7/4/44 b", FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_ERA, 7, 0},
      {&era, "7/4/44 x", FMTERR_BAD_ELEMENT + FMT_ELEM_ERA, 7, 0},
      {&monthYear, "7/2024", FMTERR_NEED_DAY_MONTH, 0, 0},
  };
  for (const Case& c : cases) {
    LONG date = 0;
    int count = -1;
    EXPECT_EQ(FmtParseDate(&date, nullptr, &count, c.text, FALSE, c.def), c.code) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(date, c.date) << c.text;
  }
  // Parts the order lacks, or the text does not give, are today's.
  FormatDef dayMonth = Compiled("DM1D1O(%D/%M)");
  LONG date = 0;
  EXPECT_EQ(FmtParseDate(&date, nullptr, nullptr, "4/7", FALSE, &dayMonth), 0u);
  EXPECT_EQ(date, Day(2026, 7, 4));
  // A date that may end early tells where it ended.
  int count = 0;
  EXPECT_EQ(FmtParseDate(&date, nullptr, &count, "1/2/2024 10:30", TRUE, &mdy), DWORD(FMTERR_DATE_ENDED));
  EXPECT_EQ(count, 8);
  EXPECT_EQ(date, Day(2024, 1, 2));
}

TEST_F(FmtParse, TimesAndTimestamps) {
  FormatDef twelve = Compiled("TH1NA(am)NP(pm)O(%H:%M %N)");
  FormatDef clock = Compiled("TH2O(%H:%M:%S)");
  FormatDef stampFormat = Compiled("DM2,TO(%D %H:%M)");
  FormatDef noHour = Compiled("TO(%M:%S)");
  struct Case {
    const FormatDef* def;
    const char* text;
    DWORD code;
    int count;
    LONG time;
  } cases[] = {
      {&twelve, "12:30 am", 0, 8, Time(0, 30, 0)},
      {&twelve, "12:30 pm", 0, 8, Time(12, 30, 0)},
      {&twelve, "1:05pm", 0, 6, Time(13, 5, 0)},
      {&twelve, "1:05 p", FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_AMPM, 5, 0},
      {&twelve, "1:05 x", FMTERR_BAD_ELEMENT + FMT_ELEM_AMPM, 5, 0},
      {&twelve, "13:05 pm", FMTERR_BAD_ELEMENT + FMT_ELEM_HOUR, 0, 0},
      {&twelve, "1:05", FMTERR_MISSING_ELEMENT + FMT_ELEM_TIMESEP + 2, 4, 0},
      {&clock, "24:00:00", 0, 8, Time(0, 0, 0)},
      {&clock, "23:59:59", 0, 8, Time(23, 59, 59)},
      {&clock, "23:60:00", FMTERR_BAD_ELEMENT + FMT_ELEM_MINUTE, 3, 0},
      {&clock, "7.5.3", 0, 5, Time(7, 5, 3)},
      {&clock, "7:5", FMTERR_MISSING_ELEMENT + FMT_ELEM_TIMESEP + 2, 3, 0},
      {&clock, "7:5:3 x", FMTERR_INVALID_CHAR, 6, 0},
      {&noHour, "5:3", FMTERR_NEED_HOUR, 0, 0},
  };
  for (const Case& c : cases) {
    LONG time = 0;
    int count = -1;
    EXPECT_EQ(FmtParseTime(&time, nullptr, &count, c.text, c.def), c.code) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(time, c.time) << c.text;
  }
  double stamp = 0, expected = 0;
  int count = 0;
  EXPECT_EQ(FmtParseTimeStamp(&stamp, nullptr, &count, "7/4/2024 10:30", &stampFormat), 0u);
  ZqeTimeStampEncode(Day(2024, 7, 4), Time(10, 30, 0), &expected);
  EXPECT_EQ(stamp, expected);
  EXPECT_EQ(FmtParseTimeStamp(&stamp, nullptr, &count, "7/4/2024", &stampFormat),
            DWORD(FMTERR_MISSING_ELEMENT + FMT_ELEM_TIMESEP + 1));
  EXPECT_EQ(count, 8);
  // Any separator stands for any other: a date typed into a time format is read as a time.
  EXPECT_EQ(FmtParseTimeStamp(&stamp, nullptr, &count, "7/4/2024 10:30", &clock),
            DWORD(FMTERR_BAD_ELEMENT + FMT_ELEM_SECONDS));
  EXPECT_EQ(count, 4);
  // A time without a date is today's.
  EXPECT_EQ(FmtParseTimeStamp(&stamp, nullptr, &count, "10:30:00", &clock), 0u);
  ZqeTimeStampEncode(Day(2026, 6, 1), Time(10, 30, 0), &expected);
  EXPECT_EQ(stamp, expected);
}

TEST_F(FmtParse, InvalidCharactersAreLoggedWithTheirPlace) {
  FormatDef integer = Compiled("W.0");
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"12abc", "Invalid character.: 12\"a\"bc"},
      {"123456789012345678901234x67", "Invalid character.: ...89012345678901234\"x\"67"},
      {"1234567890123456789x1234567890", "Invalid character.: 1234567890123456789\"x\""},
  };
  for (const Case& c : cases) {
    OpenErrorStack(app);
    FmtParsedNumber number;
    EXPECT_EQ(FmtParseNumber(&integer, c.text, &number, desk->window(), nullptr), DWORD(FMTERR_INVALID_CHAR));
    DWORD code = 0;
    LONG isError = 0;
    LPSTR text = nullptr;
    ASSERT_EQ(GetErrorStack(app, 0, &code, &isError, &text, nullptr), 1) << c.text;
    EXPECT_EQ(code, DWORD(FMTERR_INVALID_CHAR));
    EXPECT_STREQ(text, c.message);
    ClearErrorStack(app);
    CloseErrorStackNoShow(app, nullptr);
  }
  // Without a window or an open bracket nothing is logged.
  LONG value = 0;
  OpenErrorStack(app);
  FmtReadLong(&value, nullptr, nullptr, "1x", &integer);
  DWORD code = 0;
  EXPECT_EQ(GetErrorStack(app, 0, &code, nullptr, nullptr, nullptr), 0);
  CloseErrorStackNoShow(app, nullptr);
}

}  // namespace fmtparse_test
