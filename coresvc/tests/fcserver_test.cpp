// The file-object dialogs over a server alias, against a private PostgreSQL server started
// for the run: the table list stands for the folder and file lists, its kind box switches
// between the user's tables and all tables, and a table chosen in it ends the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coresvc/dbconfig.h"
#include "coresvc/dberrtext.h"
#include "coresvc/fsselect.h"
#include "dbfixture.h"
#include "dbprompt.h"
#include "testsupport/droptarget.h"
#include "testsupport/pgserver.h"
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/oledrag.h"
#include "win32/shellapi.h"

namespace fcserver_test {

namespace ui = vrplat::uidriver;

// Made once for the whole suite and shared by its tests; the static suite functions create and
// delete it.
pgtest::Server* gServer = nullptr;
// Carries the outcome of the suite's set-up to SetUp, which checks it before each test.
bool gStarted = false;

// Returns the items' texts up to the first tab: "orders\tx" would give "orders". Without a tab,
// find returns npos and substr keeps the whole text.
std::vector<std::string> Items(HWND w, bool combo) {
  std::vector<std::string> out;
  for (LRESULT i = 0; i < SendMessageA(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0); i++) {
    char text[300] = {};
    SendMessageA(w, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    std::string s = text;
    out.push_back(s.substr(0, s.find('\t')));
  }
  return out;
}

std::vector<std::string> ViewItems(HWND view) {
  std::vector<std::string> out;
  for (LRESULT i = 0; i < SendMessageA(view, LVM_GETITEMCOUNT, 0, 0); i++) {
    char text[300] = {};
    // Zeroed, so the subitem is 0 and the text of the first column is fetched. The view writes it
    // into the buffer named here.
    LVITEMA lv{};
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    SendMessageA(view, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&lv));
    out.push_back(text);
  }
  return out;
}

// Gives a point in the view's client coordinates, packed the way mouse messages carry it. An item
// spanning 0 to 100 across and 20 to 36 down gives 50, 28.
LPARAM ItemCentre(HWND view, int index) {
  RECT r{};
  // LVM_GETITEMRECT reads the wanted kind of rectangle from left before it overwrites the
  // structure, so this must be set before the message is sent.
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}


// Fixture for tests against tables on a live server. The server and its two tables last for the
// whole suite, while the alias SRV and the rule for the password are set up anew for each test.
class ServerTableList : public DbTest {
 protected:
  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    // The tables are created only once the server is up, and the flag is true only if both steps
    // succeed.
    gStarted = gServer->Start() && gServer->Psql("vrtest", "create table customer (id int); create table orders (id int);", nullptr);
  }
  static void TearDownTestSuite() {
    delete gServer;
    gServer = nullptr;
  }
  void SetUp() override {
    DbTest::SetUp();
    // Without a server the tests fail with the server's own error text rather than being skipped.
    // gtest does not run a test's body after a fatal failure in SetUp.
    ASSERT_TRUE(gStarted) << "the server table list needs a PostgreSQL server: " << gServer->error;
    StartOrFail();
    ui::Install();
    ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
    // PostgreSQL clients accept a socket directory in place of a host name; the port then picks
    // the socket within it.
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "PORT", std::to_string(gServer->port).c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest"));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "USER NAME", gServer->user));
    // Answers the password prompt. It has to be in place before a test first reaches the alias,
    // because the prompt is a dialog of its own and the tests' rules cover only the file dialogs.
    ui::AddDialogRule({"", IDD_VNM_DBINFO}, {ui::TypeInto(IDC_VNM_PASSEDIT, gServer->password), ui::PressButton(IDOK)});
  }
  // A table dialog's record standing on the alias SRV, tables listed; null when it cannot.
  FSINFO* OnServerAlias() {
    FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
    if (!fs) return nullptr;
    fs->types[0] = 1;
    fs->curKind = 1;
    // A negative index means the alias was not found. The record is then destroyed here and null
    // returned; otherwise the caller owns it.
    fs->curPath = FSfindPath(fs, ":SRV:");
    if (fs->curPath >= 0) return fs;
    FSdestroyFSinfo(fs);
    return nullptr;
  }
};

// Explorer-style dialogs show the tables in the list view, old-style ones in the list box.
struct TableListView {
  HWND control;
  // Chooses the messages used below and must match the kind of control, since list views and list
  // boxes do not understand each other's.
  bool view;
  std::vector<std::string> items() const { return view ? ViewItems(control) : Items(control, false); }
  // Picks the table as a user would, by selecting it and then double-clicking, which ends the
  // dialog. The name must be in the list.
  void choose(const std::string& name) const {
    if (view) {
      std::vector<std::string> all = items();
      int at = int(std::find(all.begin(), all.end(), name) - all.begin());
      LVITEMA lv{};
      // The mask says which state bits the message may change; state gives their new values.
      lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      lv.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(control, LVM_SETITEMSTATE, WPARAM(at), reinterpret_cast<LPARAM>(&lv));
      SendMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, ItemCentre(control, at));
    } else {
      // Matches the start of an item, searching from the top. Items may carry more text after a
      // tab, as Items allows for, and an exact search for the bare name would miss those.
      LRESULT at = SendMessageA(control, LB_FINDSTRING, WPARAM(-1), LPARAM(name.c_str()));
      SendMessageA(control, LB_SETCURSEL, WPARAM(at), 0);
      // LB_SETCURSEL sends no notice to the parent, so the selection change and the double click
      // are reported by hand, in the order a user would cause them.
      SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(4002, LBN_SELCHANGE), LPARAM(control));
      SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(4002, LBN_DBLCLK), LPARAM(control));
    }
  }
};

TEST_F(ServerTableList, AServerAliasShowsItsTablesAndATableChosenThereEndsTheDialog) {
  // Both looks run through the same checks, each with a record of its own.
  for (int shell : {1, 0}) {
    SCOPED_TRACE(shell ? "Explorer-style" : "old-style");
    SetNewShell(shell);
    FSINFO* fs = OnServerAlias();
    ASSERT_NE(nullptr, fs);
    std::vector<std::string> kinds, userTables, allTables;
    bool foldersHidden = false, listShown = false;
    LONG kindAfter = 0;
    std::string edited;
    ui::AddDialogRule({"Select File", 0},
                      {ui::Run([&](HWND d) {
                         ui::Pump();
                         // The Explorer-style dialog has 24812 and the old-style one 4002; the
                         // other lookup must come back null.
                         HWND view = ui::FindControl(d, 24812), box = ui::FindControl(d, 4002);
                         TableListView list{shell ? view : box, shell != 0};
                         EXPECT_TRUE(shell ? view && !box : box && !view) << "one table list for the look";
                         // Leaves the step before a null window is used. listShown then stays
                         // false, so the checks after the dialog fail as well.
                         if (!list.control) return;
                         listShown = IsWindowVisible(list.control);
                         kinds = Items(ui::FindControl(d, 4029), true);
                         userTables = list.items();
                         foldersHidden = !IsWindowVisible(GetDlgItem(d, lst2)) && !IsWindowVisible(GetDlgItem(d, edt1));
                         if (shell) {
                           std::string png = std::string(getenv("VANDREL_HOME") ? getenv("VANDREL_HOME") : "/tmp") +
                                             "/table_list.png";
                           EXPECT_TRUE(ui::SavePng(d, png));
                         }
                         HWND kind = ui::FindControl(d, 4029);
                         SendMessageA(kind, CB_SETCURSEL, 1, 0);
                         // CB_SETCURSEL does not notify the parent either, and without this notice
                         // the list would not be filled for the new kind.
                         SendMessageA(GetParent(kind), WM_COMMAND, MAKEWPARAM(4029, CBN_SELCHANGE), LPARAM(kind));
                         // Read while the dialog is open: switching the kind writes to the
                         // caller's record at once, not only on OK.
                         kindAfter = fs->curKind;
                         allTables = list.items();
                         // Ends the dialog, so both lists are read before it. The name field can
                         // still be read afterwards because the step is running and FSfileSelect
                         // has not yet returned.
                         list.choose("customer");
                         char name[64] = {};
                         GetWindowTextA(ui::FindControl(d, 4007), name, sizeof name);
                         edited = name;
                       })},
                      true);
    EXPECT_EQ(1, FSfileSelect(desk->window(), fs));
    EXPECT_TRUE(listShown);
    EXPECT_EQ((std::vector<std::string>{"User Tables", "All Tables"}), kinds);
    EXPECT_TRUE(foldersHidden);
    EXPECT_NE(userTables.end(), std::find(userTables.begin(), userTables.end(), "customer"));
    EXPECT_NE(userTables.end(), std::find(userTables.begin(), userTables.end(), "orders"));
    EXPECT_TRUE(std::is_sorted(userTables.begin(), userTables.end()));
    EXPECT_EQ(9, kindAfter) << "All Tables lists kind 9";
    // All Tables may add others to the user's own but must not show fewer.
    EXPECT_GE(allTables.size(), userTables.size());
    EXPECT_EQ("customer", edited) << "the chosen table goes to the name";
    EXPECT_STREQ(":SRV:customer", fs->fileName);
    FSdestroyFSinfo(fs);
  }
  SetNewShell(1);
}

// A name typed on a server alias is one of its tables: one that is not there is reported and
// the dialog stays on the alias with the name as typed; OK with no name says so; the table
// then chosen in the list is the server's.
TEST_F(ServerTableList, AnUnknownTableOrNoNameIsReportedAndTheDialogStaysOnTheAlias) {
  VNMregisterEngineErr(desk->window());
  for (int shell : {1, 0}) {
    SCOPED_TRACE(shell ? "Explorer-style" : "old-style");
    SetNewShell(shell);
    FSINFO* fs = OnServerAlias();
    ASSERT_NE(nullptr, fs);
    std::vector<std::string> reports;
    // The same rule answers both reports, in the order they appear: first the unknown table, then
    // the missing name. The text is read before OK closes the report.
    ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) { char text[512] = {};
                                      GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                      reports.push_back(text); }),
                                    ui::PressButton(IDOK)});
    std::string nameAfter, pathAfter;
    ui::AddDialogRule({"Select File", 0},
                      {ui::Run([&](HWND d) {
                         ui::Pump();
                         HWND name = ui::FindControl(d, 4007);
                         SetWindowTextA(name, "NOSUCH");
                         // Passes the change on to the dialog that holds the name field, so that
                         // OK works with the new text.
                         SendMessageA(GetParent(name), WM_COMMAND, MAKEWPARAM(4007, EN_CHANGE), LPARAM(name));
                         // OK is sent from within the step instead of as a rule step of its own,
                         // so that the name and the path can be read between the first OK and the
                         // second.
                         SendMessageA(d, WM_COMMAND, IDOK, 0);
                         ui::Pump();
                         char text[64] = {};
                         GetWindowTextA(name, text, sizeof text);
                         nameAfter = text;
                         // A negative index gives an empty text, which fails the comparison with
                         // ":SRV:" instead of reading outside the paths.
                         pathAfter = fs->curPath >= 0 ? fs->paths[fs->curPath].path : "";
                         SetWindowTextA(name, "");
                         SendMessageA(GetParent(name), WM_COMMAND, MAKEWPARAM(4007, EN_CHANGE), LPARAM(name));
                         SendMessageA(d, WM_COMMAND, IDOK, 0);
                         ui::Pump();
                         HWND view = ui::FindControl(d, 24812), box = ui::FindControl(d, 4002);
                         // Shows that the dialog still works after two refusals: the choice in the
                         // list ends it with 1.
                         TableListView{shell ? view : box, shell != 0}.choose("customer");
                       })},
                      true);
    EXPECT_EQ(1, FSfileSelect(desk->window(), fs));
    // An ASSERT, since the next lines read both entries.
    ASSERT_EQ(2u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("Could not find requested file.")) << reports[0];
    EXPECT_NE(std::string::npos, reports[1].find("No file name was specified.")) << reports[1];
    EXPECT_EQ("NOSUCH", nameAfter);
    EXPECT_EQ(":SRV:", pathAfter);
    EXPECT_STREQ(":SRV:customer", fs->fileName);
    FSdestroyFSinfo(fs);
  }
  SetNewShell(1);
}

TEST_F(ServerTableList, ATableDraggedOutOfTheListReachesTheTargetUnderTheMouse) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 1;
  fs->curKind = 1;
  fs->curPath = FSfindPath(fs, ":SRV:");
  NameTarget target;
  ui::AddDialogRule({"Select File", 0},
                    {ui::Run([&](HWND d) {
                       ui::Pump();
                       HWND view = ui::FindControl(d, 24812);
                       ASSERT_NE(nullptr, view);
                       std::vector<std::string> all = ViewItems(view);
                       int at = int(std::find(all.begin(), all.end(), "orders") - all.begin());
                       // When the name is absent, find returns the end and the index equals the
                       // size; this stops the step before an item that does not exist is pressed.
                       ASSERT_LT(size_t(at), all.size());
                       // A topmost window of 80 by 80, so that nothing covers it and the point 10,
                       // 10 used below lies inside it.
                       HWND w = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 600, 500, 80, 80,
                                                nullptr, nullptr, nullptr, nullptr);
                       ASSERT_EQ(S_OK, RegisterDragDrop(w, &target));
                       LPARAM press = ItemCentre(view, at);
                       SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, press);
                       // Posted before the drag starts, because the move that starts it does not
                       // return until the drag is over. These two messages wait in the queue and
                       // then drive the drag's own loop: the first moves over the target, the
                       // second drops.
                       PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10));
                       PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
                       // Twelve pixels each way is past the usual system drag threshold, so the
                       // press turns into a drag.
                       SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(LOWORD(press) + 12, HIWORD(press) + 12));
                       // The drop is done once the move has returned. The target is withdrawn
                       // while its window still exists, and before the local object goes out of
                       // scope.
                       RevokeDragDrop(w);
                       DestroyWindow(w);
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  // Dragging a table out does not end the dialog; Cancel does, hence 0.
  EXPECT_EQ(0, FSfileSelect(desk->window(), fs));
  EXPECT_EQ("orders", target.name);
  FSdestroyFSinfo(fs);
}

}  // namespace fcserver_test

namespace fcserver_test {

TEST_F(ServerTableList, SavingOverAServerTableAsks) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 1;
  fs->curPath = FSfindPath(fs, ":SRV:");
  // The answer to the first overwrite question. It is replaced by Yes from inside the dialog's
  // steps, after the first refusal has been seen.
  ui::AnswerMessageBox("already exists", "", IDNO);
  bool stayed = false;
  // Used for both attempts. The save dialog takes its name in control 4012, not in the 4007 of the
  // select dialog.
  auto type = [](HWND d) {
    ui::Pump();
    SetWindowTextA(ui::FindControl(d, 4012), "customer");
  };
  // The first OK brings the question, which is answered No, and the dialog must still be visible.
  // The name is then typed again and the second OK is answered Yes.
  ui::AddDialogRule({"Save Table As", 0},
                    {ui::Run(type), ui::PressButton(IDOK), ui::Run([&](HWND d) {
                       ui::Pump();
                       stayed = IsWindowVisible(d);
                       ui::AnswerMessageBox("already exists", "", IDYES);
                     }),
                     ui::Run(type), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, FStableSave(desk->window(), fs, nullptr, nullptr));
  EXPECT_TRUE(stayed) << "No keeps the dialog";
  int asked = 0;
  // Each box whose text holds the question adds 1. Two in all shows that the second OK asked again
  // instead of remembering the first answer.
  for (const auto& box : vrplat::headless::TakeMessageBoxLog())
    asked += box.text.find("already exists. Overwrite?") != std::string::npos;
  EXPECT_EQ(2, asked);
  EXPECT_STREQ(":SRV:customer", fs->fileName);
  FSdestroyFSinfo(fs);
}

}  // namespace fcserver_test
