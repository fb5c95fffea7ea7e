// A report run's data over engine tables: band levels, the master's moves and read-ahead, group
// breaks that finish their levels into the spool, and summaries per group instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enginefixture.h"
#include "objsvc/reportdata.h"

namespace reportrun_test {

using objsvc::GroupBreak;
using objsvc::ReportRun;
using objsvc::ValueSpool;

class ReportRuns : public objtest::EngineTest {
 protected:
  // SALES: Id, Region (text), Customer (text), Amount (long).
  TableLink* Sales(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<std::string>> keyed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      keyed.push_back({std::to_string(i + 1)});
      keyed.back().insert(keyed.back().end(), rows[i].begin(), rows[i].end());
    }
    return Table("SALES",
                 {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Region", ZQE_FLD_ALPHA, 10),
                  testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10), testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                 keyed);
  }
  // Walks the run as the report manager does: add each record (twice, to show it counts once),
  // ask for the break, move on; the break answers in order.
  static std::vector<int> Walk(ReportRun* run) {
    std::vector<int> breaks;
    for (;;) {
      run->aggregate();
      run->aggregate();
      const int b = run->groupBreak();
      breaks.push_back(b);
      if (b == run->reportLevel() || run->recNext() != 0) break;
    }
    return breaks;
  }
  // A summary's value for an instance as a number (NAN: blank, -1: none).
  static double Value(ReportRun* run, std::uint32_t key, std::uint32_t instance) {
    ValueSpool::Found f;
    if (!run->value(key, instance, &f)) return -1;
    if (f.blank) return NAN;
    if (f.value.size() == 8) {
      double d;
      std::memcpy(&d, f.value.data(), 8);
      return d;
    }
    std::uint32_t u = 0;
    std::memcpy(&u, f.value.data(), std::min<std::size_t>(4, f.value.size()));
    return double(u);
  }
};

TEST_F(ReportRuns, LevelsWithoutAndWithGroups) {
  TableLink* l = Sales({{"East", "Ann", "5"}});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {}, &run));
  std::unique_ptr<ReportRun> a(run);
  EXPECT_EQ(1, run->pageLevel());
  EXPECT_EQ(2, run->reportLevel());
  EXPECT_EQ(2, run->master()->level()) << "the master's source has the report's level";
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}, {3, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> b(run);
  EXPECT_EQ(3, run->pageLevel());
  EXPECT_EQ(4, run->reportLevel());
  EXPECT_EQ(2, run->reversed(1)) << "the outer group, reversed";
  EXPECT_EQ(1, run->reversed(2));
  EXPECT_EQ(0, run->reversed(0));
  EXPECT_EQ(4, run->reversed(4));
}

// An empty master: the end of data, counter 0, blank fields, and a break that ends the report.
TEST_F(ReportRuns, AnEmptyMaster) {
  TableLink* l = Sales({});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {}, &run));
  std::unique_ptr<ReportRun> own(run);
  EXPECT_EQ(ZQE_EOF, run->recFirst());
  EXPECT_EQ(0u, run->master()->counter());
  EXPECT_TRUE(run->master()->empty());
  char text[32] = "x";
  WORD blank = 0;
  ASSERT_EQ(0, FPgetField(l, 2, l->recordBuffer, text, &blank));
  EXPECT_EQ(1, blank & 1);
  std::uint32_t count = 0;
  ASSERT_EQ(0, run->addSummary(4, kRPCount, 0, run->reportLevel(), &count));
  EXPECT_EQ(run->reportLevel(), run->groupBreak());
  EXPECT_TRUE(std::isnan(Value(run, count, 0))) << "a count of nothing is blank";
}

// Two nested groups: the breaks come in the reversed numbering, an outer break finishes the
// inner level and then the outer one; each instance's totals are in the spool, a Cum total runs
// on, and every record is added once.
TEST_F(ReportRuns, NestedGroupsFinishTheirInstances) {
  TableLink* l = Sales({{"East", "Ann", "5"},
                        {"East", "Ann", "7"},
                        {"East", "Bob", "1"},
                        {"West", "Bob", "10"},
                        {"West", "Cy", "20"}});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}, {3, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t regionSum = 0, customerSum = 0, customerAvg = 0, cumulative = 0, total = 0, count = 0, each = 0;
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, 1, &regionSum));
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, 2, &customerSum));
  ASSERT_EQ(0, run->addSummary(4, kRPAvg, 0, 2, &customerAvg));
  ASSERT_EQ(0, run->addSummary(4, kRPSum, kRPCumulative, 1, &cumulative));
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, run->reportLevel(), &total));
  ASSERT_EQ(0, run->addSummary(4, kRPCount, 0, run->reportLevel(), &count));
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, 0, &each));
  // Ann 5 7 | Bob 1 || Bob 10 | Cy 20, then the end.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 4}), Walk(run));
  EXPECT_EQ(13, Value(run, regionSum, 1));
  EXPECT_EQ(30, Value(run, regionSum, 2));
  EXPECT_EQ(-1, Value(run, regionSum, 3));
  const double customers[] = {12, 1, 10, 20};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(customers[i], Value(run, customerSum, std::uint32_t(i + 1))) << i;
  EXPECT_EQ(6, Value(run, customerAvg, 1));
  EXPECT_EQ(13, Value(run, cumulative, 1));
  EXPECT_EQ(43, Value(run, cumulative, 2)) << "Cum is never reset";
  EXPECT_EQ(43, Value(run, total, 0));
  EXPECT_EQ(5, Value(run, count, 0)) << "each record added once";
  EXPECT_EQ(7, Value(run, each, 2)) << "the record band's value of the second record";
}

// A Unique Count of 5, 5, 7 is 2 over the report and 1 then 2 with a group break between the
// two 5s: the two summaries keep two tables.
TEST_F(ReportRuns, UniqueCountsPerGroupAndReport) {
  TableLink* l = Sales({{"East", "Ann", "5"}, {"West", "Bob", "5"}, {"West", "Cy", "7"}});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t perGroup = 0, whole = 0;
  ASSERT_EQ(0, run->addSummary(4, kRPCount, kRPUnique, 1, &perGroup));
  ASSERT_EQ(0, run->addSummary(4, kRPCount, kRPUnique, run->reportLevel(), &whole));
  EXPECT_EQ((std::vector<int>{1, 0, 3}), Walk(run));
  EXPECT_EQ(1, Value(run, perGroup, 1));
  EXPECT_EQ(2, Value(run, perGroup, 2));
  EXPECT_EQ(2, Value(run, whole, 0));
}

}  // namespace reportrun_test

namespace reportrun_test {

// A group total in its group's header reads ahead once per group and finds the value in the
// spool the second time; a report total in the report header reads the master once (and with it
// every group); the walk that follows sees the master where it was and counts every record once.
TEST_F(ReportRuns, HeaderTotalsReadAhead) {
  TableLink* l = Sales({{"East", "Ann", "5"}, {"East", "Bob", "7"}, {"West", "Cy", "10"}, {"West", "Di", "20"}});
  ASSERT_NE(nullptr, l);
  auto number = [](const ValueSpool::Found& f) {
    double d = NAN;
    if (!f.blank && f.value.size() == 8) std::memcpy(&d, f.value.data(), 8);
    return d;
  };
  for (bool reportHeader : {false, true}) {
    SCOPED_TRACE(reportHeader ? "with a report header" : "group headers only");
    ReportRun* run = nullptr;
    ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}}, &run));
    std::unique_ptr<ReportRun> own(run);
    std::uint32_t group = 0, total = 0, cum = 0;
    ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, 1, &group));
    ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, run->reportLevel(), &total));
    ASSERT_EQ(0, run->addSummary(4, kRPSum, kRPCumulative, 1, &cum));
    ValueSpool::Found f;
    if (reportHeader) {
      ASSERT_EQ(1, run->headerValue(total, &f));
      EXPECT_EQ(42, number(f));
      EXPECT_EQ(1, run->lookAheads());
      EXPECT_EQ(3, run->lookAheadMoves()) << "the master read once";
      EXPECT_EQ(1u, run->master()->counter()) << "the master is put back";
      EXPECT_EQ(0, run->headerValue(cum, &f)) << "a cumulative total is not read ahead";
    }
    std::vector<double> headers;
    bool groupStarts = true;
    for (;;) {
      if (groupStarts) {
        const int before = run->lookAheads();
        ASSERT_EQ(1, run->headerValue(group, &f));
        headers.push_back(number(f));
        ASSERT_EQ(1, run->headerValue(group, &f));
        EXPECT_EQ(headers.back(), number(f));
        EXPECT_EQ(before + (reportHeader ? 0 : 1), run->lookAheads()) << "once per group, none after the report's";
      }
      run->aggregate();
      const int b = run->groupBreak();
      if (b == run->reportLevel() || run->recNext() != 0) break;
      groupStarts = b != 0;
    }
    EXPECT_EQ((std::vector<double>{12, 30}), headers);
    EXPECT_EQ(12, Value(run, group, 1));
    EXPECT_EQ(30, Value(run, group, 2));
    EXPECT_EQ(42, Value(run, total, 0)) << "the walk after the look-aheads counts each record once";
    EXPECT_EQ(12, Value(run, cum, 1));
    EXPECT_EQ(42, Value(run, cum, 2));
  }
}


// A report total read ahead in the report header adds the records to nothing else that the
// walk adds them to: the page's total and a record band's value count each record once.
TEST_F(ReportRuns, AReportLookAheadLeavesThePagesTotalsAlone) {
  TableLink* l = Sales({{"East", "Ann", "5"}, {"East", "Bob", "7"}, {"West", "Cy", "10"}});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t total = 0, page = 0, group = 0;
  ASSERT_EQ(0, run->addHeaderSummary(4, kRPSum, 0, run->reportLevel(), &total));
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, run->pageLevel(), &page));
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, 1, &group));
  ASSERT_EQ(0, run->reserveStarts());
  ValueSpool::Found f;
  ASSERT_EQ(1, run->headerValue(total, &f));
  for (;;) {
    run->aggregate();
    if (run->groupBreak() == run->reportLevel() || run->recNext() != 0) break;
  }
  ASSERT_EQ(0, run->pageBreak(0));
  EXPECT_EQ(22, Value(run, total, 0));
  EXPECT_EQ(22, Value(run, page, 0)) << "the page's records once";
  EXPECT_EQ(12, Value(run, group, 1));
  EXPECT_EQ(10, Value(run, group, 2));
}

// Lookups of a group's values scan the spool from where its instance began: over a hundred
// groups, each header total read ahead at its group's start, every group's total and count are
// found afterwards, and the page totals by their pages.
TEST_F(ReportRuns, EveryInstanceIsFoundFromWhereItBegan) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 200; ++i) rows.push_back({"R" + std::to_string(1000 + i / 2), "C", std::to_string(i)});
  TableLink* l = Sales(rows);
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t header = 0, count = 0, page = 0;
  ASSERT_EQ(0, run->addHeaderSummary(4, kRPSum, 0, 1, &header));
  ASSERT_EQ(0, run->addSummary(4, kRPCount, 0, 1, &count));
  ASSERT_EQ(0, run->addSummary(4, kRPCount, 0, run->pageLevel(), &page));
  ASSERT_EQ(0, run->reserveStarts());
  std::vector<double> headers;
  bool starts = true;
  for (int record = 1;; ++record) {
    ValueSpool::Found f;
    if (starts) headers.push_back(run->headerValue(header, &f) == 1 ? Value(run, header, std::uint32_t(headers.size() + 1)) : -1);
    run->aggregate();
    const int b = run->groupBreak();
    if (b == run->reportLevel()) break;
    ASSERT_EQ(0, run->recNext());
    starts = b != 0;
    if (record % 50 == 0) ASSERT_EQ(0, run->pageBreak(run->pageCount() - 1));
  }
  ASSERT_EQ(0, run->pageBreak(run->pageCount() - 1));
  ASSERT_EQ(100u, headers.size());
  for (std::uint32_t g = 1; g <= 100; ++g) {
    const double sum = 2.0 * (2 * g - 2) + 1;  // records 2g - 2 and 2g - 1
    EXPECT_EQ(sum, headers[g - 1]) << g;
    EXPECT_EQ(sum, Value(run, header, g)) << g;
    EXPECT_EQ(2, Value(run, count, g)) << g;
  }
  for (std::uint32_t p = 0; p < 4; ++p) EXPECT_EQ(50, Value(run, page, p)) << p;
}

// Header summaries reserve their records when their level starts: a lookup finds nothing until
// the instance has ended (so a header reads ahead), and the finished value is found after it,
// for every group and for the report.
TEST_F(ReportRuns, HeaderSummariesReserveAtTheirLevelsStart) {
  TableLink* l = Sales({{"East", "Ann", "5"}, {"East", "Bob", "7"}, {"West", "Cy", "10"}, {"West", "Di", "20"}});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t group = 0, total = 0, page = 0;
  ASSERT_EQ(0, run->addHeaderSummary(4, kRPSum, 0, 1, &group));
  ASSERT_EQ(0, run->addHeaderSummary(4, kRPSum, 0, run->reportLevel(), &total));
  ASSERT_EQ(0, run->addHeaderSummary(4, kRPSum, 0, run->pageLevel(), &page));
  const std::uint32_t empty = run->spool().writePosition();
  ASSERT_EQ(0, run->reserveStarts());
  const std::uint32_t reserved = run->spool().writePosition();
  EXPECT_GT(reserved, empty) << "the group's and the report's reservations";
  ASSERT_EQ(0, run->reserveStarts());
  EXPECT_EQ(reserved, run->spool().writePosition()) << "a reservation held is not made again";
  EXPECT_EQ(-1, Value(run, group, 1)) << "reserved: not found";
  EXPECT_EQ(-1, Value(run, total, 0));
  ValueSpool::Found f;
  ASSERT_EQ(1, run->headerValue(group, &f));
  EXPECT_EQ(12, Value(run, group, 1)) << "the look-ahead finished the reservation";
  EXPECT_EQ(1, run->lookAheads());
  std::vector<int> westReserved;
  for (;;) {
    run->aggregate();
    const int b = run->groupBreak();
    if (b == run->reportLevel() || run->recNext() != 0) break;
    if (b) westReserved.push_back(int(Value(run, group, 2)));
  }
  EXPECT_EQ(std::vector<int>{-1}, westReserved) << "West's reservation, made when it started";
  EXPECT_EQ(12, Value(run, group, 1));
  EXPECT_EQ(30, Value(run, group, 2));
  EXPECT_EQ(42, Value(run, total, 0));
}
}  // namespace reportrun_test

namespace reportrun_test {

// The page index: one offset per record until it fills with offsets far apart, then every
// second; a thinned index answers with the nearest recorded ordinal at or below.
TEST(PageIndexes, ThinningKeepsTheNearestLowerOrdinal) {
  objsvc::PageIndex index;
  EXPECT_EQ(0u, index.seek(5)) << "nothing recorded";
  for (std::uint32_t r = 2; r <= 300; ++r) ASSERT_EQ(0, index.add(r, r * 5000));
  EXPECT_GT(index.step(), 1u) << "thinned";
  for (std::uint32_t r : {1u, 2u, 3u, 150u, 151u, 299u, 300u}) {
    const std::uint32_t recorded = (r - 1) / index.step() * index.step() + 1;
    EXPECT_EQ(recorded == 1 ? 0 : recorded * 5000, index.seek(r)) << r;
  }
  // Offsets close together are not thinned: the index grows instead.
  objsvc::PageIndex close;
  for (std::uint32_t r = 2; r <= 300; ++r) ASSERT_EQ(0, close.add(r, r * 10));
  EXPECT_EQ(1u, close.step());
  EXPECT_EQ(2990u, close.seek(299));
}

// Pages: the newest page's break stores the next page's start once; an older page only becomes
// current; going to page 0 clears the pending break whatever the count of ending groups says;
// page totals go to the spool per page; remembered positions lead back until they are cleared.
TEST_F(ReportRuns, PagesAndRememberedPositions) {
  TableLink* l = Sales({{"East", "Ann", "1"}, {"East", "Bob", "2"}, {"West", "Cy", "4"}, {"West", "Di", "8"}});
  ASSERT_NE(nullptr, l);
  ReportRun* run = nullptr;
  ASSERT_EQ(0, ReportRun::start(l, {{2, GroupBreak::kValue, 0, false}}, &run));
  std::unique_ptr<ReportRun> own(run);
  std::uint32_t page = 0;
  ASSERT_EQ(0, run->addSummary(4, kRPSum, 0, run->pageLevel(), &page));
  EXPECT_EQ(1, run->pageCount());
  // Two records a page.
  int position = -1;
  for (int record = 1;; ++record) {
    if (record == 3) ASSERT_EQ(0, run->rememberPosition(&position));
    run->aggregate();
    if (run->groupBreak() == run->reportLevel()) {
      ASSERT_EQ(0, run->pageBreak(run->pageCount() - 1));  // the last page ends with the report
      break;
    }
    ASSERT_EQ(0, run->recNext());
    // The record that the page has no room for starts the next one.
    if (record % 2 == 0) ASSERT_EQ(0, run->pageBreak(run->pageCount() - 1));
  }
  EXPECT_EQ(3, run->pageCount());
  EXPECT_EQ(3, Value(run, page, 0));
  EXPECT_EQ(12, Value(run, page, 1));
  ASSERT_EQ(0, run->pageBreak(0));
  EXPECT_EQ(3, run->pageCount()) << "an older page stores nothing";
  EXPECT_EQ(0, run->currentPage());

  ASSERT_EQ(0, run->gotoPage(1, 1));
  EXPECT_EQ(3u, run->master()->counter()) << "page 1 starts with the third record";
  EXPECT_EQ(1, run->pendingBreak()) << "one ending group: the innermost level";
  ASSERT_EQ(0, run->gotoPage(0, 1));
  EXPECT_EQ(1u, run->master()->counter());
  EXPECT_EQ(0, run->pendingBreak()) << "page 0 has no pending break";

  ASSERT_EQ(0, position);
  ASSERT_EQ(0, run->gotoPosition(position));
  EXPECT_EQ(3u, run->master()->counter());
  char customer[16] = {};
  WORD blank = 1;
  ASSERT_EQ(0, FPgetField(l, 3, l->recordBuffer, customer, &blank));
  EXPECT_STREQ("Cy", customer) << "the record itself is read again";
  ASSERT_EQ(0, run->clearAllPositions());
  EXPECT_EQ(33026, run->gotoPosition(position)) << "no such position any more";
}

}  // namespace reportrun_test
