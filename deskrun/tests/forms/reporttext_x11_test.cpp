// The desktop program under a virtual X server, given a report on its command line whose record
// band holds a Text object with a known word, or a table frame with its heading labels: the
// report window shows the texts where the "PDF File" printer's page has them, File|Print prints
// them (pdftotext reads them), and the preview shows them in the same place after printing.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/reportmode.h"
#include "richtext/richtext.h"
#include "textobj/textobj.h"
#include "xdeskfixture.h"

namespace reporttext_x11_test {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

// The rectangle of a picture's dark pixels (every channel below mid-grey) within a rectangle;
// empty (right <= left) when there are none.
RECT inkBounds(const Picture& p, const RECT& within) {
  RECT out{within.right, within.bottom, within.left, within.top};
  for (int y = std::max<int>(within.top, 0); y < within.bottom && y < p.height; ++y)
    for (int x = std::max<int>(within.left, 0); x < within.right && x < p.width; ++x) {
      const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
      if (q[0] >= 128 || q[1] >= 128 || q[2] >= 128) continue;
      out.left = std::min<LONG>(out.left, x), out.top = std::min<LONG>(out.top, y);
      out.right = std::max<LONG>(out.right, x + 1), out.bottom = std::max<LONG>(out.bottom, y + 1);
    }
  return out;
}

// A rectangle as "left,top-right,bottom".
std::string corners(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// How often a text holds a word.
std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

class ReportTextFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // Where the report window shows the page's top left corner at 100 %, scrolled to the top, and
  // the part of the frame it shows the page in (inside the paper's edge and the scroll bars).
  static constexpr POINT kPageAt{10, 93};
  static constexpr RECT kShown{12, 95, 774, 590};
  // The Text class registered as the desktop registers it, before the forms engine's classes:
  // the Texts the engine makes from its prototypes (a table frame's heading labels) are real ones.
  void registerEarlierClasses() override {
    ASSERT_EQ(0, txtInit(0));
    ASSERT_TRUE(FormTextRegister(desk->window()));
  }
  // A new report over ORDERS.DB in design with its record band; null when a step fails.
  UIManager* newReport() {
    UIManager* d = newDocumentOver(2, "ORDERS.DB");
    EXPECT_TRUE(d);
    if (!d || FMopenAllTables(d) != 0) return nullptr;
    if (!layoutrt::FMrecordBand(d) && layoutrt::RMdesignMode(d) != 0) return nullptr;
    EXPECT_TRUE(layoutrt::FMrecordBand(d));
    return layoutrt::FMrecordBand(d) ? d : nullptr;
  }
  // The desktop started with the report's file on its command line: its preview shows ink where
  // the "PDF File" printer's page (at the screen's resolution) has it, and File|Print's text
  // holds each word the number of times given; after printing the preview shows the same. The
  // preview's picture and the rectangle of its ink in `preview` and `inked` when asked for.
  void previewsAsPrinted(const std::string& file, const std::vector<std::pair<std::string, std::size_t>>& words,
                         Picture* preview = nullptr, RECT* inked = nullptr) {
    xdesk_fixture::Started started;
    const std::string home = startPrintingOnDisplay(175, 264, file + ".rsl", started);
    if (HasFatalFailure()) return;
    Picture frame;
    ASSERT_TRUE(readPng(started.folder + "/frame.png", frame));
    const Picture previewed = keptShot(started.xid, frame.width, frame.height, "reporttext-preview");
    const RECT shown = inkBounds(previewed, kShown);
    ASSERT_GT(shown.right, shown.left) << "the preview shows ink" << readText(started.errors);
    if (preview) *preview = previewed;
    if (inked) *inked = shown;

    std::string text, pdf;
    printToPdf(started, home, words.front().first, &text, &pdf);
    if (HasFatalFailure()) return;
    for (const auto& [word, times] : words)
      EXPECT_EQ(times, occurrences(text, word)) << word << " in\n" << text << readText(started.errors);

    // The printed page at the screen's resolution: its ink starts where the preview shows it
    // (within the edges that the two smooth differently) and is as wide within a tenth (the
    // printer's fonts are measured at its own resolution).
    const std::string page = hostRoot + "/printed";
    run("pdftoppm -png -r 96 -singlefile -f 1 -l 1 '" + pdf + "' '" + page + "'");
    Picture paper;
    ASSERT_TRUE(readPng(page + ".png", paper));
    EXPECT_TRUE(savePng(paper, "reporttext-printed"));
    const RECT onPaper = inkBounds(paper, RECT{kShown.left - kPageAt.x, kShown.top - kPageAt.y,
                                               kShown.right - kPageAt.x, kShown.bottom - kPageAt.y});
    ASSERT_GT(onPaper.right, onPaper.left) << "the printed page shows ink";
    const RECT expected{kPageAt.x + onPaper.left, kPageAt.y + onPaper.top, kPageAt.x + onPaper.right,
                        kPageAt.y + onPaper.bottom};
    EXPECT_TRUE(near(shown, expected)) << "previewed " << corners(shown) << " printed " << corners(expected);
    // Printing measured the texts for the printer: the preview draws them in the same place still.
    const Picture after = keptShot(started.xid, frame.width, frame.height, "reporttext-after");
    const RECT again = inkBounds(after, kShown);
    EXPECT_TRUE(near(again, shown)) << "after printing " << corners(again) << " before " << corners(shown);
    endDesktop();
  }
  static bool near(const RECT& a, const RECT& b) {
    const long width = b.right - b.left;
    return std::abs(a.left - b.left) <= 2 && std::abs(a.top - b.top) <= 2 && std::abs(a.bottom - b.bottom) <= 2 &&
           std::abs((a.right - a.left) - width) <= width / 10;
  }
};

// Two orders, and a report over them whose record band holds a Text of a word 1440 twips in
// from the band's left: the word once a record, in the preview and on the printed page.
TEST_F(ReportTextFromTheDesktop, ARecordBandsTextShowsInThePreviewAndOnThePrintedPage) {
  const std::string word = "Wombatry";
  Orders("ORDERS.DB", 2);
  UIManager* d = newReport();
  ASSERT_TRUE(d) << lastMessage();
  layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
  UIObject* text = CreateObjectOfClass(0, txtClass());
  ASSERT_TRUE(text);
  UICinsertChild(record, text, 1, nullptr, 0);
  LongRect at{1440, 0, 1440 + 4000, 600};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, text, &at);
  ASSERT_EQ(0, esInsertText(&static_cast<TEXTOBJ*>(text)->store, word.data(), std::int32_t(word.size()), 1));
  const std::string file = saveAndClose(d, "TEXTREP");
  ASSERT_FALSE(file.empty()) << lastMessage();
  previewsAsPrinted(file, {{word, 2}});
}

// A report whose record band holds a table frame of an order's lines: the heading labels its
// layout builder makes (Texts of the fields' names) show over the lines, in the preview and on
// the printed page.
TEST_F(ReportTextFromTheDesktop, ATableFramesHeadingTextsShowInThePreviewAndOnThePrintedPage) {
  Orders("ORDERS.DB", 1);
  Lines("LINES.DB", 1, 3);
  UIManager* d = newReport();
  ASSERT_TRUE(d) << lastMessage();
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES.DB");
  ASSERT_EQ(0, FMopenAllTables(d));
  layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
  record->height = 1500;
  layoutrt::BandRelayout(d);
  FormTable* t = nullptr;
  ASSERT_EQ(0, linesFrame(record, lines, &t)) << lastMessage();
  ASSERT_TRUE(t->header && t->header->first);
  for (UIObject* l = t->header->first; l; l = l->next) EXPECT_EQ(txtClass(), l->cls) << "a real Text";
  const std::string file = saveAndClose(d, "HEADREP");
  ASSERT_FALSE(file.empty()) << lastMessage();
  Picture preview;
  RECT shown{};
  previewsAsPrinted(file, {{"Text", 1}, {"Line", 1}, {"L1.3", 1}}, &preview, &shown);
  if (HasFatalFailure()) return;
  // The first column's heading, inside the frame's top edge and left of the column's divider:
  // the word the preview draws there.
  EXPECT_GT(ink(preview, RECT{shown.left + 4, shown.top + 4, shown.left + 120, shown.top + 18}), 20)
      << "the heading over the first column";
}

}  // namespace reporttext_x11_test
