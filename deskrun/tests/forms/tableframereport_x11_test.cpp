// The desktop program under a virtual X server, opening through File|Open|Report a report whose
// record band holds a table frame over an order's 2 000 lines: the preview shows the frame's
// heading at the top of page 2 again (the same pixels as page 1's heading, not a line's), and
// File|Print prints the report to the "PDF File" printer, in whose text every line stands once;
// a frame of two orders' lines prints a column's two objects together and its report footer
// counts every line once.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "xdeskfixture.h"

namespace tableframereport_x11_test {
using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

constexpr int kLines = 2000;

class FrameReportOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // Empties a band of what the default design put there.
  static void empty(UIObject* band) {
    while (UIObject* c = static_cast<UIContainer*>(band)->first) {
      UICremoveObject(band, c);
      UIOdestroy(c);
    }
  }
  // One order and its 2 000 lines, and a report over the orders saved as LINESREP whose record
  // band holds only a table frame of the lines' Text and Line, without grid lines, its heading
  // repeated on every page; its page bands empty. The file's path without its extension.
  std::string saveLinesReport() {
    Orders("ORDERS.DB", 1);
    Lines("LINES.DB", 1, kLines);
    UIManager* d = newDocumentOver(2, "ORDERS.DB");
    if (!d) return "";
    FormMgr* f = FMrecord(d);
    TableLink* lines = Detail(d, f->dataModel, "LINES.DB");
    EXPECT_EQ(0, FMopenAllTables(d));
    if (!layoutrt::FMrecordBand(d)) {
      EXPECT_EQ(0, layoutrt::RMdesignMode(d));
    }
    layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
    EXPECT_TRUE(record);
    if (!record) return "";
    for (UIObject* o = d->first; o; o = o->next)
      if (layoutrt::ReportBand* b = layoutrt::FMasBand(o); b && b->bandKind != layoutrt::kBandRecord) empty(b);
    empty(record);
    record->height = 1500;
    layoutrt::BandRelayout(d);
    FormTable* t = nullptr;
    EXPECT_EQ(0, linesFrame(record, lines, &t)) << lastMessage();
    EXPECT_TRUE(t->header && t->rowRecord);
    // The heading's texts: calculated fields of a constant text each, over the columns, as high
    // as their text; the heading as high as they are.
    if (t->header) {
      FormTableGrowPart(t, t->header, 250);
      std::vector<LongRect> places;
      while (UIObject* l = t->header->first) {
        places.push_back({l->left, l->top, l->left + l->width, l->top + 300});
        UICremoveObject(t->header, l);
        UIOdestroy(l);
      }
      const char* texts[] = {"\"Description\"", "\"Number\""};
      for (std::size_t k = 0; k < places.size() && k < 2; ++k) {
        FormField* heading = FFfield(add(t->header, "Field", k == 0 ? "Description" : "Number"));
        FieldBinding binding{};
        binding.kind = kFBCalculated;
        EXPECT_TRUE(heading && FFdefineField(heading, &binding) == 0 && FFsetCalculation(heading, texts[k]) == 1);
        if (!heading) return "";
        heading->objectFlags |= kUIOVisible;
        heading->frame = FormFrame{0, 0, 15};
        heading->left = places[k].left, heading->top = places[k].top;
        heading->width = std::max(places[k].right - places[k].left, 1500), heading->height = 300;
      }
    }
    t->gridStyle = kTFGridNone;
    t->recordDivider = 0;
    std::int16_t on = 1;
    EXPECT_EQ(0, UIOputProperty(t, 67, &on)) << "RepeatHeader";
    return saveAndClose(d, "LINESREP");
  }
  // The part of the frame where the report window shows its page, without its scroll bars and
  // the window's edge.
  static constexpr RECT kShown{14, 93, 772, 592};
  // The bands of rows of the shown page that hold ink, top to bottom, as [first, last + 1).
  static std::vector<std::pair<int, int>> inkBands(const Picture& p) {
    std::vector<std::pair<int, int>> out;
    int start = -1;
    for (int y = kShown.top; y < kShown.bottom; ++y) {
      bool inked = false;
      for (int x = kShown.left; x < kShown.right && !inked; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        inked = q[0] < 160 && q[1] < 160 && q[2] < 160;
      }
      if (inked && start < 0) start = y;
      // A band of a row or two is an edge of the window, not text.
      if (!inked && start >= 0 && y - start > 2) out.push_back({start, y});
      if (!inked) start = -1;
    }
    if (start >= 0) out.push_back({start, int(kShown.bottom)});
    return out;
  }
  // The pixels in which two bands of rows (of the shown page's width) differ, aligned at their
  // tops; -1 for bands of different heights.
  static long bandDifference(const Picture& a, std::pair<int, int> ra, const Picture& b, std::pair<int, int> rb) {
    if (ra.second - ra.first != rb.second - rb.first) return -1;
    long n = 0;
    for (int dy = 0; dy < ra.second - ra.first; ++dy)
      for (int x = kShown.left; x < kShown.right; ++x) {
        const std::uint8_t* p = &a.rgb[(std::size_t(ra.first + dy) * a.width + x) * 3];
        const std::uint8_t* q = &b.rgb[(std::size_t(rb.first + dy) * b.width + x) * 3];
        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 96) ++n;
      }
    return n;
  }
};

TEST_F(FrameReportOnTheDesktop, AFrameOver2000LinesRepeatsItsHeadingOnPage2AndPrintsEachLineOnce) {
  const std::string file = saveLinesReport();
  ASSERT_FALSE(file.empty());
  if (HasFailure()) return;
  // Read back and previewed here first: page 2's frame goes on with its heading.
  {
    UIManager* again = CreateDesignManager(desk->window(), (file + ".rsl").c_str(), 0, 2, 2, nullptr, nullptr);
    ASSERT_TRUE(again) << lastMessage();
    static_cast<FormDocument*>(static_cast<UIObject*>(again))->session = session;
    ASSERT_EQ(0, FMopenAllTables(again));
    ASSERT_EQ(0, layoutrt::RMmodeChange(again, 2, 0, nullptr)) << lastMessage();
    UIManager* page = layoutrt::RMpageDocument(again);
    ASSERT_TRUE(page);
    ASSERT_EQ(0, layoutrt::RMgotoPage(page, 1, 0));
    FormTable* copy = nullptr;
    for (const layoutrt::RMplacedBand& b : layoutrt::RMrunDataOf(page)->shown.bands)
      for (UIObject* c = b.copies ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c; c = c->next)
        if (c->cls->key == kFMTypeTableFrame) copy = static_cast<FormTable*>(c);
    ASSERT_TRUE(copy) << "the frame goes on on page 2";
    ASSERT_TRUE(copy->header) << "with its heading";
    int labels = 0;
    for (UIObject* l = copy->header->first; l; l = l->next) {
      ++labels;
      EXPECT_GT(l->height, 0) << "a label with its text";
    }
    EXPECT_EQ(2, labels) << "its two labels";
    EXPECT_EQ(0, layoutrt::RMmodeChange(page, 0, 0, nullptr));
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(951, 1000, "", started);
  if (HasFatalFailure()) return;
  openReport(started, "linesrep.rsl", "LINESREP.RSL");
  if (HasFatalFailure()) return;
  const Picture first = settledShot(started.xid, started.width, started.height);
  // Shift+F4: page 2.
  const Picture second = nextPageShot(started.xid, started.width, started.height, first, kShown);
  ASSERT_GT(differing(second, first, kShown), 0) << "Shift+F4 shows page 2";
  EXPECT_TRUE(savePng(first, "linesrep-page-1"));
  EXPECT_TRUE(savePng(second, "linesrep-page-2"));
  // Page 1 shows the heading, then the first lines; page 2 begins with the same heading.
  const auto bands1 = inkBands(first), bands2 = inkBands(second);
  ASSERT_GE(bands1.size(), 3u) << readText(started.errors);
  ASSERT_GE(bands2.size(), 3u);
  EXPECT_EQ(0, bandDifference(first, bands1[0], second, bands2[0])) << "page 2's first text is page 1's heading";
  EXPECT_NE(0, bandDifference(first, bands1[1], second, bands2[0])) << "not a line's text";
  EXPECT_NE(0, bandDifference(first, bands1[1], second, bands2[1])) << "page 2 shows other lines";

  // File|Print (the toolbar's printer button) prints the report to a PDF file: every line once.
  click(started.xid, 70, 55);
  const std::string printed = printedThroughTheDialogs(started, home);
  ASSERT_FALSE(printed.empty()) << readText(started.errors);
  const std::string last = "L1." + std::to_string(kLines);
  std::string text;
  for (int tries = 0; tries < 300; ++tries) {
    text = run("pdftotext -layout '" + printed + "' - 2>/dev/null");
    if (text.find(last) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::map<int, int> seen;
  const std::regex line("L1\\.([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    ++seen[std::stoi((*it)[1])];
  EXPECT_EQ(std::size_t(kLines), seen.size()) << "every line printed";
  int twice = 0;
  for (const auto& [n, count] : seen) twice += count != 1 ? 1 : 0;
  EXPECT_EQ(0, twice) << "no line printed twice";
  EXPECT_EQ(1, seen.begin()->first);
  EXPECT_EQ(kLines, seen.rbegin()->first);
  // The heading stands on every page, each ended by a form feed.
  const long pages = std::count(text.begin(), text.end(), '\f');
  EXPECT_GT(pages, 10);
  std::size_t headings = 0;
  for (std::size_t at = text.find("Description"); at != std::string::npos; at = text.find("Description", at + 1))
    ++headings;
  EXPECT_EQ(std::size_t(pages), headings) << "the heading on every page";
  endDesktop();
}

// Two orders of 150 lines, and a report whose frame holds in its first column the line's Text and
// below it a calculated "Wombat", and whose report footer counts the lines: File|Print prints
// every line once with its "Wombat" beside it (the column's two objects going together, as one
// group of the run), and the footer's count of 300, though each order's frame goes on over pages.
TEST_F(FrameReportOnTheDesktop, AFrameOfTwoOrdersLinesPrintsAColumnsObjectsTogetherAndCountsEachLineOnce) {
  constexpr int kPerOrder = 150;
  Orders("ORDERS.DB", 2);
  Lines("LINES.DB", 2, kPerOrder);
  UIManager* d = newDocumentOver(2, "ORDERS.DB");
  ASSERT_TRUE(d) << lastMessage();
  FormMgr* f = FMrecord(d);
  TableLink* lines = Detail(d, f->dataModel, "LINES.DB");
  ASSERT_EQ(0, FMopenAllTables(d));
  if (!layoutrt::FMrecordBand(d)) ASSERT_EQ(0, layoutrt::RMdesignMode(d));
  layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
  ASSERT_TRUE(record);
  layoutrt::ReportBand* footer = nullptr;
  for (UIObject* o = d->first; o; o = o->next)
    if (layoutrt::ReportBand* b = layoutrt::FMasBand(o); b && b->bandKind != layoutrt::kBandRecord) {
      empty(b);
      if (b->bandKind == layoutrt::kBandReport && !(b->bandFlags & layoutrt::kBandHeader)) footer = b;
    }
  ASSERT_TRUE(footer);
  empty(record);
  record->height = 1500;
  footer->height = 500;
  layoutrt::BandRelayout(d);
  FormTable* t = nullptr;
  ASSERT_EQ(0, linesFrame(record, lines, &t)) << lastMessage();
  ASSERT_TRUE(t->rowRecord && t->rowRecord->first);
  UIObject* lineText = t->rowRecord->first;
  FormTableGrowPart(t, t->rowRecord, 300);
  FormField* wombat = FFfield(add(t->rowRecord, "Field", "Wombat"));
  FieldBinding calculated{};
  calculated.kind = kFBCalculated;
  ASSERT_TRUE(wombat && FFdefineField(wombat, &calculated) == 0 && FFsetCalculation(wombat, "\"Wombat\"") == 1);
  wombat->objectFlags |= kUIOVisible;
  wombat->frame = FormFrame{0, 0, 15};
  wombat->left = lineText->left, wombat->top = lineText->top + lineText->height + 20;
  wombat->width = lineText->width, wombat->height = 280;
  FormField* count = FFfield(add(footer, "Field", "AllLines"));
  ASSERT_TRUE(count);
  count->binding.kind = kFBTable;
  count->binding.tableLink = lines;
  count->binding.fieldNumber = 2;
  count->binding.valueType = kFTNumber;
  count->binding.summaryOp = kFBCount;
  count->objectFlags |= kUIOVisible;
  count->left = 0, count->top = 0, count->width = 3000, count->height = 400;
  t->gridStyle = kTFGridNone;
  t->recordDivider = 0;
  const std::string file = saveAndClose(d, "WOMBATS");
  ASSERT_FALSE(file.empty()) << lastMessage();

  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(951, 1000, "", started);
  if (HasFatalFailure()) return;
  openReport(started, "wombats.rsl", "WOMBATS.RSL");
  if (HasFatalFailure()) return;
  settledShot(started.xid, started.width, started.height);
  std::string text;
  printToPdf(started, home, "300.00", &text);
  if (HasFatalFailure()) return;
  std::map<std::string, int> seen;
  const std::regex line("L[12]\\.[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) ++seen[it->str()];
  EXPECT_EQ(std::size_t(2 * kPerOrder), seen.size()) << "every line printed";
  int twice = 0;
  for (const auto& [name, n] : seen) twice += n != 1 ? 1 : 0;
  EXPECT_EQ(0, twice) << "no line printed twice";
  std::size_t wombats = 0;
  for (std::size_t at = text.find("Wombat"); at != std::string::npos; at = text.find("Wombat", at + 1)) ++wombats;
  EXPECT_EQ(std::size_t(2 * kPerOrder), wombats) << "each line's Wombat printed with it";
  std::size_t totals = 0;
  for (std::size_t at = text.find("300.00"); at != std::string::npos; at = text.find("300.00", at + 1)) ++totals;
  EXPECT_EQ(1u, totals) << "the footer counts each line once";
  EXPECT_GT(std::count(text.begin(), text.end(), '\f'), 4) << "the frames go on over pages";
  endDesktop();
}
}  // namespace tableframereport_x11_test
