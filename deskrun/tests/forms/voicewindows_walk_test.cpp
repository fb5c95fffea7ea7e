// The voice menus on the desktop program under a virtual X server follow the document window a
// user makes active, by a click or through the Window menu: a table window and a running form
// of the example application, each taking the spoken commands of its own kind at once. The
// task-help panel shown first over a table window, docked at the left, is painted whole.
#include <X11/keysym.h>

#include <string>

#include "designdesk.h"
#include "testsupport/child.h"
#include "voicedesk.h"
#include "win32/registry.h"
#include "xdeskfixture.h"

namespace voicewindows_walk_test {

using xdesk_fixture::readText;

class VoiceWindows : public voicedesk_fixture::VoiceDeskTest {
 protected:
  // The mode area once it shows `wanted` (what it shows last after a wait).
  static std::string modeSaying(const std::string& folder, const std::string& wanted) {
    std::string now;
    for (int tries = 0; tries < 100 && (now = area(folder, 1)) != wanted; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return now;
  }

  // Alt+W, then the key of an entry of the Window menu.
  void windowMenu(::Window xid, KeySym entry) {
    press(xid, XK_Alt_L, true, 0);
    key(xid, XK_w, Mod1Mask);
    press(xid, XK_Alt_L, false, Mod1Mask);
    settle(xid);
    key(xid, entry);
  }
};

// Voice control started, a table window open and a form run after it (cascaded over it): the
// form's "edit data" and the table's "next record" each reach the window made active just
// before, whether a click or the Window menu made it active. A table command is no command of
// the form's menu, and the form's Edit Data reached through the table's menu would be the
// table's, so a menu left behind shows as a command carried out nowhere.
TEST_F(VoiceWindows, TheVoiceMenusFollowTheWindowMadeActive) {
  xdesk_fixture::Started started;
  start(work + "\\CUSTOMER.DB", started);
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  ASSERT_EQ("Record 1 of 5", statusSaying(folder, "Record 1 of 5")) << readText(started.errors);
  openFromTheFileMenu(started, XK_f, "customers.fsl");
  ASSERT_NE(std::string::npos, statusSaying(folder, "1 of 5 [").find("1 of 5 [")) << readText(started.errors);
  settle(started.xid);
  ASSERT_EQ("View", area(folder, 1));

  // The Window menu's first window, the table.
  windowMenu(started.xid, XK_1);
  settle(started.xid);
  ASSERT_TRUE(say("next record"));
  EXPECT_EQ("Record 2 of 5", statusSaying(folder, "Record 2 of 5")) << "the table window chosen from the Window menu";

  // A click on the form's lower edge, below the table window.
  click(started.xid, 415, 620);
  ASSERT_TRUE(say("edit data"));
  EXPECT_EQ("Edit", modeSaying(folder, "Edit")) << "the form clicked";
  key(started.xid, XK_F9);
  ASSERT_EQ("View", modeSaying(folder, "View"));

  // A click on the table window's caption, above the form.
  click(started.xid, 206, 82);
  ASSERT_TRUE(say("next record"));
  EXPECT_EQ("Record 3 of 5", statusSaying(folder, "Record 3 of 5")) << "the table window clicked";

  // The Window menu's second window, the form.
  windowMenu(started.xid, XK_2);
  settle(started.xid);
  ASSERT_TRUE(say("edit data"));
  EXPECT_EQ("Edit", modeSaying(folder, "Edit")) << "the form chosen from the Window menu";
  endDesktop();
}

// The table window at the document area's top left, the task-help panel shown by a button put
// on the toolbar through Tools|Customize: the panel docks at the left and the table window moves
// right of it, the first time as whole as when it is shown again.
class PanelOverATable : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  static constexpr char kPanelKey[] = "SOFTWARE\\Tolvo\\User Assistant\\11\\Settings\\Vandrel";
  void SetUp() override {
    DesignOnTheDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegDeleteKeyA(HKEY_CURRENT_USER, kPanelKey);
    copyExample({"CUSTOMER.DB"});
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kPanelKey);
    DesignOnTheDesktop::TearDown();
  }
  static bool isWhite(const xdesk_fixture::Picture& p, int x, int y) {
    const std::uint8_t* c = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return c[0] > 245 && c[1] > 245 && c[2] > 245;
  }
};

TEST_F(PanelOverATable, TheFirstShowDockedLeftLeavesNothingOfTheMovedTableWindow) {
  xdesk_fixture::Started started;
  startOnDisplay(4151, 4200, work + "\\CUSTOMER.DB", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  ASSERT_EQ("Record 1 of 5", statusSaying(started.folder, "Record 1 of 5")) << readText(started.errors);
  // Under a window manager when there is one, as a user runs the desktop.
  if (const std::string jwm = testsupport::FindProgram("jwm"); !jwm.empty()) manageFrame(frame, jwm);
  settle(frame);
  const ::Window sheet = customizeByMnemonic(frame);
  ASSERT_NE(0u, sheet) << shown();
  // Guidewell dragged to the end of the Property toolbar.
  dragCommand(frame, sheet, "Guidewell", POINT{270, 55}, "panel_table_customize");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(closeSheetWithOk(sheet));
  settle(frame);
  const xdesk_fixture::Picture before = settledShot(frame, started.width, started.height);
  click(frame, 273, 55);
  const xdesk_fixture::Picture after = settledShot(frame, started.width, started.height);
  EXPECT_TRUE(savePng(after, "panel_table_first_show"));

  // The pane: the widest white run of the middle row.
  const int middle = started.height / 2;
  int left = 0, right = 0;
  for (int x = 0; x < after.width;) {
    int end = x;
    while (end < after.width && isWhite(after, end, middle)) ++end;
    if (end - x > right - left) left = x, right = end;
    x = end > x ? end : x + 1;
  }
  ASSERT_GT(right - left, 100) << "the panel is not shown";
  // Hidden and shown again by the button, the panel is drawn from nothing over a document area
  // that has already made room for it: the first show must give the same picture, the pane's
  // title band and the moved table window's caption included.
  click(frame, 273, 55);
  settle(frame);
  click(frame, 273, 55);
  const xdesk_fixture::Picture again = settledShot(frame, started.width, started.height);
  EXPECT_TRUE(savePng(again, "panel_table_shown_again"));
  const RECT area{0, 70, started.width, started.height - 30};  // below the toolbars, above the status line
  EXPECT_EQ(0, differing(after, again, area)) << "the first show left something of another picture";
  EXPECT_GT(differing(before, after, area), 0);
  endDesktop();
}

}  // namespace voicewindows_walk_test
