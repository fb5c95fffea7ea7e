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
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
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
    crosstab = add(header, "Crosstab", "Sales");
    crosstab->left = left;
    crosstab->width = 4000;
    crosstab->height = height;
    if (!breakable) static_cast<FormObj*>(crosstab)->layoutFlags &= ~kFOBreakable;
    else static_cast<FormObj*>(crosstab)->layoutFlags |= kFOBreakable;
    auto* x = static_cast<FormCrosstab*>(crosstab);
    x->gridStyle = kCrossGridDouble;
    std::vector<UIObject*> cells;
    for (std::int32_t kind : {kCellColumn, kCellCategories, kCellSummaries}) {
      UIObject* c = add(crosstab, "Cell");
      static_cast<FormCell*>(c)->kind = kind;
      c->left = kind == kCellCategories ? 75 : 1740;
      c->top = kind == kCellColumn ? 75 : 540;
      c->width = kind == kCellCategories ? 1500 : 1000;
      c->height = 200;
      cells.push_back(c);
    }
    x->columnCell = static_cast<FormCell*>(cells[0]);
    x->categoriesCell = static_cast<FormCell*>(cells[1]);
    x->summariesCell = static_cast<FormCell*>(cells[2]);
    TableLink* link = FMrecord(back)->dataModel;
    EXPECT_EQ(0, define(cells[0], link, 3));
    EXPECT_EQ(0, define(cells[1], link, 2));
    EXPECT_EQ(0, define(cells[2], link, 4, kFBSum));
    return back;
  }
  // A page composed over a run of the report's master (the run begun for the first).
  RMcomposedPage Page(UIManager* d, std::int32_t index = 0) {
    if (!composer) {
      objsvc::ReportRun::Setup setup;
      setup.master = FMrecord(d)->dataModel;
      setup.session = session;
      EXPECT_EQ(0, objsvc::ReportRun::begin(setup, &run));
      composer = std::make_unique<RMpageComposer>(d, run);
    }
    RMcomposedPage p;
    EXPECT_EQ(0, composer->fetch(index, &p));
    return p;
  }
  std::string host(const char* name) const { return hostRoot + "/" + name; }
  std::string dos(const char* name) const { return vrplat::DosPathOf(host(name)); }
  const RMcrosstabPrint* printed(const RMcomposedPage& p) {
    for (const RMplacedBand& b : p.bands)
      if (b.band == header) return RMcrosstabPrinted(b, crosstab);
    return nullptr;
  }
  ReportBand* header = nullptr;
  UIObject* crosstab = nullptr;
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

// Two rows fit in 1000 twips: a Breakable crosstab goes on from the third record, the number of
// rows printed, and its page ends there; the next page begins with the band again, printing the
// rest, before the records. One that is not Breakable is cut.
TEST_F(ReportCrosstab, RowsPastItsHeightGoOnOnTheNextPageFromThePrintedRowCount) {
  UIManager* d = SalesReport(0, 1000, true);
  ASSERT_TRUE(d);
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

  static_cast<FormObj*>(crosstab)->layoutFlags &= ~kFOBreakable;
  RMplacedBand cut{header, 0, header->height, 0, {}};
  RMcaptureCrosstabs(d, &cut);
  ASSERT_TRUE(RMcrosstabPrinted(cut, crosstab));
  EXPECT_EQ(2u, RMcrosstabPrinted(cut, crosstab)->rows.size());
  EXPECT_FALSE(RMcrosstabPrinted(cut, crosstab)->continues);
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
