// Date: day-number arithmetic, conversions, and the calendar methods and procedures reached
// through the routine registry.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include "coresvc/fmtdef.h"
#include "coresvc/fmtvalue.h"
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"
#include "zqe/zqe.h"

using namespace kelnum;

namespace dates_test {
// Checks dates stored as 32-bit day numbers, reaching arithmetic through numbered slots and the
// calendar routines through kelCallProcedure. Expected day numbers mostly come from the engine's
// own encoder, so the tests compare the runtime with the calendar it relies on. Results are often
// received in an AnyType Slot, which lets a test see the class a routine returns as well as its
// value. The fixture turns the blank-as-zero switch off before and after each test because it
// outlasts a single test.
class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  void TearDown() override { kelSetBlankAsZero(false); }
};

// The cast is unchecked, so the datum must already be a Date.
std::int32_t dayOf(kelDatum* v) { return static_cast<kelDate*>(v)->value; }
kelDatum* date(Slot& s, std::int32_t n) {
  kelInitDate(s.v());
  kelAssignLong(s.v(), n);
  return s.v();
}
// A failed encode is reported but does not stop the test, and 0 is returned; callers pass only
// dates that the engine holds.
std::int32_t encode(int month, int day, int year) {
  LONG n = 0;
  EXPECT_EQ(ZqeDateEncode(WORD(month), WORD(day), SHORT(year), &n), ZQE_OK);
  return n;
}
// A routine is addressed by the class id in the high byte and its number within the class in the
// low byte. The array has room for four arguments, which is the most a caller may pass; unused
// entries stay null.
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[4] = {};
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassDate * 256 + number), n, a, result);
}
// The order is significant: each position is the routine number that call() adds to the class id,
// from 0 for kIsLeapYear to 12 for kDateOfParts. Inserting or moving a name redirects every later
// one to another routine.
enum {
  kIsLeapYear,
  kDaysInMonth,
  kDowOrd,
  kDoy,
  kDow,
  kMoy,
  kDay,
  kMonth,
  kYear,
  kDateNow,
  kToday,
  kDateOf,
  kDateOfText,
  kDateVal,
  kDateOfParts
};

// Runs a one-argument routine and folds a Logical or SmallInt result into an int. kDow and kMoy
// return text, so they have to go through call() directly.
int method(int number, std::int32_t dayNumber) {
  Slot d, z;
  date(d, dayNumber);
  fresh(z, kelInitAnyType);
  call(number, {d.v()}, z.v());
  return z.v()->classId == kelClassLogical ? int(lg(z.v())) : si(z.v());
}

TEST_F(Dates, DateOfMonthDayYear) {
  struct Case {
    int month, day, year;
    int error;
  } cases[] = {
      {2, 29, 1900, 33553},
      {2, 29, 2000, 0},
      {13, 1, 1999, 33552},
      {0, 0, 10000, 33552},
      {1, 1, 10000, 33555},
      {12, 31, 9999, 0},
      {4, 31, 2001, 33553},
      {1, 0, 2001, 33553},
      // Negative years pass the checks (they count as leap years) but the engine's calendar
      // starts at year 1: refused as a bad year.
      {2, 29, -3, 33555},
      {1, 1, -9999, 33555},
  };
  for (const Case& c : cases) {
    Slot m, d, y, z;
    smallInt(m, c.month);
    smallInt(d, c.day);
    longInt(y, c.year);
    // The result starts as day 5, so a refused date must leave exactly that behind. The row
    // 0/0/10000 is wrong in all three parts and reports the month's error, which shows that the
    // month is tested first.
    date(z, 5);
    EXPECT_EQ(raisedId([&] {
                call(kDateOfParts, {m.v(), d.v(), y.v()}, z.v());
              }),
              c.error)
        << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(dayOf(z.v()), c.error ? 5 : encode(c.month, c.day, c.year));
  }
  // The parts convert from other numeric classes.
  Slot m, d, y, z;
  number(m, 3);
  // The fraction is dropped, not rounded: 1.9 gives day 1, where rounding would give 2 March.
  number(d, 1.9);
  smallInt(y, 2001);
  fresh(z, kelInitAnyType);
  call(kDateOfParts, {m.v(), d.v(), y.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassDate);
  EXPECT_EQ(dayOf(z.v()), encode(3, 1, 2001));
}

TEST_F(Dates, CalendarMethods) {
  EXPECT_EQ(method(kDaysInMonth, encode(2, 10, 2000)), 29);
  // 2100 divides by 100 but not by 400, so February has 28 days; 2000 divides by 400 and has 29.
  EXPECT_EQ(method(kDaysInMonth, encode(2, 10, 2100)), 28);
  EXPECT_EQ(method(kDaysInMonth, encode(9, 1, 2100)), 30);
  EXPECT_EQ(method(kDoy, encode(12, 31, 2004)), 366);
  // 31 days of January, 28 of February and 1 make 60.
  EXPECT_EQ(method(kDoy, encode(3, 1, 2001)), 60);
  EXPECT_EQ(method(kDowOrd, 693594), 7);  // 30 December 1899, a Saturday
  EXPECT_EQ(method(kDowOrd, encode(12, 31, 1899)), 1);
  EXPECT_EQ(method(kDay, encode(7, 14, 1789)), 14);
  EXPECT_EQ(method(kMonth, encode(7, 14, 1789)), 7);
  EXPECT_EQ(method(kYear, encode(7, 14, 1789)), 1789);
  EXPECT_EQ(method(kIsLeapYear, encode(1, 1, 2000)), 1);
  EXPECT_EQ(method(kIsLeapYear, encode(1, 1, 1900)), 0);
  // Day numbers the calendar does not hold: the weekday stays in 1 to 7; the parts are 0.
  for (std::int32_t n : {-1, -7, -8, 0}) {
    int w = method(kDowOrd, n);
    EXPECT_GE(w, 1) << n;
    EXPECT_LE(w, 7) << n;
  }
  // The weekday is the day number modulo 7, plus 1, with Sunday as 1: 693594 leaves 6 and gives 7.
  // For -1 the remainder must also be taken as 6; C++ % yields -1, which would give 0 and fall
  // outside the range.
  EXPECT_EQ(method(kDowOrd, -1), 7);
  EXPECT_EQ(method(kDay, -1), 0);

  // The locale's abbreviated names.
  Slot d, z;
  date(d, 693594);
  fresh(z, kelInitAnyType);
  call(kDow, {d.v()}, z.v());
  char name[32] = "";
  // Indexes here count from 0, so Saturday is 6 although its ordinal is 7, and December is 11.
  // Asking the locale for the expected text keeps the test independent of the machine's language.
  GetDateString(6, 3, name, sizeof name);
  EXPECT_STREQ(kelTextOf(z.v()), name);
  // Without this, two empty strings would pass the comparison above.
  EXPECT_STRNE(name, "");
  call(kMoy, {d.v()}, z.v());
  char month[64] = "";
  GetDateString(11, 1, month, sizeof month);
  EXPECT_STREQ(kelTextOf(z.v()), month);

  // An unassigned receiver raises.
  fresh(d, kelInitDate);
  EXPECT_EQ(raisedId([&] { call(kDay, {d.v()}, z.v()); }), 34832);
}

TEST_F(Dates, TodayAndDateOfValue) {
  Slot z;
  fresh(z, kelInitAnyType);
  call(kToday, {}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassDate);
  EXPECT_EQ(dayOf(z.v()), FmtGetToday());
  Slot n;
  longInt(n, 700000);
  call(kDateVal, {n.v()}, z.v());
  EXPECT_EQ(dayOf(z.v()), 700000);
  // A value that is no date: the parameter error.
  Slot p;
  kelInitPoint(p.v());
  kelSetToNullValue(p.v());
  // kelRaised hands back the whole error, because the detail number has to be checked along with
  // the message id.
  kelScriptError e = kelRaised([&] { call(kDateOf, {p.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_EQ(e.number, 27432);
}

TEST_F(Dates, Arithmetic) {
  struct Case {
    int slot;
    std::int32_t a;
    char kind;  // 'n' Number, 'd' Date, 's' SmallInt, 'l' LongInt
    // For a Number the double is used as it is; for the other kinds it is cast to an integer. The
    // row 10 + -1.5 expects 8, from 8.5 truncated; truncating the operand first would give 9.
    double b;
    std::int32_t expect;
    int error;
  } cases[] = {
      {83, 10, 'n', 1.5, 11, 0},
      {83, 10, 'n', -1.5, 8, 0},  // the sum is truncated
      {105, 730000, 'd', 729990, 10, 0},
      {88, 10, 's', -3, 7, 0},
      {76, 2147483647, 'l', 1, -2147483647 - 1, 0},  // 32-bit, no overflow test
      {168, 7, 'l', 2, 3, 0},
      {180, 7, 's', 0, 0, 34849},
      {175, 7, 'n', 0.5, 14, 0},
      {145, 2, 'n', 3e10, 0, 34834},  // no 32-bit day number
      {kelSlotOpDivideReversed, 2, 'd', 9, 4, 0},
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    date(l, c.a);
    switch (c.kind) {
      case 'n': number(r, c.b); break;
      case 'd': date(r, std::int32_t(c.b)); break;
      case 's': smallInt(r, int(c.b)); break;
      default: longInt(r, std::int32_t(c.b)); break;
    }
    date(z, 42);
    EXPECT_EQ(raisedId([&] { kelCallBinary(c.slot, l.v(), r.v(), z.v()); }), c.error) << c.slot;
    // Division by zero clears the result. For the other error, a product of 6e10 that exceeds 32
    // bits, only the id is checked.
    if (c.error == 34849) {
      EXPECT_FALSE(kelIsAssigned(z.v()));
    } else if (!c.error) {
      EXPECT_EQ(dayOf(z.v()), c.expect) << c.slot << " " << c.b;
    }
  }
  // A blank Date / 0 stays blank.
  Slot b, zero, z;
  blankOf(b, kelInitDate);
  smallInt(zero, 0);
  fresh(z, kelInitDate);
  // Blankness is settled before the divisor is looked at, so no division by zero is raised here.
  EXPECT_EQ(raisedId([&] { kelCallBinary(180, b.v(), zero.v(), z.v()); }), 0);
  EXPECT_TRUE(kelIsBlank(z.v()));
  // Steps: a Number step is truncated first.
  Slot d, step;
  date(d, 10);
  // This differs from the add operator: -1.5 becomes -1 and 10 goes to 9, whereas truncating the
  // sum 8.5 would give 8.
  number(step, -1.5);
  kelCallStep(57, d.v(), step.v());
  EXPECT_EQ(dayOf(d.v()), 9);
  kelCallByOne(kelSlotIncrementByOne, d.v());
  EXPECT_EQ(dayOf(d.v()), 10);
  // Comparisons with a Date.
  Slot t, e;
  date(e, 11);
  fresh(t, kelInitLogical);
  kelCallBinary(223, d.v(), e.v(), t.v());  // <
  EXPECT_EQ(lg(t.v()), 1u);
}

TEST_F(Dates, ConversionsAndRecords) {
  Slot d, t;
  date(d, encode(3, 4, 2005));
  fresh(t, kelInitDateTime);
  kelConvertInto(d.v(), t.v());
  // A timestamp counts milliseconds, 86400000 to a day, so a Date converts by multiplication
  // alone.
  EXPECT_EQ(double(static_cast<kelDateTime*>(t.v())->value), double(encode(3, 4, 2005)) * 86400000.0);  // midnight
  EXPECT_TRUE(kelIsPlainAssigned(t.v()));
  fresh(t, kelInitNumber);
  EXPECT_EQ(raisedId([&] { kelConvertInto(d.v(), t.v()); }), 34837);
  fresh(t, kelInitAnyType);
  kelConvertInto(d.v(), t.v());
  EXPECT_EQ(t.v()->classId, kelClassDate);
  EXPECT_EQ(dayOf(t.v()), encode(3, 4, 2005));
  fresh(t, kelInitDate);
  EXPECT_EQ(kelCallStore(39, d.v(), t.v()), 1);
  EXPECT_EQ(dayOf(t.v()), encode(3, 4, 2005));
  // A day the engine does not hold has no timestamp.
  date(d, -5);
  fresh(t, kelInitDateTime);
  EXPECT_EQ(raisedId([&] { kelConvertInto(d.v(), t.v()); }), 33555);

  std::uint8_t r[32];
  date(d, 12345);
  toRecord(d.v(), r);
  EXPECT_EQ(recWord(r, 0), 6);
  // 12345 fits in 16 bits, so reading a single word of the day number is enough.
  EXPECT_EQ(recWord(r, 22), 12345);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(7));  // built-in format 8
  recordLong(r, 6, 777);
  EXPECT_EQ(assignRecord(d.v(), r, 0), 1);
  EXPECT_EQ(dayOf(d.v()), 777);
  // Truncation is toward zero, so -2.5 becomes -2; rounding down would give -3.
  EXPECT_EQ(kelAssignDouble(d.v(), -2.5), 1);
  EXPECT_EQ(dayOf(d.v()), -2);
}
}  // namespace dates_test
