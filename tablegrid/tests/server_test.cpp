// The table view over a table of a private PostgreSQL server started for the run, through a
// server alias of the session: the status line counts its records as over a native table.
#include <algorithm>

#include "coresvc/dbconfig.h"
#include "testsupport/pgserver.h"
#include "tgfixture.h"

namespace server_test {

using tablegrid::TVWindow;

pgtest::Server* gServer = nullptr;
bool gStarted = false;

class ServerView : public ViewTest {
 protected:
  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    gStarted = gServer->Start();
  }
  static void TearDownTestSuite() {
    delete gServer;  // stops the server, also after failed tests
    gServer = nullptr;
  }
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(gStarted) << "the server view tests need a PostgreSQL server: " << gServer->error;
    ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "PORT", std::to_string(gServer->port).c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest"));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "USER NAME", gServer->user));
    // The user has logged in: the alias's database is open for the view.
    ASSERT_EQ(0, VNMopenDBextended(session, "SRV", "PGSQL", 0, 0, gServer->password, 0, nullptr, nullptr, &server));
  }
  void TearDown() override {
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
    windows.clear();
    if (server) VNMcloseDatabase(session, server);
    ViewTest::TearDown();
  }
  // A desktop table window over a table: the view fills the active MDI child, so it writes the
  // status line.
  TVWindow* OpenOnDesk(const char* table) {
    HWND frame = desk->addChild("table");
    desk->setActiveChild(frame);
    HWND w = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | TV_STYLE_WINDOW, 0, 0, 500, 200, frame,
                             (HMENU)7, nullptr, nullptr);
    windows.push_back(w);
    TableViewBind b{};
    b.tableName = table;
    EXPECT_EQ(0, SendMessageA(w, TVM_BIND, (WPARAM)desk->window(), (LPARAM)&b));
    SetFocus(w);
    return tablegrid::ViewOf(w);
  }
  // The record status last written to the status line's first pane.
  std::string RecordStatus() {
    std::string last;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (m.wParam == 1 && m.text.compare(0, 6, "Record") == 0) last = m.text;
    return last;
  }
  hZqeDb server = 0;
};

// "Record N of M": M is the server's count, and a refresh counts the rows other users added.
TEST_F(ServerView, TheStatusLineCountsTheServerTablesRecords) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS stock; CREATE TABLE stock (id integer PRIMARY KEY, name "
                                 "varchar(20)); INSERT INTO stock SELECT g, 'n' || g FROM generate_series(1, 5) g; "
                                 "SELECT 'ok'"));
  TVWindow* v = OpenOnDesk(":SRV:stock");
  ASSERT_NE(nullptr, v);
  desk->take(WM_SETSTATUS);
  tablegrid::ShowRecordStatus(v);
  EXPECT_EQ("Record 1 of 5", RecordStatus());
  ASSERT_EQ(0, tablegrid::GoToRecordNumber(v, 3));
  tablegrid::ShowRecordStatus(v);
  EXPECT_EQ("Record 3 of 5", RecordStatus());
  ASSERT_EQ("ok", gServer->Query("INSERT INTO stock VALUES (6, 'n6'), (7, 'n7'); SELECT 'ok'"));
  SendMessageA(v->window, TVM_REFRESH, 0, 0);
  tablegrid::ShowRecordStatus(v);
  EXPECT_EQ("Record 3 of 7", RecordStatus());
}

}  // namespace server_test
