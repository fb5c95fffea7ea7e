// File|Working Directory on the desktop program under a virtual X server, with the example
// application open: CUSTOMER.DB in a table window behind the customers' form. A folder typed into
// the directory browser that does not exist is refused with a message and the browser stays; the
// first question of the change is its own warning that every window closes (no question about a
// table the user never named comes before it); once agreed, no window of the old folder stays.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "xdeskfixture.h"

namespace workdir_x11_test {

using xdesk_fixture::readText;

class WorkingDirectoryOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, system(("mkdir -p '" + hostRoot + "/work/next'").c_str()));
  }
  // Lower-case letters and backslashes, as typed on the keyboard.
  void type(::Window xid, const std::string& text) {
    for (char c : text) key(xid, c == '\\' ? KeySym(XK_backslash) : KeySym(XK_a + (c - 'a')));
  }
  void withMod(::Window xid, KeySym mod, unsigned int mask, KeySym symbol) {
    press(xid, mod, true, 0);
    key(xid, symbol, mask);
    press(xid, mod, false, mask);
  }
  // The first of the titles whose window comes up within 20 s ("" when none does).
  std::string firstOf(const std::vector<std::string>& titles) {
    for (int tries = 0; tries < 200; ++tries) {
      for (const std::string& t : titles)
        if (findWindow(t)) return t;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  // The number of top-level windows of a title once it is `count` (or after 20 s).
  std::size_t titledOnceThere(const std::string& t, std::size_t count) {
    std::size_t n = windowsTitled(t).size();
    for (int tries = 0; tries < 200 && n != count; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      n = windowsTitled(t).size();
    }
    return n;
  }
};

TEST_F(WorkingDirectoryOnTheDesktop, AMissingFolderIsRefusedAndTheWarningComesFirstAndClosesEveryWindow) {
  xdesk_fixture::Started started;
  startOnDisplay(3701, 3750, work + "\\CUSTOMERS.fsl", started, {}, {work + "\\CUSTOMER.DB"});
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  ASSERT_NE(std::string::npos, titleSaying(xid, "CUSTOMERS").find("CUSTOMERS")) << titleOf(xid);

  // File|Working Directory: the browser starts at the working folder.
  withMod(xid, XK_Alt_L, Mod1Mask, XK_f);
  key(xid, XK_w);
  const ::Window browser = waitWindow("Set Working Directory");
  ASSERT_NE(0u, browser) << readText(started.errors);
  settle(browser);

  // A folder that does not exist: a message over the browser (in the browser's name), and after
  // it the browser is still there to choose again.
  key(browser, XK_End);
  type(browser, "\\nope");
  key(browser, XK_Return);
  ASSERT_EQ(2u, titledOnceThere("Set Working Directory", 2)) << "no message for the missing folder" << readText(started.errors);
  const std::vector<::Window> shown = windowsTitled("Set Working Directory");
  const ::Window message = shown.back() == browser ? shown.front() : shown.back();
  settle(message);
  key(message, XK_Return);
  ASSERT_EQ(1u, titledOnceThere("Set Working Directory", 1)) << readText(started.errors);
  ASSERT_EQ(browser, findWindow("Set Working Directory")) << "the browser stays";

  // The folder below the working folder: the change's own warning is the first question.
  settle(browser);
  key(browser, XK_End);
  for (int i = 0; i < 5; ++i) key(browser, XK_BackSpace);
  type(browser, "\\next");
  key(browser, XK_Return);
  EXPECT_EQ("Are you sure?", firstOf({"Are you sure?", "Information Requested"})) << readText(started.errors);
  EXPECT_EQ(0u, findWindow("Information Requested")) << "a question about a table nobody named";
  const ::Window warning = waitWindow("Are you sure?");
  ASSERT_NE(0u, warning) << readText(started.errors);
  settle(warning);
  key(warning, XK_Return);

  // Agreed: the form and the table window of the old folder are closed, none stays open.
  std::string now = titleOf(xid);
  for (int tries = 0; tries < 100 && now != "Vandrel Varevur"; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    now = titleOf(xid);
  }
  EXPECT_EQ("Vandrel Varevur", now) << "a document window stays open" << readText(started.errors);
  endDesktop();
}

}  // namespace workdir_x11_test
