// A grouped report made on the desktop program under a virtual X server, from a working folder
// that holds only the example application's tables: a new report over ORDERS, Report|Add Band,
// the group's field chosen as CustNo in the group band's own menu, a field placed in the group
// footer and defined as the Sum of the amount, the report run from its design (View|Run Report)
// and back, saved (the file read back here holds that design), opened again (read from its file
// and run in preview) and printed: each customer's total is SQLite's sum of that customer's
// amounts over the same file. Over the same tables: a field drawn from over the page's margin in
// a new report whose table came from its data model is the field's own, and a cancelled close
// of a changed report design leaves it as it was.
#include <X11/keysym.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "designdesk.h"
#include "layoutrt/band.h"

namespace groupreport_x11_test {
using designdesk_fixture::DesignOnTheDesktop;
using xdesk_fixture::readText;

// A desktop over a working folder that holds only the example application's tables.
class ExampleTablesOnTheDesktop : public DesignOnTheDesktop {
 protected:
  void SetUp() override {
    DesignOnTheDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string from = deskrun_fixture::programFolder() + "/../examples/orders";
    ASSERT_EQ(0, system(("cp '" + from + "'/*.DB '" + hostRoot + "/work/'").c_str()));
  }
  // File|Open|Report in design under a new name, with no table chosen: the design's Design
  // Object toolbar once the window's title says the design (0 after a failure).
  ::Window newReportDesign(::Window frame, const std::string& name, const xdesk_fixture::Started& started) {
    key(frame, XK_Alt_L);
    key(frame, XK_f, Mod1Mask);
    key(frame, XK_Right);
    key(frame, XK_Down);
    key(frame, XK_Return);
    const ::Window dialog = dialogTitled("Open Report");
    EXPECT_NE(0u, dialog) << shown();
    if (!dialog) return 0;
    alt(dialog, XK_e);
    alt(dialog, XK_n);
    typeText(dialog, name);
    key(dialog, XK_Return);
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string designing = "Vandrel Varevur - Report Design : " + upper;
    const bool titled = designing == titleSaying(frame, designing);
    EXPECT_TRUE(titled) << designing << shown() << readText(started.errors);
    if (!titled) return 0;
    const ::Window tools = waitFor("Design Object", 30);
    EXPECT_NE(0u, tools) << shown();
    testsupport::WaitXIdle(display, frame);
    return tools;
  }
  // The design's floating palettes that are on the screen, by title.
  std::vector<std::string> palettesShown() {
    std::vector<std::string> out;
    for (const char* title : {"Text Formatting", "Design Object", "Design Align"})
      for (::Window w : windowsTitled(title)) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable) {
          out.push_back(title);
          break;
        }
      }
    return out;
  }
  // Alt, the menu's key, Down as many times as asked, Return.
  void choose(::Window frame, KeySym menu, int downs) {
    key(frame, XK_Alt_L);
    key(frame, menu, Mod1Mask);
    for (int i = 0; i < downs; ++i) key(frame, XK_Down);
    key(frame, XK_Return);
  }
};

class GroupReportOnTheDesktop : public ExampleTablesOnTheDesktop {
 protected:
  // The group bands of the saved report as the file holds them: each half's group field
  // ("header CustNo"), and the fields of the footer by what they show ("footer Sum(...)").
  std::vector<std::string> savedGroups(const std::string& file) {
    std::vector<std::string> out;
    UIManager* d = readSaved(file, 2);
    EXPECT_TRUE(d) << "the saved report reads back: " << lastMessage();
    if (!d) return out;
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    EXPECT_EQ(0, FMopenAllTables(d));
    auto walk = [&](auto&& self, UIObject* o) -> void {
      for (; o; o = o->next) {
        if (layoutrt::ReportBand* b = layoutrt::FMasBand(o); b && b->bandKind == layoutrt::kBandGroup) {
          const bool header = (b->bandFlags & layoutrt::kBandHeader) != 0;
          char field[300] = "";
          if (b->groupTable) FMfieldName(b->groupTable, WORD(b->groupField), field);
          out.push_back(std::string(header ? "header " : "footer ") + field);
          if (!header)
            for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
              if (FormField* f = FFfield(c)) {
                char shows[300] = "";
                FMbindingName(f, &f->binding, shows, sizeof shows, 0x04);
                out.push_back(std::string("footer ") + shows);
              }
        }
        if (o->objectFlags & kUIOContainer) self(self, static_cast<UIContainer*>(o)->first);
      }
    };
    walk(walk, static_cast<UIContainer*>(static_cast<UIObject*>(d))->first);
    FMcloseAllTables(d);
    UIOdestroy(d);
    return out;
  }
  // The customers' totals as SQLite adds up the amounts of the working folder's ORDERS.DB, in
  // customer order, with two decimals.
  std::vector<std::string> sqliteTotals() {
    const std::string out = run("sqlite3 '" + hostRoot + "/work/ORDERS.DB' "
                                "'select printf(\"%.2f\", sum(Amount)) from records group by CustNo order by CustNo'");
    std::vector<std::string> totals;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) totals.push_back(line);
    return totals;
  }
  // The lines of the printed text that hold a number alone (the group footers' totals, which
  // have no label), in order, with the thousands separators dropped.
  static std::vector<std::string> numbersAlone(const std::string& text) {
    std::vector<std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      std::string v;
      bool number = true;
      for (std::size_t p = first; p < line.size() && number && line.find_first_not_of(' ', p) != std::string::npos; ++p) {
        const char c = line[p];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
          v += c;
        else
          number = c == ',';
      }
      if (number) values.push_back(v);
    }
    return values;
  }
};

// The page of the design window starts here in the frame's picture (right of the vertical ruler,
// below the horizontal one); the bands of a report with one group lie below each other.
constexpr int kPageX = 24, kGroupHeaderY = 265, kGroupFooterY = 425;

TEST_F(GroupReportOnTheDesktop, AReportGroupedByCustomerTotalsEachCustomersOrders) {
  const std::vector<std::string> totals = sqliteTotals();
  ASSERT_EQ(5u, totals.size()) << "the example's five customers";
  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(2801, 2850, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;

  // File|Open|Report in design over ORDERS (Change table), under a new name.
  key(frame, XK_Alt_L);
  key(frame, XK_f, Mod1Mask);
  key(frame, XK_Right);
  key(frame, XK_Down);
  key(frame, XK_Return);
  const ::Window dialog = dialogTitled("Open Report");
  ASSERT_NE(0u, dialog) << shown();
  alt(dialog, XK_e);
  alt(dialog, XK_c);
  const ::Window tables = dialogTitled("Select File");
  ASSERT_NE(0u, tables) << shown();
  alt(tables, XK_n);
  typeText(tables, "orders.db");
  key(tables, XK_Return);
  settle(dialog);
  alt(dialog, XK_n);
  typeText(dialog, "grpcust.rsl");
  key(dialog, XK_Return);
  const std::string designing = "Vandrel Varevur - Report Design : GRPCUST.RSL *";
  ASSERT_EQ(designing, titleSaying(frame, designing)) << shown() << readText(started.errors);
  const ::Window tools = waitFor("Design Object", 30);
  ASSERT_NE(0u, tools) << shown();
  testsupport::WaitXIdle(display, frame);

  // Report|Add Band (past Data Model): a group band around the record band. Its header's menu:
  // Field Name (after the band's name and Properties), and the table's first field, CustNo.
  choose(frame, XK_r, 1);
  testsupport::WaitXIdle(display, frame);
  const xdesk_fixture::Picture before = settledShot(frame, width, height);
  click(frame, 400, kGroupHeaderY, Button3);
  keptChangedShot(frame, width, height, before, RECT{404, kGroupHeaderY + 4, 490, kGroupHeaderY + 90},
                  "groupreport_band_menu");
  for (int i = 0; i < 3; ++i) key(frame, XK_Down);
  key(frame, XK_Right);
  testsupport::WaitXIdle(display, frame);
  key(frame, XK_Return);
  testsupport::WaitXIdle(display, frame);

  // A field in the group footer, defined as the Sum of the orders' Amount (the fourth field).
  const RECT total{kPageX + 60, kGroupFooterY, kPageX + 330, kGroupFooterY + 20};
  placeByDragging(frame, tools, 8, total, width);
  menuItem(frame, POINT{(total.left + total.right) / 2, (total.top + total.bottom) / 2}, XK_d,
           "groupreport_field_menu", width, height);
  const ::Window define = dialogTitled("Define Field");
  ASSERT_NE(0u, define) << shown() << readText(started.errors);
  for (int i = 0; i < 3; ++i) key(define, XK_Down);
  alt(define, XK_s);  // the summary list
  key(define, XK_Down);  // past (None): Sum
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(display, define, &at));
  keptShot(define, at.width, at.height, "groupreport_define_sum");
  key(define, XK_Return);
  waitGone("Define Field");
  ASSERT_EQ(0u, findWindow("Define Field")) << shown();
  keptShot(frame, width, height, "groupreport_design");

  // View|Run Report: the preview, with no message and without the design's palettes; the same
  // item takes it back to the design and its palettes.
  const std::vector<std::string> palettes{"Text Formatting", "Design Object", "Design Align"};
  EXPECT_EQ(palettes, palettesShown()) << "in design";
  choose(frame, XK_v, 0);
  const std::string previewing = "Vandrel Varevur - Report : GRPCUST.RSL";
  EXPECT_EQ(previewing, titleSaying(frame, previewing)) << shown() << readText(started.errors);
  testsupport::WaitXIdle(display, frame);
  EXPECT_EQ(0u, findWindow("Vandrel")) << "no message: " << shown();
  EXPECT_EQ(std::vector<std::string>{}, palettesShown()) << "none while the report runs";
  choose(frame, XK_v, 0);
  ASSERT_EQ(designing, titleSaying(frame, designing)) << shown();
  testsupport::WaitXIdle(display, frame);
  EXPECT_EQ(palettes, palettesShown()) << "back in design";

  // Saved as the close asks, opened again: read from its file and run in preview.
  closeSaving(frame);
  if (HasFatalFailure()) return;
  EXPECT_EQ((std::vector<std::string>{"header CustNo", "footer CustNo", "footer Sum(orders.Amount)"}),
            savedGroups(work + "\\grpcust.rsl"));
  openReport(started, "grpcust.rsl", "Report : GRPCUST.RSL");
  if (HasFatalFailure()) return;
  testsupport::WaitXIdle(display, frame);
  keptShot(frame, width, height, "groupreport_preview");
  EXPECT_EQ(0u, findWindow("Vandrel")) << "no message: " << shown() << readText(started.errors);

  std::string text;
  printToPdf(started, home, totals.back(), &text);
  if (HasFatalFailure()) return;
  EXPECT_EQ(totals, numbersAlone(text)) << text;
  endDesktop();
}

// A new report started without a table gets its table from Report|Data Model; a field drawn in
// its record band from over the page's left margin, after a group band was added, is moved in to
// the margin and is the band's: its menu is the field's own, not the band's, with Define Field.
TEST_F(ExampleTablesOnTheDesktop, AFieldDrawnInANewReportBoundThroughItsDataModelIsItsOwn) {
  xdesk_fixture::Started started;
  startPrintingOnDisplay(2851, 2900, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;

  // File|Open|Report in design under a new name, with no table chosen.
  const ::Window tools = newReportDesign(frame, "grpnew.rsl", started);
  ASSERT_NE(0u, tools);

  // Report|Data Model: ORDERS.DB, the folder's second table, added.
  choose(frame, XK_r, 0);
  const ::Window model = dialogTitled("Data Model");
  ASSERT_NE(0u, model) << shown() << readText(started.errors);
  alt(model, XK_t);
  key(model, XK_Home);
  key(model, XK_Down);
  alt(model, XK_a);
  alt(model, XK_d);
  key(model, XK_Return);
  waitGone("Data Model");
  ASSERT_EQ(0u, findWindow("Data Model")) << shown();
  testsupport::WaitXIdle(display, frame);

  // Report|Add Band, its group on CustNo, as the user does it.
  choose(frame, XK_r, 1);
  testsupport::WaitXIdle(display, frame);
  click(frame, 400, kGroupHeaderY, Button3);
  testsupport::WaitXIdle(display, frame);
  for (int i = 0; i < 3; ++i) key(frame, XK_Down);
  key(frame, XK_Right);
  testsupport::WaitXIdle(display, frame);
  key(frame, XK_Return);
  testsupport::WaitXIdle(display, frame);

  // A field in the record band, between the group's header and footer, dragged from a point over
  // the left margin: its menu's Define Field.
  const RECT box{kPageX + 12, (kGroupHeaderY + kGroupFooterY) / 2 - 10, kPageX + 250, (kGroupHeaderY + kGroupFooterY) / 2 + 10};
  placeByDragging(frame, tools, 8, box, width);
  menuItem(frame, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, XK_d, "groupreport_new_field_menu",
           width, height);
  const ::Window define = dialogTitled("Define Field");
  ASSERT_NE(0u, define) << shown() << readText(started.errors);
  key(define, XK_Escape);
  waitGone("Define Field");
  endDesktop();
}

// Cancel in the save query of a changed report design leaves the design as it was: the design
// tools stay enabled, a close again (Ctrl+F4 as File|Close) asks again, and File|Exit asks once
// and, answered No, ends the desktop.
TEST_F(ExampleTablesOnTheDesktop, ACancelledCloseOfAChangedReportDesignLeavesItAsItWas) {
  xdesk_fixture::Started started;
  startPrintingOnDisplay(2901, 2950, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width;

  const ::Window tools = newReportDesign(frame, "cancel.rsl", started);
  ASSERT_NE(0u, tools);
  const std::string designing = "Vandrel Varevur - Report Design : CANCEL.RSL";
  // A box in the record band changes the design.
  placeByDragging(frame, tools, 1, RECT{kPageX + 100, 330, kPageX + 250, 360}, width);
  ASSERT_EQ(designing + " *", titleSaying(frame, designing + " *")) << shown();
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(display, tools, &at));
  const xdesk_fixture::Picture enabled = settledShot(tools, at.width, at.height);

  // The save query's answer, given to the query that comes up.
  const auto answerQuery = [&](KeySym answer) {
    const ::Window query = waitFor("Vandrel", 30);
    ASSERT_NE(0u, query) << shown();
    settle(query);
    key(query, answer);
    waitGone("Vandrel");
    testsupport::WaitXIdle(display, frame);
  };
  const auto closeDesign = [&] {
    press(frame, XK_Control_L, true, 0);
    key(frame, XK_F4, ControlMask);
    press(frame, XK_Control_L, false, ControlMask);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    closeDesign();
    answerQuery(XK_Escape);
    if (HasFatalFailure()) return;
    EXPECT_EQ(designing + " *", titleSaying(frame, designing + " *")) << "Cancel keeps the design open";
    EXPECT_EQ(0, differing(enabled, settledShot(tools, at.width, at.height), RECT{0, 0, at.width, at.height}))
        << "the design tools stay enabled";
  }

  // File|Exit: one query, answered No, and the desktop ends.
  key(frame, XK_Alt_L);
  key(frame, XK_f, Mod1Mask);
  key(frame, XK_x);
  answerQuery(XK_n);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(endedWithin(10)) << "no second query: " << shown();
  if (pid > 0) endDesktop();
}

}  // namespace groupreport_x11_test
