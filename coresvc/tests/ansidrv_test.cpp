// The ansi functions: the built-in driver's counted comparisons and equalities, the
// upper-case table, ExpandTabs and its cap, and the switch to the engine's driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/ansidrv.h"
#include "coresvc/fastmem.h"
#include "dbfixture.h"

namespace ansidrv_test {

class AnsiDriver : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, ansiInit()); }
  void TearDown() override { EXPECT_EQ(0, ansiFini()); }
};

TEST_F(AnsiDriver, CountedComparisonsAndEqualities) {
  struct Case {
    const char *a, *b;
    int n;
    int cmpSign;  // sign of ansiStrnCmp
    int eq;       // ansiEqn
  } cases[] = {
      {"abc", "abd", 2, 0, 1}, {"ab", "ab", 3, 0, 1},    {"ab", "abc", 5, -1, 0}, {"ab", "abc", 2, 0, 1},
      {"abc", "ab", 5, 1, 0},  {"abc", "abd", 3, -1, 0}, {"", "", 4, 0, 1},       {"x", "y", 0, 0, 1},
  };
  for (const Case& c : cases) {
    int r = ansiStrnCmp(c.a, c.b, c.n);
    EXPECT_EQ(c.cmpSign, (r > 0) - (r < 0)) << c.a << " / " << c.b << " / " << c.n;
    EXPECT_EQ(c.eq, ansiEqn(c.a, c.b, c.n)) << c.a << " / " << c.b << " / " << c.n;
  }
  // The case-blind forms upper-case both characters; the plain ones compare bytes.
  EXPECT_EQ(0, ansiStrnCmpi("ABc", "abC", 3));
  EXPECT_EQ(1, ansiEqni("ABcz", "abCy", 3));
  EXPECT_EQ(0, ansiEqni("AB", "abc", 5));
  EXPECT_EQ(1, ansiEqi("Hello", "hELLO"));
  EXPECT_EQ(0, ansiStrCmpi("Hello", "hELLO"));
  EXPECT_LT(ansiStrCmpi("abc", "ABD"), 0);
  EXPECT_NE(0, ansiStrnCmp("A", "a", 1));
  EXPECT_EQ(0, ansiChrCmpi('q', 'Q'));
  EXPECT_LT(ansiChrCmp(0x41, 0xE9), 0);  // unsigned bytes
}

TEST_F(AnsiDriver, BuiltInNameTableAndCase) {
  char name[64] = "";
  EXPECT_EQ(1, ansiGetName(name));
  EXPECT_STREQ("Windows ANSI", name);
  const BYTE* table = ansiUpperTable();
  EXPECT_EQ(0, table[0]);
  EXPECT_EQ('A', table['a']);
  EXPECT_EQ('Z', table['Z']);
  EXPECT_EQ('1', table['1']);
  EXPECT_EQ(0xC9, table[0xE9]);  // e acute
  char text[] = "mixed Case";
  EXPECT_STREQ("MIXed Case", ansiStrnUpper(text, 3));
  EXPECT_STREQ("mixed case", ansiStrLower(text));
  EXPECT_EQ(10, ansiStrLen(text));
}

TEST_F(AnsiDriver, ExpandTabs) {
  struct Case {
    const char* text;
    int width;
    const char* expanded;
  } cases[] = {
      {"a\tb", 4, "a   b"},     {"ab \tx", 4, "ab   x"},  // the space does not advance the column
      {"\t", 3, "   "},         {"abcd\tx", 4, "abcd    x"},
      {"a\nb\tc", 2, "a\nb c"},  // a line feed starts the column again
      {"a\tb\tc", 1, "a b c"},  {"no tabs", 8, "no tabs"},
  };
  for (const Case& c : cases) {
    LPSTR out = ExpandTabs(c.text, c.width);
    ASSERT_NE(nullptr, out) << c.text;
    EXPECT_STREQ(c.expanded, out);
    fastfree(out);
  }
  EXPECT_EQ(nullptr, ExpandTabs("a\tb", 0));
  EXPECT_EQ(nullptr, ExpandTabs(nullptr, 4));
}

TEST_F(AnsiDriver, ExpandTabsStopsAtItsCap) {
  // 61437 characters and the zero fill the cap exactly; one more space does not fit.
  std::string fits(EXPANDTABS_MAX - 2, 'x');
  fits += '\t';
  LPSTR out = ExpandTabs(fits.c_str(), 1);
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(size_t(EXPANDTABS_MAX - 1), std::strlen(out));
  fastfree(out);
  std::string over = std::string(EXPANDTABS_MAX - 2, 'x') + "\t\t";
  EXPECT_EQ(nullptr, ExpandTabs(over.c_str(), 1));
  std::string tabs(20000, '\t');
  EXPECT_EQ(nullptr, ExpandTabs(tabs.c_str(), 8));
}

// The application record starts the ansi functions with it and ends them with it.
TEST_F(DeskTest, ApplicationRecordHoldsTheAnsiFunctions) {
  EXPECT_EQ(2, ansiInit());
  EXPECT_EQ(1, ansiFini());
  APfini(desk->window());
  EXPECT_EQ(1, ansiInit());
  EXPECT_EQ(0, ansiFini());
  APinit(desk->window());  // for TearDown
  EXPECT_EQ(2, ansiInit());
  EXPECT_EQ(1, ansiFini());
}

TEST_F(DbTest, AnsiFunctionsFollowTheEnginesDriverWhileItRuns) {
  // The desktop's record started them before the engine ran: end that start first, so that
  // the next one finds the engine's driver; it is given back at the end.
  ASSERT_EQ(0, ansiFini());
  StartOrFail();
  ASSERT_NE(0u, VNMansiLD());
  ASSERT_EQ(1, ansiInit());
  char name[64] = "";
  EXPECT_EQ(1, ansiGetName(name));
  EXPECT_STRNE("Windows ANSI", name);
  EXPECT_NE(std::string(""), name);
  EXPECT_EQ('A', ansiUpperTable()['a']);
  EXPECT_EQ(0, ansiStrCmpi("Stra\xDF"
                           "e",
                           "STRA\xDF"
                           "E"));
  EXPECT_EQ(1, ansiEqi("abc", "ABC"));
  EXPECT_EQ(0, ansiEqn("abc", "abd", 3));
  EXPECT_EQ(1, ansiEqn("abc", "abd", 2));
  char text[] = "quiet";
  EXPECT_STREQ("QUIET", ansiStrUpper(text));
  EXPECT_EQ(2, ansiInit());
  EXPECT_EQ(1, ansiFini());
  EXPECT_EQ(0, ansiFini());
  // Without the engine's driver the built-in one serves again.
  EXPECT_EQ(1, ansiGetName(name));
  EXPECT_STREQ("Windows ANSI", name);
  EXPECT_EQ(1, ansiInit());  // the desktop record's start, which its end takes back
}

}  // namespace ansidrv_test
