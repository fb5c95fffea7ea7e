// DateTime: timestamps from dates and times, the arithmetic on the stored number, comparisons,
// conversions, and the methods hour, minute, second and milliSec.
#include <gtest/gtest.h>
#include <initializer_list>
#include "coresvc/fmtdef.h"
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"
#include "zqe/zqe.h"

using namespace kelnum;

namespace datetime_test {
class DateTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  void TearDown() override { kelSetBlankAsZero(false); }
};

double ts(kelDatum* v) { return static_cast<kelDateTime*>(v)->value; }
kelDatum* dateTime(Slot& s, double value) {
  kelInitDateTime(s.v());
  kelAssignDouble(s.v(), value);
  return s.v();
}
double stampOf(int month, int day, int year, int hour, int minute, int ms) {
  LONG date = 0, time = 0;
  double value = 0;
  EXPECT_EQ(ZqeDateEncode(WORD(month), WORD(day), SHORT(year), &date), ZQE_OK);
  EXPECT_EQ(ZqeTimeEncode(WORD(hour), WORD(minute), WORD(ms), &time), ZQE_OK);
  EXPECT_EQ(ZqeTimeStampEncode(date, time, &value), ZQE_OK);
  return value;
}
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[4] = {};
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassDateTime * 256 + number), n, a, result);
}
enum { kHour, kMinute, kSecond, kMilliSec, kDateTimeOf, kCurrentDateTime, kDateTimeNow };

int part(int number, kelDatum* receiver) {
  Slot z;
  fresh(z, kelInitAnyType);
  call(number, {receiver}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassSmallInt);
  return si(z.v());
}

TEST_F(DateTimes, TimeOfDayMethods) {
  Slot t;
  dateTime(t, stampOf(6, 1, 2020, 10, 20, 30456));
  EXPECT_EQ(part(kHour, t.v()), 10);
  EXPECT_EQ(part(kMinute, t.v()), 20);
  EXPECT_EQ(part(kSecond, t.v()), 30);
  EXPECT_EQ(part(kMilliSec, t.v()), 456);

  // A Date read as a DateTime is midnight.
  Slot d;
  kelInitDate(d.v());
  LONG day = 0;
  ZqeDateEncode(6, 1, 2020, &day);
  kelAssignLong(d.v(), day);
  for (int n : {kHour, kMinute, kSecond, kMilliSec}) EXPECT_EQ(part(n, d.v()), 0);
  Slot fromDate;
  fresh(fromDate, kelInitDateTime);
  EXPECT_EQ(kelAssign(fromDate.v(), d.v(), 0), 1);
  EXPECT_EQ(ts(fromDate.v()), stampOf(6, 1, 2020, 0, 0, 0));

  // A text that is no timestamp: hour names itself; second is the plain conversion error.
  Slot s, z;
  kelInitString(s.v());
  kelAssignString(s.v(), "not a moment");
  fresh(z, kelInitAnyType);
  kelScriptError e = kelRaised([&] { call(kHour, {s.v()}, z.v()); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_STREQ(e.text, "Hour");
  EXPECT_EQ(e.number, 27433);
  EXPECT_EQ(raisedId([&] { call(kSecond, {s.v()}, z.v()); }), 34835);
}

TEST_F(DateTimes, PresentMoment) {
  Slot z;
  fresh(z, kelInitAnyType);
  call(kCurrentDateTime, {}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassDateTime);
  LONG date = 0, time = 0;
  ASSERT_EQ(ZqeTimeStampDecode(ts(z.v()), &date, &time), ZQE_OK);
  EXPECT_EQ(date, FmtGetToday());
  Slot w;
  fresh(w, kelInitAnyType);
  call(kDateTimeNow, {}, w.v());
  EXPECT_GE(ts(w.v()), ts(z.v()));
  // DateTime(value) takes a timestamp number; a Point is no timestamp.
  Slot n;
  number(n, 1234.5);
  call(kDateTimeOf, {n.v()}, w.v());
  EXPECT_EQ(ts(w.v()), 1234.5);
  kelInitPoint(n.v());
  kelSetToNullValue(n.v());
  EXPECT_EQ(raisedId([&] { call(kDateTimeOf, {n.v()}, w.v()); }), 34840);
}

TEST_F(DateTimes, Arithmetic) {
  Slot t, one, z;
  dateTime(t, 1000);
  smallInt(one, 1);
  fresh(z, kelInitDateTime);
  kelCallBinary(94, t.v(), one.v(), z.v());
  EXPECT_EQ(ts(z.v()), 1001);
  kelCallByOne(kelSlotIncrementByOne, t.v());
  EXPECT_EQ(ts(t.v()), 1001);
  kelCallStep(71, t.v(), z.v());
  EXPECT_EQ(ts(t.v()), 0);

  // A blank Number counts as 0.0 and the result is not blank.
  Slot b;
  dateTime(t, 1000);
  blankOf(b, kelInitNumber);
  kelCallBinary(87, t.v(), b.v(), z.v());
  EXPECT_EQ(ts(z.v()), 1000);
  EXPECT_TRUE(kelIsPlainAssigned(z.v()));

  // Division by zero stores nothing and clears the result.
  Slot zero;
  dateTime(zero, 0);
  EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpDivideSame, t.v(), zero.v(), z.v()); }), 34849);
  EXPECT_FALSE(kelIsAssigned(z.v()));

  // Through the promotion table: a LongInt meets it as a DateTime; a Currency has no common
  // class.
  Slot n, any, cy;
  longInt(n, 500);
  fresh(any, kelInitAnyType);
  kelArithmeticDispatch(kelOpAdd, n.v(), t.v(), any.v());
  EXPECT_EQ(any.v()->classId, kelClassDateTime);
  EXPECT_EQ(ts(any.v()), 1500);
  currency(cy, 1);
  EXPECT_EQ(raisedId([&] { kelArithmeticDispatch(kelOpAdd, t.v(), cy.v(), any.v()); }), 34838);
}

TEST_F(DateTimes, ComparisonsAndConversions) {
  Slot a, b, z;
  double now = stampOf(1, 2, 2003, 4, 5, 6007);
  dateTime(a, now);
  dateTime(b, now + 1);
  fresh(z, kelInitLogical);
  kelCallBinary(212, b.v(), a.v(), z.v());  // >
  EXPECT_EQ(lg(z.v()), 1u);
  // A blank DateTime compares as 0 and gives no blank Logical.
  blankOf(a, kelInitDateTime);
  kelCallBinary(230, a.v(), b.v(), z.v());  // <
  EXPECT_EQ(lg(z.v()), 1u);
  EXPECT_FALSE(kelIsBlank(z.v()));

  Slot t;
  fresh(t, kelInitDate);
  EXPECT_EQ(raisedId([&] { kelConvertInto(b.v(), t.v()); }), 34837);
  fresh(t, kelInitAnyType);
  kelConvertInto(b.v(), t.v());
  EXPECT_EQ(t.v()->classId, kelClassDateTime);
  EXPECT_EQ(ts(t.v()), now + 1);
  fresh(t, kelInitDateTime);
  EXPECT_EQ(kelCallStore(37, b.v(), t.v()), 1);
  EXPECT_EQ(ts(t.v()), now + 1);

  std::uint8_t r[32];
  toRecord(b.v(), r);
  EXPECT_EQ(recWord(r, 0), 15);
  EXPECT_EQ(recDouble(r), now + 1);
  EXPECT_EQ(r[16], fmtGetDefaultFormat(9));  // built-in format 15
  recordLong(r, 6, 3);                       // a date record: midnight of the day
  EXPECT_EQ(assignRecord(t.v(), r, 0), 1);
  double midnight = 0;
  ZqeTimeStampEncode(3, 0, &midnight);
  EXPECT_EQ(ts(t.v()), midnight);
  recordDouble(r, 15, 77);
  EXPECT_EQ(assignRecord(t.v(), r, 0), 1);
  EXPECT_EQ(ts(t.v()), 77);
}
}  // namespace datetime_test
