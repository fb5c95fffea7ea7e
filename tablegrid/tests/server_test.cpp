// The table view over a table of a private PostgreSQL server started for the run, through a
// server alias of the session: the status line counts its records as over a native table.
#include <algorithm>

#include <libpq-fe.h>

#include "coresvc/dbconfig.h"
#include "coresvc/dberrtext.h"
#include "testsupport/pgserver.h"
#include "tgedit.h"
#include "tgfixture.h"

namespace server_test {

using tablegrid::TVWindow;
namespace ui = vrplat::uidriver;

pgtest::Server* gServer = nullptr;
bool gStarted = false;

// Another desktop's connection to the test database, named as the engine names its own.
struct OtherDesktop {
  PGconn* conn = nullptr;
  explicit OtherDesktop(const std::string& user) {
    const std::string app = "Vandrel (" + user + ")", port = std::to_string(gServer->port);
    const char* keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
    const char* vals[] = {gServer->socketDir.c_str(), port.c_str(), "vrtest", gServer->user, gServer->password,
                          app.c_str(), nullptr};
    conn = PQconnectdbParams(keys, vals, 0);
  }
  ~OtherDesktop() { PQfinish(conn); }
  // Runs SQL; true when it went through.
  bool Run(const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    PQclear(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  }
};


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
    VNMregisterEngineErr(desk->window());  // the desktop's texts of the engine's codes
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

// A row another desktop holds: the message box, then the engine's text naming the user of
// the session that holds that row, not one that holds another row of the table longer.
TEST_F(ServerView, ARowHeldByAnotherDesktopNamesItsHolder) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS held; CREATE TABLE held (id integer PRIMARY KEY, name "
                                 "varchar(20)); INSERT INTO held SELECT g, 'n' || g FROM generate_series(1, 3) g; "
                                 "SELECT 'ok'"));
  OtherDesktop early("Early Bird"), holder("Bob Holder");
  ASSERT_EQ(CONNECTION_OK, PQstatus(early.conn)) << PQerrorMessage(early.conn);
  ASSERT_EQ(CONNECTION_OK, PQstatus(holder.conn)) << PQerrorMessage(holder.conn);
  // The first began earlier and holds row 2; the second holds row 1.
  ASSERT_TRUE(early.Run("BEGIN; SELECT 1 FROM held WHERE id = 2 FOR UPDATE"));
  ASSERT_TRUE(holder.Run("BEGIN; SELECT 1 FROM held WHERE id = 1 FOR UPDATE"));
  TVWindow* v = OpenOnDesk(":SRV:held");
  ASSERT_NE(nullptr, v);
  vrplat::headless::TakeMessageBoxLog();
  std::string reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    reported = text;
                                  }),
                                  ui::PressButton(IDOK)});
  tablegrid::BeginEdit(v);
  // While the box is up its loop repaints the window, reading the record again.
  vrplat::headless::WhileMessageBoxOpen([v] { tablegrid::Engine().getRecord(v->cursor, 0, v->record, nullptr); });
  EXPECT_EQ(ZQE_LOCKED, tablegrid::LockRecord(v));
  vrplat::headless::WhileMessageBoxOpen(nullptr);
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Unable to edit record. Record is probably locked by another user.", boxes[0].text);
  EXPECT_NE(std::string::npos, reported.find("Bob Holder")) << reported;
  EXPECT_EQ(std::string::npos, reported.find("Early Bird")) << reported;
  EXPECT_EQ(nullptr, v->pendingRecord);
  // Once the holder lets go the record is the user's.
  ASSERT_TRUE(holder.Run("ROLLBACK"));
  EXPECT_EQ(0, tablegrid::LockRecord(v));
  EXPECT_NE(nullptr, v->pendingRecord);
}

}  // namespace server_test
