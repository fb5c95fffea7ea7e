// A report run put back on a page's start or a remembered position: the master on its record,
// each detail on the record it stood on within its master's record (its range that record's, not
// the one the run stood on before), or empty where it had none, in any order of the returns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enginefixture.h"
#include "objsvc/reportdata.h"
#include "orderlines.h"

namespace reportreturns_test {

using objsvc::ReportRun;

// ORDERS (Id) with LINES (Order, Line, Amount) as its one-to-many detail on the order: order 1
// has three lines, order 2 one, order 3 none, order 4 two.
class RunReturns : public orderlines_fixture::OrderLines<objtest::EngineTest> {
 protected:
  void SetUp() override {
    objtest::EngineTest::SetUp();
    orders = Table("ORDERS", {testsupport::ZqeField("Id", ZQE_FLD_LONG)}, {{"1"}, {"2"}, {"3"}, {"4"}});
    ASSERT_NE(nullptr, orders);
    MakeLines({{"1", "1", "5"}, {"1", "2", "7"}, {"1", "3", "11"}, {"2", "1", "9"}, {"4", "1", "3"}, {"4", "2", "13"}});
  }
  static long Long(TableLink* l, WORD field) {
    LONG v = 0;
    WORD blank = 0;
    EXPECT_EQ(0, FPgetField(l, field, l->recordBuffer, &v, &blank));
    return v;
  }
  // The amounts of the detail's records from where it stands to its master's last, walked with
  // next ("-" for an empty detail).
  std::string Rest(ReportRun* run) {
    objsvc::RecordSource* d = run->source(lines);
    if (!d || d->empty()) return "-";
    std::string out;
    do out += (out.empty() ? "" : ",") + std::to_string(Long(lines, 3));
    while (run->recNext(lines) == 0);
    return out;
  }
};

TEST_F(RunReturns, TheDetailGoesBackToItsRecordInItsMastersRange) {
  ReportRun* run = nullptr;
  ReportRun::Setup setup;
  setup.master = orders;
  setup.session = session;
  ASSERT_EQ(0, ReportRun::begin(setup, &run));
  std::unique_ptr<ReportRun> own(run);
  objsvc::RecordSource* d = run->source(lines);
  ASSERT_NE(nullptr, d);

  // Where the run stands when each is kept: a move of the master (0 none) and then of the lines.
  struct Stop {
    int masterMoves, lineMoves;
    std::uint32_t master, line;
    std::string rest;
  } stops[] = {
      {0, 1, 1, 2, "7,11"},  // inside the first order's lines
      {0, 1, 1, 3, "11"},    // on its last line
      {1, 0, 2, 1, "9"},     // the only line of the next
      {1, 0, 3, 0, "-"},     // an order without lines
      {1, 1, 4, 2, "13"},    // the last order's last line
  };
  std::vector<int> positions;
  for (const Stop& s : stops) {
    for (int m = 0; m < s.masterMoves; ++m) ASSERT_EQ(0, run->recNext());
    for (int l = 0; l < s.lineMoves; ++l) ASSERT_EQ(0, run->recNext(lines));
    int position = -1;
    ASSERT_EQ(0, run->rememberPosition(&position));
    positions.push_back(position);
    ASSERT_EQ(0, run->pageBreak(run->pageCount() - 1));  // page k + 1 begins here
  }
  ASSERT_EQ(int(std::size(stops)) + 1, run->pageCount());

  // Each stop from each other (the master's record changing or not), by its position and by
  // its page, then walked on from there.
  const int order[] = {0, 4, 1, 3, 0, 2, 2, 1, 4, 3, 0};
  for (int k : order) {
    const Stop& s = stops[k];
    struct Way {
      const char* how;
      std::function<int()> go;
    } ways[] = {{"remembered", [&] { return run->gotoPosition(positions[std::size_t(k)]); }},
                {"page", [&] { return run->gotoPage(k + 1, 0); }}};
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(w.how) + " stop " + std::to_string(k));
      ASSERT_EQ(0, w.go());
      EXPECT_EQ(s.master, run->master()->counter());
      EXPECT_EQ(long(s.master), Long(orders, 1)) << "the master's record is read again";
      EXPECT_EQ(s.line, d->counter());
      EXPECT_EQ(s.line == 0, d->empty());
      EXPECT_EQ(s.rest, Rest(run)) << "the lines from the kept one to the end of its order's";
      // The next master record's lines follow that record.
      if (s.master < 4) {
        ASSERT_EQ(0, run->recNext());
        EXPECT_EQ(1u, d->empty() ? 1u : d->counter());
        const char* next[] = {"", "9", "-", "3,13"};
        EXPECT_EQ(next[s.master], Rest(run));
      }
    }
  }
  ASSERT_EQ(0, run->gotoPage(0, 0));
  EXPECT_EQ(1u, d->counter()) << "the first page begins on the first line";
  EXPECT_EQ("5,7,11", Rest(run));
}

}  // namespace reportreturns_test
