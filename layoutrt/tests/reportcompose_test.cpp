// Page composition of a running report: its bands laid out page by page over a real table, the
// page numbers, the page cache that composes an earlier page alone, and the report's errors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/pathutil.h"
#include "datafixture.h"
#include "layoutrt/band.h"
#include "kelcomp/kelcomp.h"
#include "textobj/textobj.h"
#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "../run/reportshown.h"
#include "graphrecords.h"
#include "objsvc/methods.h"
#include "objsvc/reportdata.h"

namespace reportcompose_test {
using namespace layoutrt;

class Composing : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    UniquePath(vrplat::DosPathOf(hostRoot + "/priv").c_str());  // where the run's spool goes
    app->errorStack.flags |= ERRSTACK_SILENT;
    RMsetDesignPreference(0x2);  // no band labels over a data model
  }
  void TearDown() override {
    delete run;
    FreeUniquePath();
    RMsetDesignPreference(0);
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    DataTest::TearDown();
  }
  // A report over Orders of that many records with its default design, written to a report
  // file and read back, its master open for the run.
  UIManager* Report(int records) { return Report(records, "ORDERS.DB", false); }
  // A report over a table already made (made as Orders when it is ORDERS.DB), with a group band
  // pair on the master's first field around the record band when grouped.
  UIManager* Report(int records, const char* table, bool grouped) {
    if (std::string(table) == "ORDERS.DB") Orders(table, records);
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path(table).c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    EXPECT_EQ(0, FMopenAllTables(d));
    EXPECT_EQ(0, RMdesignMode(d));
    if (grouped) {
      ReportBand* group = RMcreateBand(d);
      EXPECT_TRUE(group);
      if (group) EXPECT_EQ(0, BandSetGroupField(group, f->dataModel, 1));
    }
    UIManager* back = read(write(d));
    EXPECT_TRUE(back);
    if (back) {
      static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
      // The run reads its master through a link opened for data.
      EXPECT_EQ(0, FMopenTable(FMrecord(back)->dataModel, TLOPEN_DATA));
    }
    return back;
  }
  static std::vector<ReportBand*> bands(UIManager* d) {
    std::vector<ReportBand*> out;
    for (UIObject* o : children(d))
      if (ReportBand* b = FMasBand(o)) out.push_back(b);
    return out;
  }
  // Starts the run's data over the report's master.
  objsvc::ReportRun* Run(UIManager* d, std::vector<objsvc::ReportRun::Group> groups = {}) {
    objsvc::ReportRun::Setup setup;
    setup.groups = std::move(groups);
    setup.master = FMrecord(d)->dataModel;
    setup.session = session;
    EXPECT_EQ(0, objsvc::ReportRun::begin(setup, &run));
    return run;
  }
  // The record counters of a page's record bands.
  static std::vector<std::uint32_t> records(const RMcomposedPage& p, ReportBand* record) {
    std::vector<std::uint32_t> out;
    for (const RMplacedBand& b : p.bands)
      if (b.band == record) out.push_back(b.record);
    return out;
  }
  // The code and text of the error logged last.
  DWORD lastLogged(std::string* text = nullptr) {
    const auto& s = app->prevErrorStack;
    if (s.count <= 0) return 0;
    const auto& e = s.entries[s.count - 1];
    if (text) *text = e.text ? e.text : "";
    return e.code;
  }
  // Orders of customers A (records 1-3), B (4) and C (5-8), in customer order, and a report
  // grouped by customer over them: its run groups on the same field.
  UIManager* GroupedReport() {
    std::vector<std::vector<std::string>> rows;
    const char* customers = "AAABCCCC";
    for (int i = 0; customers[i]; ++i) rows.push_back({std::string(1, customers[i]), std::to_string(i + 1)});
    if (!customersMade)
      EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB",
                                                {testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10),
                                                 testsupport::ZqeField("Id", ZQE_FLD_LONG)},
                                                  {{"", {1, 2}}}, rows));
    customersMade = true;
    UIManager* d = Report(8, "CUST.DB", true);
    if (d) {
      std::vector<ReportBand*> b = bands(d);
      EXPECT_EQ(7u, b.size());
      EXPECT_EQ(kBandGroup, b[2]->bandKind);
      EXPECT_EQ(b[4], FMasBand(b[2]->partnerBand));
    }
    return d;
  }
  std::vector<objsvc::ReportRun::Group> byCustomer() { return {{1, objsvc::GroupBreak::kValue, 0, false}}; }
  // A page's bands other than the page bands, with the records they show.
  static std::vector<std::pair<ReportBand*, std::uint32_t>> walk(const RMcomposedPage& p) {
    std::vector<std::pair<ReportBand*, std::uint32_t>> out;
    for (const RMplacedBand& b : p.bands)
      if (b.band->bandKind != kBandPage) out.push_back({b.band, b.record});
    return out;
  }
  objsvc::ReportRun* run = nullptr;
  bool customersMade = false;
};

TEST_F(Composing, RecordsFillPagesBetweenThePageHeaderAndFooter) {
  UIManager* d = Report(25);
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ASSERT_EQ(5u, b.size());
  ReportBand *pageHeader = b[1], *record = b[2], *pageFooter = b[3];
  record->height = 1000;
  pageFooter->height = 300;
  const FormMgr* f = FMrecord(d);
  const std::int32_t room = f->printable.bottom - f->printable.top - 250 - 300;
  const std::uint32_t perPage = std::uint32_t(room / 1000);
  ASSERT_GT(perPage, 2u);
  ASSERT_LT(perPage, 25u);
  const std::int32_t pages = std::int32_t((25 + perPage - 1) / perPage);

  RMpageComposer composer(d, Run(d));
  std::uint32_t next = 1;
  for (std::int32_t i = 0; i < pages; ++i) {
    RMcomposedPage p;
    ASSERT_EQ(0, composer.fetch(i, &p)) << i;
    EXPECT_EQ(i + 1, p.number);
    ASSERT_GE(p.bands.size(), 2u);
    EXPECT_EQ(pageHeader, p.bands.front().band);
    EXPECT_EQ(f->printable.top, p.bands.front().top);
    EXPECT_EQ(pageFooter, p.bands.back().band);
    EXPECT_EQ(f->printable.bottom - 300, p.bands.back().top);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k = 0; k < perPage && next <= 25; ++k) expected.push_back(next++);
    EXPECT_EQ(expected, records(p, record)) << "page " << i;
    // Record bands follow the page header one below the other.
    std::int32_t y = f->printable.top + 250;
    for (const RMplacedBand& placed : p.bands)
      if (placed.band == record) {
        EXPECT_EQ(y, placed.top);
        y += 1000;
      }
  }
  EXPECT_EQ(26u, next);
  EXPECT_EQ(pages, composer.pageCount());

  // Past the end: 34054, logged, the page count kept.
  RMcomposedPage past;
  EXPECT_EQ(34054, composer.fetch(pages, &past));
  EXPECT_EQ(34054u, lastLogged());
  EXPECT_EQ(34054, composer.fetch(pages + 5, &past));
  EXPECT_EQ(pages, composer.pageCount());
}

TEST_F(Composing, AnEarlierPageIsComposedAloneFromItsCachedStart) {
  UIManager* d = Report(40);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  record->height = 2000;
  RMpageComposer composer(d, Run(d));
  std::vector<std::vector<std::uint32_t>> first;
  for (std::int32_t i = 0; i < 3; ++i) {
    RMcomposedPage p;
    ASSERT_EQ(0, composer.fetch(i, &p));
    first.push_back(records(p, record));
  }
  EXPECT_EQ(3, composer.composedPages());
  EXPECT_EQ(4, composer.cachedPages());
  RMcomposedPage back;
  ASSERT_EQ(0, composer.fetch(1, &back));
  EXPECT_EQ(4, composer.composedPages()) << "a page back costs one page";
  EXPECT_EQ(first[1], records(back, record));
  EXPECT_EQ(2, back.number);
  // Then forward again from there, and on to a page not composed yet.
  RMcomposedPage p;
  ASSERT_EQ(0, composer.fetch(2, &p));
  EXPECT_EQ(first[2], records(p, record));
  ASSERT_EQ(0, composer.fetch(3, &p));
  ASSERT_FALSE(records(p, record).empty());
  EXPECT_EQ(first[2].back() + 1, records(p, record).front());
  // Asking for a page far ahead composes every page up to it.
  RMcomposedPage last;
  const int rc = composer.fetch(100, &last);
  EXPECT_EQ(34054, rc);
  EXPECT_GT(composer.pageCount(), 3);
  ASSERT_EQ(0, composer.fetch(composer.pageCount() - 1, &last));
  EXPECT_EQ(40u, records(last, record).back());
}

TEST_F(Composing, AReportHeaderThatStartsPageNumbersComesAboveThePageHeader) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *reportHeader = b[0], *pageHeader = b[1], *record = b[2], *reportFooter = b[4];
  ASSERT_TRUE(reportHeader->bandFlags & kBandStartPages);
  reportHeader->height = 700;
  reportFooter->height = 400;
  record->height = 500;
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  ASSERT_EQ(0, composer.fetch(0, &p));
  const std::int32_t top = FMrecord(d)->printable.top;
  std::vector<std::pair<ReportBand*, std::int32_t>> got;
  for (const RMplacedBand& placed : p.bands) got.push_back({placed.band, placed.top});
  const std::vector<std::pair<ReportBand*, std::int32_t>> want = {
      {pageHeader, top + 700}, {reportHeader, top}, {record, top + 950}, {record, top + 1450},
      {record, top + 1950}, {reportFooter, top + 2450}, {b[3], FMrecord(d)->printable.bottom}};
  EXPECT_EQ(want, got);
  EXPECT_EQ(1, p.number);
  EXPECT_EQ(1, composer.pageCount());
}

TEST_F(Composing, ARecordBandThatStartsPageNumbersBeginsAPageNumberedOneForEachRecord) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  record->height = 500;
  record->bandFlags |= kBandStartPages;
  RMpageComposer composer(d, Run(d));
  for (std::int32_t i = 0; i < 3; ++i) {
    RMcomposedPage p;
    ASSERT_EQ(0, composer.fetch(i, &p)) << i;
    EXPECT_EQ(std::vector<std::uint32_t>({std::uint32_t(i + 1)}), records(p, record)) << i;
    EXPECT_EQ(1, p.number) << i;
  }
  EXPECT_EQ(3, composer.pageCount());
}

TEST_F(Composing, AGroupHeaderThatStartsPageNumbersEndsItsPageAndNumbersTheNextFromOne) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *groupHeader = b[2], *record = b[3], *groupFooter = b[4];
  const FormMgr* f = FMrecord(d);
  const std::int32_t room = f->printable.bottom - f->printable.top - 250;
  groupHeader->height = 400;
  groupHeader->bandFlags |= kBandStartPages;
  groupFooter->height = 0;
  // A header and three records fill a page: group A (3 records) and B (1) each end on their
  // page, group C (4) goes on over a second page whose number counts on from C's first.
  record->height = (room - 400) / 3;
  RMpageComposer composer(d, Run(d, byCustomer()));
  struct Want {
    std::int32_t number;
    std::uint32_t firstRecord, lastRecord;
  };
  const Want want[] = {{1, 1, 3}, {1, 4, 4}, {1, 5, 7}, {2, 8, 8}};
  for (std::int32_t i = 0; i < 4; ++i) {
    RMcomposedPage p;
    ASSERT_EQ(0, composer.fetch(i, &p)) << i;
    const std::vector<std::uint32_t> shown = records(p, record);
    ASSERT_FALSE(shown.empty()) << i;
    EXPECT_EQ(want[i].number, p.number) << "page " << i + 1;
    EXPECT_EQ(want[i].firstRecord, shown.front()) << "page " << i + 1;
    EXPECT_EQ(want[i].lastRecord, shown.back()) << "page " << i + 1;
    if (i < 3) EXPECT_EQ(groupHeader, walk(p)[i == 0 ? 1 : 0].first) << "the group's header opens page " << i + 1;
  }
  RMcomposedPage past;
  EXPECT_EQ(34054, composer.fetch(4, &past));
  EXPECT_EQ(4, composer.pageCount());
}

TEST_F(Composing, AnEmptyMasterComposesOnePageWithBlankFields) {
  UIManager* d = Report(0);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  ASSERT_EQ(0, composer.fetch(0, &p));
  EXPECT_EQ(std::vector<std::uint32_t>({0}), records(p, record));
  EXPECT_EQ(1, composer.pageCount());
}

TEST_F(Composing, ABandTallerThanThePageStopsTheRunNamingIt) {
  UIManager* d = Report(5);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  const FormMgr* f = FMrecord(d);
  record->height = f->printable.bottom - f->printable.top;  // the page header takes 250 of it
  char name[256] = {};
  UIOgetName(record, name);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  EXPECT_EQ(34049, composer.fetch(0, &p));
  std::string text;
  EXPECT_EQ(34049u, lastLogged(&text));
  EXPECT_EQ(std::string(name) + " is too big to fit in report.", text);
  ClearStack(app, 1);
  EXPECT_EQ(34049, composer.fetch(0, &p));
  EXPECT_EQ(0u, lastLogged()) << "logged once in a run";
}

TEST_F(Composing, ACancelledRunComposesNoFurther) {
  UIManager* d = Report(30);
  ASSERT_TRUE(d);
  FMrecordBand(d)->height = 2000;
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  ASSERT_EQ(0, composer.fetch(0, &p));
  FMrecord(d)->runState |= 0x4000;
  EXPECT_EQ(34050, composer.fetch(1, &p));
  EXPECT_EQ(34050, composer.fetch(0, &p));
  EXPECT_EQ(0, composer.pageCount());
}

TEST_F(Composing, AReportWithoutARecordBandIsEmpty) {
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  UICremoveObject(d, record);
  UIOdestroy(record);
  RMpageComposer composer(d, nullptr);
  RMcomposedPage p;
  EXPECT_EQ(33832, composer.fetch(0, &p));
}
TEST_F(Composing, EachGroupHasItsHeaderBeforeItsFirstRecordAndItsFooterAfterItsLast) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *reportHeader = b[0], *groupHeader = b[2], *record = b[3], *groupFooter = b[4], *reportFooter = b[6];
  groupHeader->height = 400;
  groupFooter->height = 300;
  record->height = 500;
  RMpageComposer composer(d, Run(d, byCustomer()));
  RMcomposedPage p;
  ASSERT_EQ(0, composer.fetch(0, &p));
  const std::vector<std::pair<ReportBand*, std::uint32_t>> want = {
      {reportHeader, 0}, {groupHeader, 1}, {record, 1}, {record, 2}, {record, 3}, {groupFooter, 3},
      {groupHeader, 4},  {record, 4},      {groupFooter, 4}, {groupHeader, 5}, {record, 5}, {record, 6},
      {record, 7},       {record, 8},      {groupFooter, 8}, {reportFooter, 0}};
  EXPECT_EQ(want, walk(p));
  // One below the other under the page header (which is below the empty report header).
  std::int32_t y = FMrecord(d)->printable.top + 250;
  for (const RMplacedBand& placed : p.bands)
    if (placed.band->bandKind != kBandPage && placed.band != reportHeader) {
      EXPECT_EQ(y, placed.top);
      y += placed.height;
    }
  EXPECT_EQ(1, composer.pageCount());
}

TEST_F(Composing, AContinuedGroupRepeatsItsHeaderUnlessItIsForHeadingsOnly) {
  for (const std::uint32_t headings : {0u, kBandHeadings}) {
    SCOPED_TRACE(headings);
    UIManager* d = GroupedReport();
    ASSERT_TRUE(d);
    std::vector<ReportBand*> b = bands(d);
    ReportBand *groupHeader = b[2], *record = b[3], *groupFooter = b[4];
    const FormMgr* f = FMrecord(d);
    const std::int32_t room = f->printable.bottom - f->printable.top - 250;
    groupHeader->height = 400;
    groupHeader->bandFlags |= headings;
    groupFooter->height = 300;
    // Group A's header and three records fill the first page but for less than its footer.
    record->height = (room - 500) / 3;
    ASSERT_LT(room - 400 - 3 * record->height, 300);
    RMpageComposer composer(d, Run(d, byCustomer()));
    RMcomposedPage first, second;
    ASSERT_EQ(0, composer.fetch(0, &first));
    ASSERT_EQ(0, composer.fetch(1, &second));
    ASSERT_EQ(5u, walk(first).size());
    EXPECT_EQ(groupHeader, walk(first)[1].first);
    EXPECT_EQ(record, walk(first).back().first) << "group A's footer goes to the next page";
    std::vector<std::pair<ReportBand*, std::uint32_t>> want;
    if (!headings) want.push_back({groupHeader, 3});
    for (const auto& band : std::vector<std::pair<ReportBand*, std::uint32_t>>{
             {groupFooter, 3}, {groupHeader, 4}, {record, 4}, {groupFooter, 4}, {groupHeader, 5}, {record, 5}})
      want.push_back(band);
    std::vector<std::pair<ReportBand*, std::uint32_t>> got = walk(second);
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(want, got);
    // Composed again from its cached start, the page is the same.
    RMcomposedPage third, again;
    ASSERT_EQ(0, composer.fetch(2, &third));
    ASSERT_EQ(0, composer.fetch(1, &again));
    EXPECT_EQ(walk(second), walk(again));
    run = (delete run, nullptr);
  }
}

TEST_F(Composing, AGroupHeaderThatWouldEndAPageMovesToTheNextWithItsGroup) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *groupHeader = b[2], *record = b[3], *groupFooter = b[4];
  const FormMgr* f = FMrecord(d);
  const std::int32_t room = f->printable.bottom - f->printable.top - 250;
  groupHeader->height = 400;
  groupFooter->height = 0;
  // Group A and B's header fit on the first page; B's record does not.
  record->height = (room - 800) / 3;
  RMpageComposer composer(d, Run(d, byCustomer()));
  RMcomposedPage first, second;
  ASSERT_EQ(0, composer.fetch(0, &first));
  const std::vector<std::pair<ReportBand*, std::uint32_t>> want = {
      {b[0], 0}, {groupHeader, 1}, {record, 1}, {record, 2}, {record, 3}, {groupFooter, 3}};
  EXPECT_EQ(want, walk(first));
  ASSERT_EQ(0, composer.fetch(1, &second));
  ASSERT_GE(walk(second).size(), 2u);
  EXPECT_EQ((std::pair<ReportBand*, std::uint32_t>{groupHeader, 4}), walk(second)[0]);
  EXPECT_EQ((std::pair<ReportBand*, std::uint32_t>{record, 4}), walk(second)[1]);
}
}  // namespace reportcompose_test

namespace reportcompose_test {
// Summary fields of group, page and report bands: a footer shows its group's total, a header the same
// total read ahead, the report footer the whole report's; Sum and Count of the orders' ids.
TEST_F(Composing, SummaryFieldsShowTheTotalsOfTheirBandsInstance) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *groupHeader = b[2], *record = b[3], *groupFooter = b[4], *reportFooter = b[6];
  TableLink* master = FMrecord(d)->dataModel;
  auto summary = [&](ReportBand* band, const char* name, std::uint32_t op) {
    FormField* f = FFfield(add(band, "Field", name));
    f->binding.kind = kFBTable;
    f->binding.tableLink = master;
    f->binding.fieldNumber = 2;
    f->binding.summaryOp = op;
    f->binding.valueType = kFTNumber;
    return f;
  };
  FormField* headerSum = summary(groupHeader, "HeaderSum", kFBSum);
  FormField* sum = summary(groupFooter, "Sum", kFBSum);
  FormField* count = summary(groupFooter, "Count", kFBCount);
  FormField* total = summary(reportFooter, "Total", kFBSum);
  FormField* allCount = summary(reportFooter, "All", kFBCount);
  ReportBand* pageFooter = b[5];
  pageFooter->height = 300;
  FormField* pageSum = summary(pageFooter, "PageSum", kFBSum);
  Run(d, byCustomer());
  RMpageComposer composer(d, run);
  // The numbers each placed band's summary fields show, in the bands' order.
  auto shown = [](const RMcomposedPage& p) {
    std::vector<std::pair<FormField*, double>> out;
    for (const RMplacedBand& placed : p.bands)
      for (const RMshownSummary& s : placed.summaries) {
        double v = -1;
        if (s.value.size() == sizeof(double)) std::memcpy(&v, s.value.data(), sizeof v);
        out.push_back({s.field, v});
      }
    return out;
  };
  // Records 3000 twips high: the groups run over three pages.
  record->height = 3000;
  std::vector<std::vector<std::pair<FormField*, double>>> pages;
  std::vector<std::pair<FormField*, double>> all;
  for (std::int32_t i = 0;; ++i) {
    RMcomposedPage page;
    const int rc = composer.fetch(i, &page);
    if (rc == 34054) break;
    ASSERT_EQ(0, rc);
    pages.push_back(shown(page));
    // The page footer's Sum adds the ids of the page's records (an order's id is its number).
    double ids = 0;
    for (std::uint32_t r : records(page, record)) ids += r;
    ASSERT_FALSE(pages.back().empty());
    EXPECT_EQ((std::pair<FormField*, double>{pageSum, ids}), pages.back().back()) << "page " << i + 1;
    all.insert(all.end(), pages.back().begin(), pages.back().end() - 1);
  }
  ASSERT_GE(pages.size(), 3u);
  // Group C goes on over a page, its header repeated there with the same total.
  const std::vector<std::pair<FormField*, double>> want{
      {headerSum, 6}, {sum, 6},  {count, 3}, {headerSum, 4}, {sum, 4},    {count, 1},    {headerSum, 26},
      {headerSum, 26}, {sum, 26}, {count, 4}, {total, 36},   {allCount, 8}};
  EXPECT_EQ(want, all);
  // Composed again from their cached starts, last page first, the pages show the same totals.
  for (std::size_t i = pages.size(); i-- > 0;) {
    RMcomposedPage again;
    ASSERT_EQ(0, composer.fetch(std::int32_t(i), &again));
    EXPECT_EQ(pages[i], shown(again)) << "page " << i + 1;
  }
}
}  // namespace reportcompose_test

namespace reportcompose_test {
// A summary of a detail's field in the record band: each order shows the Sum and Count of its
// own lines, read ahead for the order before its lines are walked; an order without lines shows
// a blank Sum and Count (as a Count of no records is). The report footer sums every order's
// lines, and so does the report header, read ahead through every order's lines.
TEST_F(Composing, DetailSummariesShowEachMastersLinesAndTheReportsTotal) {
  Orders("ORDERS.DB", 3);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LINES.DB",
                                              {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Line", ZQE_FLD_LONG)},
                                              {{"", {1, 2}}}, {{"1", "1"}, {"1", "2"}, {"1", "3"}, {"3", "5"}}));
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  docs.push_back(d);
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
  FormMgr* f = FMrecord(d);
  f->dataModel = FMcreateTableLink(session, Path("ORDERS.DB").c_str());
  f->dataModel->linkOptions |= 0x0001;
  FMsetLinkOwner(f->dataModel, f);
  TableLink* lines = Detail(d, f->dataModel, "LINES.DB");
  ASSERT_EQ(0, FMopenAllTables(d));
  ASSERT_EQ(0, RMdesignMode(d));
  ReportBand *record = nullptr, *reportHeader = nullptr, *reportFooter = nullptr;
  for (ReportBand* b : bands(d)) {
    if (b->bandKind == kBandRecord) record = b;
    if (b->bandKind == kBandReport) ((b->bandFlags & kBandHeader) ? reportHeader : reportFooter) = b;
  }
  ASSERT_TRUE(record && reportHeader && reportFooter);
  auto summary = [&](ReportBand* band, const char* name, std::uint32_t op) {
    FormField* s = FFfield(add(band, "Field", name));
    s->binding.kind = kFBTable;
    s->binding.tableLink = lines;
    s->binding.fieldNumber = 2;
    s->binding.summaryOp = op;
    s->binding.valueType = kFTNumber;
  };
  summary(record, "LineSum", kFBSum);
  summary(record, "LineCount", kFBCount);
  summary(reportHeader, "LinesAhead", kFBSum);
  summary(reportFooter, "AllLines", kFBSum);
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
  ASSERT_EQ(0, FMopenAllTables(back));
  // Previewed as the desktop previews it: the run over the data model, its first page composed.
  ASSERT_EQ(0, RMmodeChange(back, 2, 0, nullptr));
  UIManager* page = RMpageDocument(back);
  ASSERT_TRUE(page);
  EXPECT_EQ(0, lastLogged()) << "a summary the run does not build fails nothing";
  // Every page in turn (the default design gives each order's lines a table of their own).
  auto values = [&] {
    std::vector<std::string> out;
    for (const RMplacedBand& placed : RMrunDataOf(page)->shown.bands)
      for (const RMshownSummary& s : placed.summaries) {
        double v = 0;
        if (s.value.size() == sizeof v) std::memcpy(&v, s.value.data(), sizeof v);
        out.push_back(s.value.empty() ? "-" : std::to_string(int(v)));
      }
    return out;
  };
  std::vector<std::string> shown, lastPage;
  for (int i = 0; i < 10; ++i) {
    lastPage = values();
    shown.insert(shown.end(), lastPage.begin(), lastPage.end());
    if (RMgotoPage(page, i + 1, 0) != 0) break;
  }
  EXPECT_EQ((std::vector<std::string>{"11", "6", "3", "-", "-", "5", "1", "11"}), shown);
  EXPECT_EQ(34054u, lastLogged()) << "only the end of the pages";
  // The last page composed again from its cached start shows the same total.
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  ASSERT_EQ(0, RMgotoPage(page, -1, 0));
  EXPECT_EQ(lastPage, values());
  EXPECT_EQ("11", lastPage.empty() ? "" : lastPage.back());
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace reportcompose_test

namespace reportcompose_test {
// Calculated fields over summaries in a grouped report: each shows its value for the instance
// of its band's level. The group footer's average of Sum and Count and its Sum of a term (the
// ids doubled), the group header's total read ahead before the group's records, and the report
// footer's average over every record.
class CalculatedInBands : public Composing {
 protected:
  FormField* calculated(ReportBand* band, const char* name, const char* expression) {
    FormField* f = FFfield(add(band, "Field", name));
    FieldBinding binding{};
    binding.kind = kFBCalculated;
    EXPECT_EQ(0, FFdefineField(f, &binding));
    EXPECT_EQ(1, FFsetCalculation(f, expression)) << expression;
    return f;
  }
  // The calculated fields' values on every page, in the order of their bands (NAN: blank).
  std::vector<std::pair<FormField*, double>> shown(RMpageComposer& composer) {
    std::vector<std::pair<FormField*, double>> all;
    for (std::int32_t i = 0;; ++i) {
      RMcomposedPage page;
      const int rc = composer.fetch(i, &page);
      if (rc == 34054) break;
      EXPECT_EQ(0, rc);
      if (rc) break;
      for (const RMplacedBand& placed : page.bands)
        for (const RMshownSummary& s : placed.summaries) {
          if (!s.isCalculated) continue;
          double value = NAN;
          if (s.calculated && !(s.calculated->flags & (kVPBlank | kVPError))) {
            char buffer[64] = {};
            ValueProp v = *s.calculated;
            PRgetValueAsText(&v, buffer, sizeof buffer);
            value = std::atof(buffer);
          }
          all.push_back({s.field, value});
        }
    }
    return all;
  }
};

TEST_F(CalculatedInBands, EachShowsItsBandsInstance) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *groupHeader = b[2], *groupFooter = b[4], *reportFooter = b[6];
  FormField* ahead = calculated(groupHeader, "Ahead", "SUM([CUST.Id]) * 10");
  FormField* average = calculated(groupFooter, "Average", "SUM([CUST.Id]) / COUNT([CUST.Id])");
  FormField* doubled = calculated(groupFooter, "Doubled", "SUM([CUST.Id] * 2)");
  FormField* overall = calculated(reportFooter, "Overall", "SUM([CUST.Id]) / COUNT([CUST.Id])");
  b[3]->height = 300;  // the record band: every group on the first page
  Run(d, byCustomer());
  RMpageComposer composer(d, run);
  const std::vector<std::pair<FormField*, double>> all = shown(composer);
  const std::vector<std::pair<FormField*, double>> want{
      {ahead, 60},  {average, 2}, {doubled, 12}, {ahead, 40},    {average, 4},
      {doubled, 8}, {ahead, 260}, {average, 6.5}, {doubled, 52}, {overall, 4.5}};
  EXPECT_EQ(want, all);
}

// First and Last over a text term and over a memo term: each group's footer shows the text its
// first and its last record give (the run keeps its own copy of a term's text or memo, and a
// memo value as its text). The memo case runs in a process of its own: the Memo class starts
// the text engine for the whole of its process.
class TermTexts : public CalculatedInBands {
 protected:
  // The texts of the calculated fields on every page, in the order of their bands.
  std::vector<std::pair<FormField*, std::string>> texts(UIManager* d) {
    std::vector<std::pair<FormField*, std::string>> all;
    Run(d, byCustomer());
    RMpageComposer composer(d, run);
    for (std::int32_t i = 0;; ++i) {
      RMcomposedPage page;
      const int rc = composer.fetch(i, &page);
      if (rc) {
        if (rc != 34054) all.push_back({nullptr, "error " + std::to_string(rc)});
        break;
      }
      for (const RMplacedBand& placed : page.bands)
        for (const RMshownSummary& s : placed.summaries) {
          std::string text = "(blank)";
          if (s.calculated && !(s.calculated->flags & (kVPBlank | kVPError))) {
            char buffer[256] = {};
            ValueProp v = *s.calculated;
            PRgetValueAsText(&v, buffer, sizeof buffer);
            text = buffer;
          }
          all.push_back({s.field, text});
        }
    }
    return all;
  }
  // First and Last of the term made of a group's customer, a word and the record's number.
  std::vector<std::pair<FormField*, std::string>> firstAndLast(const char* word, bool memo) {
    UIManager* d = GroupedReport();
    if (!d) return {};
    std::vector<ReportBand*> b = bands(d);
    b[3]->height = 300;
    const std::string term = std::string("[CUST.Customer] + \" ") + word + " \" + String([CUST.Id])";
    const std::string of = memo ? "(memo(" + term + "))" : "(" + term + ")";
    FormField* first = calculated(b[4], "First", ("FIRST" + of).c_str());
    FormField* last = calculated(b[4], "Last", ("LAST" + of).c_str());
    std::vector<std::pair<FormField*, std::string>> want;
    for (const char* g : {"A1A3", "B4B4", "C5C8"}) {
      const std::string a = std::string{g[0], ' '} + word + " ";
      want.insert(want.end(), {{first, a + g[1]}, {last, a + g[3]}});
    }
    const std::vector<std::pair<FormField*, std::string>> got = texts(d);
    EXPECT_EQ(want, got);
    return got == want ? got : std::vector<std::pair<FormField*, std::string>>{};
  }
};

TEST_F(TermTexts, FirstAndLastOfATextTermShowItsText) { EXPECT_FALSE(firstAndLast("text", false).empty()); }

TEST_F(TermTexts, FirstAndLastOfAMemoTermShowItsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool started = txtInit(0) == 0;
        const bool shown = started && !firstAndLast("note", true).empty();
        _exit(shown ? 0 : 1);  // the process ends here, its objects with it
      },
      ::testing::ExitedWithCode(0), "");
}

// A calculated field that uses another one's Value gets that field's value for the same group;
// two that use each other show blank.
TEST_F(CalculatedInBands, OneUsesAnotherAndACycleIsBlank) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand* groupFooter = b[4];
  b[3]->height = 300;
  // Each names the field it uses in place of its table reference.
  FormField* plus = calculated(groupFooter, "Plus", "SUM([CUST.Id]) + [CUST.Id]");
  FormField* average = calculated(groupFooter, "Average", "SUM([CUST.Id]) / COUNT([CUST.Id])");
  FormField* one = calculated(groupFooter, "One", "SUM([CUST.Id]) + [CUST.Id]");
  FormField* other = calculated(groupFooter, "Other", "SUM([CUST.Id]) + [CUST.Id]");
  auto uses = [&](FormField* f, FormField* used) {
    auto* refs = static_cast<AggregatorInfo*>(dsvtGetMethodParam(f, 24));
    ASSERT_TRUE(refs && refs->entries.size() == 2u);
    const std::uint32_t id = static_cast<UIContainer*>(static_cast<UIObject*>(used))->number;
    ASSERT_EQ(static_cast<UIObject*>(used), FFcalcObjectFromId(d, f, id));
    refs->entries[1].kind = 1;
    refs->entries[1].link = std::int32_t(id);
    refs->entries[1].field = 88;
  };
  uses(plus, average);
  uses(one, other);
  uses(other, one);
  Run(d, byCustomer());
  RMpageComposer composer(d, run);
  const std::vector<std::pair<FormField*, double>> all = shown(composer);
  ASSERT_EQ(12u, all.size());
  const double sums[] = {6, 4, 26}, averages[] = {2, 4, 6.5};
  for (std::size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(plus, all[4 * g].first);
    EXPECT_EQ(sums[g] + averages[g], all[4 * g].second) << "group " << g + 1;
    EXPECT_EQ(averages[g], all[4 * g + 1].second);
    EXPECT_TRUE(std::isnan(all[4 * g + 2].second) && std::isnan(all[4 * g + 3].second)) << "a cycle";
  }
}

// A page header's Sum and Count show the page's records, as its footer's do, on every page and
// on a page composed again.
TEST_F(Composing, APageHeadersSummariesShowItsPage) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *pageHeader = b[1], *record = b[3];
  ASSERT_EQ(kBandPage, pageHeader->bandKind);
  pageHeader->bandFlags |= kBandHeadings;  // on the first page too
  pageHeader->height = 300;
  record->height = 3000;
  auto summary = [&](const char* name, std::uint32_t op) {
    FormField* f = FFfield(add(pageHeader, "Field", name));
    f->binding.kind = kFBTable;
    f->binding.tableLink = FMrecord(d)->dataModel;
    f->binding.fieldNumber = 2;
    f->binding.summaryOp = op;
    f->binding.valueType = kFTNumber;
    return f;
  };
  summary("PageSum", kFBSum);
  summary("PageCount", kFBCount);
  Run(d, byCustomer());
  RMpageComposer composer(d, run);
  auto header = [&](const RMcomposedPage& p) {
    std::vector<double> out;
    for (const RMplacedBand& placed : p.bands)
      if (placed.band == pageHeader)
        for (const RMshownSummary& s : placed.summaries) {
          double v = NAN;
          if (s.value.size() == sizeof v) std::memcpy(&v, s.value.data(), sizeof v);
          out.push_back(v);
        }
    return out;
  };
  std::vector<std::vector<double>> pages;
  for (std::int32_t i = 0;; ++i) {
    RMcomposedPage page;
    const int rc = composer.fetch(i, &page);
    if (rc == 34054) break;
    ASSERT_EQ(0, rc);
    double ids = 0, count = 0;
    for (std::uint32_t r : records(page, record)) ids += r, ++count;
    pages.push_back(header(page));
    EXPECT_EQ((std::vector<double>{ids, count}), pages.back()) << "page " << i + 1;
  }
  ASSERT_GE(pages.size(), 2u);
  RMcomposedPage again;
  ASSERT_EQ(0, composer.fetch(0, &again));
  EXPECT_EQ(pages[0], header(again));
}

// Saved and read back (the expressions' sources alone), then previewed as the desktop previews
// it: the group footer's average and the report footer's doubled total are computed by the run.
TEST_F(CalculatedInBands, ASavedReportsPreviewShowsThem) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  b[3]->height = 300;
  calculated(b[4], "Average", "SUM([CUST.Id]) / COUNT([CUST.Id])");
  calculated(b[6], "Twice", "SUM([CUST.Id]) * 2");
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
  ASSERT_EQ(0, FMopenAllTables(back));
  ASSERT_EQ(0, RMmodeChange(back, 2, 0, nullptr));
  UIManager* page = RMpageDocument(back);
  ASSERT_TRUE(page);
  std::vector<double> values;
  for (const RMplacedBand& placed : RMrunDataOf(page)->shown.bands)
    for (const RMshownSummary& s : placed.summaries) {
      if (!s.isCalculated) continue;
      double value = NAN;
      if (s.calculated && !(s.calculated->flags & (kVPBlank | kVPError))) {
        char buffer[64] = {};
        ValueProp v = *s.calculated;
        PRgetValueAsText(&v, buffer, sizeof buffer);
        value = std::atof(buffer);
      }
      values.push_back(value);
    }
  EXPECT_EQ((std::vector<double>{2, 4, 6.5, 72}), values);
  // While its band is drawn, each field reads the value composed for its instance.
  std::vector<std::string> drawn;
  for (const RMplacedBand& placed : RMrunDataOf(page)->shown.bands) {
    RMshownSummaries shown(placed.summaries);
    for (const RMshownSummary& s : placed.summaries) {
      if (!s.isCalculated) continue;
      char text[256] = {};
      EXPECT_EQ(0, FFgetValueText(s.field, text));
      drawn.push_back(text);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"2.00", "4.00", "6.50", "72.00"}), drawn);
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// A report whose module is not bound (its calculations cannot run as they are) has it compiled
// and bound when its run starts: the group footer's average is computed.
TEST_F(CalculatedInBands, AnUnboundReportIsCompiledForItsRun) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  b[3]->height = 300;
  FormField* average = calculated(b[4], "Average", "SUM([CUST.Id]) / COUNT([CUST.Id])");
  dsvtUnbindModule(d);
  DsvtDocumentOf(d)->state &= ~kDocNeedsCompile;
  ASSERT_NE(nullptr, dsvtGetMethodParam(average, 24)) << "what the expression uses stays known";
  Run(d, byCustomer());
  RMpageComposer composer(d, run);
  EXPECT_EQ((std::vector<std::pair<FormField*, double>>{{average, 2}, {average, 4}, {average, 6.5}}), shown(composer));
}
}  // namespace reportcompose_test

namespace reportcompose_test {
namespace {

// A Graph in the group header charts its group's orders: one chart a group, each of its own
// records; the composition goes on where it stood.
TEST_F(Composing, AGraphInAGroupHeaderChartsEachGroupsRecords) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  std::vector<ReportBand*> b = bands(d);
  ReportBand *groupHeader = b[2], *record = b[3];
  groupHeader->height = 1500;
  record->height = 300;
  UIObject* graph = CreateObjectOfClass(0, FindUIClassInfo("Graph"));
  UICinsertChild(groupHeader, graph, 1, nullptr, 0);
  LongRect r{0, 0, 2880, 1440};
  UIop<UICsetChildBoundsOp>(groupHeader, kSlotSetChildBounds)(groupHeader, graph, &r);
  char table[256] = {};
  std::snprintf(table, sizeof table, "%s", FMrecord(d)->dataModel->tableName);
  ASSERT_EQ(0, UIOputProperty(graph, kPRidTableName, table)) << "the customer, then the order's number";
  std::int16_t one = 1;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidMinXValues, &one));
  RMpageComposer composer(d, Run(d, byCustomer()));
  RMcomposedPage p;
  ASSERT_EQ(0, composer.fetch(0, &p));
  std::vector<std::vector<double>> charted, copied;
  std::vector<std::uint32_t> records;
  for (const RMplacedBand& placed : p.bands) {
    if (placed.band == record) records.push_back(placed.record);
    if (placed.band != groupHeader) continue;
    ASSERT_EQ(1u, placed.charts.size());
    EXPECT_EQ(graph, placed.charts[0].object);
    const auto* data = static_cast<const layoutrt::graphrec::Collected*>(placed.charts[0].data.get());
    charted.push_back(data->values);
    // The page holds the group's own chart: a copy of the Graph at its place, with its data.
    ASSERT_TRUE(placed.copies);
    std::vector<UIObject*> graphs;
    for (UIObject* c = static_cast<UIContainer*>(placed.copies.get())->first; c; c = c->next)
      if (c->cls == graph->cls) graphs.push_back(c);
    ASSERT_EQ(1u, graphs.size());
    EXPECT_EQ(graph->width, graphs[0]->width);
    ASSERT_TRUE(layoutrt::FGshownData(graphs[0]));
    copied.push_back(layoutrt::FGshownData(graphs[0])->values);
  }
  EXPECT_EQ((std::vector<std::vector<double>>{{1, 2, 3}, {4}, {5, 6, 7, 8}}), charted);
  EXPECT_EQ(charted, copied);
  EXPECT_FALSE(layoutrt::FGshownData(graph)) << "the design's Graph charts its own again";
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}), records) << "every record still placed";
}

}  // namespace
}  // namespace reportcompose_test
