// The desktop program under a virtual X server, given a report over orders on its command line:
// the saved report reads back and previews in this process first, then opens in a window of the
// desktop showing its first page (a black box and the order's name for each record), Shift+F4
// shows the next page, File|Print prints its pages to the "PDF File" printer, whose pages
// pdftotext reads back with every order on them, and File|Open|Report opens it again; opened
// there to be printed it prints at once without a window. A report grouped by customer prints
// each group's Sum and Count and the report's.
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/calc.h"
#include "layoutrt/field.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportpublish.h"
#include "richtext/richtext.h"
#include "textobj/textobj.h"
#include "vrplat/hostpath.h"
#include "xdeskfixture.h"

namespace reportrun_x11_test {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class ReportFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // A new report over ORDERS.DB in design, its tables open (null when it fails).
  UIManager* newReport() {
    UIManager* d = newDocumentOver(2, "ORDERS.DB");
    if (!d) return nullptr;
    int rc = FMopenAllTables(d);
    if (!rc && !layoutrt::FMrecordBand(d)) rc = layoutrt::RMdesignMode(d);
    EXPECT_EQ(0, rc);
    return rc ? nullptr : d;
  }
  // The desktop started with the grouped report's file on its command line, its frame's picture
  // in `frame` once settled, and File|Print's text in `text` once it holds the report's total,
  // the PDF file's path in `pdf` when asked for: the home (the test stops when a step fails).
  std::string startAndPrint(const std::string& file, xdesk_fixture::Started& started, Picture* frame,
                            std::string* text, std::string* pdf = nullptr) {
    const std::string home = startPrintingOnDisplay(175, 264, file + ".rsl", started);
    if (HasFatalFailure()) return home;
    EXPECT_TRUE(readPng(started.folder + "/frame.png", *frame));
    if (frame->rgb.empty()) return home;
    settledShot(started.xid, frame->width, frame->height);
    printToPdf(started, home, "22351", text, pdf);
    return home;
  }
  // The lines of the printed text that hold two words, their runs of spaces made one: the grouped
  // report's Sums and Counts.
  static std::vector<std::string> totalLines(const std::string& text) {
    std::vector<std::string> totals;
    for (const std::string& line : squeezedLines(text))
      if (std::count(line.begin(), line.end(), ' ') == 1) totals.push_back(line);
    return totals;
  }
  // The printed text's lines that hold anything, their runs of spaces made one.
  static std::vector<std::string> squeezedLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::string squeezed;
      for (char c : line)
        if ((c != ' ' && c != '\f') || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c == '\f' ? ' ' : c;
      while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
      if (!squeezed.empty()) out.push_back(squeezed);
    }
    return out;
  }
  // The files of the run's temporary tables and spool ("__R", "__C", the engine's "_zqe") under
  // a folder, at any depth.
  static std::string runFiles(const std::string& folder) {
    return run("find '" + folder + "' \\( -name '__R*' -o -name '__C*' -o -name '_zqe*' \\) -print 2>/dev/null");
  }
  // A new report's group band on the master's first field, with its footer, the record band and
  // the report's footer, each 500 twips high (false when any is missing).
  static bool groupedBands(UIManager* d, layoutrt::ReportBand** group, layoutrt::ReportBand** footer,
                           layoutrt::ReportBand** record, layoutrt::ReportBand** reportFooter) {
    *group = layoutrt::RMcreateBand(d);
    if (!*group || layoutrt::BandSetGroupField(*group, FMrecord(d)->dataModel, 1)) return false;
    *footer = layoutrt::FMasBand((*group)->partnerBand);
    *record = layoutrt::FMrecordBand(d);
    *reportFooter = nullptr;
    for (UIObject* o = d->first; o; o = o->next)
      if (layoutrt::ReportBand* b = layoutrt::FMasBand(o);
          b && b->bandKind == layoutrt::kBandReport && !(b->bandFlags & layoutrt::kBandHeader))
        *reportFooter = b;
    if (!*footer || !*record || !*reportFooter) return false;
    (*group)->height = (*footer)->height = (*record)->height = (*reportFooter)->height = 500;
    layoutrt::BandRelayout(d);
    return true;
  }
  // Orders of three customers, and a report over them grouped by customer with the Sum and
  // Count of the amounts in each group's footer and the report's, saved as `name` in the
  // working folder (false when any step fails). With `calculated`, each group's footer also
  // holds a calculated field of its average amount, and the report's footer one of its total
  // doubled, to the right of the count.
  bool saveGroupedReport(const char* name, std::string* file, bool calculated = false,
                         const std::function<bool(UIManager*, layoutrt::ReportBand*)>& more = nullptr) {
    if (ZQE_OK != testsupport::MakeZqeTable(db, "ORDERS.DB",
                                                {testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10),
                                                 testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                                                {{"", {1, 2}}},
                                                {{"A", "1", "111"}, {"A", "2", "222"}, {"B", "3", "4000"},
                                                 {"C", "4", "5005"}, {"C", "5", "6006"}, {"C", "6", "7007"}}))
      return false;
    UIManager* d = newReport();
    if (!d) return false;
    FormMgr* f = FMrecord(d);
    layoutrt::ReportBand *group, *footer, *record, *reportFooter;
    if (!groupedBands(d, &group, &footer, &record, &reportFooter)) return false;
    // Below the header's label strip, as a designer places it (the strip is gone while the report
    // runs, and what stood in it would stand above the band).
    field(group, "Customer", f->dataModel, 1, kFTAlpha, layoutrt::kBandLabelHeight);
    field(record, "Amount", f->dataModel, 3, kFTLong, 0);
    auto summary = [&](layoutrt::ReportBand* band, const char* name, std::uint32_t op, std::int32_t left) {
      FormField* s = field(band, name, f->dataModel, 3, kFTNumber, 0);
      s->binding.summaryOp = op;
      s->binding.valueType = kFTNumber;
      s->left = left;
    };
    summary(footer, "Sum", kFBSum, 200);
    summary(footer, "Count", kFBCount, 4000);
    summary(reportFooter, "Total", kFBSum, 200);
    summary(reportFooter, "Orders", kFBCount, 4000);
    if (calculated) {
      // A field of the band's size whose binding is then made calculated; the summary fields
      // beside it are named "Sum" and "Count" as the expression's summaries are.
      auto calculation = [&](layoutrt::ReportBand* band, const char* name, const char* expression) {
        FormField* c = FFfield(add(band, "Field", name));
        FieldBinding binding{};
        binding.kind = kFBCalculated;
        if (!c || FFdefineField(c, &binding) || FFsetCalculation(c, expression) != 1) return false;
        c->objectFlags |= kUIOVisible;
        c->left = 6000, c->top = 0, c->width = 2400, c->height = 300;
        return true;
      };
      if (!calculation(footer, "Average", "SUM([ORDERS.Amount]) / COUNT([ORDERS.Amount])") ||
          !calculation(reportFooter, "Twice", "SUM([ORDERS.Amount]) * 2"))
        return false;
    }
    if (more && !more(d, group)) return false;
    *file = saveAndClose(d, name);
    return !file->empty();
  }
  std::string saveOrdersReport();
  // One order, and a new report whose record band holds a Text object over `at` (twips of the
  // band), the Text library started as the desktop starts it (it stays for the process, as
  // there, since the class it registers stays too): the Text object, its report in `report`;
  // null when a step fails.
  UIObject* textInARecordBand(LongRect at, UIManager** report) {
    Orders("ORDERS.DB", 1);
    const int started = txtInit(0);
    EXPECT_EQ(0, started);
    const bool registered = FormTextRegister(desk->window());
    EXPECT_TRUE(registered);
    if (started != 0 || !registered) return nullptr;
    UIManager* d = newReport();
    EXPECT_TRUE(d);
    layoutrt::ReportBand* record = d ? layoutrt::FMrecordBand(d) : nullptr;
    EXPECT_TRUE(record);
    UIObject* label = record ? CreateObjectOfClass(0, txtClass()) : nullptr;
    EXPECT_TRUE(label);
    if (!label) return nullptr;
    UICinsertChild(record, label, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, label, &at);
    *report = d;
    return label;
  }
  // The part of the frame where the report window shows its page (at 100 %, its top left corner
  // at the area's when scrolled to the top): its client area without its scroll bars.
  static constexpr RECT kShown{10, 93, 776, 592};
  // Whether a pixel of a picture is ink: darker than mid-grey in a channel (the faint edges that
  // poppler smooths around a glyph or a line, a row beyond what the screen draws, are paper).
  static bool inked(const Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return q[0] < 128 || q[1] < 128 || q[2] < 128;
  }
  // The pixels of each row of the picture's columns [0, width) that are ink.
  static std::vector<int> rowInk(const Picture& p, int left, int top, int bottom, int width) {
    std::vector<int> out;
    for (int y = top; y < bottom; ++y) {
      int n = 0;
      for (int x = left; x < left + width; ++x) n += inked(p, x, y) ? 1 : 0;
      out.push_back(n);
    }
    return out;
  }
  // A page of the report window's preview as the X server shows it, put together from shots of
  // the window scrolled to the top (Home) and then down a window at a time (Page Down) to the
  // page's foot, each shot set at the rows of `printed` (the same page at the same
  // resolution) whose ink it matches row by row; `offsets` takes the page row shown at the
  // window's top in each shot, `covered` whether each page row was shown. Kept as a PNG.
  Picture previewedPage(const xdesk_fixture::Started& started, int width, int height, const Picture& printed,
                        const char* name, std::vector<int>* offsets, std::vector<bool>* covered) {
    const int shownWidth = std::min<int>(kShown.right - kShown.left, printed.width);
    const int shownHeight = kShown.bottom - kShown.top;
    const RECT window{kShown.left, kShown.top, kShown.right + 16, kShown.bottom + 16};  // with its scroll bars
    Picture page;
    page.width = printed.width, page.height = printed.height;
    page.rgb.assign(printed.rgb.size(), 128);
    covered->assign(std::size_t(printed.height), false);
    const std::vector<int> printedInk = rowInk(printed, 0, 0, printed.height, shownWidth);
    key(started.xid, XK_Home);
    Picture last = settledShot(started.xid, width, height);
    for (int turn = 0; turn < 5; ++turn) {
      const std::vector<int> ink = rowInk(last, kShown.left, kShown.top, kShown.bottom, shownWidth);
      long best = -1;
      int at = 0;
      for (int dy = 0; dy + shownHeight <= printed.height; ++dy) {
        long d = 0;
        for (int r = 0; r < shownHeight; ++r) d += std::abs(ink[r] - printedInk[dy + r]);
        if (best < 0 || d < best) best = d, at = dy;
      }
      offsets->push_back(at);
      for (int r = 0; r < shownHeight; ++r) {
        (*covered)[std::size_t(at + r)] = true;
        std::copy_n(&last.rgb[((std::size_t(kShown.top) + r) * width + kShown.left) * 3], shownWidth * 3,
                    &page.rgb[(std::size_t(at) + r) * page.width * 3]);
      }
      // At the page's foot Page Down would show the next page.
      if (at + shownHeight + 1 >= printed.height) break;
      key(started.xid, XK_Next);
      Picture next = settledShot(started.xid, width, height);
      if (differing(next, last, window) == 0) break;
      last = std::move(next);
    }
    EXPECT_TRUE(savePng(page, name)) << name;
    return page;
  }
  // A page of a PDF file as pdftoppm renders it at 96 pixels an inch (the screen's resolution,
  // at which the preview shows a page at 100 %), kept as a PNG named `name`.
  Picture printedPage(const std::string& pdf, int number, const char* name) {
    const std::string out = hostRoot + "/" + name;
    run("pdftoppm -png -r 96 -singlefile -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" +
        pdf + "' '" + out + "'");
    Picture p;
    EXPECT_TRUE(readPng(out + ".png", p)) << pdf << " page " << number;
    if (!p.rgb.empty()) EXPECT_TRUE(savePng(p, name)) << name;
    return p;
  }
  // How far a previewed page is from the printed one over the rows it showed and the columns
  // the window shows: the pixels whose three channels differ by more than 48 levels together,
  // and the 4 x 4 blocks whose mean in any channel differs by more than 64 (a glyph or line
  // that one of them lacks or has elsewhere; the edges of glyphs, which poppler smooths
  // otherwise, average out).
  struct PageDifference {
    long pixels = 0, shown = 0, blocks = 0;
  };
  static PageDifference pageDifference(const Picture& previewed, const Picture& printed,
                                       const std::vector<bool>& covered) {
    PageDifference out;
    const int width = std::min<int>(kShown.right - kShown.left, printed.width);
    for (int y = 0; y < printed.height; ++y)
      for (int x = 0; covered[std::size_t(y)] && x < width; ++x) {
        const std::size_t i = (std::size_t(y) * printed.width + x) * 3;
        int levels = 0;
        for (int c = 0; c < 3; ++c) levels += std::abs(int(previewed.rgb[i + c]) - int(printed.rgb[i + c]));
        ++out.shown;
        if (levels > 48) ++out.pixels;
      }
    for (int by = 0; by + 4 <= printed.height; by += 4) {
      if (!covered[std::size_t(by)] || !covered[std::size_t(by + 3)]) continue;
      for (int bx = 0; bx + 4 <= width; bx += 4) {
        int sums[2][3] = {};
        for (int y = by; y < by + 4; ++y)
          for (int x = bx; x < bx + 4; ++x)
            for (int c = 0; c < 3; ++c) {
              const std::size_t i = (std::size_t(y) * printed.width + x) * 3 + c;
              sums[0][c] += previewed.rgb[i];
              sums[1][c] += printed.rgb[i];
            }
        bool differs = false;
        for (int c = 0; c < 3; ++c) differs = differs || std::abs(sums[0][c] - sums[1][c]) > 64 * 16;
        if (differs) ++out.blocks;
      }
    }
    return out;
  }
  // The report's preview written as RTF and as XML to the host files named, then ended (the
  // test stops when a step fails).
  void writePreview(UIManager* d, const std::string& rtf, const std::string& xml) {
    ASSERT_EQ(0, layoutrt::RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
    UIManager* page = layoutrt::RMpageDocument(d);
    ASSERT_TRUE(page);
    ASSERT_EQ(0, layoutrt::RMwriteRtf(page, d, vrplat::DosPathOf(rtf).c_str()));
    ASSERT_EQ(0, layoutrt::RMwriteXml(page, d, vrplat::DosPathOf(xml).c_str()));
    EXPECT_EQ(0, layoutrt::RMmodeChange(page, 0, 0, nullptr));
  }
};

// Seven orders, and a report over them saved as ORDERREP in the working folder: about three
// records to a page, each a black box down the left and the order's name. Its file's name
// without the extension.
std::string ReportFromTheDesktop::saveOrdersReport() {
  Orders("ORDERS.DB", 7);
  UIManager* d = newReport();
  EXPECT_TRUE(d);
  if (!d) return "";
  FormMgr* f = FMrecord(d);
  layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
  EXPECT_TRUE(record);
  if (!record) return "";
  record->height = (f->printable.bottom - f->printable.top - 250) / 3 - 10;
  layoutrt::BandRelayout(d);
  UIObject* box = add(record, "Box");
  LongRect r{0, 0, 1440, record->height - 200};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, box, &r);
  static_cast<FormBox*>(box)->fill = 0;
  static_cast<FormBox*>(box)->frame.style = 5;
  FormField* name = field(record, "Name", f->dataModel, 2, kFTAlpha, 0);
  name->left = 2000;
  const std::string file = saveAndClose(d, "ORDERREP");
  EXPECT_EQ(0, access((hostRoot + "/work/ORDERREP.rsl").c_str(), F_OK)) << "saved as a report";
  return file;
}

TEST_F(ReportFromTheDesktop, AReportNamedOnTheCommandLinePreviewsPrintsToAPdfFileAndOpensAgainThroughFileOpenReport) {
  const std::string file = saveOrdersReport();
  ASSERT_FALSE(file.empty());
  if (HasFailure()) return;
  // Read back and previewed here first: its pages of so many records.
  long records = 0;
  int pages = 0;
  {
    UIManager* again = CreateDesignManager(desk->window(), (file + ".rsl").c_str(), 0, 2, 2, nullptr, nullptr);
    ASSERT_TRUE(again) << lastMessage();
    static_cast<FormDocument*>(static_cast<UIObject*>(again))->session = session;
    ASSERT_EQ(0, FMopenAllTables(again));
    ASSERT_EQ(0, layoutrt::RMmodeChange(again, 2, 0, nullptr)) << lastMessage();
    UIManager* page = layoutrt::RMpageDocument(again);
    ASSERT_TRUE(page);
    const auto& bands = layoutrt::RMrunDataOf(page)->shown.bands;
    records = std::count_if(bands.begin(), bands.end(),
                            [](const layoutrt::RMplacedBand& b) { return b.band->bandKind == layoutrt::kBandRecord; });
    EXPECT_GE(records, 2) << "records on the first page";
    ASSERT_EQ(0, layoutrt::RMgotoPage(page, -1, 0));
    pages = layoutrt::RMrunDataOf(page)->composer->pageCount();
    EXPECT_EQ((7 + records - 1) / records, pages);
    EXPECT_EQ(0, layoutrt::RMmodeChange(page, 0, 0, nullptr));
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(175, 264, file + ".rsl", started);
  if (HasFatalFailure()) return;
  // The preview's window names the document's kind, not the class its page document runs as.
  EXPECT_EQ("Vandrel Varevur - Report : ORDERREP.RSL", started.title);
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  const RECT whole{0, 0, png.width, png.height};
  // The first page's boxes: at least a box's width (96 pixels) by 150 rows of black.
  EXPECT_GT(ink(png, whole), 96 * 150) << readText(started.errors);
  const Picture first = settledShot(started.xid, png.width, png.height);

  // Shift+F4: the next page, with other orders' names beside its boxes.
  const Picture next = nextPageShot(started.xid, png.width, png.height, first, whole);
  EXPECT_GT(differing(next, first, whole), 0) << "Shift+F4 shows page 2";
  EXPECT_GT(ink(next, whole), 96 * 150);

  // File|Print, the toolbar's printer button (the third, at 70, 55 of the frame), prints the
  // report's pages to a PDF file.
  std::string text;
  printToPdf(started, home, "O7", &text);
  if (HasFatalFailure()) return;
  for (int i = 1; i <= 7; ++i) EXPECT_NE(std::string::npos, text.find("O" + std::to_string(i))) << text;
  EXPECT_EQ(pages, std::count(text.begin(), text.end(), '\f')) << "every page, each ended by a form feed";
  // File|Open|Report opens it again: the "Open Report" dialog takes its name, and the report
  // shows its first page in a second window ("Page 1" in the status line's page area).
  const Picture printedShot = settledShot(started.xid, png.width, png.height);
  click(started.xid, 19, 31);
  key(started.xid, XK_o);
  key(started.xid, XK_r);
  for (KeySym k : {XK_o, XK_r, XK_d, XK_e, XK_r, XK_r, XK_e, XK_p, XK_period, XK_r, XK_s, XK_l}) key(started.xid, k);
  key(started.xid, XK_Return);
  std::string pageArea;
  for (int tries = 0; tries < 100 && pageArea != "Page 1"; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::istringstream in(readText(started.folder + "/status.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("1 ", 0) == 0) pageArea = line.substr(2);
  }
  EXPECT_EQ("Page 1", pageArea) << readText(started.errors);
  const Picture reopened = settledShot(started.xid, png.width, png.height);
  EXPECT_GT(differing(reopened, printedShot, whole), 0) << "a second report window";
  EXPECT_GT(ink(reopened, whole), 96 * 150);
  endDesktop();
}

// A report opened through File|Open|Report to be printed ("Print the report") is printed at once
// to the "PDF File" printer without a window of its own: the one PDF file holds every order, and
// the desktop shows no report window (no page in its status line's page area).
TEST_F(ReportFromTheDesktop, AReportOpenedToPrintThroughFileOpenReportPrintsWithoutAWindow) {
  const std::string file = saveOrdersReport();
  ASSERT_FALSE(file.empty());
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(175, 264, "", started);
  if (HasFatalFailure()) return;
  click(started.xid, 19, 31);
  key(started.xid, XK_o);
  key(started.xid, XK_r);
  ::Window dialog = 0;
  for (int tries = 0; tries < 600 && !dialog; ++tries) {
    dialog = findWindow("Open Report");
    if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, dialog) << readText(started.errors);
  settle(dialog);
  // The name first: the way's button takes the focus.
  for (KeySym k : {XK_o, XK_r, XK_d, XK_e, XK_r, XK_r, XK_e, XK_p, XK_period, XK_r, XK_s, XK_l}) key(dialog, k);
  press(dialog, XK_Alt_L, true, 0);
  key(dialog, XK_p, Mod1Mask);
  press(dialog, XK_Alt_L, false, Mod1Mask);
  key(dialog, XK_Return);
  const std::string printed = printedThroughTheDialogs(started, home);
  ASSERT_FALSE(printed.empty());
  std::string text;
  for (int tries = 0; tries < 50 && text.find("O7") == std::string::npos; ++tries) {
    text = run("pdftotext -layout '" + printed + "' - 2>/dev/null");
    if (text.find("O7") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int i = 1; i <= 7; ++i) EXPECT_NE(std::string::npos, text.find("O" + std::to_string(i))) << text;
  std::istringstream in(readText(started.folder + "/status.txt"));
  for (std::string line; std::getline(in, line);)
    EXPECT_NE(0u, line.rfind("1 Page 1", 0)) << "no report window showed a page: " << line;
  endDesktop();
}

// A report over orders grouped by customer with the Sum and Count of the amounts in each group's
// footer and the report's, named on the command line: File|Print prints it to the "PDF File"
// printer, and pdftotext reads every group's total and count, and the report's, in order.
TEST_F(ReportFromTheDesktop, AGroupedReportWithSumAndCountPrintsEveryGroupTotal) {
  std::string file;
  ASSERT_TRUE(saveGroupedReport("GROUPREP", &file)) << lastMessage();

  // File|Print prints it to a PDF file: the totals in the groups' order.
  xdesk_fixture::Started started;
  Picture png;
  std::string text;
  startAndPrint(file, started, &png, &text);
  if (HasFatalFailure()) return;
  EXPECT_EQ((std::vector<std::string>{"333 2", "4000 1", "18018 3", "22351 6"}), totalLines(text)) << text;
  endDesktop();
}

// The grouped report with a bar chart of each group's amounts in the group's header, opened
// through File|Open|Report and printed through File|Print to the "PDF File" printer: the printed page shows one chart a group, each
// of its group's orders (2, 1 and 3 bars of the chart's colour).
TEST_F(ReportFromTheDesktop, AGraphInTheGroupHeaderPrintsOneChartAGroup) {
  std::string file;
  const auto chart = [&](UIManager*, layoutrt::ReportBand* group) {
    group->height = 2200;
    UIObject* graph = add(group, "Graph", "Amounts");
    graph->left = 3000, graph->top = 100, graph->width = 4320, graph->height = 2000;
    graph->objectFlags |= kUIOVisible;
    const auto text = [&](std::uint32_t code, const char* value) {
      char buffer[256]{};
      std::snprintf(buffer, sizeof buffer, "%s", value);
      return UIOputProperty(graph, code, buffer) == 0;
    };
    std::int16_t one = 1, three = 3;
    std::int32_t hidden = 0;
    std::uint32_t green = RGB(3, 251, 7);
    // No legend: its sample of the series' colour would read as a bar.
    if (UIOputProperty(graph, kPRidShowLegend | kPRidOptions << 16, &hidden) != 0) return false;
    return text(kPRidTableName, "ORDERS.DB") && text(kPRidXAxisName, "Id") &&
           text(kPRidYAxisName, "Amount") && UIOputProperty(graph, kPRidCurrentSeries, &one) == 0 &&
           UIOputProperty(graph, kPRidColor | kPRidSeries << 16, &green) == 0 &&
           UIOputProperty(graph, kPRidMinXValues, &one) == 0 &&
           UIOputProperty(graph, kPRidMaxXValues, &three) == 0;
  };
  ASSERT_TRUE(saveGroupedReport("CHARTREP", &file, false, chart)) << lastMessage();
  // The desktop alone; the report opened through File|Open|Report.
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(265, 354, "", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  settledShot(started.xid, png.width, png.height);
  openReport(started, "chartrep.rsl", "CHARTREP.RSL");
  if (HasFatalFailure()) return;
  settledShot(started.xid, png.width, png.height);
  std::string text, pdf;
  printToPdf(started, home, "22351", &text, &pdf);
  if (HasFatalFailure()) return;
  // The first page as a picture; its green bars, chart by chart from the top.
  ASSERT_FALSE(pdf.empty());
  const std::string page = hostRoot + "/page";
  run("pdftoppm -png -r 72 -f 1 -l 1 '" + pdf.substr(0, pdf.find('\n')) + "' '" + page + "'");
  const std::string picture = run("ls '" + hostRoot + "/'page*.png | head -1");
  Picture printed;
  ASSERT_TRUE(readPng(picture.substr(0, picture.find('\n')), printed)) << picture;
  const auto green = [&](int x, int y) {
    const std::size_t at = (std::size_t(y) * std::size_t(printed.width) + std::size_t(x)) * 3;
    return std::abs(printed.rgb[at] - 3) < 12 && std::abs(printed.rgb[at + 1] - 251) < 12 &&
           std::abs(printed.rgb[at + 2] - 7) < 12;
  };
  std::vector<int> barsPerChart;
  int top = -1;
  for (int y = 0; y <= printed.height; ++y) {
    bool any = false;
    for (int x = 0; y < printed.height && x < printed.width && !any; ++x) any = green(x, y);
    if (any && top < 0) top = y;
    if (!any && top >= 0) {
      // The chart's bars: runs of columns holding green between its top and this row.
      int bars = 0;
      bool in = false;
      for (int x = 0; x < printed.width; ++x) {
        bool column = false;
        for (int yy = top; yy < y && !column; ++yy) column = green(x, yy);
        if (column && !in) ++bars;
        in = column;
      }
      barsPerChart.push_back(bars);
      top = -1;
    }
  }
  EXPECT_EQ((std::vector<int>{2, 1, 3}), barsPerChart) << readText(started.errors);
  endDesktop();
}

// The grouped report with calculated fields over its summaries (each group's average amount,
// the report's total doubled), saved, named on the command line and printed through File|Print:
// the printed pages show each group's average and the report's doubled total, in order. The
// report's summary fields are named "Sum" and "Count", as the expressions' summaries are.
TEST_F(ReportFromTheDesktop, AGroupedReportsCalculatedFieldsPrintTheirGroupsValues) {
  std::string file;
  ASSERT_TRUE(saveGroupedReport("CALCREP", &file, true)) << lastMessage();
  xdesk_fixture::Started started;
  Picture png;
  std::string text;
  startAndPrint(file, started, &png, &text);
  if (HasFatalFailure()) return;
  // The printed text without its spaces (pdftotext parts the characters of a wrapped text).
  std::string flat;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) flat += c;
  std::size_t at = 0;
  for (const char* value : {"166.50", "4,000.00", "6,006.00", "44,702.00"}) {
    const std::size_t next = flat.find(value, at);
    EXPECT_NE(std::string::npos, next) << value << " in order in\n" << text;
    if (next != std::string::npos) at = next + 1;
  }
  endDesktop();
}

// A Text object of the record band publishes its text: in RTF its lines with the page number and
// page count as fields, escaped, parted by \line; in XML a TEXTOBJECT element with a LINE of
// each line, escaped.
TEST_F(ReportFromTheDesktop, ATextObjectWritesItsLinesInTheRtfAndTheXml) {
  UIManager* d = nullptr;
  UIObject* label = textInARecordBand(LongRect{0, 0, 4000, 600}, &d);
  ASSERT_TRUE(label);
  const std::string text = "Page \x07 of \x08\r\n{a} & <b>";
  ASSERT_EQ(0, esInsertText(&static_cast<TEXTOBJ*>(label)->store, text.data(), std::int32_t(text.size()), 1));
  const std::string rtf = hostRoot + "/label.rtf", xml = hostRoot + "/label.xml";
  writePreview(d, rtf, xml);
  if (HasFatalFailure()) return;
  const std::string written = readText(rtf);
  const std::size_t first =
      written.find("{Page {\\field{\\*\\fldinst { PAGE  \\\\* MERGEFORMAT }}{\\fldrslt{1}}} of "
                   "{\\field{\\*\\fldinst { NUMPAGES  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}}\\line");
  EXPECT_NE(std::string::npos, first) << written;
  EXPECT_NE(std::string::npos, written.find("{\\{a\\} & <b>}", first)) << written;
  const std::string pages = readText(xml);
  EXPECT_NE(std::string::npos, pages.find("\t\t<TEXTOBJECT BackColor=\"0x")) << pages;
  EXPECT_NE(std::string::npos, pages.find("\t\t\t\t<LINE>{a} &amp; &lt;b></LINE>\n")) << pages;
  EXPECT_EQ(0, system(("xmllint --noout '" + xml + "' 2>/dev/null").c_str())) << "well formed:\n" << pages;
}

// A Text object of several lines publishes them as laid out over its box, each run in its own
// colour: in RTF a paragraph of its own, indented to its place and aligned as the text is, its
// runs with their colours and its lines parted by \line; in XML its alignment and a LINE a
// laid-out line.
TEST_F(ReportFromTheDesktop, ATextObjectWritesItsRunsAndLaidOutLinesAligned) {
  UIManager* d = nullptr;
  UIObject* label = textInARecordBand(LongRect{1440, 0, 1440 + 1500, 1200}, &d);
  ASSERT_TRUE(label);
  // It wraps within its box: its copy on the page keeps the box's width (a text that does not
  // wrap grows to the width of its one line on the page, and is written so).
  std::uint16_t wrap = 1;
  ASSERT_EQ(0, UIOputProperty(label, 131, &wrap));
  RichTextStore* store = &static_cast<TEXTOBJ*>(label)->store;
  const std::string text = "Blue words then plain words that wrap over the narrow box";
  ASSERT_EQ(0, esInsertText(store, text.data(), std::int32_t(text.size()), 1));
  esMoveCaretTo(store, 0, 0);
  esMoveCaretTo(store, 1, 4);
  ASSERT_EQ(0, esSetColour(store, RGB(0, 0, 255)));
  ASSERT_EQ(0, txtSetAlignment(label, 1));
  const std::string rtf = hostRoot + "/runs.rtf", xml = hostRoot + "/runs.xml";
  writePreview(d, rtf, xml);
  if (HasFatalFailure()) return;
  const std::string written = readText(rtf);
  EXPECT_NE(std::string::npos, written.find("\\pard\\li1440\\ri")) << written;
  const std::size_t blue = written.find("{Blue}");
  ASSERT_NE(std::string::npos, blue) << written;
  EXPECT_NE(std::string::npos, written.rfind("\\qc", blue)) << "centred:\n" << written;
  const std::size_t cf = written.rfind("\\cf", blue);
  EXPECT_TRUE(cf != std::string::npos && blue - cf < 6) << "a colour before the blue run:\n" << written;
  const std::size_t line = written.find("\\line", blue);
  EXPECT_NE(std::string::npos, line) << written;
  EXPECT_NE(std::string::npos, written.find("\\line", line + 1)) << "three lines or more:\n" << written;
  EXPECT_EQ(std::string::npos, written.find(text)) << "not in one piece";
  const std::string pages = readText(xml);
  EXPECT_NE(std::string::npos, pages.find("\t\t\t<TEXT Align=\"CENTER\">\n")) << pages;
  std::size_t lines = 0;
  std::string joined;
  for (std::size_t at = pages.find("<LINE>"); at != std::string::npos; at = pages.find("<LINE>", at + 1)) {
    ++lines;
    joined += pages.substr(at + 6, pages.find("</LINE>", at) - at - 6);
  }
  EXPECT_GE(lines, 3u) << pages;
  EXPECT_EQ(std::string::npos, pages.find(text)) << pages;
  std::string squeezed;
  for (char c : text)
    if (c != ' ') squeezed += c;
  std::string shown;
  for (char c : joined)
    if (c != ' ') shown += c;
  EXPECT_EQ(squeezed, shown) << "every character once, in order:\n" << pages;
  EXPECT_EQ(0, system(("xmllint --noout '" + xml + "' 2>/dev/null").c_str())) << pages;
}

// The grouped report named on the command line: its preview offers publishing to RTF, and the
// command (picked as from a menu) asks for the file, offering the report's name with ".rtf";
// Enter writes the composed pages there as RTF: every customer, and every group's total and
// count and the report's in order.
TEST_F(ReportFromTheDesktop, AGroupedReportsPreviewPublishesItsPagesAsRtf) {
  std::string file;
  ASSERT_TRUE(saveGroupedReport("GROUPRTF", &file)) << lastMessage();
  xdesk_fixture::Started started;
  // Started in a folder of its own: the file dialog opens in the working folder all the same.
  char here[4096] = {};
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_EQ(0, chdir(hostRoot.c_str()));
  const std::string home =
      startPrintingOnDisplay(175, 264, file + ".rsl", started, {{"VANDREL_DESKTOP_SELFTEST_COMMAND", "30643"}});
  EXPECT_EQ(0, chdir(here));
  if (HasFatalFailure()) return;
  std::string picked;
  for (int tries = 0; tries < 100 && picked.empty(); ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    picked = readText(started.folder + "/command.txt");
  }
  ASSERT_EQ("30643 enabled\n", picked) << readText(started.errors);
  // The save dialog offers the report's name with ".rtf", which its Save button takes.
  ::Window dialog = 0;
  for (int tries = 0; tries < 100 && !dialog; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dialog = findWindow("Save file as:");
  }
  ASSERT_NE(0u, dialog) << readText(started.errors);
  const std::string find = "find '" + hostRoot + "/work' -maxdepth 1 -iname 'grouprtf.rtf' -print -quit";
  EXPECT_EQ("", run(find)) << "nothing is written before the dialog is answered";
  XWindowAttributes shown{};
  for (int tries = 0; tries < 100 && shown.map_state != IsViewable; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XGetWindowAttributes(display, dialog, &shown);
  }
  settledShot(dialog, shown.width, shown.height);
  key(dialog, XK_Return);
  std::string written;
  for (int tries = 0; tries < 40 && written.find("22351") == std::string::npos; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const std::string found = run(find);
    if (!found.empty()) written = readText(found.substr(0, found.find('\n')));
  }
  ASSERT_EQ(0u, written.rfind("{\\rtf1\\ansi", 0)) << written << readText(started.errors);
  for (const char* customer : {"{A}", "{B}", "{C}"}) EXPECT_NE(std::string::npos, written.find(customer)) << customer;
  std::size_t at = 0;
  for (const char* total : {"{333}", "{2}", "{4000}", "{1}", "{18018}", "{3}", "{22351}", "{6}"}) {
    const std::size_t next = written.find(total, at);
    EXPECT_NE(std::string::npos, next) << total << " in order in\n" << written;
    if (next != std::string::npos) at = next;
  }
  endDesktop();
}

// A report over orders grouped by customer, each group's Sum of the amounts in its header, the
// amounts in the record band and a Unique Count of them in the group's footer, and the report's Unique Count and Count in the report's
// footer, opened through File|Open|Report in a desktop started without a document: File|Print
// of its window prints what the preview composes, the header's totals read ahead, and each
// amount counted once per group and once over the report. Closing the report's window leaves
// none of the run's temporary files (answer, spool, unique filters).
TEST_F(ReportFromTheDesktop, AGroupedReportOpenedThroughFileOpenShowsHeaderTotalsAndUniqueCounts) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                              {testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10),
                                               testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                                              {{"", {1, 2}}},
                                              {{"A", "1", "111"}, {"A", "2", "222"}, {"B", "3", "4000"},
                                               {"C", "4", "111"}, {"C", "5", "4000"}, {"C", "6", "7007"}}));
  UIManager* d = newReport();
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  layoutrt::ReportBand *group, *footer, *record, *reportFooter;
  ASSERT_TRUE(groupedBands(d, &group, &footer, &record, &reportFooter));
  field(record, "Amount", f->dataModel, 3, kFTLong, 0);
  auto summary = [&](layoutrt::ReportBand* band, const char* name, std::uint32_t op, std::uint32_t modifiers,
                     std::int32_t left) {
    FormField* s = field(band, name, f->dataModel, 3, kFTNumber, 0);
    s->binding.summaryOp = op;
    s->binding.summaryModifiers = modifiers;
    s->binding.valueType = kFTNumber;
    s->left = left;
  };
  summary(group, "HeadSum", kFBSum, 0, 200);
  summary(footer, "Kinds", kFBCount, kFBUnique, 200);
  summary(reportFooter, "AllKinds", kFBCount, kFBUnique, 200);
  summary(reportFooter, "Orders", kFBCount, 0, 4000);
  const std::string file = saveAndClose(d, "UNIQREP");
  ASSERT_FALSE(file.empty());

  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(175, 264, "", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  settledShot(started.xid, png.width, png.height);
  // File|Open|Report, the report's name in the "Open Report" dialog.
  openReport(started, "uniqrep.rsl", "UNIQREP.RSL");
  if (HasFatalFailure()) return;
  settledShot(started.xid, png.width, png.height);
  std::string text;
  printToPdf(started, home, "4 6", &text);
  if (HasFatalFailure()) return;
  // Each group: its header's total, its amounts, its footer's Unique Count; then the report's.
  EXPECT_EQ((std::vector<std::string>{"333", "111", "222", "2", "4000", "4000", "1", "11118", "111", "4000", "7007",
                                      "3", "4 6"}),
            squeezedLines(text))
      << text;
  EXPECT_NE("", runFiles(hostRoot)) << "the run's answer, spool and filters while it is open";
  // Ctrl+F4 closes the report's window, and the run's files go with it.
  press(started.xid, XK_Control_L, true, 0);
  key(started.xid, XK_F4, ControlMask);
  press(started.xid, XK_Control_L, false, ControlMask);
  std::string left = runFiles(hostRoot);
  for (int tries = 0; tries < 50 && !left.empty(); ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = runFiles(hostRoot);
  }
  EXPECT_EQ("", left) << readText(started.errors);
  endDesktop();
}
// The preview's window scrolls its page with its own scroll bars: the page (11 inches at 100 %)
// is taller than the window, so the vertical bar stands at the window's right edge; its thumb
// dragged to the bar's end shows the page's foot (the first record's box, which began 130 pixels
// down, has moved up out of the window), and dragged back to the start shows the window as it
// was. End and Home, and the wheel, scroll it as well.
TEST_F(ReportFromTheDesktop, ThePreviewScrollsItsPageWithItsScrollBarsKeysAndWheel) {
  Orders("ORDERS.DB", 7);
  UIManager* d = newReport();
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
  ASSERT_TRUE(record);
  record->height = (f->printable.bottom - f->printable.top - 250) / 3 - 10;
  layoutrt::BandRelayout(d);
  UIObject* box = add(record, "Box");
  LongRect r{0, 0, 1440, record->height - 200};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, box, &r);
  static_cast<FormBox*>(box)->fill = 0;
  static_cast<FormBox*>(box)->frame.style = 5;
  const std::string file = saveAndClose(d, "SCROLREP");
  ASSERT_FALSE(file.empty());
  xdesk_fixture::Started started;
  startOnDisplay(175, 264, file + ".rsl", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  const RECT whole{0, 0, png.width, png.height};
  const Picture first = settledShot(started.xid, png.width, png.height);
  // In the frame: the report window's client area from (11, 94) to (793, 608), its vertical bar
  // in the last 16 columns above the horizontal bar; the box from row 223 at column 100.
  auto black = [](const Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return q[0] < 96 && q[1] < 96 && q[2] < 96;
  };
  auto white = [](const Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return q[0] == 255 && q[1] == 255 && q[2] == 255;
  };
  long barPixels = 0, bar = 0;
  for (int y = 100; y < 585; ++y)
    for (int x = 778; x < 792; ++x, ++bar) barPixels += white(first, x, y) ? 0 : 1;
  EXPECT_GT(barPixels, bar / 2) << "the vertical bar is drawn over the page's right edge";
  ASSERT_TRUE(white(first, 100, 215) && black(first, 100, 230)) << "the first box begins at row 223";

  drag(started.xid, 784, 200, 784, 590);
  const Picture down = settledShot(started.xid, png.width, png.height);
  EXPECT_GT(differing(down, first, whole), 0);
  EXPECT_TRUE(white(down, 100, 400)) << "past the boxes, at the page's foot";
  EXPECT_FALSE(white(down, 784, 560)) << "the thumb at the bar's end";

  drag(started.xid, 784, 500, 784, 90);
  const Picture up = settledShot(started.xid, png.width, png.height);
  EXPECT_EQ(0, differing(up, first, whole)) << "back at the page's top";

  // The keys: End shows the page's foot as the thumb dragged there did, Home its top again.
  key(started.xid, XK_End);
  const Picture end = settledShot(started.xid, png.width, png.height);
  EXPECT_TRUE(white(end, 100, 400)) << "End: past the boxes, at the page's foot";
  EXPECT_FALSE(white(end, 784, 560)) << "End: the thumb at the bar's end";
  key(started.xid, XK_Home);
  EXPECT_EQ(0, differing(settledShot(started.xid, png.width, png.height), first, whole)) << "Home: the page's top";
  // The wheel: a notch towards the user scrolls the page up the window, one away brings it back.
  click(started.xid, 400, 300, Button5);
  const Picture wheeled = settledShot(started.xid, png.width, png.height);
  EXPECT_GT(differing(wheeled, first, whole), 0) << "the wheel scrolls the page";
  EXPECT_TRUE(black(wheeled, 100, 215)) << "the first box moved up";
  click(started.xid, 400, 300, Button4);
  EXPECT_EQ(0, differing(settledShot(started.xid, png.width, png.height), first, whole)) << "the wheel back";
  endDesktop();
}
}  // namespace reportrun_x11_test

namespace reportrun_x11_test {
// The report over orders grouped by customer with the Sum and Count of the amounts, each order's
// band tall with a black box of its own so that the report takes two pages, their numbers in the
// page footer, named on the desktop's command line: File|Print prints it to the "PDF File"
// printer, and pdftotext reads every group's Sum and Count and the report's, in order. Its
// window previews page 1 and, after Shift+F4, page 2, each put together from shots of the window
// scrolled down (kept as PNGs). pdftoppm renders the PDF's pages at 96 pixels an inch, the
// preview's resolution at 100 %, and each previewed page equals the printed page of its number
// within these bounds: scrolled to the top the window shows the page's top row, scrolled to the
// end its foot, and every row on the way; under 1.5 % of the pixels shown differ by more than
// 48 levels in their three channels together (the edges of glyphs and boxes, which poppler
// smooths and the screen does not: 0.6 to 0.8 %); and under 1 in 2 000 of their 4 x 4 blocks
// differ by more than 64 levels in a channel's mean (what a glyph or line missing, shrunk or
// moved makes: 11 and 22 of 50 424 differ, at the paper's frame that only the screen draws and
// where the screen's narrower digits stand right-aligned a few pixels right of the printer's in
// the boxes fitted to the printer's; printed in screen fonts, 43; page 1 previewed as laid out
// before the printer was known, 50). Closed, the
// report opens again through File|Open|Report, and its window's pages equal the printed ones
// as well.
TEST_F(ReportFromTheDesktop, AGroupedReportsPreviewedPagesOneAndTwoEqualItsPrintedPages) {
  std::string file;
  const auto twoPages = [&](UIManager* d, layoutrt::ReportBand*) {
    layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
    record->height = 2400;
    layoutrt::BandRelayout(d);
    UIObject* box = add(record, "Box");
    LongRect r{2800, 100, 2800 + 1440, 2200};
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, box, &r);
    static_cast<FormBox*>(box)->fill = 0;
    static_cast<FormBox*>(box)->frame.style = 5;
    // The page footer numbers its pages.
    for (UIObject* o = d->first; o; o = o->next)
      if (layoutrt::ReportBand* b = layoutrt::FMasBand(o);
          b && b->bandKind == layoutrt::kBandPage && !(b->bandFlags & layoutrt::kBandHeader)) {
        FormField* number = FFfield(add(b, "Field", "PageNumber"));
        FieldBinding binding{};
        binding.kind = kFBSpecial;
        binding.specialCode = kFSPageNumber;
        if (!number || FFdefineField(number, &binding)) return false;
        number->objectFlags |= kUIOVisible;
        number->left = 200, number->top = 0, number->width = 2400, number->height = 300;
      }
    return true;
  };
  ASSERT_TRUE(saveGroupedReport("TWOPAGES", &file, false, twoPages)) << lastMessage();
  // Printed first: the previews are compared with its pages.
  xdesk_fixture::Started started;
  Picture png;
  std::string text;
  std::string pdf;
  startAndPrint(file, started, &png, &text, &pdf);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(png.rgb.empty());
  EXPECT_EQ((std::vector<std::string>{"333 2", "4000 1", "18018 3", "22351 6"}), totalLines(text)) << text;
  EXPECT_EQ(2, std::count(text.begin(), text.end(), '\f')) << "two pages:\n" << text;
  const Picture printed[2] = {printedPage(pdf, 1, "twopages-printed-1"), printedPage(pdf, 2, "twopages-printed-2")};
  ASSERT_FALSE(printed[0].rgb.empty() || printed[1].rgb.empty());
  const int shownHeight = kShown.bottom - kShown.top;
  auto compare = [&](const char* name, int number) {
    const Picture& page = printed[number - 1];
    std::vector<int> offsets;
    std::vector<bool> covered;
    const Picture previewed = previewedPage(started, png.width, png.height, page, name, &offsets, &covered);
    ASSERT_GE(offsets.size(), 2u) << name;
    EXPECT_EQ(0, offsets.front()) << name << ": the page's top at the window's top";
    // A shot that holds nothing but a line of text (the page number above the foot) is set by
    // that text alone, which the screen and the printer place up to a pixel apart.
    EXPECT_NEAR(page.height - shownHeight, offsets.back(), 1) << name << ": the page's foot at the window's foot";
    EXPECT_GE(std::count(covered.begin(), covered.end(), true), page.height - 1) << name << ": every row shown";
    const PageDifference d = pageDifference(previewed, page, covered);
    const long blocks = long((kShown.right - kShown.left) / 4) * (page.height / 4);
    EXPECT_LT(d.pixels, d.shown * 3 / 200) << name << ": " << d.pixels << " of " << d.shown << " pixels differ";
    EXPECT_LT(d.blocks, blocks / 2000) << name << ": " << d.blocks << " of " << blocks << " blocks differ";
  };
  compare("twopages-preview-1", 1);
  press(started.xid, XK_Shift_L, true, 0);
  key(started.xid, XK_F4, ShiftMask);
  press(started.xid, XK_Shift_L, false, ShiftMask);
  compare("twopages-preview-2", 2);
  if (HasFatalFailure()) return;
  // Ctrl+F4 closes the report's window; File|Open|Report opens the report again, in a window
  // of the same place, whose pages equal the printed ones as well.
  press(started.xid, XK_Control_L, true, 0);
  key(started.xid, XK_F4, ControlMask);
  press(started.xid, XK_Control_L, false, ControlMask);
  settledShot(started.xid, png.width, png.height);
  openReport(started, "twopages.rsl", "TWOPAGES.RSL");
  if (HasFatalFailure()) return;
  compare("twopages-opened-1", 1);
  press(started.xid, XK_Shift_L, true, 0);
  key(started.xid, XK_F4, ShiftMask);
  press(started.xid, XK_Shift_L, false, ShiftMask);
  compare("twopages-opened-2", 2);
  endDesktop();
}
}  // namespace reportrun_x11_test
