// The file-object dialogs over a server alias, against a private PostgreSQL server started
// for the run: the table list stands for the folder and file lists, its kind box switches
// between the user's tables and all tables, and a table chosen in it ends the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coresvc/dbconfig.h"
#include "coresvc/fsselect.h"
#include "dbfixture.h"
#include "dbprompt.h"
#include "testsupport/pgserver.h"
#include "win32/commdlg.h"

namespace fcserver_test {

namespace ui = vrplat::uidriver;

pgtest::Server* gServer = nullptr;
bool gStarted = false;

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

class ServerTableList : public DbTest {
 protected:
  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    gStarted = gServer->Start() && gServer->Psql("vrtest", "create table customer (id int); create table orders (id int);", nullptr);
  }
  static void TearDownTestSuite() {
    delete gServer;
    gServer = nullptr;
  }
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(gStarted) << "the server table list needs a PostgreSQL server: " << gServer->error;
    StartOrFail();
    ui::Install();
    ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "PORT", std::to_string(gServer->port).c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest"));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "USER NAME", gServer->user));
    ui::AddDialogRule({"", IDD_VNM_DBINFO}, {ui::TypeInto(IDC_VNM_PASSEDIT, gServer->password), ui::PressButton(IDOK)});
  }
};

TEST_F(ServerTableList, AServerAliasShowsItsTablesAndATableChosenThereEndsTheDialog) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 1;
  fs->curKind = 1;
  fs->curPath = FSfindPath(fs, ":SRV:");
  ASSERT_GE(fs->curPath, 0);
  std::vector<std::string> kinds, userTables, allTables;
  bool foldersHidden = false;
  LONG kindAfter = 0;
  ui::AddDialogRule({"Select File", 0},
                    {ui::Run([&](HWND d) {
                       ui::Pump();
                       kinds = Items(ui::FindControl(d, 4029), true);
                       userTables = Items(ui::FindControl(d, 4002), false);
                       foldersHidden = !IsWindowVisible(GetDlgItem(d, lst2)) && !IsWindowVisible(GetDlgItem(d, edt1));
                       std::string png = std::string(getenv("VANDREL_HOME") ? getenv("VANDREL_HOME") : "/tmp") +
                                         "/table_list.png";
                       EXPECT_TRUE(ui::SavePng(d, png));
                       HWND kind = ui::FindControl(d, 4029);
                       SendMessageA(kind, CB_SETCURSEL, 1, 0);
                       SendMessageA(GetParent(kind), WM_COMMAND, MAKEWPARAM(4029, CBN_SELCHANGE), LPARAM(kind));
                       kindAfter = fs->curKind;
                       allTables = Items(ui::FindControl(d, 4002), false);
                       HWND list = ui::FindControl(d, 4002);
                       LRESULT at = SendMessageA(list, LB_FINDSTRING, WPARAM(-1), LPARAM("customer"));
                       SendMessageA(list, LB_SETSEL, TRUE, at);
                       SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(4002, LBN_SELCHANGE), LPARAM(list));
                       SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(4002, LBN_DBLCLK), LPARAM(list));
                     })},
                    true);
  EXPECT_EQ(1, FSfileSelect(desk->window(), fs));
  EXPECT_EQ((std::vector<std::string>{"User Tables", "All Tables"}), kinds);
  EXPECT_TRUE(foldersHidden);
  EXPECT_NE(userTables.end(), std::find(userTables.begin(), userTables.end(), "customer"));
  EXPECT_NE(userTables.end(), std::find(userTables.begin(), userTables.end(), "orders"));
  EXPECT_EQ(9, kindAfter) << "All Tables lists kind 9";
  EXPECT_GE(allTables.size(), userTables.size());
  EXPECT_STREQ(":SRV:customer", fs->fileName);
  FSdestroyFSinfo(fs);
}

}  // namespace fcserver_test

namespace fcserver_test {

TEST_F(ServerTableList, SavingOverAServerTableAsks) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 1;
  fs->curPath = FSfindPath(fs, ":SRV:");
  ui::AnswerMessageBox("already exists", "", IDNO);
  bool stayed = false;
  auto type = [](HWND d) {
    ui::Pump();
    SetWindowTextA(ui::FindControl(d, 4012), "customer");
  };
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
  for (const auto& box : vrplat::headless::TakeMessageBoxLog())
    asked += box.text.find("already exists. Overwrite?") != std::string::npos;
  EXPECT_EQ(2, asked);
  EXPECT_STREQ(":SRV:customer", fs->fileName);
  FSdestroyFSinfo(fs);
}

}  // namespace fcserver_test
