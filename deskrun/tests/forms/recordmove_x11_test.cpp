// The desktop program under a virtual X server, given a form over ten orders and their lines on
// its command line: F12 moves the orders, the lines follow, and the desktop's status line says
// "2 of 10" with the table's name; the X server's picture after the move is kept as a PNG.
// The form's window is the desktop's active child, with the focus.
#include <X11/keysym.h>

#include <map>
#include <string>
#include <vector>

#include "layoutrt/runmode.h"
#include "xdeskfixture.h"

namespace recordmove_x11_test {
using namespace data_test;

using xdesk_fixture::readText;

class RecordsFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The texts the fields of the form's first page show, by name.
  static std::map<std::string, std::string> shown(UIManager* d) {
    std::map<std::string, std::string> out;
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (FormField* ff = FFfield(o)) {
        char text[256] = {};
        FFgetValueText(ff, text);
        out[nameOf(o)] = text;
      }
    return out;
  }
  // Ten orders and their lines, and a saved form over them that shows the order's Id and Name
  // and the line's Text; its path without the extension goes to `name`.
  void saveMoveForm(std::string& name) {
    Orders("ORDERS.DB", 10);
    Lines("LINES.DB", 10, 2);
    const OrdersForm form = ordersForm();
    ASSERT_TRUE(form.document);
    UIManager* d = form.document;
    FormMgr* f = FMrecord(d);
    TableLink* lines = form.lines;
    UIObject* page = form.page;
    field(page, "Id", f->dataModel, 1, kFTLong, 200);
    field(page, "Name", f->dataModel, 2, kFTAlpha, 700);
    field(page, "Text", lines, 3, kFTAlpha, 1200);
    name = saveAndClose(d, "MOVEFORM");
    ASSERT_FALSE(name.empty());
  }

};

TEST_F(RecordsFromTheDesktop, F12MovesTheOrdersWithTheirLinesAndTheStatusLineShowsTwoOfTen) {
  std::string name;
  saveMoveForm(name);
  if (HasFatalFailure()) return;

  // In this process first, so that a fault shows here and not as a message box nobody answers:
  // the saved form runs, and F12 on its window moves the order with its line following.
  {
    UIManager* again = CreateDesignManager(desk->window(), (name + ".fsl").c_str(), 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(again) << lastMessage();
    static_cast<FormDocument*>(static_cast<UIObject*>(again))->session = session;
    HWND w = CreateFormMgrWindow(desk->window(), nullptr, 1, again, 0, nullptr);
    ASSERT_TRUE(w) << lastMessage();
    using Shown = std::map<std::string, std::string>;
    EXPECT_EQ((Shown{{"Id", "1"}, {"Name", "O1"}, {"Text", "L1.1"}}), shown(again));
    EXPECT_EQ(0, FDMkeyEvent(again, VK_F12, 0, 0, 0));
    EXPECT_EQ((Shown{{"Id", "2"}, {"Name", "O2"}, {"Text", "L2.1"}}), shown(again));
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  xdesk_fixture::Started started;
  startOnDisplay(177, 266, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  const std::string& errors = started.errors;
  const ::Window xid = started.xid;
  const int width = started.width, height = started.height;
  // The status line's main area, as the program's self-test keeps it.
  auto mainArea = [&] {
    std::vector<std::string> out;
    std::istringstream in(readText(folder + "/status.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("0 ", 0) == 0) out.push_back(line.substr(2));
    return out;
  };
  // The user clicks into the Name field (at twips 200, 700 of the form, whose client area
  // begins at 9, 93 of the frame), which gives the form the focus, then presses F12.
  click(xid, 9 + 200 / 15 + 30, 93 + 700 / 15 + 8);
  key(xid, XK_F12);
  std::string last;
  for (int tries = 0; tries < 100 && last.find("2 of 10") == std::string::npos; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto texts = mainArea();
    if (!texts.empty()) last = texts.back();
  }
  EXPECT_NE(std::string::npos, last.find("2 of 10")) << readText(folder + "/status.txt") << "\n" << readText(errors);
  EXPECT_NE(std::string::npos, last.find("ORDERS")) << "the table's name: " << last;
  // The X server's picture of the desktop after the move, its status bar saying "2 of 10".
  const xdesk_fixture::Picture after = shot(xid, width, height);
  ASSERT_FALSE(after.rgb.empty());
  EXPECT_TRUE(savePng(after, "form_f12_two_of_ten"));
  endDesktop();
}

// The wheel over the running form, which the desktop knows as running over its records, turns
// them: one notch towards the user is the next order, one away from the user the order before.
TEST_F(RecordsFromTheDesktop, TheWheelOverTheRunningFormTurnsItsRecords) {
  std::string name;
  saveMoveForm(name);
  if (HasFatalFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(177, 266, name + ".fsl", started);
  if (HasFatalFailure()) return;
  // Into the Name field first (the form takes the focus), then the wheel over the same point.
  const int x = 9 + 200 / 15 + 30, y = 93 + 700 / 15 + 8;
  click(started.xid, x, y);
  click(started.xid, x, y, Button5);
  std::string last = statusSaying(started.folder, "2 of 10");
  EXPECT_NE(std::string::npos, last.find("2 of 10"))
      << readText(started.folder + "/status.txt") << "\n" << readText(started.errors);
  click(started.xid, x, y, Button4);
  last = statusSaying(started.folder, "1 of 10");
  EXPECT_NE(std::string::npos, last.find("1 of 10")) << readText(started.folder + "/status.txt");
  endDesktop();
}

}  // namespace recordmove_x11_test
