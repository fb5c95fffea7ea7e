// The example application on the desktop program under a virtual X server, driven by keys and
// clicks as a new user drives it: a new customer inserted and posted in CUSTOMERS.fsl, then
// edited again and posted, reaches the table with the program still running; and the totals
// script meets a table window of the same desktop that edits TOTALS.DB. While the window holds
// a record's lock the script is refused and told so, the table keeps its rows and the window's
// post writes the user's edit; with the lock given up the script empties and refills the table,
// and the window then shows the new rows and posts into them.
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "testsupport/zqetables.h"
#include "xdeskfixture.h"

namespace examplewalk_x11_test {

using xdesk_fixture::readText;

class ExampleOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The application the build wrote, copied into the test's working folder.
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl", "TOTALS.ssl"});
  }
  // Lower-case letters, digits and spaces typed one key at a time.
  void type(::Window xid, const std::string& text) {
    for (char c : text)
      key(xid, c == ' '                   ? KeySym(XK_space)
               : (c >= '0' && c <= '9') ? KeySym(XK_0 + (c - '0'))
                                        : KeySym(XK_a + (c - 'a')));
  }
  void shiftTab(::Window xid) {
    press(xid, XK_Shift_L, true, 0);
    key(xid, XK_Tab, ShiftMask);
    press(xid, XK_Shift_L, false, ShiftMask);
  }
  // The table's rows (kinds as rows() takes them) once they are what is expected, or after 20 s.
  std::vector<std::string> rowsOnceEqual(const char* table, const std::string& kinds,
                                         const std::vector<std::string>& expected) {
    std::vector<std::string> out = rows(table, kinds);
    for (int tries = 0; tries < 200 && out != expected; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      out = rows(table, kinds);
    }
    return out;
  }
  bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  // The program's error output holds no report of the address checker.
  static bool clean(const std::string& errors) { return readText(errors).find("AddressSanitizer") == std::string::npos; }
  // File|Open|Script, the script's file name typed into the "Open Script" dialog.
  void openScript(::Window frame, const std::string& fileName) {
    testsupport::ChooseFileOpenScript(display, frame);
    const ::Window dialog = waitWindow("Open Script");
    ASSERT_NE(0u, dialog);
    settle(dialog);  // settled on the display
    press(dialog, XK_Alt_L, true, 0);
    key(dialog, XK_n, Mod1Mask);
    press(dialog, XK_Alt_L, false, Mod1Mask);
    for (char c : fileName) key(dialog, c == '.' ? KeySym(XK_period) : KeySym(XK_a + (c - 'a')));
    key(dialog, XK_Return);
  }
  // Answers the box of the title that the script puts up with Return.
  void answer(const std::string& title) {
    const ::Window box = waitWindow(title);
    ASSERT_NE(0u, box) << "no box titled " << title;
    settle(box);
    key(box, XK_Return);
    for (int tries = 0; tries < 100 && findWindow(title); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // TOTALS.DB made with `figures` (CustNo, Name, Orders, Amount) and a table window started over
  // it (behind it the documents `before`), its status line once it counts them.
  void startOverTotals(const std::vector<std::vector<std::string>>& figures, xdesk_fixture::Started& started,
                       const std::vector<std::string>& before = {}) {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "TOTALS.DB",
                                                {testsupport::ZqeField("CustNo", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 30),
                                                 testsupport::ZqeField("Orders", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_NUMBER)},
                                                {{"", {1}}}, figures));
    startOnDisplay(751, 800, work + "\\TOTALS.DB", started, {}, before);
    if (HasFatalFailure()) return;
    const std::string count = std::to_string(figures.size());
    EXPECT_NE(std::string::npos, countShown(started.folder, count).find(" of " + count))
        << readText(started.folder + "/status.txt");
  }
  // What the status line's main area said last, once it names the count (or after 10 s).
  std::string countShown(const std::string& folder, const std::string& count) {
    return statusSaying(folder, " of " + count);
  }
  // Whether another user (the desktop) holds the lock of the table's record at `position` (1 the
  // first), as this process's own attempt to lock it tells (waiting up to 10 s for it).
  bool recordLockedElsewhere(const char* table, int position) {
    EXPECT_EQ(ZQE_OK, ZqeSetRetryPeriod(0));
    for (int tries = 0; tries < 100; ++tries) {
      hZqeCur cur = 0;
      if (ZqeOpenTable(db, Path(table).c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &cur)) return false;
      ZqeResult r = ZQE_OK;
      for (int n = 1; n < position && r == ZQE_OK; ++n) r = ZqeGetNextRecord(cur, ZQE_RLOCK_NONE, nullptr, nullptr);
      if (r == ZQE_OK) r = ZqeGetNextRecord(cur, ZQE_RLOCK_WRITE, nullptr, nullptr);
      if (r == ZQE_OK) ZqeReleaseRecordLock(cur, 1);
      ZqeCloseCursor(&cur);
      if (r == ZQE_LOCKED) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

const std::vector<std::string> kCustomers = {"1001|Harbour Supplies|Portsmouth", "1002|Linden Bakery|Leipzig",
                                             "1003|Northfield Tools|Aberdeen", "1004|Quayside Books|Bristol",
                                             "1005|Rowan & Daughters|York"};

// A master record without details (a new customer) is inserted and posted with F11, the form
// staying on it; then typed into again and posted with F11 once more. The second post once wrote
// a buffer that was already freed (the read of the customer's key values for its orders took the
// edit's place) and the program aborted, losing the edit.
TEST_F(ExampleOnTheDesktop, ANewCustomerPostedAndEditedAgainIsPostedTwiceAndTheProgramRunsOn) {
  xdesk_fixture::Started started;
  startCustomersForm(701, 750, started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  key(xid, XK_F9);
  key(xid, XK_Insert);
  type(xid, "1006");
  key(xid, XK_Tab);
  type(xid, "gamma ltd");
  key(xid, XK_Tab);
  type(xid, "leeds");
  key(xid, XK_F11);
  std::vector<std::string> expected = kCustomers;
  expected.push_back("1006|gamma ltd|leeds");
  EXPECT_EQ(expected, rowsOnceEqual("CUSTOMER.DB", "LAA", expected)) << readText(started.errors);
  // Back into Name (the form stayed on 1006), over both fields, and posted again.
  shiftTab(xid);
  type(xid, "zed");
  key(xid, XK_Tab);
  type(xid, "york");
  key(xid, XK_F11);
  expected.back() = "1006|zed|york";
  EXPECT_EQ(expected, rowsOnceEqual("CUSTOMER.DB", "LAA", expected)) << readText(started.errors);
  EXPECT_TRUE(running()) << readText(started.errors);
  EXPECT_TRUE(clean(started.errors)) << readText(started.errors);
  EXPECT_EQ(130u, rows("ORDERS.DB", "LLA").size()) << "the orders untouched";
}

// The totals script and a table window over TOTALS.DB in one desktop (one session). TOTALS.DB
// holds figures of an earlier run, one of a customer that is gone.
TEST_F(ExampleOnTheDesktop, TheTotalsScriptIsRefusedWhileTheTableWindowHoldsALockAndRefillsTheWindowAfter) {
  xdesk_fixture::Started started;
  startOverTotals({{"1001", "old figures", "9", "1"}, {"1099", "gone ltd", "1", "5"}}, started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  // Edit mode, the second row's Name typed over: the window holds that record's lock.
  const int nameX = 200, firstRowY = 120, secondRowY = 140;
  click(xid, nameX, secondRowY);
  key(xid, XK_F9);
  type(xid, "mine");
  EXPECT_TRUE(recordLockedElsewhere("TOTALS.DB", 2));

  // The script cannot empty the table: it says so, and nothing of the table changes (not even
  // the record before the one the window holds).
  openScript(xid, "totals.ssl");
  answer("Vandrel");
  const std::vector<std::string> before = {"1001|old figures|9", "1099|gone ltd|1"};
  EXPECT_EQ(before, rows("TOTALS.DB", "LAL"));
  EXPECT_EQ(0u, findWindow("Totals")) << "no totals were reported";
  // The window's edit posts as the user typed it.
  click(xid, nameX, firstRowY);
  const std::vector<std::string> posted = {"1001|old figures|9", "1099|mine|1"};
  EXPECT_EQ(posted, rowsOnceEqual("TOTALS.DB", "LAL", posted)) << readText(started.errors);

  // No lock held now (the window stays in edit mode): the script empties and refills the table.
  openScript(xid, "totals.ssl");
  answer("Totals");
  const std::vector<std::string> totals = {"1001|Harbour Supplies|27", "1002|Linden Bakery|25", "1003|Northfield Tools|28",
                                           "1004|Quayside Books|24", "1005|Rowan & Daughters|26"};
  EXPECT_EQ(totals, rowsOnceEqual("TOTALS.DB", "LAL", totals));
  // The window shows the new rows, five of them; what it posts lands on the row it shows.
  click(xid, nameX, secondRowY);
  EXPECT_NE(std::string::npos, countShown(started.folder, "5").find(" of 5")) << readText(started.folder + "/status.txt");
  type(xid, "bakers");
  click(xid, nameX, firstRowY);
  std::vector<std::string> edited = totals;
  edited[1] = "1002|bakers|25";
  EXPECT_EQ(edited, rowsOnceEqual("TOTALS.DB", "LAL", edited)) << readText(started.errors);
  EXPECT_TRUE(running()) << readText(started.errors);
  EXPECT_TRUE(clean(started.errors)) << readText(started.errors);
}

// Digits typed fast into a table window in edit mode: the first one locks the record, and the
// ones that come while the lock is being taken are typed into it too, none lost. The keys go
// out back to back, each press and release, without waiting for the program in between.
TEST_F(ExampleOnTheDesktop, KeysTypedWhileTheFirstKeyLocksTheRecordAllReachTheRecord) {
  xdesk_fixture::Started started;
  startOverTotals({{"1001", "first", "9", "1"}, {"1002", "second", "4", "5"}}, started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  const int nameX = 200, firstRowY = 120, secondRowY = 140;
  click(xid, nameX, secondRowY);
  key(xid, XK_F9);
  for (KeySym digit : {XK_3, XK_0, XK_7})
    for (bool down : {true, false}) testsupport::SendXKey(display, xid, digit, down, 0);
  settle(xid);
  EXPECT_TRUE(recordLockedElsewhere("TOTALS.DB", 2));
  click(xid, nameX, firstRowY);  // leaving the record posts it
  const std::vector<std::string> posted = {"1001|first|9", "1002|307|4"};
  EXPECT_EQ(posted, rowsOnceEqual("TOTALS.DB", "LAL", posted)) << readText(started.errors);
  EXPECT_TRUE(running()) << readText(started.errors);
  EXPECT_TRUE(clean(started.errors)) << readText(started.errors);
}

// The totals script refused while a table window of the same desktop holds a record's lock
// (the script's box answered): the status line then shows the window's state again, its record
// and edit mode with the record locked, not the desktop's idle text.
TEST_F(ExampleOnTheDesktop, TheStatusLineShowsTheTableWindowsStateAgainAfterTheScriptsBox) {
  xdesk_fixture::Started started;
  startOverTotals({{"1001", "first", "9", "1"}, {"1002", "second", "4", "5"}}, started, {work + "\\CUSTOMERS.fsl"});
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  click(xid, 200, 160);
  key(xid, XK_F9);
  type(xid, "mine");
  EXPECT_TRUE(recordLockedElsewhere("TOTALS.DB", 2));
  openScript(xid, "totals.ssl");
  answer("Vandrel");
  // The panes as the window left them: the record, "Edit " and "Locked " (areas 0 to 2).
  const xdesk_fixture::Picture after = keptShot(xid, started.width, started.height, "status-after-script-box");
  const RECT line{0, started.height - 26, started.width / 2, started.height - 4};
  const long shown = ink(after, line);
  EXPECT_GT(shown, 150) << "the panes' texts on the status line";
  EXPECT_NE(std::string::npos, statusSaying(started.folder, " of 2").find("Record 2 of 2"));
  EXPECT_TRUE(running()) << readText(started.errors);
}

}  // namespace examplewalk_x11_test
