// File|Exit on the desktop program under a virtual X server with the example application open: a
// running form with a record being edited and a table window whose look was changed. Every
// document is asked before anything closes; a Cancel keeps the desktop and all its windows as
// they were, the edit included, and the exit that follows still loses nothing.
#include <X11/keysym.h>
#include <signal.h>

#include <string>
#include <vector>

#include "testsupport/child.h"
#include "xdeskfixture.h"

namespace deskexit_x11_test {

using xdesk_fixture::readText;

class ExitOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl"});
  }
  void type(::Window xid, const std::string& text) {
    for (char c : text) key(xid, c == ' ' ? KeySym(XK_space) : KeySym(XK_a + (c - 'a')));
  }
  void withMod(::Window xid, KeySym mod, unsigned int mask, KeySym symbol) {
    press(xid, mod, true, 0);
    key(xid, symbol, mask);
    press(xid, mod, false, mask);
  }
  // Window|n: the n-th document window made active.
  void windowMenu(::Window xid, int n) {
    withMod(xid, XK_Alt_L, Mod1Mask, XK_w);
    key(xid, XK_0 + n);
  }
  void fileExit(::Window xid) {
    withMod(xid, XK_Alt_L, Mod1Mask, XK_f);
    key(xid, XK_x);
  }
  bool running() const {
    int answer = 0;
    return pid > 0 && !testsupport::ChildEnded(pid, &answer);
  }
};

TEST_F(ExitOnTheDesktop, CancelOnATablesQuestionKeepsTheDesktopWithItsWindowsAndTheExitThatFollowsPostsTheEdit) {
  xdesk_fixture::Started started;
  startOnDisplay(3101, 3150, work + "\\CUSTOMERS.fsl", started, {}, {work + "\\ORDERS.DB"});
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  ASSERT_NE(std::string::npos, titleOf(xid).find("CUSTOMERS")) << titleOf(xid);
  // The table window behind the form: its columns rotated (Ctrl+R), so its look has changed.
  windowMenu(xid, 1);
  for (int tries = 0; tries < 100 && titleOf(xid).find("ORDERS") == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(std::string::npos, titleOf(xid).find("ORDERS")) << titleOf(xid);
  withMod(xid, XK_Control_L, ControlMask, XK_r);
  // Back in the form: the customer's name typed over, not posted.
  windowMenu(xid, 2);
  for (int tries = 0; tries < 100 && titleOf(xid).find("CUSTOMERS") == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  key(xid, XK_F9);
  key(xid, XK_Tab);
  type(xid, "new name");

  // The exit asks the table first, the desktop whole behind the question; Escape is Cancel.
  fileExit(xid);
  ::Window box = waitWindow("Vandrel");
  ASSERT_NE(0u, box) << "no question" << readText(started.errors);
  settle(box);
  key(box, XK_Escape);
  for (int tries = 0; tries < 100 && findWindow("Vandrel"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(running()) << "Cancel ended the desktop" << readText(started.errors);
  EXPECT_NE(std::string::npos, titleOf(xid).find("CUSTOMERS")) << "the form stays open: " << titleOf(xid);
  EXPECT_EQ("1001|Harbour Supplies", rows("CUSTOMER.DB", "LA").at(0)) << "nothing posted yet";
  windowMenu(xid, 1);
  std::string tableTitle;
  for (int tries = 0; tries < 100 && (tableTitle = titleOf(xid)).find("ORDERS") == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(std::string::npos, tableTitle.find("ORDERS")) << "the table window stays open: " << tableTitle;
  windowMenu(xid, 2);

  // Exit again, the look given up with No: the desktop ends and the form's edit is posted.
  fileExit(xid);
  box = waitWindow("Vandrel");
  ASSERT_NE(0u, box) << readText(started.errors);
  settle(box);
  withMod(box, XK_Alt_L, Mod1Mask, XK_n);
  EXPECT_TRUE(endedWithin(60)) << readText(started.errors);
  EXPECT_EQ("1001|new name", rows("CUSTOMER.DB", "LA").at(0)) << readText(started.errors);
}

}  // namespace deskexit_x11_test
