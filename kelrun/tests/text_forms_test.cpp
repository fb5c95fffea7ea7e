// Text forms of the scalar classes: formatting by a script's specification, texts read into
// numbers, dates and times through the default formats of the catalogue, values written as
// text, and the procedures that parse a text by a specification.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"
#include "zqe/zqe.h"

namespace text_forms_test {
using namespace kelnum;

class TextForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FmtInit(nullptr), 0u); }
  void TearDown() override {
    kelClearErrorStack();
    FmtExit();
  }
};

std::string formatted(kelDatum* v, const char* spec, int size = 256) {
  char buffer[256];
  std::memset(buffer, 'x', sizeof buffer);
  int code = kelFormatValue(v, spec, buffer, size);
  EXPECT_EQ(code, 0) << spec;
  return buffer;
}

// Each class formats through its own entry point of the formatter; the text is what that entry
// point writes for the same value and specification.
TEST_F(TextForms, FormatValueUsesTheTypedEntryPoints) {
  Slot a, b, c, d, e, f, g, h;
  char want[256];
  kelFmtLongDouble(want, nullptr, 1234.0, "W.2");
  EXPECT_EQ(formatted(smallInt(a, 1234), "W.2"), want);
  kelFmtLongInt(want, nullptr, -70000, "W.2");
  EXPECT_EQ(formatted(longInt(b, -70000), "W.2"), want);
  kelFmtLongDouble(want, nullptr, 2.5, "W.3");
  EXPECT_EQ(formatted(number(c, 2.5), "W.3"), want);
  // Currency formats its amount as a Number.
  EXPECT_EQ(formatted(currency(d, 2.5), "W.3"), want);
  kelFmtBool(want, 1, "");
  EXPECT_EQ(formatted(logical(e, true), ""), want);
  EXPECT_STRNE(want, "");

  LONG day = 0;
  ASSERT_EQ(ZqeDateEncode(3, 14, 2001, &day), ZQE_OK);
  kelInitDate(f.v());
  kelAssignLong(f.v(), day);
  kelFmtDate(want, nullptr, day, "");
  EXPECT_EQ(formatted(f.v(), ""), want);
  EXPECT_NE(std::string(want).find("14"), std::string::npos) << want;

  kelInitTime(g.v());
  kelAssignLong(g.v(), 37230456);  // 10:20:30.456
  kelFmtTime(want, nullptr, 37230456, "");
  EXPECT_EQ(formatted(g.v(), ""), want);
  EXPECT_NE(std::string(want).find("20"), std::string::npos) << want;

  double stamp = 0;
  ASSERT_EQ(ZqeTimeStampEncode(day, 37230456, &stamp), ZQE_OK);
  kelInitDateTime(h.v());
  kelAssignDouble(h.v(), stamp);
  kelFmtTimeStamp(want, nullptr, stamp, "");
  EXPECT_EQ(formatted(h.v(), ""), want);
}

// The formatter writes up to 256 bytes; a smaller buffer gets the text cut and terminated.
TEST_F(TextForms, FormatValueKeepsToTheBufferSize) {
  Slot a;
  number(a, 1234567.0);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(kelFormatValue(a.v(), "", buffer, 4), 0);
  EXPECT_EQ(std::strlen(buffer), 3u);
  EXPECT_EQ(buffer[4], 'x');
}

double numberOfText(const char* text) {
  Slot n;
  kelInitNumber(n.v());
  kelAssignString(n.v(), text);
  return nu(n.v());
}

// Texts into values read by the class's default format of the catalogue.
TEST_F(TextForms, TextsReadIntoValues) {
  EXPECT_DOUBLE_EQ(numberOfText("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(numberOfText("-3"), -3.0);

  Slot s, l, m, dt, tm, blank;
  kelInitSmallInt(s.v());
  kelAssignString(s.v(), "40000");
  EXPECT_EQ(si(s.v()), -25536);  // the leading integer's low 16 bits, no range check
  EXPECT_EQ(kelWarningCount(), 0);

  kelInitCurrency(m.v());
  kelAssignString(m.v(), "1.25");
  EXPECT_DOUBLE_EQ(cyPayload(m.v()), 1250000.0);

  LONG day = 0;
  ASSERT_EQ(ZqeDateEncode(2, 29, 2000, &day), ZQE_OK);
  kelInitDate(dt.v());
  char text[256];
  kelFmtDate(text, nullptr, day, "");
  kelAssignString(dt.v(), text);  // the default date format reads what it writes
  std::int32_t read = static_cast<kelDate*>(dt.v())->value;
  EXPECT_EQ(read, day) << text;

  kelInitTime(tm.v());
  kelFmtTime(text, nullptr, 37230000, "");
  kelAssignString(tm.v(), text);
  std::int32_t ms = static_cast<kelTime*>(tm.v())->value;
  EXPECT_EQ(ms / 1000, 37230) << text;

  // An empty text converts to blank, which leaves the number unassigned, without a message.
  kelInitNumber(blank.v());
  kelAssignDouble(blank.v(), 1);
  kelAssignString(blank.v(), "  ");
  EXPECT_FALSE(kelIsAssigned(blank.v()));
  EXPECT_EQ(kelWarningCount(), 0);
}

// A text that is not a number is a conversion error, logged under flag 4, and the value stays
// unassigned; the formatter's own code is logged first.
TEST_F(TextForms, TextThatDoesNotParseIsAConversionError) {
  Slot n, t;
  kelInitNumber(n.v());
  EXPECT_EQ(raisedId([&] { kelAssignString(n.v(), "twelve"); }), 34835);
  EXPECT_FALSE(kelIsAssigned(n.v()));

  kelClearErrorStack();
  kelInitString(t.v());
  kelAssignString(t.v(), "1/2/3/4/5");
  kelInitDate(n.v());
  EXPECT_EQ(kelAssign(n.v(), t.v(), 4), 0);
  ASSERT_GE(kelWarningCount(), 2);
  EXPECT_EQ(kelWarningAt(kelWarningCount() - 1).messageId, 34835);
  EXPECT_NE(kelWarningAt(0).messageId, 34835);
  EXPECT_FALSE(kelIsAssigned(n.v()));
}

// Values written as text take the default format of their kind.
TEST_F(TextForms, ValuesWrittenAsText) {
  Slot s, n, d;
  char want[256];
  WORD h = 0;
  FmtGetDefFormat(1, &h);
  DWORD all = 0;  // all significant digits
  FormatDouble(want, &all, 1234567.125, h);
  kelInitString(s.v());
  kelAssignDouble(s.v(), 1234567.125);
  EXPECT_STREQ(kelTextOf(s.v()), want);
  EXPECT_NE(std::string(want).find("567.125"), std::string::npos) << want;

  FmtGetDefFormat(7, &h);
  FormatLongInt(want, nullptr, 42, h);
  kelAssignLong(s.v(), 42);
  EXPECT_STREQ(kelTextOf(s.v()), want);

  // A Date assigned to a String goes through its record.
  LONG day = 0;
  ASSERT_EQ(ZqeDateEncode(7, 4, 1999, &day), ZQE_OK);
  kelInitDate(d.v());
  kelAssignLong(d.v(), day);
  kelAssign(s.v(), d.v(), 0);
  FmtGetDefFormat(8, &h);
  FormatDate(want, nullptr, day, h);
  EXPECT_STREQ(kelTextOf(s.v()), want);
  EXPECT_EQ(s.v()->classId, kelClassString);
}

// Date(text, spec) and Number(text, spec): parsed by the specification; blank arguments clear
// the result; a text that does not parse is the parameter error with the class's reason.
TEST_F(TextForms, ParseProceduresTakeASpecification) {
  Slot text, spec, result, blankText;
  kelInitString(text.v());
  kelInitString(spec.v());
  kelInitAnyType(result.v());
  LONG day = 0;
  ASSERT_EQ(ZqeDateEncode(12, 25, 2020, &day), ZQE_OK);
  kelAssignString(spec.v(), "DD1M1Y3O(%D.%M.%Y)");
  kelAssignString(text.v(), "25.12.2020");
  kelDatum* args[2] = {text.v(), spec.v()};
  ASSERT_EQ(kelCallProcedure(kelClassDate * 256 + 12, 2, args, result.v()), 1);
  EXPECT_EQ(result.v()->classId, kelClassDate);
  std::int32_t parsed = static_cast<kelDate*>(result.v())->value;
  EXPECT_EQ(parsed, day);

  kelAssignString(text.v(), "not a date");
  kelScriptError e = kelRaised([&] { kelCallProcedure(kelClassDate * 256 + 12, 2, args, result.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27432);

  Slot numberResult;
  kelInitAnyType(numberResult.v());
  kelAssignString(text.v(), "1234.5");
  kelAssignString(spec.v(), "W.2");
  ASSERT_EQ(kelCallProcedure(kelClassNumber * 256 + 0, 2, args, numberResult.v()), 1);
  EXPECT_EQ(numberResult.v()->classId, kelClassNumber);
  EXPECT_DOUBLE_EQ(nu(numberResult.v()), 1234.5);
  kelAssignString(text.v(), "abc");
  e = kelRaised([&] { kelCallProcedure(kelClassNumber * 256 + 0, 2, args, numberResult.v()); });
  EXPECT_EQ(e.number, 27429);

  kelInitString(blankText.v());
  kelSetToBlankValue(blankText.v());
  kelDatum* blankArgs[2] = {blankText.v(), spec.v()};
  ASSERT_EQ(kelCallProcedure(kelClassNumber * 256 + 0, 2, blankArgs, numberResult.v()), 1);
  EXPECT_FALSE(kelIsAssigned(numberResult.v()));
}

// With the catalogue, the default-format tables hold the handles of the built-in formats.
TEST_F(TextForms, DefaultFormatsAreHandlesOfTheBuiltIns) {
  const std::pair<int, int> normal[] = {{1, 13}, {3, 1}, {4, 7}, {7, 8}, {8, 11}, {9, 15}};
  for (auto [kind, builtIn] : normal) {
    WORD h = 0;
    FmtGetDefFormat(builtIn, &h);
    EXPECT_NE(h, 0);
    EXPECT_EQ(fmtGetDefaultFormat(kind), h) << kind;
  }
  int before = fmtSetQueryMode(1);
  WORD h = 0;
  FmtGetDefFormat(17, &h);
  EXPECT_EQ(fmtGetDefaultFormat(2), h);
  FmtGetDefFormat(19, &h);
  EXPECT_EQ(fmtGetDefaultFormat(8), h);
  fmtSetQueryMode(before);
  EXPECT_EQ(fmtGetDefaultFormat(2), 0);  // Currency has none outside query mode
}

// Without the format catalogue the default of each type reads and writes.
TEST(TextFormsWithoutCatalogue, DefaultsOfTheTypes) {
  EXPECT_DOUBLE_EQ(numberOfText("7.5"), 7.5);
  Slot s;
  kelInitString(s.v());
  kelAssignLong(s.v(), 42);
  EXPECT_STREQ(kelTextOf(s.v()), "42");
  kelClearErrorStack();
}
}  // namespace text_forms_test
