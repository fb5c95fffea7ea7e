// Group breaks over the records of engine tables: values, number and integer ranges both ways,
// dates by week and month, text prefixes, record counts, and the break level of nested groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enginefixture.h"
#include "objsvc/reportdata.h"

namespace groupbreak_test {

using objsvc::GroupBreak;

class GroupBreaks : public objtest::EngineTest {
 protected:
  // A table of Id and one field V of the type with the values (an empty text is blank).
  TableLink* Column(WORD type, const std::vector<std::string>& values, SHORT units = 0) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < values.size(); ++i) rows.push_back({std::to_string(i + 1), values[i]});
    const std::string name = "T" + std::to_string(++tables);
    return Table(name.c_str(), {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("V", type, units)},
                 rows);
  }
  // Whether each record after the first starts a new group, asked in order.
  static std::string Breaks(GroupBreak* g, TableLink* l) {
    const auto records = Records(l);
    std::string out;
    for (std::size_t i = 1; i < records.size(); ++i) out += g->breaks(records[i - 1].data(), records[i].data()) ? 'B' : '.';
    return out;
  }
  int tables = 0;
};

TEST_F(GroupBreaks, EachKindOverItsRecords) {
  struct Case {
    WORD type;
    int kind;
    double range;
    bool descending;
    std::vector<std::string> values;
    const char* breaks;  // one mark per record after the first
    const char* what;
  };
  const Case cases[] = {
      {ZQE_FLD_ALPHA, GroupBreak::kValue, 0, false, {"Smith", "smith", "smith", "Jones"}, "B.B", "case differences break"},
      {ZQE_FLD_LONG, GroupBreak::kValue, 0, false, {"5", "", "", "5", "5"}, "B.B.", "a blank after a value breaks, two blanks do not"},
      {ZQE_FLD_NUMBER, GroupBreak::kNumberRange, 10, false, {"5", "9", "10"}, ".B", "interval 10 keeps 5 and 9, breaks at 10"},
      {ZQE_FLD_NUMBER, GroupBreak::kNumberRange, 10, false, {"-15", "-11", "-10"}, ".B", "keeps -15 and -11, breaks at -10"},
      {ZQE_FLD_LONG, GroupBreak::kIntegerRange, 10, true, {"15", "10", "9"}, ".B", "descending after 15 keeps 10, breaks at 9"},
      {ZQE_FLD_SHORT, GroupBreak::kIntegerRange, 10, false, {"1", "", "9", "10"}, "..B", "a blank next value never breaks a range"},
      {ZQE_FLD_LONG, GroupBreak::kLongRange, 100, false, {"40000", "40099", "40100"}, ".B", "long ranges"},
      // Day 7k + 3 opens the week 7k .. 7k + 6.
      {ZQE_FLD_DATE, GroupBreak::kDateRange, 1, false, {"703", "706", "707"}, ".B", "a week by day numbers"},
      {ZQE_FLD_LONG, GroupBreak::kDateRange, 2, false, {"1", "1", "2"}, ".B", "a date group without dates groups on each value"},
      {ZQE_FLD_ALPHA, GroupBreak::kTextPrefix, 2, false, {"Abbey", "Abbot", "Adams", "", ""}, ".BB.", "the first two characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableLink* l = Column(c.type, c.values, c.type == ZQE_FLD_ALPHA ? 20 : 0);
    ASSERT_NE(nullptr, l);
    GroupBreak* g = nullptr;
    ASSERT_EQ(0, GroupBreak::make(l, 2, c.kind, c.range, c.descending, &g));
    std::unique_ptr<GroupBreak> own(g);
    EXPECT_EQ(c.breaks, Breaks(g, l));
  }
}

// Months and quarters by the engine's calendar: the last of January beside the first of February.
TEST_F(GroupBreaks, MonthsAndQuartersByTheCalendar) {
  LONG jan31 = 0, feb1 = 0, mar31 = 0, apr1 = 0;
  ASSERT_EQ(ZQE_OK, ZqeDateEncode(1, 31, 2024, &jan31));
  ASSERT_EQ(ZQE_OK, ZqeDateEncode(2, 1, 2024, &feb1));
  ASSERT_EQ(ZQE_OK, ZqeDateEncode(3, 31, 2024, &mar31));
  ASSERT_EQ(ZQE_OK, ZqeDateEncode(4, 1, 2024, &apr1));
  TableLink* l = Column(ZQE_FLD_DATE, {std::to_string(jan31), std::to_string(feb1), std::to_string(mar31),
                                       std::to_string(apr1)});
  ASSERT_NE(nullptr, l);
  const struct {
    int unit;
    const char* breaks;
  } units[] = {{0, "BBB"}, {2, "BBB"}, {3, "..B"}, {4, "..."}};
  for (const auto& u : units) {
    GroupBreak* g = nullptr;
    ASSERT_EQ(0, GroupBreak::make(l, 2, GroupBreak::kDateRange, u.unit, false, &g));
    std::unique_ptr<GroupBreak> own(g);
    EXPECT_EQ(u.breaks, Breaks(g, l)) << u.unit;
  }
}

// A record count of 3 breaks after every third record, of 1 after every one; the count is kept
// per page and put back when the page is composed again.
TEST_F(GroupBreaks, RecordCountsAndPageStates) {
  for (int count : {3, 1}) {
    GroupBreak* g = nullptr;
    ASSERT_EQ(0, GroupBreak::make(nullptr, 0, GroupBreak::kRecordCount, count, false, &g));
    std::unique_ptr<GroupBreak> own(g);
    EXPECT_EQ(0, g->groupsByField());
    std::string marks;
    for (int record = 0; record < 7; ++record) {
      g->recordAdvanced();
      marks += g->breaks(nullptr, nullptr) ? 'B' : '.';
    }
    EXPECT_EQ(count == 3 ? "..B..B." : "BBBBBBB", marks) << count;
  }
  TableLink* l = Column(ZQE_FLD_LONG, {"5", "12", "25", "3"});
  ASSERT_NE(nullptr, l);
  GroupBreak* g = nullptr;
  ASSERT_EQ(0, GroupBreak::make(l, 2, GroupBreak::kIntegerRange, 10, false, &g));
  std::unique_ptr<GroupBreak> own(g);
  const auto r = Records(l);
  EXPECT_TRUE(g->breaks(r[0].data(), r[1].data()));  // boundary 20 now
  EXPECT_EQ(0, g->storePageState());                  // page 0 starts in [10, 20)
  EXPECT_TRUE(g->breaks(r[1].data(), r[2].data()));  // boundary 30
  EXPECT_FALSE(g->breaks(r[2].data(), r[3].data())) << "3 < 30 stays";
  EXPECT_EQ(0, g->restorePageState(0));
  EXPECT_TRUE(g->breaks(r[1].data(), r[2].data())) << "the boundary of page 0 again: 25 breaks";
}

// Two nested groups: an outer break answers 1 (the outermost) and resets the inner range; the
// inner one alone answers 2.
TEST_F(GroupBreaks, TheBreakLevelOfNestedGroups) {
  TableLink* l = Table("NESTED",
                       {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Region", ZQE_FLD_ALPHA, 10),
                        testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                       {{"1", "East", "5"}, {"2", "East", "15"}, {"3", "West", "5"}, {"4", "West", "12"}});
  ASSERT_NE(nullptr, l);
  GroupBreak *outer = nullptr, *inner = nullptr;
  ASSERT_EQ(0, GroupBreak::make(l, 2, GroupBreak::kValue, 0, false, &outer));
  ASSERT_EQ(0, GroupBreak::make(l, 3, GroupBreak::kIntegerRange, 10, false, &inner));
  std::unique_ptr<GroupBreak> a(outer), b(inner);
  const std::vector<GroupBreak*> groups = {outer, inner};
  const auto r = Records(l);
  EXPECT_EQ(2, GroupBreak::breakLevel(groups, r[0].data(), r[1].data())) << "5 to 15: the inner range";
  EXPECT_EQ(1, GroupBreak::breakLevel(groups, r[1].data(), r[2].data())) << "East to West";
  // The inner range was reset: its boundary comes again from 5, so 12 leaves it (the boundary of
  // East's 15 would have kept it).
  EXPECT_EQ(2, GroupBreak::breakLevel(groups, r[2].data(), r[3].data()));
}

}  // namespace groupbreak_test
