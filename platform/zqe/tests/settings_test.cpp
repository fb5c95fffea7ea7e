// Format settings: the locale's defaults, set and get per session, refused records.
#include <gtest/gtest.h>

#include <cstring>

#include "../src/config.h"
#include "zqe/zqe.h"

namespace settings_test {

// Tests the date, time and number formats through their set and get calls, which act on the
// current session. The defaults are read first, without a ZqeInit in that test; then a second
// session gets its own formats while the first keeps the defaults.
TEST(Settings, DefaultsComeFromTheLocale) {
  ZqeDateFormat d;
  ASSERT_EQ(ZqeGetDateFormat(&d), ZQE_OK);
  EXPECT_STREQ(d.separator, "/");
  EXPECT_EQ(d.order, 0);  // month, day, year
  EXPECT_EQ(d.fourDigitYear, 1);
  EXPECT_EQ(d.monthLeadingZero, 0);
  EXPECT_EQ(d.dayLeadingZero, 0);
  ZqeTimeFormat t;
  ASSERT_EQ(ZqeGetTimeFormat(&t), ZQE_OK);
  EXPECT_EQ(t.separator, ':');
  EXPECT_EQ(t.twelveHour, 1);
  EXPECT_STREQ(t.amText, "AM");
  EXPECT_STREQ(t.pmText, "PM");
  EXPECT_EQ(t.seconds, 1);
  ZqeNumberFormat n;
  ASSERT_EQ(ZqeGetNumberFormat(&n), ZQE_OK);
  EXPECT_EQ(n.decimalSeparator, '.');
  EXPECT_EQ(n.thousandSeparator, ',');
  EXPECT_EQ(n.decimals, 2);
  EXPECT_EQ(n.leadingZero, 1);
}

TEST(Settings, SetAndGetPerSession) {
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  hZqeSes first = 0, second = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  // The new session becomes current at once, so the sets below reach it without a
  // ZqeSelectSession.
  ASSERT_EQ(ZqeNewSession("second", &second), ZQE_OK);

  ZqeDateFormat d;
  // The memcmp below compares the whole record, including bytes after the separator's terminator,
  // so they need known values.
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.separator, "-");
  d.order = 2;
  d.fourDigitYear = 1;
  d.monthLeadingZero = d.dayLeadingZero = 1;
  ASSERT_EQ(ZqeSetDateFormat(&d), ZQE_OK);
  ZqeTimeFormat t;
  // Starting from the current record keeps the fields not changed here valid.
  ASSERT_EQ(ZqeGetTimeFormat(&t), ZQE_OK);
  t.twelveHour = 0;
  t.separator = '.';
  ASSERT_EQ(ZqeSetTimeFormat(&t), ZQE_OK);
  // Differs from the defaults throughout, so getting those back would fail the comparison.
  ZqeNumberFormat n = {',', '.', 3, 0};
  ASSERT_EQ(ZqeSetNumberFormat(&n), ZQE_OK);

  ZqeDateFormat back;
  ASSERT_EQ(ZqeGetDateFormat(&back), ZQE_OK);
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
  ZqeTimeFormat tback;
  ASSERT_EQ(ZqeGetTimeFormat(&tback), ZQE_OK);
  EXPECT_EQ(tback.separator, '.');
  EXPECT_EQ(tback.twelveHour, 0);
  ZqeNumberFormat nback;
  ASSERT_EQ(ZqeGetNumberFormat(&nback), ZQE_OK);
  EXPECT_EQ(std::memcmp(&nback, &n, sizeof n), 0);

  // Bad records are refused and change nothing.
  ZqeDateFormat badDate = d;
  badDate.order = 3;
  EXPECT_EQ(ZqeSetDateFormat(&badDate), ZQE_INVALIDPARAM);
  std::memset(badDate.separator, 'x', sizeof badDate.separator);  // not terminated
  // With a valid order again, only the separator can cause the refusal.
  badDate.order = 0;
  EXPECT_EQ(ZqeSetDateFormat(&badDate), ZQE_INVALIDPARAM);
  // One character cannot serve as both decimal and thousand separator.
  ZqeNumberFormat badNumber = {'.', '.', 2, 1};
  EXPECT_EQ(ZqeSetNumberFormat(&badNumber), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeSetNumberFormat(nullptr), ZQE_INVALIDPARAM);
  ASSERT_EQ(ZqeGetDateFormat(&back), ZQE_OK);
  // Still 2: neither the refused 3 nor the refused 0 was stored.
  EXPECT_EQ(back.order, 2);

  // The first session keeps the locale's formats; the second keeps its own until closed.
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);
  ASSERT_EQ(ZqeGetDateFormat(&back), ZQE_OK);
  EXPECT_STREQ(back.separator, "/");
  ASSERT_EQ(ZqeSelectSession(second), ZQE_OK);
  ASSERT_EQ(ZqeGetDateFormat(&back), ZQE_OK);
  EXPECT_STREQ(back.separator, "-");
  // The second session is still current, so the next get finds no formats of its own and falls
  // back to the locale's.
  zqe::DropSessionState(second);
  ASSERT_EQ(ZqeGetDateFormat(&back), ZQE_OK);
  EXPECT_STREQ(back.separator, "/");
  ASSERT_EQ(ZqeExit(), ZQE_OK);
}

}  // namespace settings_test
