// Multi-record grids in a report's record band: each order's grid shows its lines cell by cell,
// skips (with one warning a run) the lines a full grid cannot show, keeps empty cells or drops the
// grid when there are no lines, and goes on on the next page when it may break.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fasttext.h"
#include "layoutrt/records.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"
#include "reportfixture.h"
#include "testsupport/testdesk.h"

namespace multirecordpage_test {
using namespace report_test;

constexpr int kSlotCompose = 53, kSlotFreeState = 55, kSlotCopyState = 56;
using ComposeOp = int (*)(UIObject*, void*, std::int32_t, std::int32_t, std::int32_t, UIObject*, UIObject**, void**);
using FreeStateOp = void (*)(UIObject*, void*);
using CopyStateOp = void* (*)(UIObject*, void*);

// One order's grid, seen on a composed page: its records and the texts they show.
struct Grid {
  UIObject* copy = nullptr;  // while its page is shown
  std::vector<std::string> texts;  // one per record, "" for an empty one
};

class GridPages : public ReportPrinting {
 protected:
  // A report over orders whose lines (the numbers of lines of each order) a Multirecord of the
  // record band shows, the line's Text in each record; written and read back with its tables
  // open. The grid fills across unless told, with the record's DeleteWhenEmpty as asked.
  UIManager* GridReport(const std::vector<int>& lines, int columns, int rows, bool deleteWhenEmpty = false,
                        bool includeAll = false, bool across = true, const std::string& secondText = "",
                        const std::function<void(UIManager*, FormRecord*, TableLink*)>& more = nullptr) {
    std::vector<std::vector<std::string>> orders, rowsOf;
    for (std::size_t o = 1; o <= lines.size(); ++o) {
      orders.push_back({std::to_string(o), "O" + std::to_string(o)});
      for (int l = 1; l <= lines[o - 1]; ++l)
        rowsOf.push_back({std::to_string(o), std::to_string(l),
                          o == 1 && l == 2 && !secondText.empty() ? secondText
                                                                   : "L" + std::to_string(o) + "." + std::to_string(l)});
    }
    // Each report of a test has tables of its own.
    ++made;
    const std::string ordersName = "ORDERS" + std::to_string(made) + ".DB", linesName = "LINES" + std::to_string(made) + ".DB";
    if (testsupport::MakeZqeTable(db, ordersName.c_str(),
                                  {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                  {{"", {1}}}, orders) != ZQE_OK ||
        testsupport::MakeZqeTable(db, linesName.c_str(),
                                  {testsupport::ZqeField("Order", ZQE_FLD_LONG), testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                   testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
                                  {{"", {1, 2}}}, rowsOf) != ZQE_OK)
      return nullptr;
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path(ordersName.c_str()).c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    TableLink* detail = Detail(d, f->dataModel, linesName.c_str());
    if (FMopenAllTables(d) != 0 || RMdesignMode(d) != 0) return nullptr;
    ClearPageHeader(d);
    ReportBand* band = FMrecordBand(d);
    if (!band) return nullptr;
    // The record band holds the order's name and its grid alone.
    while (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(band))->first) {
      UICremoveObject(band, c);
      UIOdestroy(c);
    }
    band->height = 400 + rows * 600 + 200;
    BandRelayout(d);
    addField(band, "Name", f->dataModel, 2, kFTAlpha, 0);
    UIObject* grid = CreateObjectOfClass(0, FindUIClassInfo("Multirecord"));
    UICinsertChild(band, grid, 1, nullptr, 0);
    LongRect at{0, 400, 400 + columns * 3000, 400 + rows * 600 + 100};
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, grid, &at);
    auto* m = static_cast<FormMultiRecord*>(grid);
    if (!m->master) return nullptr;
    EXPECT_EQ(0, put16(m, 210, std::int16_t(columns)));
    EXPECT_EQ(0, put16(m, 211, std::int16_t(rows)));
    EXPECT_EQ(0, put16(m, 221, across ? 1 : 0));
    m->xSeparation = m->ySeparation = 100;
    FormRecord* r = m->master;
    r->left = r->top = 100;
    r->width = 2800;
    r->height = 500;
    r->link = detail;
    r->recordFlags = deleteWhenEmpty ? (r->recordFlags | kFRDeleteWhenEmpty) : (r->recordFlags & ~kFRDeleteWhenEmpty);
    addField(r, "Text", detail, 3, kFTAlpha, 0);
    // The report footer counts the lines and the orders.
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandReport && !(b->bandFlags & kBandHeader)) {
        addField(b, "AllLines", detail, 2, kFTNumber, 0);
        addField(b, "AllOrders", f->dataModel, 1, kFTNumber, 4000);
        for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
          if (FormField* ff = FFfield(c)) ff->binding.summaryOp = kFBCount;
      }
    if (more) more(d, r, detail);
    if (includeAll) EXPECT_EQ(0, put16(m, 280, 1));
    else EXPECT_EQ(0, put16(m, 280, 0));
    UIManager* back = read(write(d));
    if (!back) return nullptr;
    static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
    if (FMopenAllTables(back) != 0) return nullptr;
    return back;
  }
  // A report over `count` orders whose record band holds a Breakable 1 x 4 grid over the report's
  // own table alone, its records showing the order's name, Columnar or across; the first page
  // has room for one record of the grid (null when it cannot be made).
  UIManager* OrdersGrid(int count, bool columnar) {
    UIManager* d = GridReport(std::vector<int>(count, 0), 1, 4, false, false, true, "", [&](UIManager*, FormRecord* r, TableLink*) {
      UIObject* band = r->container->container;
      for (UIObject* c = static_cast<UIContainer*>(band)->first; c;) {
        UIObject* next = c->next;
        if (FFfield(c)) {
          UICremoveObject(band, c);
          UIOdestroy(c);
        }
        c = next;
      }
    });
    FormMultiRecord* m = d ? gridOf(d) : nullptr;
    if (!m) return nullptr;
    TableLink* orders = FMrecord(d)->dataModel;
    m->master->link = orders;
    for (UIObject* c = m->master->first; c; c = c->next)
      if (FormField* ff = FFfield(c)) ff->binding.tableLink = orders, ff->binding.fieldNumber = 2;
    if (columnar && put16(m, 83, 1) != 0) return nullptr;
    FMrecordBand(d)->layoutFlags |= kFOBreakable;
    return roomForOneLine(d) ? d : nullptr;
  }
  int made = 0;
  // The report footer's counts of lines and orders on the page shown (-1: not shown).
  static std::vector<int> counts(UIManager* page) {
    std::vector<int> out;
    for (const RMplacedBand& placed : RMrunDataOf(page)->shown.bands)
      if (placed.band->bandKind == kBandReport)
        for (const RMshownSummary& s : placed.summaries) {
          double v = -1;
          if (s.value.size() == sizeof v) std::memcpy(&v, s.value.data(), sizeof v);
          out.push_back(int(v));
        }
    return out;
  }
  // A report header that leaves the first page room for the first line of the grid's records
  // alone (it ends 1000 twips below the record band's top, the second line 1600).
  static bool roomForOneLine(UIManager* d) {
    const FormMgr* f = FMrecord(d);
    std::int32_t room = f->printable.bottom - f->printable.top;
    ReportBand* header = nullptr;
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o)) {
        if (b->bandKind == kBandPage) room -= b->height;
        if (b->bandKind == kBandReport && (b->bandFlags & kBandHeader)) header = b;
      }
    if (!header) return false;
    header->height = room - 1300;
    BandRelayout(d);
    return true;
  }
  // The report previewed as the desktop previews it, the desktop's log cleared before: its page
  // document (null when it did not start).
  UIManager* preview(UIManager* d) {
    desk->clearLog();
    EXPECT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
    return RMpageDocument(d);
  }
  // The report printed on the test printer, a printed page for each page the preview composes
  // (their number given), then on the "PDF File" printer: the PDF's text ("" when poppler-utils
  // is not installed).
  std::string printed(UIManager* d, const std::string& file, bool layout, std::size_t* pages) {
    *pages = 0;
    UIManager* page = preview(d);
    EXPECT_TRUE(page);
    if (!page) return "";
    PrintOptions o = options(1, true, false);
    EXPECT_EQ(0, RMprintRun(page, &o));
    EXPECT_EQ(std::size_t(RMrunDataOf(page)->composer->pageCount()), gDarkRows.size());
    *pages = gDarkRows.size();
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
    if (system("command -v pdftotext > /dev/null 2>&1") != 0) return "";
    EXPECT_TRUE(usePdfPrinter());
    page = preview(d);
    EXPECT_TRUE(page);
    if (!page) return "";
    const std::string pdf = host(file.c_str());
    prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
    EXPECT_EQ(0, RMprintRun(page, &o));
    const std::string text = pdfText(pdf, layout);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
    return text;
  }
  static int put16(UIObject* o, std::uint32_t id, std::int16_t v) { return UIOputProperty(o, id, &v); }
  static FormMultiRecord* gridOf(UIManager* d) {
    ReportBand* band = FMrecordBand(d);
    for (UIObject* c = band ? static_cast<UIContainer*>(static_cast<UIObject*>(band))->first : nullptr; c; c = c->next)
      if (className(c) == "Multirecord") return static_cast<FormMultiRecord*>(c);
    return nullptr;
  }
  // The texts an object's copies show (static texts and the fields' copies), depth first.
  static void textsIn(UIObject* o, std::string* out) {
    if (FormFastText* t = FTobject(o)) {
      *out += FTshownText(t);
      return;
    }
    if (!(o->objectFlags & kUIOContainer)) return;
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) textsIn(c, out);
  }
  // The grids of a composed page's record bands, in order.
  static std::vector<Grid> grids(const RMcomposedPage& page) {
    std::vector<Grid> out;
    for (const RMplacedBand& b : page.bands) {
      if (!b.copies || b.band->bandKind != kBandRecord) continue;
      for (UIObject* c = static_cast<UIContainer*>(b.copies.get())->first; c; c = c->next) {
        if (className(c) != "Multirecord") continue;
        Grid g{c, {}};
        for (UIObject* r = static_cast<UIContainer*>(c)->first; r; r = r->next) {
          if (className(r) != "Record") continue;
          std::string t;
          textsIn(r, &t);
          g.texts.push_back(t);
        }
        out.push_back(g);
      }
    }
    return out;
  }
  // The grids of every page of a previewed report, page by page, then the first page again from
  // the cache.
  static std::vector<std::vector<Grid>> allPages(UIManager* page) {
    std::vector<std::vector<Grid>> out;
    for (int i = 0; i < 20; ++i) {
      out.push_back(grids(RMrunDataOf(page)->shown));
      if (RMgotoPage(page, i + 1, 0) != 0) break;
    }
    return out;
  }
  // A grid's records as they are shown, counted.
  static std::vector<std::string> texts(const std::vector<Grid>& page) {
    std::vector<std::string> out;
    for (const Grid& g : page) out.insert(out.end(), g.texts.begin(), g.texts.end());
    return out;
  }
  static std::vector<std::string> linesOf(int order, int from, int to) {
    std::vector<std::string> out;
    for (int l = from; l <= to; ++l) out.push_back("L" + std::to_string(order) + "." + std::to_string(l));
    return out;
  }
  std::vector<std::string> statusTexts() {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (!m.text.empty()) out.push_back(m.text);
    return out;
  }
  static long clipped(const std::vector<std::string>& texts) {
    return std::count(texts.begin(), texts.end(), std::string("Data will be hidden because of clipping."));
  }
};

// A bound grid of 2 x 2 over an order of seven lines shows four and skips the other three with
// the clipping warning, said once in the run though the next order's grid skips lines too; each
// grid starts on its own order's lines, and the report's count of lines takes the lines skipped.
// Across, the second record stands right of the first; down, below it. A grid that its lines
// just fill hides nothing and says nothing.
TEST_F(GridPages, AFullGridShowsItsCellsAndSkipsTheRestWithOneWarning) {
  struct Case {
    std::vector<int> lines;
    bool across;
    std::vector<std::vector<std::string>> shown;
    std::vector<int> counts;
    int warnings;
  };
  const std::vector<Case> cases{
      {{7, 5}, true, {linesOf(1, 1, 4), linesOf(2, 1, 4)}, {12, 2}, 1},
      {{7, 5}, false, {linesOf(1, 1, 4), linesOf(2, 1, 4)}, {12, 2}, 1},
      {{4}, true, {linesOf(1, 1, 4)}, {4, 1}, 0},
  };
  for (const Case& c : cases) {
    UIManager* d = GridReport(c.lines, 2, 2, false, false, c.across);
    ASSERT_TRUE(d);
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    std::vector<std::vector<std::string>> shown;
    const std::vector<Grid> placed = grids(RMrunDataOf(page)->shown);
    for (const Grid& g : placed) shown.push_back(g.texts);
    EXPECT_EQ(c.shown, shown);
    EXPECT_EQ(c.warnings, clipped(statusTexts())) << "said once in the run";
    EXPECT_EQ(c.counts, counts(page)) << "the lines skipped are counted";
    ASSERT_FALSE(placed.empty());
    const UIObject* first = static_cast<FormMultiRecord*>(placed[0].copy)->master;
    const UIObject* second = first ? first->next : nullptr;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(c.across, second->left > first->left && second->top == first->top);
    EXPECT_EQ(!c.across, second->top > first->top && second->left == first->left);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// Over an order without lines a grid shows its cells as empty records; a master record deleted
// when empty leaves the grid off the page.
TEST_F(GridPages, AGridWithoutRecordsShowsEmptyCellsOrNothing) {
  for (const bool drops : {false, true}) {
    UIManager* d = GridReport({0}, 2, 2, drops);
    ASSERT_TRUE(d);
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    const std::vector<Grid> shown = grids(RMrunDataOf(page)->shown);
    if (drops) {
      EXPECT_TRUE(shown.empty()) << "34129: nothing placed";
    } else {
      ASSERT_EQ(1u, shown.size());
      EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), shown[0].texts);
    }
    EXPECT_TRUE(statusTexts().empty() || clipped(statusTexts()) == 0);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}
// A grid of 3 x 30 taller than the page goes on on the next one where its line of records does
// not fit: a report header leaves the first page room for one line of three records, the next
// pages show only the grid's 87 cells left and the rest of the lines is skipped. Composed again
// from the cache, a page shows the same.
TEST_F(GridPages, ABreakableGridGoesOnWithTheCellsLeft) {
  UIManager* d = GridReport({100}, 3, 30);
  ASSERT_TRUE(d);
  FMrecordBand(d)->layoutFlags |= kFOBreakable;
  ASSERT_TRUE(roomForOneLine(d));
  UIManager* page = preview(d);
  ASSERT_TRUE(page);
  const std::vector<std::vector<Grid>> pages = allPages(page);
  ASSERT_GE(pages.size(), 2u);
  const std::vector<std::string> first = texts(pages[0]), second = texts(pages[1]);
  EXPECT_EQ(linesOf(1, 1, 3), first) << "a continuation of count 3";
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < pages.size(); ++i) {
    const std::vector<std::string> t = texts(pages[i]);
    rest.insert(rest.end(), t.begin(), t.end());
  }
  EXPECT_EQ(linesOf(1, 4, 90), rest) << "the cells left: 90 less those placed";
  EXPECT_EQ(1, clipped(statusTexts())) << "lines 91 to 100 hidden";
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  EXPECT_EQ(first, texts(grids(RMrunDataOf(page)->shown))) << "the first page again";
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  EXPECT_EQ(second, texts(grids(RMrunDataOf(page)->shown))) << "the second page again";
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// With IncludeAllData the grid takes every line: past its 2 x 2 cells on one page (an empty
// record completing its last line), and over pages with nothing skipped.
TEST_F(GridPages, IncludeAllDataShowsEveryRecord) {
  struct Case {
    int lines, columns, rows, empty;
  };
  for (const Case c : {Case{7, 2, 2, 1}, Case{150, 3, 30, 0}}) {
    UIManager* d = GridReport({c.lines}, c.columns, c.rows, false, true);
    ASSERT_TRUE(d);
    FMrecordBand(d)->layoutFlags |= kFOBreakable;
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    std::vector<std::string> all;
    const std::vector<std::vector<Grid>> pages = allPages(page);
    for (const auto& p : pages) {
      const std::vector<std::string> t = texts(p);
      all.insert(all.end(), t.begin(), t.end());
    }
    std::vector<std::string> want = linesOf(1, 1, c.lines);
    want.insert(want.end(), std::size_t(c.empty), "");
    EXPECT_EQ(want, all) << c.lines << " lines";
    if (c.lines > 90) EXPECT_GE(pages.size(), 2u);
    EXPECT_EQ(0, clipped(statusTexts()));
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}
// A report whose record band holds a grid prints the pages its preview composes: on the test
// printer one printed page for each, and on the "PDF File" printer the orders with their lines
// side by side in the grid's lines.
TEST_F(GridPages, AReportWithAGridPreviewsAndPrints) {
  UIManager* d = GridReport({7, 2}, 2, 2);
  ASSERT_TRUE(d);
  std::size_t pages = 0;
  std::string text = printed(d, "grid.pdf", true, &pages);
  EXPECT_EQ(1u, pages);
  if (text.empty()) GTEST_SKIP() << "poppler-utils is not installed";
  std::replace(text.begin(), text.end(), '\f', '\n');
  EXPECT_EQ((std::vector<std::string>{"O1", "L1.1 L1.2", "L1.3 L1.4", "O2", "L2.1 L2.2", "9.00 2.00"}), lines(text)) << text;
}
// A grid over the report's own table shows the next orders in its cells: each record band's
// grid the orders after the last one before, the report's count taking each order once.
TEST_F(GridPages, AGridOverTheReportsTableShowsTheNextRecords) {
  UIManager* d = GridReport({0, 0, 0, 0, 0, 0, 0}, 2, 2);
  ASSERT_TRUE(d);
  FormMultiRecord* m = gridOf(d);
  ASSERT_TRUE(m);
  FormMgr* f = FMrecord(d);
  m->master->link = f->dataModel;
  for (UIObject* c = m->master->first; c; c = c->next)
    if (FormField* ff = FFfield(c)) ff->binding.tableLink = f->dataModel, ff->binding.fieldNumber = 2;
  UIManager* page = preview(d);
  ASSERT_TRUE(page);
  std::vector<std::vector<std::string>> shown;
  for (const Grid& g : grids(RMrunDataOf(page)->shown)) shown.push_back(g.texts);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"O1", "O2", "O3", "O4"}, {"O5", "O6", "O7", ""}}), shown);
  EXPECT_EQ((std::vector<int>{-1, 7}), counts(page)) << "every order counted once";
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
// A grid that may not break is withdrawn where its records do not fit: its band goes to the next
// page whole and shows the grid's six records there, the source read from the order's first line.
TEST_F(GridPages, AGridThatMayNotBreakMovesToTheNextPage) {
  UIManager* d = GridReport({8}, 3, 2);
  ASSERT_TRUE(d);
  FMrecordBand(d)->layoutFlags |= kFOBreakable;
  gridOf(d)->layoutFlags &= ~kFOBreakable;
  ASSERT_TRUE(roomForOneLine(d));
  UIManager* page = preview(d);
  ASSERT_TRUE(page);
  const std::vector<std::vector<Grid>> pages = allPages(page);
  ASSERT_EQ(2u, pages.size());
  EXPECT_TRUE(pages[0].empty());
  EXPECT_EQ(linesOf(1, 1, 6), texts(pages[1]));
  EXPECT_EQ(1, clipped(statusTexts()));
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
// A Columnar grid runs its lines down, starting its next column where a line does not fit and
// going on on the next page after its last column: every line shows once, in order, and none
// is skipped; the cell below the last line holds an empty record.
TEST_F(GridPages, AColumnarGridRunsDownItsColumnsOverPages) {
  UIManager* d = GridReport({60}, 2, 2);
  ASSERT_TRUE(d);
  FMrecordBand(d)->layoutFlags |= kFOBreakable;
  FormMultiRecord* m = gridOf(d);
  ASSERT_TRUE(m);
  ASSERT_EQ(0, put16(m, 83, 1));
  UIManager* page = preview(d);
  ASSERT_TRUE(page);
  // The first page's grid, read while it is shown.
  const std::vector<Grid> shown = grids(RMrunDataOf(page)->shown);
  ASSERT_EQ(1u, shown.size());
  std::vector<std::int32_t> lefts;
  for (const FormRecord* r = static_cast<FormMultiRecord*>(shown[0].copy)->master; r; r = r->nextCopy)
    if (lefts.empty() || lefts.back() != r->left) lefts.push_back(r->left);
  const std::vector<std::vector<Grid>> pages = allPages(page);
  ASSERT_GE(pages.size(), 2u);
  std::vector<std::string> all;
  for (const auto& p : pages) {
    const std::vector<std::string> t = texts(p);
    all.insert(all.end(), t.begin(), t.end());
  }
  std::vector<std::string> want = linesOf(1, 1, 60);
  want.push_back("");
  EXPECT_EQ(want, all);
  EXPECT_EQ(2u, lefts.size()) << "two columns on the first page";
  EXPECT_EQ(0, clipped(statusTexts()));
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
// Records that grow are fitted to cells of one size, the tallest and widest record's: a second
// record of two lines makes every cell its height, the second line of cells standing that height
// and the Y separation below the first. Records that do not grow keep the master's height.
TEST_F(GridPages, GrownRecordsAreFittedToOneCellSize) {
  for (const std::string second : {"", "ab cd ef gh ij kl"}) {
    UIManager* d = GridReport({4}, 2, 2, false, false, true, second);
    ASSERT_TRUE(d);
    FormMultiRecord* m = gridOf(d);
    ASSERT_TRUE(m);
    for (UIObject* c = m->master->first; c; c = c->next)
      if (FormField* ff = FFfield(c)) {
        ff->layoutFlags |= kFOFitHeight;
        ff->fieldFlags |= kFFWordWrap;
        ff->width = 700;
      }
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    const std::vector<Grid> shown = grids(RMrunDataOf(page)->shown);
    ASSERT_EQ(1u, shown.size());
    std::vector<const FormRecord*> cells;
    for (const FormRecord* r = static_cast<FormMultiRecord*>(shown[0].copy)->master; r; r = r->nextCopy)
      cells.push_back(r);
    ASSERT_EQ(4u, cells.size());
    const std::int32_t h = cells[0]->height;
    if (second.empty()) EXPECT_EQ(500, h);
    else EXPECT_GT(h, 500) << "the second record grew";
    for (const FormRecord* r : cells) EXPECT_EQ((std::vector<std::int32_t>{2800, h}), (std::vector<std::int32_t>{r->width, r->height}));
    EXPECT_EQ(cells[0]->top, cells[1]->top);
    EXPECT_EQ(cells[0]->top + h + 100, cells[2]->top);
    EXPECT_EQ(cells[1]->left, cells[3]->left);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}
}  // namespace multirecordpage_test

namespace multirecordpage_test {
// A grid inside the records of another: a line's record shows the line's parts. The outer grid's
// empty record, where its lines ran out, holds an inner grid of one empty record, or none when
// the inner master record is deleted when empty.
TEST_F(GridPages, AGridInsideAnothersRecordsShowsTheirDetails) {
  for (const bool drops : {false, true}) {
    const std::string parts = "PARTS" + std::to_string(made + 1) + ".DB";
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, parts.c_str(),
                                                {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Part", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1, 2}}}, {{"1", "P1"}}));
    UIManager* d = GridReport({1}, 2, 1, false, false, true, "", [&](UIManager* doc, FormRecord* r, TableLink* lines) {
      TableLink* link = Detail(doc, lines, parts.c_str());
      UIObject* inner = CreateObjectOfClass(0, FindUIClassInfo("Multirecord"));
      UICinsertChild(r, inner, 1, nullptr, 0);
      LongRect at{1500, 0, 2800, 500};
      UIop<UICsetChildBoundsOp>(r, kSlotSetChildBounds)(r, inner, &at);
      auto* m = static_cast<FormMultiRecord*>(inner);
      ASSERT_TRUE(m->master);
      EXPECT_EQ(0, put16(m, 210, 1));
      EXPECT_EQ(0, put16(m, 211, 1));
      m->xSeparation = m->ySeparation = 0;
      m->master->left = m->master->top = 0;
      m->master->width = 1300;
      m->master->height = 400;
      m->master->link = link;
      m->master->recordFlags = drops ? (m->master->recordFlags | kFRDeleteWhenEmpty) : (m->master->recordFlags & ~kFRDeleteWhenEmpty);
      addField(m->master, "Part", link, 2, kFTAlpha, 0);
    });
    ASSERT_TRUE(d);
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    const std::vector<Grid> shown = grids(RMrunDataOf(page)->shown);
    ASSERT_EQ(1u, shown.size());
    std::vector<std::string> innerGrids;
    for (UIObject* r = static_cast<UIContainer*>(shown[0].copy)->first; r; r = r->next) {
      std::string in = "none";
      for (UIObject* c = static_cast<UIContainer*>(r)->first; c; c = c->next)
        if (className(c) == "Multirecord") {
          in.clear();
          textsIn(c, &in);
          in = "[" + in + "]";
        }
      innerGrids.push_back(in);
    }
    EXPECT_EQ(drops ? (std::vector<std::string>{"[P1]", "none"}) : (std::vector<std::string>{"[P1]", "[]"}), innerGrids);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}
}  // namespace multirecordpage_test

namespace multirecordpage_test {
// The objects a record's copy shows: each text with its name and its top in the record.
struct Shown {
  std::string name, text;
  std::int32_t top;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) { return out << s.name << "=" << s.text << "@" << s.top; }
struct Record {
  std::int32_t top, height;
  std::vector<Shown> objects;
  bool operator==(const Record&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Record& r) {
  out << "[" << r.top << "+" << r.height << ":";
  for (const Shown& s : r.objects) out << " " << s;
  return out << "]";
}

class SplitRecords : public GridPages {
 protected:
  // A grid of one column whose master record, 3000 twips tall and Breakable, shows a line's
  // Text at its top, its Line number 1300 below and its Order 2500 below: a report header leaves
  // the first page room for the record's top part alone.
  UIManager* SplitReport(const std::vector<int>& lines, int rows, const std::function<void(FormRecord*)>& more = nullptr) {
    UIManager* d = GridReport(lines, 1, rows, false, false, true, "", [&](UIManager*, FormRecord* r, TableLink* detail) {
      r->height = 3000;
      r->layoutFlags |= kFOBreakable;
      for (const auto& [name, top, number] : {std::tuple{"LineNo", 1300, 2}, std::tuple{"OrderNo", 2500, 1}}) {
        FormField* ff = placeField(r, name, LongRect{0, top, 2000, top + 400});
        ff->binding.kind = kFBTable;
        ff->binding.tableLink = detail;
        ff->binding.fieldNumber = std::uint16_t(number);
        ff->binding.valueType = kFTLong;
      }
      if (more) more(r);
    });
    if (!d) return nullptr;
    FMrecordBand(d)->layoutFlags |= kFOBreakable;
    return roomForOneLine(d) ? d : nullptr;
  }
  // The split report previewed (its page document, null when it did not start) and its pages,
  // their records page by page.
  std::vector<std::vector<Record>> previewedPages(const std::vector<int>& lines, int rows, UIManager** page) {
    UIManager* d = SplitReport(lines, rows);
    *page = d ? preview(d) : nullptr;
    return *page ? recordPages(*page) : std::vector<std::vector<Record>>{};
  }
  // An object's name, a copy's without the number that tells it from the others.
  static std::string nameOf(UIObject* o) {
    char name[256] = {};
    UIOgetName(o, name);
    std::string out = name;
    while (!out.empty() && out.back() >= '0' && out.back() <= '9') out.pop_back();
    return out;
  }
  static void shownIn(UIObject* o, std::int32_t top, std::vector<Shown>* out) {
    if (FormFastText* t = FTobject(o)) {
      out->push_back({nameOf(o), FTshownText(t), top + o->top});
      return;
    }
    if (!(o->objectFlags & kUIOContainer)) return;
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) shownIn(c, top + o->top, out);
  }
  static std::string nameOfRecord(UIManager* d) {
    char name[256] = {};
    UIOgetName(gridOf(d)->master, name);
    return name;
  }
  static std::string bandName(UIManager* d) {
    char name[256] = {};
    UIOgetName(FMrecordBand(d), name);
    return name;
  }
  // The records of the grids of the page shown, each with its place and the objects it shows.
  static std::vector<Record> records(UIManager* page) {
    std::vector<Record> out;
    for (const Grid& g : grids(RMrunDataOf(page)->shown))
      for (UIObject* r = static_cast<UIContainer*>(g.copy)->first; r; r = r->next) {
        if (className(r) != "Record") continue;
        Record shown{r->top, r->height, {}};
        for (UIObject* c = static_cast<UIContainer*>(r)->first; c; c = c->next) shownIn(c, 0, &shown.objects);
        out.push_back(shown);
      }
    return out;
  }
  // Every page's records, page by page (at most 20 pages).
  static std::vector<std::vector<Record>> recordPages(UIManager* page) {
    std::vector<std::vector<Record>> out;
    for (int i = 0; i < 20; ++i) {
      out.push_back(records(page));
      if (RMgotoPage(page, i + 1, 0) != 0) break;
    }
    return out;
  }
};

// A record taller than the room left on the page is cut there and goes on with its rest at the
// top of the next page: the objects below the cut stand there moved up by the part the first
// page took (the Line number 1300 below the record's top, less that part), each object of the
// record shown once over the two pages; the next records follow whole. The split line is
// counted once in the report's summaries.
TEST_F(SplitRecords, ARecordTallerThanTheRoomLeftGoesOnWithItsRestOnTheNextPage) {
  UIManager* page = nullptr;
  const auto pages = previewedPages({3}, 10, &page);
  ASSERT_TRUE(page);
  ASSERT_GE(pages.size(), 2u);
  ASSERT_EQ(1u, pages[0].size());
  const Record& first = pages[0][0];
  EXPECT_EQ((std::vector<Shown>{{"Text", "L1.1", 0}}), first.objects);
  ASSERT_GE(pages[1].size(), 3u);
  const Record& rest = pages[1][0];
  const Record& whole = pages[1][1];
  ASSERT_EQ(3u, whole.objects.size());
  EXPECT_EQ((std::vector<Shown>{{"Text", "L1.2", 0}, {"LineNo", "2", whole.objects[1].top}, {"OrderNo", "1", whole.objects[2].top}}),
            whole.objects);
  ASSERT_EQ(2u, rest.objects.size()) << "the rest's objects alone";
  EXPECT_EQ((std::vector<Shown>{{"LineNo", "1", whole.objects[1].top - first.height}, {"OrderNo", "1", rest.objects[1].top}}),
            rest.objects)
      << "moved up by the part placed on the first page";
  EXPECT_GT(rest.objects[1].top, rest.objects[0].top);
  EXPECT_LE(rest.objects[1].top, whole.objects[2].top - first.height);
  EXPECT_EQ("L1.3", pages[1][2].objects.at(0).text);
  EXPECT_EQ(rest.height, pages[1][1].top - pages[1][0].top - 100) << "the rest keeps its own height";
  std::vector<std::string> line1;
  for (std::size_t p = 0; p < 2; ++p)
    for (const Record& r : pages[p])
      for (const Shown& o : r.objects)
        if (o.text == "L1.1" || (o.name == "LineNo" && o.text == "1")) line1.push_back(o.name);
  EXPECT_EQ((std::vector<std::string>{"Text", "LineNo"}), line1) << "each object once";
  EXPECT_EQ((std::vector<int>{3, 1}), counts(page)) << "the split line counted once";
  EXPECT_EQ(0, clipped(statusTexts()));
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// Over many pages every page ends in a split record, whose rest starts the next page: each
// object of every line shows once, in order, whichever page it falls on, and no line is hidden.
TEST_F(SplitRecords, RecordsSplitAtEveryPageEndShowEachObjectOnce) {
  UIManager* page = nullptr;
  const auto pages = previewedPages({14}, 30, &page);
  ASSERT_TRUE(page);
  std::vector<std::string> shown, want;
  std::size_t splits = 0;
  for (const auto& p : pages) {
    for (const Record& r : p)
      for (const Shown& o : r.objects) shown.push_back(o.name + "=" + o.text);
    if (!p.empty() && p.front().objects.size() < 3) ++splits;
  }
  for (int l = 1; l <= 14; ++l)
    for (const std::string& o : {"Text=L1." + std::to_string(l), "LineNo=" + std::to_string(l), std::string("OrderNo=1")})
      want.push_back(o);
  EXPECT_EQ(want, shown);
  EXPECT_GE(splits, 2u) << "pages that go on with a split record";
  EXPECT_EQ(0, clipped(statusTexts()));
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// The pages composed again from the cache show what they showed first: the second page's grid
// goes on from a copy of the continuation the first page left, with the same rest.
TEST_F(SplitRecords, APageComposedAgainGoesOnFromACopyOfTheSameRest) {
  UIManager* page = nullptr;
  const auto pages = previewedPages({3}, 10, &page);
  ASSERT_TRUE(page);
  ASSERT_GE(pages.size(), 2u);
  for (int twice = 0; twice < 2; ++twice)
    for (int i : {1, 0, 1}) {
      ASSERT_EQ(0, RMgotoPage(page, i, 0));
      EXPECT_EQ(pages[std::size_t(i)], records(page)) << "page " << i + 1;
    }
  ASSERT_EQ(0, RMgotoPage(page, std::int32_t(pages.size()) - 1, 0));
  EXPECT_EQ((std::vector<int>{3, 1}), counts(page)) << "not counted again";
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// A record taller than a whole page does not start page after page: one whose objects each fit
// a page is cut on every page and goes on until its last object is shown; one holding a box
// taller than a page stops the report when the box would start the next page again (34049, the
// record named in the error logged), and nothing hangs. The empty record of the grid's second
// cell, where the lines ran out, is not split over pages.
TEST_F(SplitRecords, ARecordTallerThanAPageIsCutOrStopsTheReport) {
  for (const bool fits : {true, false}) {
    UIManager* d = SplitReport({1}, 2, [&](FormRecord* r) {
      r->height = 40000;
      for (UIObject* o = r->first; o; o = o->next)
        if (nameOf(o) == "OrderNo") o->top = 38000;
        else if (nameOf(o) == "LineNo") o->top = 20000;
      if (fits) return;
      UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
      UICinsertChild(r, box, 1, nullptr, 0);
      LongRect at{0, 1300, 1000, 21300};
      UIop<UICsetChildBoundsOp>(r, kSlotSetChildBounds)(r, box, &at);
      // It neither grows, shrinks nor breaks.
      box->layoutFlags &= ~std::uint32_t(kFOFitHeight | kFOShrinkable | kFOBreakable);
    });
    ASSERT_TRUE(d);
    ClearStack(app, 1);
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    int rc = 0;
    std::vector<std::string> shown;
    // The errors the pages log are kept on the stack held open meanwhile.
    OpenErrorStack(app);
    for (int i = 0; i < 20 && rc == 0; ++i) {
      for (const Record& r : records(page))
        for (const Shown& o : r.objects) shown.push_back(o.name);
      rc = RMgotoPage(page, i + 1, 0);
    }
    std::vector<std::string> logged;
    for (int e = 0; e < app->errorStack.count; ++e)
      if (app->errorStack.entries[e].code == 34049 && app->errorStack.entries[e].text)
        logged.push_back(app->errorStack.entries[e].text);
    ClearErrorStack(app);
    CloseErrorStack(app);
    if (fits) {
      EXPECT_EQ(34054, rc) << "the report ended";
      EXPECT_EQ((std::vector<std::string>{"Text", "LineNo", "OrderNo"}), shown);
      EXPECT_TRUE(logged.empty());
    } else {
      EXPECT_EQ(34049, rc);
      EXPECT_EQ((std::vector<std::string>{"Text"}), shown);
      ASSERT_EQ(2u, logged.size());
      EXPECT_EQ(nameOfRecord(d) + " is too big to fit in report.", logged[0]) << "the record that can never fit";
      EXPECT_EQ(bandName(d) + " is too big to fit in report.", logged[1]) << "the band that stops the report";
    }
    EXPECT_LT(RMrunDataOf(page)->composer->composedPages(), 20);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// A report whose grid splits a record prints the pages its preview composes: one printed page
// for each on the test printer, and on the "PDF File" printer the split line's Text on the first
// page, its number and order at the top of the second, the next lines after them.
TEST_F(SplitRecords, ASplitRecordPrintsAsThePreviewShowsIt) {
  UIManager* d = SplitReport({2}, 10);
  ASSERT_TRUE(d);
  std::size_t printedPages = 0;
  const std::string text = printed(d, "split.pdf", false, &printedPages);
  EXPECT_EQ(3u, printedPages);
  if (text.empty()) GTEST_SKIP() << "poppler-utils is not installed";
  std::vector<std::string> pages;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\f', from)) != std::string::npos; from = at + 1) pages.push_back(text.substr(from, at - from));
  ASSERT_GE(pages.size(), 2u) << text;
  EXPECT_EQ((std::vector<std::string>{"O1", "L1.1"}), lines(pages[0])) << pages[0];
  EXPECT_EQ((std::vector<std::string>{"1", "1", "L1.2", "2", "1"}), lines(pages[1])) << pages[1];
}

// A grid that goes on, in a box that may shrink but not break, is cut with the box: the box
// releases the grid's continuation as discarded, and the grid skips the lines it would have
// shown on the next pages with the clipping warning, their summaries still counted.
TEST_F(GridPages, AGridCutWithItsBoxSkipsTheLinesItWouldHaveShownNext) {
  UIManager* d = GridReport({40}, 1, 30, false, false, true, "", [](UIManager*, FormRecord* r, TableLink*) {
    UIObject* grid = r->container;
    UIObject* band = grid->container;
    UICremoveObject(band, grid);
    // The band holds the box alone: its bottom follows the box's.
    while (UIObject* c = static_cast<UIContainer*>(band)->first) {
      UICremoveObject(band, c);
      UIOdestroy(c);
    }
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    UICinsertChild(band, box, 1, nullptr, 0);
    LongRect bounds{0, 400, 3400, 400 + 30 * 600 + 100};
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, box, &bounds);
    box->layoutFlags = (box->layoutFlags | kFOShrinkable) & ~std::uint32_t(kFOBreakable | kFOFitHeight);
    UICinsertChild(box, grid, 1, nullptr, 0);
    grid->left = grid->top = 0;
    grid->width = box->width;
    grid->height = box->height;
    r->top = 100;
    band->height = bounds.bottom;
  });
  ASSERT_TRUE(d);
  BandRelayout(d);
  UIManager* page = preview(d);
  ASSERT_TRUE(page);
  std::vector<std::string> shown;
  std::function<void(UIObject*)> gridsIn = [&](UIObject* o) {
    if (className(o) == "Multirecord") {
      for (UIObject* r = static_cast<UIContainer*>(o)->first; r; r = r->next) {
        std::string t;
        textsIn(r, &t);
        shown.push_back(t);
      }
      return;
    }
    if (o->objectFlags & kUIOContainer)
      for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) gridsIn(c);
  };
  std::int32_t pages = 0;
  for (int rc = 0; rc == 0 && pages < 20; rc = RMgotoPage(page, ++pages, 0))
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
      if (b.copies && b.band->bandKind == kBandRecord) gridsIn(b.copies.get());
  ASSERT_GT(shown.size(), 10u);
  ASSERT_LT(shown.size(), 40u) << "the group is cut";
  EXPECT_EQ(linesOf(1, 1, int(shown.size())), shown) << "no line shown on a later page";
  EXPECT_EQ(1, clipped(statusTexts()));
  ASSERT_EQ(0, RMgotoPage(page, pages - 1, 0));
  EXPECT_EQ((std::vector<int>{40, 1}), counts(page)) << "the lines skipped are counted";
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace multirecordpage_test

namespace multirecordpage_test {
// A grid over the report's own table that goes on on the next page shows each order once, in
// order: the first page has room for one record of the grid, the second goes on with the next
// orders, and each later record band's grid the orders after the last one shown. Across or
// Columnar, in the preview, composed again from the cache and printed, every order is counted
// once.
TEST_F(GridPages, AGridOverTheReportsTableGoesOnWithTheNextRecords) {
  constexpr int count = 10;
  // Across last: it is printed too.
  for (const bool columnar : {true, false}) {
    UIManager* d = OrdersGrid(count, columnar);
    ASSERT_TRUE(d);
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    const std::vector<std::vector<Grid>> pages = allPages(page);
    std::vector<std::vector<std::string>> shown;
    for (const auto& p : pages) shown.push_back(texts(p));
    std::vector<std::string> all;
    for (const auto& t : shown) all.insert(all.end(), t.begin(), t.end());
    std::vector<std::string> want;
    for (int o = 1; o <= count; ++o) want.push_back("O" + std::to_string(o));
    if (columnar) {
      // The grid ends at the page's end without going on: its band moves on to the next order.
      all.erase(std::remove(all.begin(), all.end(), std::string()), all.end());
      EXPECT_EQ(want, all);
    } else {
      ASSERT_EQ(2u, shown.size());
      EXPECT_EQ(std::vector<std::string>{"O1"}, shown[0]);
      want.insert(want.end(), 2, "");
      EXPECT_EQ(want, all) << "O2 to O4 go on on the second page, O5 starts the next grid";
    }
    for (std::size_t i : {std::size_t(1), std::size_t(0), std::size_t(1)}) {
      ASSERT_EQ(0, RMgotoPage(page, std::int32_t(i), 0));
      EXPECT_EQ(shown[i], texts(grids(RMrunDataOf(page)->shown))) << "page " << i + 1 << " again";
    }
    EXPECT_EQ(count, counts(page).back()) << "every order counted once";
    EXPECT_EQ(0, clipped(statusTexts()));
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
    if (columnar) continue;
    std::size_t printedPages = 0;
    std::string text = printed(d, "gridmaster.pdf", false, &printedPages);
    EXPECT_EQ(2u, printedPages);
    if (text.empty()) GTEST_SKIP() << "poppler-utils is not installed";
    std::replace(text.begin(), text.end(), '\f', '\n');
    std::vector<std::string> names;
    for (const std::string& l : lines(text))
      if (!l.empty() && l[0] == 'O') names.push_back(l);
    want.resize(count);
    EXPECT_EQ(want, names) << text;
  }
}
}  // namespace multirecordpage_test

namespace multirecordpage_test {
// A grid over the report's own table whose continuation shows the report's last orders ends the
// report there: the page holds that grid alone, its empty cells after the last order when the
// orders run out before the grid is full, and then the footer; no record band of empty cells
// follows. Composed again from the cache and printed, the pages are the same, each order
// counted once.
TEST_F(GridPages, AGridGoingOnWithTheLastRecordsEndsTheReport) {
  struct Case {
    int orders;
    std::vector<std::string> second;  // what the second page's grids show
  };
  for (const Case& c : {Case{4, {"O2", "O3", "O4"}}, Case{3, {"O2", "O3", ""}}}) {
    UIManager* d = OrdersGrid(c.orders, false);
    ASSERT_TRUE(d);
    UIManager* page = preview(d);
    ASSERT_TRUE(page);
    const std::vector<std::vector<Grid>> pages = allPages(page);
    ASSERT_EQ(2u, pages.size()) << c.orders;
    EXPECT_EQ(std::vector<std::string>{"O1"}, texts(pages[0]));
    EXPECT_EQ(1u, pages[1].size()) << c.orders << " orders: one grid on the last page";
    EXPECT_EQ(c.second, texts(pages[1]));
    EXPECT_EQ(c.orders, counts(page).back());
    ASSERT_EQ(0, RMgotoPage(page, 0, 0));
    ASSERT_EQ(0, RMgotoPage(page, 1, 0));
    EXPECT_EQ(c.second, texts(grids(RMrunDataOf(page)->shown))) << "again from the cache";
    EXPECT_EQ(c.orders, counts(page).back());
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
    std::size_t printedPages = 0;
    std::string text = printed(d, "gridlast.pdf", false, &printedPages);
    EXPECT_EQ(2u, printedPages);
    if (text.empty()) continue;
    std::replace(text.begin(), text.end(), '\f', '\n');
    std::vector<std::string> names;
    for (const std::string& l : lines(text))
      if (!l.empty() && l[0] == 'O') names.push_back(l);
    std::vector<std::string> want;
    for (int o = 1; o <= c.orders; ++o) want.push_back("O" + std::to_string(o));
    EXPECT_EQ(want, names) << text;
  }
}
}  // namespace multirecordpage_test
