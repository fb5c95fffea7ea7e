// The desktop program under a virtual X server, given a report whose record band holds a Text
// object with a known word on its command line: the report window shows the word where the Text
// stands on each record's place, File|Print prints it to the "PDF File" printer (pdftotext reads
// it once a record), and the preview shows it in the same place after printing.
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/field.h"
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

// How often a text holds a word.
std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

class ReportTextFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The part of the frame where the report window shows its page at 100 %, its top left corner
  // at the page's when scrolled to the top (inside the window's edge and scroll bars).
  static constexpr RECT kShown{12, 95, 774, 590};
  // Two orders and a report over them whose record band holds a Text of `word` 1440 twips in
  // from the band's left, made as the desktop makes one (its class registered as the desktop
  // registers it), saved as `name`: the file's path without the extension, or nothing.
  std::string saveTextReport(const char* name, const std::string& word) {
    Orders("ORDERS.DB", 2);
    EXPECT_EQ(0, txtInit(0));
    EXPECT_TRUE(FormTextRegister(desk->window()));
    UIManager* d = newDocumentOver(2, "ORDERS.DB");
    EXPECT_TRUE(d);
    if (!d || FMopenAllTables(d) != 0) return "";
    if (!layoutrt::FMrecordBand(d) && layoutrt::RMdesignMode(d) != 0) return "";
    layoutrt::ReportBand* record = layoutrt::FMrecordBand(d);
    EXPECT_TRUE(record);
    UIObject* text = record ? CreateObjectOfClass(0, txtClass()) : nullptr;
    EXPECT_TRUE(text);
    if (!text) return "";
    UICinsertChild(record, text, 1, nullptr, 0);
    LongRect at{1440, 0, 1440 + 4000, 600};
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, text, &at);
    EXPECT_EQ(0, esInsertText(&static_cast<TEXTOBJ*>(text)->store, word.data(), std::int32_t(word.size()), 1));
    return saveAndClose(d, name);
  }
};

TEST_F(ReportTextFromTheDesktop, ARecordBandsTextShowsInThePreviewAndOnThePrintedPage) {
  const std::string word = "Wombatry";
  const std::string file = saveTextReport("TEXTREP", word);
  ASSERT_FALSE(file.empty()) << lastMessage();
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(175, 264, file + ".rsl", started);
  if (HasFatalFailure()) return;
  EXPECT_EQ("Vandrel Varevur - Report : TEXTREP.RSL", started.title);
  Picture frame;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", frame));
  const Picture previewed = keptShot(started.xid, frame.width, frame.height, "reporttext-preview");
  const RECT shown = inkBounds(previewed, kShown);
  ASSERT_GT(shown.right, shown.left) << "the preview shows ink" << readText(started.errors);

  // File|Print, the toolbar's printer button.
  click(started.xid, 70, 55);
  std::vector<std::string> printed;
  for (int tries = 0; tries < 100 && printed.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    printed = pdfs(home + "/Documents");
  }
  ASSERT_EQ(1u, printed.size()) << readText(started.errors);
  std::string text;
  for (int tries = 0; tries < 50 && occurrences(text, word) < 2; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = run("pdftotext -layout '" + printed[0] + "' - 2>/dev/null");
  }
  EXPECT_EQ(2u, occurrences(text, word)) << "once a record:\n" << text << readText(started.errors);

  // The printed page at the screen's resolution: its words start where the preview shows them
  // (within the edges that the two smooth differently), and are as wide within a tenth (the
  // printer's fonts are measured at its own resolution).
  const std::string page = hostRoot + "/printed";
  run("pdftoppm -png -r 96 -singlefile -f 1 -l 1 '" + printed[0] + "' '" + page + "'");
  Picture paper;
  ASSERT_TRUE(readPng(page + ".png", paper));
  EXPECT_TRUE(savePng(paper, "reporttext-printed"));
  const RECT onPaper = inkBounds(paper, RECT{0, 0, kShown.right - kShown.left, kShown.bottom - kShown.top});
  ASSERT_GT(onPaper.right, onPaper.left) << "the printed page shows ink";
  const auto near = [](const RECT& a, const RECT& b, int slack) {
    const long width = b.right - b.left;
    return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
           std::abs(a.bottom - b.bottom) <= slack && std::abs((a.right - a.left) - width) <= width / 10;
  };
  const RECT expected{kShown.left + onPaper.left, kShown.top + onPaper.top, kShown.left + onPaper.right,
                      kShown.top + onPaper.bottom};
  EXPECT_TRUE(near(shown, expected, 3)) << "previewed " << shown.left << "," << shown.top << "-" << shown.right
                                        << "," << shown.bottom << " printed " << expected.left << ","
                                        << expected.top << "-" << expected.right << "," << expected.bottom;
  // Two words, one a record, a band apart: ink in the top and the bottom of what it spans.
  const long middle = (shown.top + shown.bottom) / 2;
  EXPECT_GT(ink(previewed, RECT{shown.left, shown.top, shown.right, middle}), 20);
  EXPECT_GT(ink(previewed, RECT{shown.left, middle, shown.right, shown.bottom}), 20);

  // Printing measured the text for the printer: the preview draws it in the same place still.
  const Picture after = keptShot(started.xid, frame.width, frame.height, "reporttext-after");
  const RECT again = inkBounds(after, kShown);
  EXPECT_TRUE(near(again, shown, 2)) << "after printing " << again.left << "," << again.top << "-" << again.right
                                     << "," << again.bottom;
  endDesktop();
}

}  // namespace reporttext_x11_test
