// The typed entry points, logical texts and the completion of partly typed values.
#include "coresvc/fmttyped.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "coresvc/errstack.h"
#include "coresvc/fmtparse.h"
#include "fmtfixture.h"
#include "zqe/zqe.h"

namespace fmttyped_test {

// Adds nothing to its base; the separate name gives these tests a suite of their own.
class FmtTyped : public FmtCatalogTest {};

TEST_F(FmtTyped, IntegersFormatLikeTheirDoubles) {
  // Handle 0 stands for the integer slot here. Both calls swap it in, so the integer and the
  // double are formatted by the same format.
  for (WORD handle : {WORD(0), Slot(2), Slot(1), Slot(5)}) {
    // The values lie on both sides of the 16-bit range: 32767 and -32767 fit, -32768 is its last
    // value, and 40000 and the INT limits are beyond it. INT_MIN has no positive counterpart in 32
    // bits, while its double can simply change sign.
    for (LONG v : {0L, 40000L, 1234L, -1234L, 32767L, -32767L, -32768L, long(INT_MIN), long(INT_MAX)}) {
      char a[256], b[256];
      DWORD fa = 1, fb = 1;
      EXPECT_EQ(FormatLongInt(a, &fa, LONG(v), handle ? handle : Slot(FMT_SLOT_INTEGER)), 0u) << v;
      EXPECT_EQ(FormatDouble(b, &fb, double(v), handle ? handle : Slot(FMT_SLOT_INTEGER)), 0u) << v;
      EXPECT_STREQ(a, b) << v;
    }
  }
  char text[256];
  EXPECT_EQ(FormatShortInt(text, nullptr, -32768, 0), 0u);
  EXPECT_STREQ(text, "-32768");
  // A logical value is true when it is not zero, so 5 gives the true word just as 1 would.
  EXPECT_EQ(FormatBool(text, 5, 0), 0u);
  EXPECT_STREQ(text, "True");
  EXPECT_EQ(FormatBool(text, 0, Slot(14)), 0u);
  EXPECT_STREQ(text, "Female");
  LONG t = 0;
  // The third argument counts milliseconds, so 59000 is 59 seconds.
  ZqeTimeEncode(23, 59, 59000, &t);
  EXPECT_EQ(FormatTime(text, nullptr, t, Slot(12)), 0u);
  EXPECT_STREQ(text, "11:59:59 PM");
}

TEST_F(FmtTyped, ScriptSpecificationsFormat) {
  char text[256];
  // The flag goes from call to call with whatever the last one left in it. The amounts formatted
  // here have no more decimals than their formats show, so rounding never decides the text.
  DWORD flag = 1;
  EXPECT_EQ(kelFmtDouble(text, &flag, 1234.5, "W.2,EC,S-0"), 0u);
  EXPECT_STREQ(text, "1,234.50");
  EXPECT_EQ(kelFmtDouble(text, &flag, -1234.5, "W.2,EC,S-0"), 0u);
  EXPECT_STREQ(text, "(1,234.50)");
  // Names of the catalogue are looked up.
  EXPECT_EQ(kelFmtDouble(text, &flag, 0.125, "N(Percent)"), 0u);
  EXPECT_STREQ(text, "12.5 %");
  // A specification that does not compile: its error and thirty asterisks.
  EXPECT_NE(kelFmtDouble(text, &flag, 1.0, "W.2,Q"), 0u);
  EXPECT_EQ(std::string(text), std::string(30, '*'));
  // "W.2" is a number specification. Handed to the date entry point it fails like one that does
  // not compile: an error code and the thirty asterisks.
  EXPECT_NE(kelFmtDate(text, nullptr, Day(2024, 7, 4), "W.2"), 0u);
  EXPECT_EQ(std::string(text), std::string(30, '*'));
  EXPECT_EQ(kelFmtDate(text, nullptr, Day(2024, 7, 4), "DD2M2Y3O(%D.%M.%Y)"), 0u);
  EXPECT_STREQ(text, "04.07.2024");
  EXPECT_EQ(kelFmtBool(text, 1, "LT(Ja)F(Nein)"), 0u);
  EXPECT_STREQ(text, "Ja");
  // Integers take the double path where the integer path can't show them.
  EXPECT_EQ(kelFmtLongInt(text, &flag, 40000, "W.0,EC"), 0u);
  EXPECT_STREQ(text, "40,000");
}

TEST_F(FmtTyped, PointsAsTwoNumbers) {
  char text[256];
  // Starts at a value other than 0, so the check below proves that the call wrote the flag.
  DWORD flag = 7;
  EXPECT_EQ(FormatLongPoint(text, &flag, POINT{3, -4}), 0u);
  EXPECT_STREQ(text, "(3,-4)");
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(FormatLongPoint(text, &flag, POINT{INT_MIN, 40000}), 0u);
  EXPECT_STREQ(text, "(-2147483648,40000)");

  // The two numbers are picked out of the text around them: in "x=5, y=6" the first number found
  // is 5 and becomes x, the second is 6 and becomes y. Brackets, blanks, commas and semicolons may
  // all stand between them. A text with one number and a text with none fail with different codes.
  struct Case {
    const char* text;
    DWORD code;
    LONG x, y;
  } cases[] = {
      {"(12,34)", 0, 12, 34},
      {"12 34", 0, 12, 34},
      {"12;-34", 0, 12, -34},
      {"x=5, y=6", 0, 5, 6},
      {"17", SRVERR_INTERNAL_ERROR, 0, 0},
      {"(99999999999,1)", FMTERR_OUT_OF_RANGE, 0, 0},
      {"", FMTERR_MISSING_NUMBER, 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects 9, so a success that left the point alone would show. After a failure only
    // the code is checked.
    POINT p{9, 9};
    EXPECT_EQ(ParseLongPoint(&p, nullptr, c.text), c.code) << c.text;
    if (!c.code) {
      EXPECT_EQ(p.x, c.x) << c.text;
      EXPECT_EQ(p.y, c.y) << c.text;
    }
  }
}

TEST_F(FmtTyped, ParsingByHandleAndSpecification) {
  double d = 0;
  // Brackets around the number mean a negative value and the thousands comma is skipped, so the
  // default format reads back what a bracket format such as "W.2,EC,S-0" writes.
  EXPECT_EQ(ParseDouble(&d, nullptr, "(1,234.50)", 0), 0u);
  EXPECT_DOUBLE_EQ(d, -1234.5);
  int count = -1;
  // Reading stops at the first character that does not belong to the number. The count is then 2,
  // the index of 'a', and the 12 read so far is stored although the call reports an error.
  EXPECT_EQ(ParseDouble2(&d, nullptr, "12abc", 0, &count), DWORD(FMTERR_INVALID_CHAR));
  EXPECT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(d, 12);
  // This number is above 2^53, so a double holds it only rounded; the return code alone is
  // checked.
  EXPECT_EQ(ParseLongDouble(&d, nullptr, "123456789012345678", 0), 0u);
  LONG l = 0;
  EXPECT_EQ(ParseLongInt(&l, nullptr, "40000", 0), 0u);
  EXPECT_EQ(l, 40000);
  // A 16-bit value out of range leaves the caller's value as it was.
  SHORT s = 77;
  EXPECT_EQ(ParseShortInt(&s, nullptr, "40000", 0), DWORD(FMTERR_OUT_OF_RANGE));
  EXPECT_EQ(s, 77);
  // One below the 16-bit minimum is refused, while -32768 itself, read further down, is accepted.
  EXPECT_EQ(kelPrsShortInt(&s, nullptr, "-32769", "W.0"), DWORD(FMTERR_OUT_OF_RANGE));
  EXPECT_EQ(s, 77);
  EXPECT_EQ(ParseShortInt(&s, nullptr, "-32768", 0), 0u);
  EXPECT_EQ(s, -32768);
  EXPECT_EQ(kelPrsShortInt(&s, nullptr, "12", "W.0,Q"), DWORD(FMTERR_INVALID_FORMAT));

  LONG date = 0;
  EXPECT_EQ(ParseDate(&date, nullptr, "7/4/2024", 0), 0u);
  EXPECT_EQ(date, Day(2024, 7, 4));
  // The order in the specification decides which number is the day: "4.7.2024" read with %D first
  // is the same 4 July that the default format reads from "7/4/2024".
  EXPECT_EQ(kelPrsDate(&date, nullptr, "4.7.2024", "DD1M1Y3O(%D.%M.%Y)"), 0u);
  EXPECT_EQ(date, Day(2024, 7, 4));
  // The text ends before the year. The code is the missing-element base plus the number of the
  // element, and the position is 3, the length of the text, where the year should have started.
  EXPECT_EQ(ParseDate2(&date, nullptr, "7/4", 0, &count), DWORD(FMTERR_MISSING_ELEMENT + 6));
  EXPECT_EQ(count, 3);
  LONG time = 0, expected = 0;
  EXPECT_EQ(ParseTime(&time, nullptr, "1:05:00 PM", 0), 0u);
  ZqeTimeEncode(13, 5, 0, &expected);
  EXPECT_EQ(time, expected);
  // The order has no seconds, so they count as zero and the result equals 23:10:00.
  EXPECT_EQ(kelPrsTime(&time, nullptr, "23:10", "TO(%H:%M)"), 0u);
  ZqeTimeEncode(23, 10, 0, &expected);
  EXPECT_EQ(time, expected);
  // What the default formats write, they read back.
  double stamp = 0, written = 0;
  ZqeTimeEncode(13, 5, 0, &expected);
  ZqeTimeStampEncode(Day(2024, 7, 4), expected, &written);
  char text[256];
  ASSERT_EQ(FormatTimeStamp(text, nullptr, written, 0), 0u);
  EXPECT_EQ(ParseTimeStamp(&stamp, nullptr, text, 0), 0u) << text;
  // Compared for exact equality: the stamp falls on a whole second, so the text with its seconds
  // loses nothing and the double must come back unchanged.
  EXPECT_EQ(stamp, written) << text;
  ASSERT_EQ(FormatDate(text, nullptr, Day(1999, 12, 31), 0), 0u);
  EXPECT_EQ(ParseDate(&date, nullptr, text, 0), 0u) << text;
  EXPECT_EQ(date, Day(1999, 12, 31)) << text;

  // 9 is neither logical value, so a result of 0 or 1 shows that the call wrote it. "FA" is enough
  // for False, since a beginning that fits only one word decides and case is ignored.
  WORD b = 9;
  EXPECT_EQ(ParseBool(&b, nullptr, "FA", 0), 0u);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(kelPrsBool(&b, nullptr, "j", "LT(Ja)F(Nein)"), 0u);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(ParseDouble(&d, nullptr, "1", 999), DWORD(FMTERR_INVALID_FORMAT));
}

TEST_F(FmtTyped, LogicalTexts) {
  FormatDef trueFalse = *FmtLookupHandle(Slot(FMT_SLOT_LOGICAL));
  FormatDef yes;
  std::memset(&yes, 0, sizeof yes);
  // The true word is itself the beginning of the false word. "yes" equals a whole word and is
  // true, "yest" can go on only as Yesterday and is false, and "ye" still fits both, so it is
  // incomplete at position 2.
  ASSERT_EQ(FmtCompile("LT(Yes)F(Yesterday)", FMT_KIND_NONE, &yes, nullptr, 0), 0u);
  FormatDef longWords;
  std::memset(&longWords, 0, sizeof longWords);
  // Both words have twelve letters and differ only in the last. "incomparablx" agrees with them in
  // the first eleven and gives true, the word tried first; "incomparabXX" departs at index 10 and
  // is refused there.
  ASSERT_EQ(FmtCompile("LT(Incomparable)F(Incomparably)", FMT_KIND_NONE, &longWords, nullptr, 0), 0u);
  struct Case {
    const FormatDef* def;
    const char* text;
    DWORD code;
    LONG value;  // 9: not written
    int position;
  } cases[] = {
      {&trueFalse, "t", 0, 1, 0},
      {&trueFalse, "FA", 0, 0, 0},
      {&trueFalse, "TRUE", 0, 1, 0},
      {&trueFalse, "truex", FMTERR_INVALID_CHAR, 9, 4},
      {&trueFalse, "", FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_LOGICAL, 9, 0},
      {&trueFalse, "x", FMTERR_INVALID_CHAR, 9, 0},
      {&yes, "yes", 0, 1, 0},
      {&yes, "yest", 0, 0, 0},
      {&yes, "ye", FMTERR_INCOMPLETE_ELEMENT + FMT_ELEM_LOGICAL, 9, 2},
      // Equal in the first eleven characters and of the same length: equal.
      {&longWords, "incomparabXX", FMTERR_INVALID_CHAR, 9, 10},
      {&longWords, "incomparablx", 0, 1, 0},
  };
  for (const Case& c : cases) {
    LONG value = 9;
    // -1 is no position in a text, so even an expected 0 must have been written by the call.
    int position = -1;
    EXPECT_EQ(FmtParseLogical(&value, nullptr, &position, c.text, c.def), c.code) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(position, c.position) << c.text;
  }
  LONG value = 0;
  FormatDef number = *FmtLookupHandle(Slot(1));
  EXPECT_EQ(FmtParseLogical(&value, nullptr, nullptr, "t", &number), DWORD(FMTERR_INVALID_FORMAT));

  // Completion: a unique beginning or an undecided text becomes the whole word.
  struct Item {
    const char* typed;
    DWORD code;
    const char* result;
  } items[] = {{"t", 0, "True"}, {"", 0, "True"}, {"f", 0, "False"}, {"x", FMTERR_INVALID_CHAR, "x"}};
  for (const Item& i : items) {
    // The text is completed in place and may grow, as "t" becomes "True", so the buffer must hold
    // the whole word and not just what was typed. On an error it keeps the typed text.
    char buffer[256];
    std::strcpy(buffer, i.typed);
    EXPECT_EQ(FormatBoolItem(buffer, 0), i.code) << i.typed;
    EXPECT_STREQ(buffer, i.result) << i.typed;
  }
  char buffer[256] = "n";
  EXPECT_EQ(kelFmtBoolItem(buffer, "LT(Ja)F(Nein)"), 0u);
  EXPECT_STREQ(buffer, "Nein");
  EXPECT_EQ(kelFmtBoolItem(buffer, "L("), DWORD(FMTERR_INVALID_FORMAT));
}

TEST_F(FmtTyped, PartlyTypedDatesAndTimesAreCompleted) {
  WORD numeric = Store("DM1D1Y3O(%M/%D/%Y)", "Numeric");
  WORD months = Store("DM4D1Y3O(%M %D, %Y)", "Months");
  WORD era = Store("DM1D1Y3EYEA(A.D.)EB(B.C.)O(%M/%D/%Y %E)", "Era");
  WORD brackets = Store("DM1D1O((%M)%D)", "Brackets");
  WORD clock = Store("TH2M2S2O(%H:%M:%S)", "Clock");
  WORD twelve = Store("TH1NA(am)NP(pm)O(%H:%M %N)", "Twelve");
  WORD stamp = Store("DM1D1Y3O(%M/%D/%Y),TH2M2O(%D %H:%M)", "Stamp");
  struct Case {
    // A pointer to the function under test lets dates, times and timestamps share one table.
    DWORD (*item)(char*, WORD);
    WORD handle;
    const char* typed;
    DWORD code;
    const char* result;
  } cases[] = {
      {FormatDateItem, numeric, "12/", 0, "12/1/"},  // today is 1 June 2026
      {FormatDateItem, numeric, "12/1/", 0, "12/1/2026"},
      {FormatDateItem, numeric, "12", 0, "12/"},
      {FormatDateItem, numeric, "", 0, "6/"},
      {FormatDateItem, numeric, "12/1/2024", 0, "12/1/2024"},
      {FormatDateItem, numeric, "x", FMTERR_BAD_ELEMENT + FMT_ELEM_MONTH, "x"},
      {FormatDateItem, months, "jul", 0, "July "},
      {FormatDateItem, months, "July 4", 0, "July 4, "},
      {FormatDateItem, era, "7/4/2024 b", 0, "7/4/2024 B.C."},
      {FormatDateItem, era, "7/4/2024 ", 0, "7/4/2024 A.D."},
      {FormatDateItem, brackets, "", 0, "("},
      {FormatDateItem, brackets, "(7", 0, "(7)"},
      {FormatTimeItem, clock, "10:", 0, "10:00:"},  // the time is 12:00:00
      {FormatTimeItem, clock, "10", 0, "10:"},
      {FormatTimeItem, clock, "", 0, "12:"},
      {FormatTimeItem, clock, "25", FMTERR_BAD_ELEMENT + FMT_ELEM_HOUR, "25"},
      {FormatTimeItem, twelve, "1:05 p", 0, "1:05 pm"},
      {FormatTimeItem, twelve, "1:05 ", 0, "1:05 pm"},
      {FormatTimeItem, numeric, "1", FMTERR_INVALID_FORMAT, "1"},
      {FormatTimeStampItem, stamp, "7/4", 0, "7/4/"},
      {FormatTimeStampItem, stamp, "7/4/2024 1", 0, "7/4/2024 1:"},
  };
  // Each call adds one step, not the whole rest. "12" is a finished month, so only the "/" is
  // added; "12/" lacks its day, so today's 1 and the next "/" follow; "12/1/" gets the year 2026,
  // after which the order has nothing left. A typed beginning is completed to its word, "jul" to
  // "July ", and the empty marker after "1:05 " becomes pm because the clock stands at noon. A
  // wrong part leaves the text as typed.
  for (const Case& c : cases) {
    char buffer[256];
    std::strcpy(buffer, c.typed);
    EXPECT_EQ(c.item(buffer, c.handle), c.code) << c.typed;
    EXPECT_STREQ(buffer, c.result) << c.typed;
  }
  char buffer[256] = "7:";
  EXPECT_EQ(kelFmtTimeItem(buffer, "TO(%H:%M)"), 0u);
  EXPECT_STREQ(buffer, "7:00");
  std::strcpy(buffer, "1/2");
  EXPECT_EQ(kelFmtTimeStampItem(buffer, "DM1D1Y3O(%M/%D/%Y),TO(%D %H:%M)"), 0u);
  EXPECT_STREQ(buffer, "1/2/");
  EXPECT_EQ(kelFmtTimeItem(buffer, "T(("), DWORD(FMTERR_INVALID_FORMAT));
  // A code that is not a missing or unfinished part comes back unchanged.
  const FormatDef* def = FmtLookupHandle(numeric);
  std::strcpy(buffer, "1/2");
  // The completers take the position and the code of an earlier parse and act only on missing or
  // unfinished parts; a bad date has nothing to complete.
  EXPECT_EQ(FmtCompleteDate(buffer, 0, FMTERR_BAD_DATE, def), DWORD(FMTERR_BAD_DATE));
  // The kind of the format is checked first: a date format gives the invalid-format code even
  // though the code passed in asks for completion.
  EXPECT_EQ(FmtCompleteTime(buffer, 0, FMTERR_MISSING_ELEMENT, def), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_STREQ(buffer, "1/2");
}

TEST_F(FmtTyped, AcceptedCharacters) {
  WORD dm = Store("W.2,E(DM)", "Marks");
  WORD brackets = Store("DM1D1O((%M)%D)", "Brackets");
  // What is accepted depends on the format. The "DM" symbol lets its letters through in either
  // case, while ',' is refused because "W.2" sets no thousands mark. '(' passes for the date
  // format whose order contains it and not for the default one. A logical format takes even '#',
  // and handle 999, which names no format, refuses a digit.
  struct Case {
    WORD handle;
    int fieldType;
    char c;
    int accepted;
  } cases[] = {
      {Slot(FMT_SLOT_LOGICAL), 4, '#', 1},
      {Slot(FMT_SLOT_LOGICAL), 4, 'x', 1},
      {dm, 7, 'd', 1},
      {dm, 7, 'M', 1},
      {dm, 7, 'x', 0},
      {dm, 7, '5', 1},
      {dm, 7, ',', 0},
      {dm, 7, '.', 1},
      {dm, 7, 'e', 1},
      {dm, 7, '#', 0},
      {0, 7, '.', 1},
      {0, 7, 'a', 0},
      {brackets, 2, '(', 1},
      {brackets, 2, ')', 1},
      {brackets, 2, 'q', 1},
      {brackets, 2, '#', 0},
      {Slot(FMT_SLOT_DATE), 2, '/', 1},
      {Slot(FMT_SLOT_DATE), 2, '(', 0},
      {Slot(FMT_SLOT_TIME), 10, ':', 1},
      {Slot(FMT_SLOT_TIME), 10, '#', 0},
      {0, 1, 'a', 0},
      {999, 7, '1', 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptedFormatChar(c.handle, c.fieldType, c.c), c.accepted) << c.handle << " " << c.c;
}

TEST_F(FmtTyped, TimeRecords) {
  LONG time = 0;
  // The record's fields run minute, hour, hundredths, seconds, so this is 13:30:45.25. A hundredth
  // is ten milliseconds, hence the 250 in the expected sum.
  EXPECT_EQ(TimeStructToLongTime(&time, TimeStruct{30, 13, 25, 45}), 0u);
  EXPECT_EQ(time, 13 * 3600000 + 30 * 60000 + 45 * 1000 + 250);
  // Filled with values that differ from the expected ones, so each field checked must have been
  // written.
  TimeStruct parts{1, 2, 3, 4};
  EXPECT_EQ(LongTimeToTimeStruct(&parts, time), 0u);
  EXPECT_EQ(parts.hour, 13);
  EXPECT_EQ(parts.minute, 30);
  EXPECT_EQ(parts.seconds, 45);
  EXPECT_EQ(parts.hundredths, 25);
  EXPECT_EQ(TimeStructToLongTime(&time, TimeStruct{0, 24, 0, 0}), DWORD(FMTERR_BAD_TIME));
  TimeStruct kept{1, 2, 3, 4};
  // A negative time is refused here and the caller's record is left as it was.
  EXPECT_EQ(LongTimeToTimeStruct(&kept, -5), DWORD(FMTERR_BAD_TIME));
  EXPECT_EQ(kept.hour, 2);
  double stamp = 0;
  EXPECT_EQ(TimeDateToTimeStamp(&stamp, Day(2024, 7, 4), time), 0u);
  LONG date = 0, back = 0;
  // The time of day passes through the fraction of a double and must return to the same
  // millisecond.
  EXPECT_EQ(TimeStampToTimeDate(&date, &back, stamp), 0u);
  EXPECT_EQ(date, Day(2024, 7, 4));
  EXPECT_EQ(back, time);
  // Day 0 is no date, yet the code reported is the one for a bad time.
  EXPECT_EQ(TimeDateToTimeStamp(&stamp, 0, time), DWORD(FMTERR_BAD_TIME));
}

}  // namespace fmttyped_test
