// The example application's report in its preview and its design on the desktop program under a
// virtual X server: the whole page that the Print Preview button shows draws every text as the
// page at 100% does, only smaller; the Go to Page button asks for the page and shows it, and
// refuses a page past the end; View|Band Labels shows a labelled strip for every band.
#include <X11/keysym.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "xdeskfixture.h"

namespace reportpreview_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class ReportPreviewOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "ORDREPORT.rsl"});
  }
  // The example report opened through File|Open on the desktop started on the display.
  void openExample(xdesk_fixture::Started& started) {
    startPrintingOnDisplay(1201, 1250, "", started);
    if (HasFatalFailure()) return;
    settledShot(started.xid, started.width, started.height);
    openReport(started, "ordreport.rsl", "ORDREPORT.RSL");
  }
  // View|Run Report: the preview goes back to the design.
  void toDesign(const xdesk_fixture::Started& started) {
    ASSERT_EQ("Vandrel Varevur - Report Design : ORDREPORT.RSL", backToReportDesign(started)) << readText(started.errors);
  }
  // The report's design in its window at 100%.
  static constexpr RECT design{12, 95, 770, 590};
  static bool dark(const Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return q[0] < 128 && q[1] < 128 && q[2] < 128;
  }
  // The lines of ink of a rectangle, top to bottom: each a run of rows that hold dark pixels,
  // as its first row and the row after its last.
  static std::vector<std::pair<int, int>> inkLines(const Picture& p, const RECT& r) {
    std::vector<std::pair<int, int>> out;
    bool in = false;
    for (int y = r.top; y < r.bottom; ++y) {
      bool any = false;
      for (int x = r.left; x < r.right && !any; ++x) any = dark(p, x, y);
      if (any && !in) out.push_back({y, y + 1});
      if (any) out.back().second = y + 1;
      in = any;
    }
    return out;
  }
  // The columns of ink of a line: runs of columns with dark pixels between its rows, runs
  // closer than `gap` columns joined (the words of one text), as their first column and the
  // column after their last.
  static std::vector<std::pair<int, int>> inkSpans(const Picture& p, int left, int right, std::pair<int, int> rows,
                                                   int gap) {
    std::vector<std::pair<int, int>> out;
    for (int x = left; x < right; ++x) {
      bool any = false;
      for (int y = rows.first; y < rows.second && !any; ++y) any = dark(p, x, y);
      if (!any) continue;
      if (!out.empty() && x - out.back().second < gap)
        out.back().second = x + 1;
      else
        out.push_back({x, x + 1});
    }
    return out;
  }
  // The paper of a preview: the black frame drawn round the page, found from the left and top of
  // the area where the page shows (its left and top edge, and its right edge when it shows).
  static RECT paperIn(const Picture& p, const RECT& area) {
    RECT out{area.left, area.top, area.right, area.bottom};
    const int y = area.top + 40;
    for (int x = area.left; x < area.right; ++x)
      if (dark(p, x, y)) {
        out.left = x;
        break;
      }
    for (int x = area.right - 1; x > out.left; --x)
      if (dark(p, x, y) && dark(p, x, y + 20) && dark(p, x, y + 40)) {
        out.right = x;
        break;
      }
    for (int yy = area.top; yy < area.bottom; ++yy)
      if (dark(p, out.left + 5, yy) && dark(p, out.left + 10, yy)) {
        out.top = yy;
        break;
      }
    return out;
  }
};

// The Print Preview button shows the whole page at Best Fit. Each of the texts of the page's first
// two lines (the date, the table's name and the page number; the customer's label and number)
// stands where it stands at 100% and is as wide, both at the scale of the whole page: none is
// cut at its ends, none drawn at 100% in its place at the smaller scale.
TEST_F(ReportPreviewOnTheDesktop, TheWholePageShowsEveryTextAsAtOneHundredPercent) {
  xdesk_fixture::Started started;
  openExample(started);
  if (HasFatalFailure()) return;
  const RECT window{10, 93, 776, 592};  // the report window's page at 100%
  const Picture full = keptShot(started.xid, started.width, started.height, "reportpreview-100");
  click(started.xid, 321, 55);
  const RECT whole{6, 70, started.width - 6, started.height - 30};  // maximised, the whole page
  const Picture fit = keptChangedShot(started.xid, started.width, started.height, full, whole, "reportpreview-bestfit");
  const RECT paper100 = paperIn(full, window), paperFit = paperIn(fit, whole);
  ASSERT_GT(paperFit.bottom - paperFit.top, 400) << "the whole page's paper";
  const auto lines100 = inkLines(full, RECT{paper100.left + 3, paper100.top + 3, window.right - 20, window.bottom});
  const auto linesFit = inkLines(fit, RECT{paperFit.left + 3, paperFit.top + 3, paperFit.right - 3, whole.bottom});
  ASSERT_GE(lines100.size(), 2u);
  ASSERT_GE(linesFit.size(), 2u);
  std::vector<std::pair<int, int>> at100[2], atFit[2];
  for (int line = 0; line < 2; ++line)
    at100[line] = inkSpans(full, paper100.left + 3, window.right - 20, lines100[line], 12);
  ASSERT_EQ(3u, at100[0].size()) << "the date, the table's name and the page number";
  // The scale of the whole page: the distance from the date to the page number against the
  // same at 100%.
  const int gap = 12 * (paperFit.bottom - paperFit.top) / 1100 + 1;
  for (int line = 0; line < 2; ++line)
    atFit[line] = inkSpans(fit, paperFit.left + 3, paperFit.right - 3, linesFit[line], gap);
  ASSERT_EQ(3u, atFit[0].size());
  const double scale = double(atFit[0][2].first - atFit[0][0].first) / double(at100[0][2].first - at100[0][0].first);
  ASSERT_GT(scale, 0.3);
  ASSERT_LT(scale, 0.95);
  // A font comes out in whole pixels: a text at the smaller scale may be a little narrower or
  // wider than the scale makes it, its aligned end where the scale puts it.
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    const double height = (lines100[line].second - lines100[line].first) * scale;
    EXPECT_NEAR(height, linesFit[line].second - linesFit[line].first, std::max(2.0, height * 0.2))
        << "the texts' height at the page's scale";
    ASSERT_EQ(at100[line].size(), atFit[line].size());
    for (std::size_t i = 0; i < at100[line].size(); ++i) {
      SCOPED_TRACE(i);
      const double left = (at100[line][i].first - paper100.left) * scale;
      const double right = (at100[line][i].second - paper100.left) * scale;
      const double width = right - left;
      const int shownLeft = atFit[line][i].first - paperFit.left, shownRight = atFit[line][i].second - paperFit.left;
      EXPECT_NEAR(width, shownRight - shownLeft, std::max(3.0, width * 0.25)) << "how wide the text is";
      EXPECT_LE(std::min(std::abs(left - shownLeft), std::abs(right - shownRight)), 4.0)
          << "where it stands: " << left << "-" << right << " against " << shownLeft << "-" << shownRight;
    }
  }
  endDesktop();
}

// The Go to Page button of the report toolbar opens the "Go To Page" dialog; a page past the last
// is refused with a message and the page shown stays; the page typed is shown.
TEST_F(ReportPreviewOnTheDesktop, GoToPageShowsThePageTypedAndRefusesOnePastTheLast) {
  xdesk_fixture::Started started;
  openExample(started);
  if (HasFatalFailure()) return;
  constexpr int kLast = 275, kGoTo = 298, kToolbarY = 55;
  click(started.xid, kLast, kToolbarY);
  ASSERT_EQ("Page 3 of 3", pageArea(started, "Page 3 of 3"));
  const auto goTo = [&](KeySym digit) {
    click(started.xid, kGoTo, kToolbarY);
    const ::Window dialog = waitWindow("Go To Page");
    EXPECT_NE(0u, dialog) << "the button opens the dialog" << readText(started.errors);
    if (!dialog) return ::Window(0);
    settle(dialog);
    key(dialog, XK_BackSpace);  // the page shown, selected, goes
    key(dialog, digit);
    key(dialog, XK_Return);
    return dialog;
  };
  const ::Window dialog = goTo(XK_9);
  ASSERT_NE(0u, dialog);
  const ::Window refused = waitWindow("Error");
  ASSERT_NE(0u, refused) << "page 9 of 3 is refused";
  settle(refused);
  key(refused, XK_Return);
  for (int tries = 0; tries < 100 && findWindow("Error"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(findWindow("Go To Page")) << "the dialog stays for another number";
  key(dialog, XK_Escape);
  for (int tries = 0; tries < 100 && findWindow("Go To Page"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ("Page 3 of 3", pageArea(started, "Page 3 of 3")) << "the page shown stays";
  goTo(XK_2);
  EXPECT_EQ("Page 2 of 3", pageArea(started, "Page 2 of 3"));
  endDesktop();
}

// View|Band Labels in the report's design: every band shows a grey strip with its name, a
// header and the record band at their top, a footer and the record band at their bottom; the
// command again takes them away.
TEST_F(ReportPreviewOnTheDesktop, BandLabelsShowAStripNamingEveryBand) {
  xdesk_fixture::Started started;
  openExample(started);
  if (HasFatalFailure()) return;
  toDesign(started);
  if (HasFatalFailure()) return;
  // The strips: runs of rows grey (the face colour) across most of the report's width, each
  // with its label's ink.
  const auto strips = [&](const Picture& p) {
    std::vector<std::pair<int, bool>> out;  // height, inked
    bool in = false;
    for (int y = design.top; y < design.bottom; ++y) {
      int grey = 0;
      bool inked = false;
      for (int x = design.left; x < design.right; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        grey += q[0] == 0xD4 && q[1] == 0xD0 && q[2] == 0xC8;
        inked |= x < design.left + 200 && q[0] < 96 && q[1] < 96 && q[2] < 96;
      }
      const bool strip = grey > (design.right - design.left) / 2;
      if (strip && !in) out.push_back({0, false});
      if (strip) out.back().first++, out.back().second |= inked;
      in = strip;
    }
    return out;
  };
  const Picture without = keptShot(started.xid, started.width, started.height, "reportpreview-design");
  EXPECT_TRUE(strips(without).empty());
  const auto bandLabels = [&] {
    key(started.xid, XK_Alt_L);
    key(started.xid, XK_v, Mod1Mask);
    key(started.xid, XK_l);
  };
  bandLabels();
  const Picture with = keptChangedShot(started.xid, started.width, started.height, without, design,
                                       "reportpreview-bandlabels");
  // The report, page and customer bands' headers and footers, and the record band's two.
  const auto shown = strips(with);
  ASSERT_EQ(8u, shown.size());
  for (const auto& [height, inked] : shown) {
    // 210 twips at 100%, less a band's edge drawn across it.
    EXPECT_GE(height, 9);
    EXPECT_LE(height, 15);
    EXPECT_TRUE(inked) << "the strip names its band";
  }
  bandLabels();
  EXPECT_TRUE(strips(changedShot(started.xid, started.width, started.height, with, design)).empty());
  endDesktop();
}

// The design shows the report's texts whole: the customer's label, the first text of the
// customer's header, is as wide in the design as the preview at 100% prints it.
TEST_F(ReportPreviewOnTheDesktop, TheDesignShowsTheTextsWordsWhole) {
  xdesk_fixture::Started started;
  openExample(started);
  if (HasFatalFailure()) return;
  const RECT window{10, 93, 776, 592};
  const Picture page = settledShot(started.xid, started.width, started.height);
  const RECT paper = paperIn(page, window);
  const auto previewLines = inkLines(page, RECT{paper.left + 3, paper.top + 3, window.right - 20, window.bottom});
  ASSERT_GE(previewLines.size(), 2u);
  const auto printed = inkSpans(page, paper.left + 3, window.right - 20, previewLines[1], 12);
  ASSERT_EQ(2u, printed.size()) << "Customer and its number";
  toDesign(started);
  if (HasFatalFailure()) return;
  const Picture shown = keptShot(started.xid, started.width, started.height, "reportpreview-design-texts");
  // The page header's line, then the customer's.
  const auto lines = inkLines(shown, design);
  ASSERT_GE(lines.size(), 2u);
  const auto drawn = inkSpans(shown, design.left, design.right, lines[1], 12);
  ASSERT_GE(drawn.size(), 1u);
  // The two place the letters a pixel apart at most; a frame that cuts the word off takes its
  // last letter.
  EXPECT_NEAR(printed[0].second - printed[0].first, drawn[0].second - drawn[0].first, 1) << "the word Customer";
  endDesktop();
}

}  // namespace reportpreview_x11_test

namespace reportpreview_x11_test {

// The running report's View menu: Band Labels belongs to the design, so while the report runs it
// is greyed with Show Rulers, Show Grid and Snap to Grid, and L (its mnemonic) changes nothing.
TEST_F(ReportPreviewOnTheDesktop, TheRunningReportsViewMenuGreysBandLabels) {
  xdesk_fixture::Started started;
  openExample(started);
  if (HasFatalFailure()) return;
  const Picture before = settledShot(started.xid, started.width, started.height);
  key(started.xid, XK_Alt_L);
  key(started.xid, XK_v, Mod1Mask);
  int width = 0, height = 0;
  const ::Window view = topMenu(&width, &height);
  ASSERT_NE(0u, view) << "the View menu shows";
  settle(started.xid);
  const Picture menu = shot(view, width, height);
  savePng(menu, "reportpreview-running-view");
  // Design Report; the three zooms; Show Rulers, Show Grid, Snap to Grid and Band Labels.
  EXPECT_EQ("+|+++|----", xdesk_fixture::MenuEntryStates(menu));
  key(started.xid, XK_l);
  key(started.xid, XK_Escape);
  key(started.xid, XK_Escape);
  const RECT page{10, 93, 776, 592};  // the report window's page
  EXPECT_EQ(0, differing(before, settledShot(started.xid, started.width, started.height), page));
  endDesktop();
}

}  // namespace reportpreview_x11_test
