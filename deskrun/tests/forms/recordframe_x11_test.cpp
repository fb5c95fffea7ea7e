// The desktop program under a virtual X server, given a form over 100 000 orders whose table
// frame shows five of them at a time: the frame's rows show, PgDn brings the next five and the
// status line says where the table is; the X server's picture is kept as a PNG. A form over the
// orders with a frame of each order's lines and a multi-record of its customers, named on the
// command line and opened through File|Open|Form: both show their records, the X server's
// picture equals the program's own, the arrows, PgDn and the thumb move the lines, and a value
// typed into a line posts to the table.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "xdeskfixture.h"

namespace recordframe_x11_test {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

constexpr int kOrders = 100000;

class FrameOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  // The orders and a saved form whose frame of five rows shows each order's Id and Name; its
  // path without the extension.
  std::string saveFrameForm() {
    Orders("ORDERS.DB", kOrders);
    Lines("LINES.DB", 1, 1);
    const OrdersForm form = ordersForm();
    EXPECT_TRUE(form.document);
    if (!form.document) return {};
    auto* t = static_cast<FormTable*>(placeAt(form.page, "TableFrame", {200, 200, 5200, 1700}, "Frame"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
    auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
    row->recordFlags |= kFRTableRow;
    row->link = form.orders;
    t->rowRecord = row;
    for (FormField* f : {field(row, "Id", form.orders, 1, kFTLong, 0), field(row, "Name", form.orders, 2, kFTAlpha, 0)})
      f->width = 1800;
    row->first->left = 105;
    row->first->next->left = 2210;
    return saveAndClose(form.document, "FRAMEFORM");
  }
  // An edit field of a record bound to a column of its link.
  static FormField* editField(FormRecord* r, LongRect at, const char* name, WORD column) {
    FormField* f = FFfield(placeAt(r, "Field", at, name));
    f->formFlags &= ~kFOSizeToFit;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = r->link;
    b.fieldNumber = column;
    EXPECT_EQ(0, FFdefineField(f, &b));
    UIOputName(f, name);
    UIop<UICsetChildBoundsOp>(r, kSlotSetChildBounds)(r, f, &at);
    return f;
  }
  // The orders, eight lines and six customers for each of the first three, and a saved form:
  // the order's Name, a frame of five lines (Line, Text) with a vertical scroll bar, and a
  // multi-record of 2 x 2 customers (Name); its path without the extension. `textRight`: where
  // the Text field of the frame's row ends (beyond the frame's right edge at 5000 for a field
  // wider than its column).
  std::string saveLinesForm(std::int32_t textRight = 4000) {
    Orders("ORDERS.DB", kOrders);
    Lines("LINES.DB", 3, 8);
    std::vector<std::vector<std::string>> customers;
    for (int o = 1; o <= 3; ++o)
      for (int c = 1; c <= 6; ++c)
        customers.push_back({std::to_string(o), std::to_string(c), "C" + std::to_string(o) + "." + std::to_string(c)});
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUSTS.DB",
                                                 {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                                  testsupport::ZqeField("No", ZQE_FLD_LONG),
                                                  testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                 {{"", {1, 2}}}, customers));
    const OrdersForm form = ordersForm();
    EXPECT_TRUE(form.document);
    if (!form.document) return {};
    TableLink* custs = Detail(form.document, form.orders, "CUSTS.DB");
    field(form.page, "Order", form.orders, 2, kFTAlpha, 200);
    auto* t = static_cast<FormTable*>(placeAt(form.page, "TableFrame", {200, 700, 5200, 2200}, "Lines"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
    auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
    row->recordFlags |= kFRTableRow;
    row->link = form.lines;
    t->rowRecord = row;
    editField(row, {105, 20, 1900, 280}, "Line", 2);
    editField(row, {2210, 20, textRight, 280}, "Text", 3);
    std::int16_t on = 1;
    EXPECT_EQ(0, UIOputProperty(t, 58, &on)) << "the vertical scroll bar";
    auto* m = static_cast<FormMultiRecord*>(placeAt(form.page, "Multirecord", {200, 2600, 4520, 4040}, "Custs"));
    EXPECT_NE(nullptr, m->master);
    if (!m->master) return {};
    m->master->link = custs;
    editField(m->master, {50, 50, 1800, 350}, "Customer", 3);
    return saveAndClose(form.document, "LINESFORM");
  }
  // The pixels of the window at twips of the form (its client area begins at 9, 93 of the frame).
  static RECT twips(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return RECT{9 + left / 15, 93 + top / 15, 9 + right / 15, 93 + bottom / 15};
  }
  // The lines of the first order as the engine reads them (Line|Text).
  std::vector<std::string> firstLines() {
    std::vector<std::string> out;
    for (const std::string& r : rows("LINES.DB", "LLA"))
      if (r.rfind("1|", 0) == 0) out.push_back(r.substr(2));
    return out;
  }
  // The status line once it says what is asked, with what the program wrote when it does not.
  std::string statusOr(const xdesk_fixture::Started& s, const std::string& wanted) {
    const std::string last = statusSaying(s.folder, wanted);
    return last.find(wanted) != std::string::npos ? wanted : last + "\n" + readText(s.errors);
  }
  // The rows' cells (Text column) show values.
  void rowsShow(const Picture& p, const char* when) {
    for (int k = 0; k < 5; ++k) {
      const std::int32_t top = 700 + 300 * k;
      EXPECT_GT(ink(p, twips(200 + 2210 + 30, top + 40, 200 + 4000, top + 220)), 10) << when << ": line row " << k;
    }
  }
  // The rows' cells and the customers' cells show values.
  void showsRecords(const Picture& p, const char* when) {
    rowsShow(p, when);
    // The 2 x 2 cells of 1944 x 504 twips after gaps of 144.
    for (int cell = 0; cell < 4; ++cell) {
      const std::int32_t left = 200 + 144 + (cell % 2) * (1944 + 144), top = 2600 + 144 + (cell / 2) * (504 + 144);
      EXPECT_GT(ink(p, twips(left + 80, top + 80, left + 1800, top + 330)), 10) << when << ": customer cell " << cell;
    }
  }
};

TEST_F(FrameOnTheDesktop, PgDnOverAFrameOfAHundredThousandOrdersBringsTheNextFive) {
  const std::string name = saveFrameForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  // A click into the first row's Name field (twips 2500, 350 of the form, whose client area
  // begins at 9, 93 of the frame) gives the form the focus; PgDn brings the next five orders.
  click(started.xid, 9 + 2500 / 15, 93 + 350 / 15);
  EXPECT_NE(std::string::npos, statusSaying(started.folder, "1 of 100000").find("1 of 100000"));
  key(started.xid, XK_Next);
  const std::string last = statusSaying(started.folder, "6 of 100000");
  EXPECT_NE(std::string::npos, last.find("6 of 100000"))
      << readText(started.folder + "/status.txt") << "\n" << readText(started.errors);
  const xdesk_fixture::Picture after = settledShot(started.xid, started.width, started.height);
  ASSERT_FALSE(after.rgb.empty());
  EXPECT_TRUE(savePng(after, "form_tableframe_desktop"));
  endDesktop();
}

TEST_F(FrameOnTheDesktop, TheOrdersLinesAndCustomersShowMoveAndPostFromTheCommandLineAndFileOpenForm) {
  const std::string name = saveLinesForm();
  if (HasFailure()) return;
  // Read back and run here first: the frame's first row shows the first line, a cell the
  // first customer.
  ASSERT_TRUE(readsBackAndRuns(name + ".fsl"));
  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  // The X server's picture equals the program's own picture of its frame with the form in it.
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png)) << readText(started.errors);
  EXPECT_EQ(0, differingFromTheDisplay(xid, png)) << "pixels differ between the X display and the program's picture";
  showsRecords(png, "opened from the command line");

  // Into the first line's Text: the status line counts the first order's lines; then into a
  // customer's cell and back; Down goes to the second line, PgDn a set of five on.
  const RECT text0 = twips(200 + 2210, 700, 200 + 4000, 1000);
  click(xid, text0.left + 20, text0.top + 8);
  EXPECT_EQ("1 of 8", statusOr(started, "1 of 8"));
  // Into the first customer's cell: the customers of the first order; Right goes to the
  // second; back to the lines.
  const RECT cell0 = twips(200 + 144, 2600 + 144, 200 + 144 + 1944, 2600 + 144 + 504);
  click(xid, cell0.left + 30, cell0.top + 10);
  EXPECT_EQ("1 of 6", statusOr(started, "1 of 6"));
  key(xid, XK_Right);
  EXPECT_EQ("2 of 6", statusOr(started, "2 of 6"));
  const RECT cell3 = twips(200 + 2 * 144 + 1944, 2600 + 2 * 144 + 504, 200 + 2 * 144 + 2 * 1944, 2600 + 2 * 144 + 2 * 504);
  click(xid, cell3.left + 30, cell3.top + 10);
  EXPECT_EQ("4 of 6", statusOr(started, "4 of 6"));
  click(xid, text0.left + 20, text0.top + 8);
  EXPECT_EQ("1 of 8", statusOr(started, "1 of 8"));
  // A value typed into the line (edit mode, the whole value replaced) posts when Down leaves it
  // for the second line.
  key(xid, XK_F9);
  for (KeySym k : {XK_z, XK_e, XK_d}) key(xid, k);
  key(xid, XK_Down);
  std::vector<std::string> lines;
  for (int tries = 0; tries < 50 && (lines.empty() || lines[0] != "1|zed"); ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lines = firstLines();
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("1|zed", lines[0]) << "read back by the engine";
  EXPECT_EQ("2 of 8", statusOr(started, "2 of 8"));
  // The customers' cells show the first four customers again, as when the form opened (the
  // customers' table made current anew when the order's line was posted).
  const RECT customers = twips(200, 2600, 4520, 4040);
  EXPECT_EQ(0, differing(png, settledShot(xid, png.width, png.height), customers));
  key(xid, XK_F9);
  const Picture before = settledShot(xid, png.width, png.height);
  key(xid, XK_Next);
  EXPECT_EQ("7 of 8", statusOr(started, "7 of 8"));
  const Picture paged = settledShot(xid, png.width, png.height);
  EXPECT_NE(0, differing(before, paged, twips(200, 700, 5200, 2200))) << "the rows show other lines";
  // The thumb of the frame's bar (at its right edge) stands low on its track; the page above
  // it goes back a set of rows, the first arrow a line.
  const RECT bar = twips(5200 - 24 * 15, 700, 5200 + 4 * 15, 2200);
  int x = -1, thumbTop = -1, thumbBottom = -1;
  for (int col = bar.left; col < bar.right; ++col) {
    // The longest run of the thumb's face colour below the first arrow.
    int top = -1, run = 0, best = 0, bestTop = -1;
    for (int y = bar.top + 18; y < bar.bottom - 18; ++y) {
      const std::uint8_t* q = &paged.rgb[(std::size_t(y) * paged.width + col) * 3];
      if (q[0] == 0xD4 && q[1] == 0xD0 && q[2] == 0xC8) {
        if (run++ == 0) top = y;
        if (run > best) best = run, bestTop = top;
      } else {
        run = 0;
      }
    }
    if (best >= 10 && best > thumbBottom - thumbTop + 1) x = col, thumbTop = bestTop, thumbBottom = bestTop + best - 1;
  }
  ASSERT_GE(x, 0) << "the thumb shows on the bar";
  EXPECT_GT(thumbTop, bar.top + 30) << "the seventh of eight lines";
  click(xid, x, thumbTop - 4);
  EXPECT_EQ("2 of 8", statusOr(started, "2 of 8"));
  // Every row shows its line again, the two that showed none after the last line as well.
  rowsShow(settledShot(xid, png.width, png.height), "the page above the thumb");
  click(xid, x, bar.top + 5);
  EXPECT_EQ("1 of 8", statusOr(started, "1 of 8"));
  rowsShow(settledShot(xid, png.width, png.height), "the first arrow");
  // The thumb, now at the top of its track, dragged to the bottom and let go there: the last
  // line.
  drag(xid, x, bar.top + 20, x, bar.bottom - 20);
  EXPECT_EQ("8 of 8", statusOr(started, "8 of 8"));
  // Up goes back a line.
  key(xid, XK_Up);
  EXPECT_EQ("7 of 8", statusOr(started, "7 of 8"));
  endDesktop();

  // The same form through File | Open | Form (the first kind of the Open popup), the dialog
  // answered from the keyboard: its rows and cells show.
  (void)unlink((started.folder + "/ready").c_str());
  pid = deskrun_fixture::startDesktop({{"DISPLAY", xvfb.name()},
                                       {"VANDREL_DISPLAY", "x11"},
                                       {"VANDREL_DESKTOP_SELFTEST", started.folder},
                                       {"VANDREL_DESKTOP_TRACE", "1"}},
                                      started.errors, {"-w" + work});
  ASSERT_GT(pid, 0);
  for (int tries = 0; tries < 2400 && access((started.folder + "/ready").c_str(), F_OK) != 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string title;
  {
    std::istringstream in(readText(started.folder + "/ready"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("title ", 0) == 0) title = line.substr(6);
  }
  ::Window frame = 0;
  for (int tries = 0; tries < 600 && !frame; ++tries) {
    frame = findWindow(title);
    if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, frame) << readText(started.errors);
  key(frame, XK_Alt_L);
  key(frame, XK_f, Mod1Mask);
  key(frame, XK_Right);
  key(frame, XK_Return);
  ::Window dialog = 0;
  for (int tries = 0; tries < 600 && !dialog; ++tries) {
    dialog = findWindow("Open Form");
    if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, dialog) << readText(started.errors);
  settle(dialog);
  press(dialog, XK_Alt_L, true, 0);
  key(dialog, XK_n, Mod1Mask);
  press(dialog, XK_Alt_L, false, Mod1Mask);
  for (char c : std::string("linesform.fsl")) key(dialog, c == '.' ? XK_period : XStringToKeysym(std::string(1, c).c_str()));
  key(dialog, XK_Return);
  Picture opened;
  for (int tries = 0; tries < 100; ++tries) {
    opened = settledShot(frame, started.width, started.height);
    if (ink(opened, twips(200 + 2210 + 30, 740, 200 + 4000, 960)) > 10) break;
  }
  showsRecords(opened, "opened through File|Open|Form");
  savePng(opened, "form_lines_desktop");
  endDesktop();
}
}  // namespace recordframe_x11_test

namespace recordframe_x11_test {

// A letter typed into a number cell of the frame is refused ("Invalid character(s) in this
// field."); the edit cancelled and edit mode left, the frame shows its lines as before the edit:
// each row its own line, none blank, none twice.
TEST_F(FrameOnTheDesktop, AFrameShowsItsRowsAgainAfterARefusedCharacterIsCancelled) {
  const std::string name = saveLinesForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  const RECT line0 = twips(200 + 105, 700, 200 + 1900, 1000);
  click(xid, line0.left + 20, line0.top + 8);
  EXPECT_EQ("1 of 8", statusOr(started, "1 of 8"));
  const RECT frame = twips(200, 700, 5200, 2200);
  const Picture before = settledShot(xid, started.width, started.height);
  key(xid, XK_F9);
  key(xid, XK_x);
  ::Window box = 0;
  for (int tries = 0; tries < 100 && !box; ++tries) {
    for (::Window w : windowsTitled("Vandrel"))
      if (w != xid) box = w;
    if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(0u, box) << "the refusal's box\n" << readText(started.errors);
  key(box, XK_Return);
  for (int tries = 0; tries < 100 && !windowsTitled("Vandrel").empty(); ++tries) {
    bool open = false;
    for (::Window w : windowsTitled("Vandrel")) open = open || w == box;
    if (!open) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  press(xid, XK_Alt_L, true, 0);
  key(xid, XK_BackSpace, Mod1Mask);
  press(xid, XK_Alt_L, false, Mod1Mask);
  key(xid, XK_F9);
  const Picture after = settledShot(xid, started.width, started.height);
  rowsShow(after, "after the cancel");
  EXPECT_EQ(0, differing(before, after, frame)) << "the frame as before the edit";
  const std::vector<std::string> lines = firstLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("1|L1.1", lines.front()) << "the line as it was";
  endDesktop();
}

// A field wider than its frame is drawn only inside the frame, also as the current cell: a click
// into it changes no pixel right of the frame.
TEST_F(FrameOnTheDesktop, TheCurrentCellStaysInsideItsFrame) {
  const std::string name = saveLinesForm(6600);
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  const RECT outside = twips(5200 + 90, 700, 6800, 2200);
  const Picture before = settledShot(xid, started.width, started.height);
  const RECT text0 = twips(200 + 2210, 700, 200 + 4000, 1000);
  click(xid, text0.left + 20, text0.top + 8);
  EXPECT_EQ("1 of 8", statusOr(started, "1 of 8"));
  EXPECT_EQ(0, differing(before, settledShot(xid, started.width, started.height), outside)) << "in view mode";
  key(xid, XK_F9);
  EXPECT_EQ(0, differing(before, settledShot(xid, started.width, started.height), outside)) << "in edit mode";
  endDesktop();
}

}  // namespace recordframe_x11_test
