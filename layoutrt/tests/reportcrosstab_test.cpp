// Crosstabs on report pages: a crosstab in a band prints its summary answer when the band is
// composed (the headings and the rows that fit, and where a Breakable one goes on), and a
// published page writes it as an RTF table.
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "salesfixture.h"
#include "crosstab.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/selection.h"
#include "reportfixture.h"
#include "../run/reportcrosstab.h"

namespace reportcrosstab_test {
using namespace layoutrt;
using Rows = std::vector<std::vector<std::string>>;

class ReportCrosstab : public report_test::ReportModes {
 protected:
  void TearDown() override {
    composer.reset();
    delete run;
    ReportModes::TearDown();
  }
  // Sales of three customers in two months: Ann 7 in Feb and 6 in Mar, Bob 4 and 9, Cy 2 in Mar.
  void Sales() { ASSERT_EQ(ZQE_OK, sales_fixture::MakeSales(db, "SALES.DB")); }
  static int define(UIObject* c, TableLink* link, std::uint16_t n, std::uint32_t op = 0) {
    return sales_fixture::DefineField(c, link, n, op);
  }
  // A report over the sales whose report header holds a crosstab of customers by month summing
  // the amounts; the crosstab stands `left` twips in and is `height` high (rows of 201 twips
  // from 540 down).
  UIManager* SalesReport(std::int32_t left, std::int32_t height, bool breakable, bool forRun = true) {
    Sales();
    UIManager* d = NewReport("SALES.DB");
    if (!d) return nullptr;
    UIManager* back = read(write(d));
    EXPECT_TRUE(back);
    if (!back) return nullptr;
    static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
    // The run reads its master through a link opened for data; publishing opens its own.
    EXPECT_EQ(0, forRun ? FMopenTable(FMrecord(back)->dataModel, TLOPEN_DATA) : FMopenAllTables(back));
    for (UIObject* o : children(back))
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandReport && (b->bandFlags & kBandHeader)) header = b;
    EXPECT_TRUE(header);
    if (!header) return nullptr;
    header->height = height + 100;
    if (ReportBand* record = FMrecordBand(back)) record->height = 300;
    BandRelayout(back);
    crosstab = AddCrosstab(header, FMrecord(back)->dataModel, left, height, 3, 2, 4);
    if (!breakable) static_cast<FormObj*>(crosstab)->layoutFlags &= ~kFOBreakable;
    else static_cast<FormObj*>(crosstab)->layoutFlags |= kFOBreakable;
    return back;
  }
  // A crosstab in the band `left` twips in and `height` high, of the link's field `category` by
  // `column` (0: none) summing `sum`, with a Double grid: rows of 201 twips from 540 down.
  UIObject* AddCrosstab(UIObject* band, TableLink* link, std::int32_t left, std::int32_t height, std::uint16_t column,
                        std::uint16_t category, std::uint16_t sum) {
    UIObject* x = add(band, "Crosstab", "Sales");
    x->left = left;
    x->width = 4000;
    x->height = height;
    auto* cross = static_cast<FormCrosstab*>(x);
    cross->gridStyle = kCrossGridDouble;
    std::vector<UIObject*> cells;
    for (std::int32_t kind : {kCellColumn, kCellCategories, kCellSummaries}) {
      UIObject* c = add(x, "Cell");
      static_cast<FormCell*>(c)->kind = kind;
      c->left = kind == kCellCategories ? 75 : 1740;
      c->top = kind == kCellColumn ? 75 : 540;
      c->width = kind == kCellCategories ? 1500 : 1000;
      c->height = 200;
      cells.push_back(c);
    }
    cross->columnCell = static_cast<FormCell*>(cells[0]);
    cross->categoriesCell = static_cast<FormCell*>(cells[1]);
    cross->summariesCell = static_cast<FormCell*>(cells[2]);
    if (column) EXPECT_EQ(0, define(cells[0], link, column));
    EXPECT_EQ(0, define(cells[1], link, category));
    EXPECT_EQ(0, define(cells[2], link, sum, kFBSum));
    // The cells grew (and moved apart) to hold their fields: back to rows of 200 twips.
    if (fitCells) sales_fixture::PlaceCells(cells, 1500, 1000, 200);
    return x;
  }
  // A page composed over a run of the report's master (the run begun for the first).
  RMcomposedPage Page(UIManager* d, std::int32_t index = 0, const std::vector<objsvc::ReportRun::Group>& groups = {}) {
    if (!composer) {
      objsvc::ReportRun::Setup setup;
      setup.master = FMrecord(d)->dataModel;
      setup.session = session;
      setup.groups = groups;
      EXPECT_EQ(0, objsvc::ReportRun::begin(setup, &run));
      composer = std::make_unique<RMpageComposer>(d, run);
    }
    RMcomposedPage p;
    EXPECT_EQ(0, composer->fetch(index, &p));
    return p;
  }
  const RMcrosstabPrint* printed(const RMcomposedPage& p) {
    for (const RMplacedBand& b : p.bands)
      if (b.band == header) return RMcrosstabPrinted(b, crosstab);
    return nullptr;
  }
  ReportBand* header = nullptr;
  UIObject* crosstab = nullptr;
  bool fitCells = true;  // AddCrosstab puts the cells back to rows of 200 twips
  objsvc::ReportRun* run = nullptr;
  std::unique_ptr<RMpageComposer> composer;
};

// The composed page holds what the crosstab prints: a heading per month in ascending order and
// a row per customer of its sums, a month without sales blank.
TEST_F(ReportCrosstab, ItsBandsPlacingPrintsTheHeadingsAndTheRowsThatFit) {
  UIManager* d = SalesReport(0, 1500, true);
  ASSERT_TRUE(d);
  const RMcomposedPage p = Page(d);
  const RMcrosstabPrint* print = printed(p);
  ASSERT_TRUE(print);
  EXPECT_EQ((std::vector<std::string>{"Feb", "Mar"}), print->headings);
  EXPECT_EQ((Rows{{"Ann", "7.00", "6.00"}, {"Bob", "4.00", "9.00"}, {"Cy", "", "2.00"}}), print->rows);
  EXPECT_FALSE(print->continues);
  // The design fields keep their own bindings.
  CrosstabDefinition def;
  ASSERT_EQ(0, FMcrosstabDefinition(crosstab, &def));
  EXPECT_EQ(kFBSum, def.summaries[0]->binding.summaryOp & kFBSummaryMask);
  EXPECT_EQ(FMrecord(d)->dataModel, def.categories[0]->binding.tableLink);
}

// In a report, whose frames pass through the printer's pixels, the fields made for the cells'
// bindings have their line's height and their value's width (not the rounding of an empty
// frame's margins, a few twips below zero), and the cells hold them.
TEST_F(ReportCrosstab, TheFieldsMadeForItsCellsHaveTheirValuesSize) {
  fitCells = false;
  UIManager* d = SalesReport(0, 1500, true);
  ASSERT_TRUE(d);
  for (UIObject* c : children(crosstab)) {
    for (UIObject* f : children(c)) {
      const LongPoint estimate = FMestimateFieldSize(d, int(static_cast<FormField*>(f)->font), 1);
      EXPECT_GE(f->height, estimate.y);
      EXPECT_GE(f->width, estimate.x);
      EXPECT_GE(c->width, f->left + f->width + 75);
      EXPECT_GE(c->height, f->top + f->height + 75);
    }
  }
}

// Two rows fit in 1000 twips: a Breakable crosstab that does not grow goes on from the third
// record, the number of rows printed, and its page ends there; the next page begins with the band
// again, printing the rest, before the records. One that is not Breakable is cut.
TEST_F(ReportCrosstab, RowsPastItsHeightGoOnOnTheNextPageFromThePrintedRowCount) {
  UIManager* d = SalesReport(0, 1000, true);
  ASSERT_TRUE(d);
  crosstab->layoutFlags &= ~kFOFitHeight;
  const RMcomposedPage first = Page(d);
  const RMcrosstabPrint* print = printed(first);
  ASSERT_TRUE(print);
  EXPECT_EQ((Rows{{"Ann", "7.00", "6.00"}, {"Bob", "4.00", "9.00"}}), print->rows);
  EXPECT_TRUE(print->continues);
  EXPECT_EQ(2, print->nextRecord);
  ReportBand* record = FMrecordBand(d);
  const auto count = [&](const RMcomposedPage& p, ReportBand* band) {
    return std::count_if(p.bands.begin(), p.bands.end(), [&](const RMplacedBand& b) { return b.band == band; });
  };
  EXPECT_EQ(0, count(first, record)) << "the page ends with the crosstab";
  for (int pass = 0; pass < 2; ++pass) {
    // Composed again from its cached start, the page shows the same.
    const RMcomposedPage second = Page(d, 1);
    ASSERT_FALSE(second.bands.empty());
    const RMplacedBand* again = nullptr;
    for (const RMplacedBand& b : second.bands)
      if (b.band == header) again = &b;
    ASSERT_TRUE(again);
    for (const RMplacedBand& b : second.bands)
      if (b.band->bandKind != kBandPage) {
        EXPECT_EQ(header, b.band) << "the band goes on first";
        break;
      }
    ASSERT_TRUE(RMcrosstabPrinted(*again, crosstab));
    EXPECT_EQ((Rows{{"Cy", "", "2.00"}}), RMcrosstabPrinted(*again, crosstab)->rows);
    EXPECT_FALSE(RMcrosstabPrinted(*again, crosstab)->continues);
    EXPECT_EQ(6, count(second, record));
    if (pass == 0) Page(d, 0);
  }

  crosstab->layoutFlags &= ~kFOBreakable;
  RMplacedBand cut{header, 0, header->height, 0, {}};
  RMcaptureCrosstabs(d, &cut);
  ASSERT_EQ(0, RMproduceBand(run, &cut, nullptr, 20000));
  ASSERT_TRUE(RMcrosstabPrinted(cut, crosstab));
  EXPECT_EQ(2u, RMcrosstabPrinted(cut, crosstab)->rows.size());
  EXPECT_FALSE(RMcrosstabPrinted(cut, crosstab)->continues);
  EXPECT_FALSE(cut.rest);
}

// The page copy of a FitHeight crosstab grows to hold all its rows, its band with it; on a page
// too short for them it prints those that fit and goes on on the next, from the record after them.
TEST_F(ReportCrosstab, AFitHeightCrosstabGrowsToItsRowsAndBreaksWhereThePageEnds) {
  UIManager* d = SalesReport(0, 1000, true);
  ASSERT_TRUE(d);
  const auto copyIn = [&](const RMplacedBand& b) -> UIObject* {
    for (UIObject* c = b.copies ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c; c = c->next)
      if (c->cls == crosstab->cls) return c;
    return nullptr;
  };
  {
    const RMcomposedPage page = Page(d);
    const RMplacedBand* placed = nullptr;
    for (const RMplacedBand& b : page.bands)
      if (b.band == header) placed = &b;
    ASSERT_TRUE(placed);
    UIObject* copy = copyIn(*placed);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(RMcrosstabPrinted(*placed, crosstab));
    EXPECT_EQ(3u, RMcrosstabPrinted(*placed, crosstab)->rows.size());
    // Three rows of 201 twips from 540, and the Double grid's border of 75 twips below them.
    EXPECT_EQ(540 + 3 * 201 + 75, copy->height);
    EXPECT_EQ(copy->height + 100, placed->height) << "the band grows with it";
    EXPECT_FALSE(placed->rest);
  }
  composer.reset();
  delete run;
  run = nullptr;
  // Pages whose room holds the headings and two rows of the crosstab, with its border.
  FormMgr* f = FMrecord(d);
  for (UIObject* o : children(d))
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage) b->height = 0;
  f->printable.bottom = f->printable.top + 540 + 2 * 201 + 75 + 40;
  std::size_t rows = 0;
  std::int32_t next = 0;
  for (std::int32_t i = 0; i < 2; ++i) {
    const RMcomposedPage page = Page(d, i);
    const RMplacedBand* placed = nullptr;
    for (const RMplacedBand& b : page.bands)
      if (b.band == header) placed = &b;
    ASSERT_TRUE(placed) << "page " << i;
    const RMcrosstabPrint* print = RMcrosstabPrinted(*placed, crosstab);
    ASSERT_TRUE(print);
    EXPECT_EQ(next, print->firstRecord);
    rows += print->rows.size();
    if (i == 0) {
      EXPECT_EQ(2u, print->rows.size());
      EXPECT_TRUE(print->continues);
      EXPECT_EQ(2, print->nextRecord) << "the printed row count";
      EXPECT_TRUE(placed->rest);
    }
    next = print->nextRecord;
  }
  EXPECT_EQ(3u, rows);
}

// The engine's number of a day (1 January of year 1 is day 1).
long dayNumber(long y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  long n = (y - 1) * 365 + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
  for (int k = 1; k < m; ++k) n += days[k - 1] + (k == 2 && leap ? 1 : 0);
  return n + d;
}

// What keeps a summary to a group's instance: the range of its grouping that holds the value,
// written as the query reads it (dates month first in the default format).
TEST_F(ReportCrosstab, AGroupsCriteriaAreTheRangeItsValueFallsIn) {
  Sales();
  UIManager* d = NewReport("SALES.DB");
  ASSERT_TRUE(d);
  ReportBand* group = RMcreateBand(d);
  ASSERT_TRUE(group);
  const auto field = [](WORD type, WORD length) {
    ZqeFieldDesc f{};
    f.type = type;
    f.length = length;
    return f;
  };
  const auto date = [](long y, int m, int dd) { return std::int32_t(dayNumber(y, m, dd)); };
  struct Case {
    std::uint32_t kind;
    std::int32_t range;
    ZqeFieldDesc field;
    std::vector<std::uint8_t> value;  // empty: blank
    std::string criteria;
  };
  const auto bytes = [](const auto& v) {
    std::vector<std::uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
  };
  const auto text = [](const char* t) { return std::vector<std::uint8_t>(t, t + std::strlen(t) + 1); };
  // A week starts on the day whose number is a multiple of 7.
  const std::int32_t weekStart = date(2027, 5, 12) / 7 * 7;
  const double mayNoon = double(date(2027, 5, 15)) * 86400000.0 + 43200000.0;
  const std::vector<Case> cases = {
      {kRangeDate, 3, field(ZQE_FLD_DATE, 4), bytes(date(2027, 5, 15)), ">=4/1/2027,<=6/30/2027"},
      {kRangeDate, 3, field(ZQE_FLD_DATE, 4), bytes(date(2027, 11, 2)), ">=10/1/2027,<=12/31/2027"},
      {kRangeDate, 1, field(ZQE_FLD_DATE, 4), bytes(weekStart), ""},
      {kRangeDate, 2, field(ZQE_FLD_DATE, 4), bytes(date(2028, 2, 9)), ">=2/1/2028,<=2/29/2028"},
      {kRangeDate, 4, field(ZQE_FLD_DATE, 4), bytes(date(2027, 7, 4)), ">=1/1/2027,<=12/31/2027"},
      {kRangeDate, 0, field(ZQE_FLD_DATE, 4), bytes(date(2027, 7, 4)), ">=7/4/2027,<=7/4/2027"},
      {kRangeDate, 3, field(ZQE_FLD_TIMESTAMP, 8), bytes(mayNoon),
       ">=4/1/2027 0:00:00.000,<=6/30/2027 23:59:59.999"},
      {kRangeChars, 3, field(ZQE_FLD_ALPHA, 10), text("Smith"), ">=\"Smi\",<=\"Smizzzzzzz\""},
      {kRangeChars, 3, field(ZQE_FLD_ALPHA, 10), text("Al"), "\"Al\""},
      {kRangeInteger, 10, field(ZQE_FLD_LONG, 4), bytes(std::int32_t(25)), ">=20,<30"},
      {kRangeInteger, 10, field(ZQE_FLD_LONG, 4), bytes(std::int32_t(-3)), ">=-10,<0"},
      {kRangeValue, 0, field(ZQE_FLD_ALPHA, 10), text("Ann"), "\"Ann\""},
      {kRangeValue, 0, field(ZQE_FLD_SHORT, 2), bytes(std::int16_t(7)), "7"},
      {kRangeDate, 3, field(ZQE_FLD_DATE, 4), {}, "blank"},
      {kRangeRecords, 5, field(ZQE_FLD_LONG, 4), bytes(std::int32_t(1)), ""},
  };
  for (const Case& c : cases) {
    group->rangeKind = c.kind;
    BandSetRangeLong(group, c.range);
    std::string out;
    ASSERT_EQ(0, RMgroupCriteria(group, c.field, c.value.empty() ? nullptr : c.value.data(), &out));
    if (c.kind == kRangeDate && c.range == 1) {
      // The week of its first day runs from that day to the sixth after it.
      std::string from;
      group->rangeKind = kRangeDate;
      BandSetRangeLong(group, 0);
      ASSERT_EQ(0, RMgroupCriteria(group, c.field, c.value.data(), &from));
      const std::string first = from.substr(2, from.find(',') - 2);
      EXPECT_EQ(0u, out.find(">=" + first + ",<=")) << out;
      const std::int32_t sixth = weekStart + 6;
      std::string last;
      ASSERT_EQ(0, RMgroupCriteria(group, c.field, bytes(sixth).data(), &last));
      EXPECT_EQ(out.substr(out.find(",<=") + 3), last.substr(last.find(",<=") + 3)) << out;
      continue;
    }
    EXPECT_EQ(c.criteria, out) << c.kind << " " << c.range;
  }
  // A number grouping over a type the query cannot write answers 33026.
  group->rangeKind = kRangeNumeric;
  BandSetRangeDouble(group, 5.0);
  std::string out;
  const std::vector<std::uint8_t> bcd(34, 0);
  EXPECT_EQ(33026, RMgroupCriteria(group, field(ZQE_FLD_BCD, 34), bcd.data(), &out));
  group->rangeKind = kRangeDate;
  EXPECT_EQ(33026, RMgroupCriteria(group, field(ZQE_FLD_LONG, 4), bytes(std::int32_t(1)).data(), &out));
}

// A crosstab in a group band by quarter summarises the records of its quarter alone: each
// group header prints the sums of its own quarter's orders.
TEST_F(ReportCrosstab, InAGroupBandItSummarisesItsGroupsRecordsAlone) {
  using testsupport::ZqeField;
  const auto day = [](int m, int dd) { return std::to_string(dayNumber(2027, m, dd)); };
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                              {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Customer", ZQE_FLD_ALPHA, 20),
                                               ZqeField("Day", ZQE_FLD_DATE), ZqeField("Amount", ZQE_FLD_LONG)},
                                              {{"", {1}}},
                                              {{"1", "Ann", day(2, 10), "7"},
                                               {"2", "Bob", day(3, 5), "4"},
                                               {"3", "Ann", day(4, 1), "5"},
                                               {"4", "Ann", day(5, 15), "1"},
                                               {"5", "Cy", day(6, 30), "2"},
                                               {"6", "Bob", day(7, 1), "9"}}));
  UIManager* design = NewReport("ORDERS.DB");
  ASSERT_TRUE(design);
  ReportBand* group = RMcreateBand(design);
  ASSERT_TRUE(group);
  ASSERT_EQ(0, BandSetGroupField(group, FMrecord(design)->dataModel, 3));
  for (ReportBand* b : {group, FMasBand(group->partnerBand)}) {
    b->rangeKind = kRangeDate;
    BandSetRangeLong(b, 3);
  }
  UIManager* d = read(write(design));
  ASSERT_TRUE(d);
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
  ASSERT_EQ(0, FMopenTable(FMrecord(d)->dataModel, TLOPEN_DATA));
  ReportBand* groupHeader = nullptr;
  for (UIObject* o : children(d))
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup && (b->bandFlags & kBandHeader)) groupHeader = b;
  ASSERT_TRUE(groupHeader);
  groupHeader->height = 1300;
  FMasBand(groupHeader->partnerBand)->height = 300;
  FMrecordBand(d)->height = 300;
  BandRelayout(d);
  crosstab = AddCrosstab(groupHeader, FMrecord(d)->dataModel, 0, 1200, 0, 2, 4);
  std::vector<Rows> printedRows;
  objsvc::ReportRun::Group quarters{};
  quarters.field = 3;
  quarters.kind = int(kRangeDate);
  quarters.range = 3;
  Page(d, 0, {quarters});
  RMcomposedPage p;
  for (std::int32_t i = 0; i < 10 && composer->fetch(i, &p) == 0; ++i)
    for (const RMplacedBand& b : p.bands)
      if (b.band == groupHeader) {
        const RMcrosstabPrint* print = RMcrosstabPrinted(b, crosstab);
        ASSERT_TRUE(print);
        printedRows.push_back(print->rows);
      }
  EXPECT_EQ((std::vector<Rows>{{{"Ann", "7.00"}, {"Bob", "4.00"}}, {{"Ann", "6.00"}, {"Cy", "2.00"}}, {{"Bob", "9.00"}}}),
            printedRows);
}

// The previewed page draws the crosstab's print: a row heading and a row of sums for each of the
// three customers, each from its own record, the sums of March under the second heading; below
// the last printed row nothing is drawn.
TEST_F(ReportCrosstab, ThePreviewedPageDrawsItsPrintedRows) {
  UIManager* d = SalesReport(0, 1500, true, false);
  ASSERT_TRUE(d);
  // Each field fills its cell but for a margin.
  CrosstabDefinition def;
  ASSERT_EQ(0, FMcrosstabDefinition(crosstab, &def));
  for (FormField* f : {def.column, def.categories[0], def.summaries[0]}) {
    f->left = f->top = 20;
    f->width = f->container->width - 40;
    f->height = 160;
  }
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  RMrunData* data = RMrunDataOf(page);
  const RMplacedBand* placed = nullptr;
  for (const RMplacedBand& b : data->shown.bands)
    if (b.band == header) placed = &b;
  ASSERT_TRUE(placed);
  ASSERT_TRUE(RMcrosstabPrinted(*placed, crosstab));
  const FormMgr* pf = FMrecord(d);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 850, 1100);
  HGDIOBJ kept = SelectObject(memory, bitmap);
  const HDC shownDc = page->dc;
  page->dc = memory;
  RMdrawPage(page, data->shown);
  page->dc = shownDc;
  const auto px = [&](std::int32_t twips) { return int(std::int64_t(twips) * page->scaleY / 65536); };
  // The dark pixels inside a cell of the grid (its lines left out): row r (-1 the headings),
  // area 0 the row headings, else the column of that number.
  const auto cell = [&](int r, int area) {
    const std::int32_t top = placed->top + (r < 0 ? 75 : 540 + r * 201) + 50;
    const std::int32_t left = pf->printable.left + crosstab->left + (area == 0 ? 75 : 1740 + (area - 1) * 1001) + 30;
    std::vector<bool> out;
    for (int y = px(top); y < px(top + 110); ++y)
      for (int x = px(left); x < px(left + 900); ++x) out.push_back((GetPixel(memory, x, y) & 0xFF) < 0x80);
    return out;
  };
  const auto ink = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
  std::vector<std::vector<bool>> headings, names;
  for (int c = 1; c <= 2; ++c) headings.push_back(cell(-1, c));
  for (int r = 0; r < 3; ++r) {
    names.push_back(cell(r, 0));
    EXPECT_GT(ink(names.back()), 5) << "the customer of row " << r;
    EXPECT_GT(ink(cell(r, 2)), 5) << "March's sum of row " << r;
  }
  EXPECT_EQ(0, ink(cell(2, 1))) << "Cy bought nothing in February";
  EXPECT_EQ(0, ink(cell(3, 0))) << "no fourth row";
  EXPECT_NE(headings[0], headings[1]);
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  EXPECT_NE(cell(0, 2), cell(1, 2)) << "6.00 and 9.00";
  SelectObject(memory, kept);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// While the report runs its crosstab depends on the table it summarises; back in design it no
// longer does.
TEST_F(ReportCrosstab, WhileTheReportRunsItDependsOnItsTable) {
  UIManager* d = SalesReport(0, 1500, true, false);
  ASSERT_TRUE(d);
  TableLink* table = static_cast<FormCrosstab*>(crosstab)->table;
  ASSERT_TRUE(table);
  EXPECT_EQ(0, FLdependentCount(table));
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  EXPECT_EQ(1, FLdependentCount(table));
  ASSERT_EQ(0, RMmodeChange(RMpageDocument(d), 0, 0, nullptr));
  EXPECT_EQ(0, FLdependentCount(static_cast<FormCrosstab*>(crosstab)->table));
}

// The published report writes the crosstab as a table: a heading row and a row per customer;
// a Double grid 30 twips in starts at 0; the outer cells take the double border, inner ones a
// single line; each cell holds its text.
TEST_F(ReportCrosstab, ThePublishedPageWritesItAsAnRtfTable) {
  UIManager* d = SalesReport(30, 1500, true, false);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("sales.rtf").c_str()));
  std::ifstream in(host("sales.rtf"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string rtf = s.str();
  const std::size_t table = rtf.find("\\trowd");
  ASSERT_NE(std::string::npos, table) << rtf.substr(0, 2000);
  const std::size_t colour = rtf.find("\\brdrcf", table);
  ASSERT_NE(std::string::npos, colour);
  const std::string cf = rtf.substr(colour, rtf.find_first_not_of("0123456789", colour + 7) - colour);
  const std::string B = "\\brdrdb" + cf;
  // The heading row is as high as the categories cell stands down; cell right edges: the
  // column cell's left (30 + 1740), then a column's width on.
  const std::string heading = "\\trowd\\trrh-540\\trleft0\r\n"
                              "\\clbrdrt" + B + "\\clbrdrb" + B + "\\clbrdrl" + B + "\\clbrdrr" + B + "\\cellx1770"
                              "\\clbrdrt" + B + "\\clbrdrb" + B + "\\clbrdrr\\brdrs\\cellx2770"
                              "\\clbrdrt" + B + "\\clbrdrb" + B + "\\clbrdrr" + B + "\\cellx3770"
                              "\r\n\\pard\\intbl{";
  EXPECT_EQ(heading, rtf.substr(table, heading.size()));
  const std::size_t second = rtf.find("\\trowd", table + 1);
  ASSERT_NE(std::string::npos, second);
  const std::string inner = "\\trowd\\trrh-200\\trleft0\r\n\\clbrdrb\\brdrs\\clbrdrl" + B + "\\clbrdrr" + B + "\\cellx1770";
  EXPECT_EQ(inner, rtf.substr(second, inner.size()));
  const std::size_t last = rtf.rfind("\\trowd");
  const std::string closing = "\\trowd\\trrh-200\\trleft0\r\n\\clbrdrb" + B + "\\clbrdrl" + B;
  EXPECT_EQ(closing, rtf.substr(last, closing.size()));
  // The texts stand in their cells, in row order.
  std::size_t at = table;
  for (const char* text : {"Feb", "Mar", "Ann", "7.00", "6.00", "Bob", "4.00", "9.00", "Cy", "2.00"}) {
    const std::size_t found = rtf.find(text, at);
    EXPECT_NE(std::string::npos, found) << text;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(std::string::npos, rtf.find("}\\pard\\intbl\\row\r\n\\pard", last));
  EXPECT_EQ(4u, [&] {
    std::size_t n = 0;
    for (std::size_t p = rtf.find("\\trowd"); p != std::string::npos; p = rtf.find("\\trowd", p + 1)) ++n;
    return n;
  }());
}
}  // namespace reportcrosstab_test
