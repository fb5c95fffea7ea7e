// A server alias of the engine's PostgreSQL driver through the database services, against
// a private server started for the run: the alias is a server path, the open asks for the
// login once, a wrong password asks again, cancel answers "cancelled", and a server table
// opened by its alias path keeps the connection while its cursor lives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/dbconfig.h"
#include "dbfixture.h"
#include "dbprompt.h"
#include "testsupport/pgserver.h"

namespace ui = vrplat::uidriver;

namespace dbdialogs_test {  // the alias manager's steps (dbdialogs_test.cpp)
std::string TextOf(HWND dialog, int id);
ui::DialogStep Choose(const std::string& alias);
}  // namespace dbdialogs_test

namespace dbserver_test {

pgtest::Server* gServer = nullptr;
bool gStarted = false;

class ServerAlias : public DbTest {
 protected:
  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    gStarted = gServer->Start();
  }
  static void TearDownTestSuite() {
    delete gServer;
    gServer = nullptr;
  }
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(gStarted) << "the server alias tests need a PostgreSQL server: " << gServer->error;
    StartOrFail();
    ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "PORT", std::to_string(gServer->port).c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest"));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "USER NAME", gServer->user));
    prompts = 0;
  }
  // A login prompt answered with a password (or cancelled, for null).
  void AnswerLogin(const char* password) {
    std::vector<ui::DialogStep> steps = {ui::Run([this](HWND) { prompts++; })};
    if (password) {
      steps.push_back(ui::TypeInto(IDC_VNM_PASSEDIT, password));
      steps.push_back(ui::PressButton(IDOK));
    } else {
      steps.push_back(ui::PressButton(IDCANCEL));
    }
    ui::AddDialogRule({"", IDD_VNM_DBINFO}, steps, true);
  }
  int prompts = 0;
};

TEST_F(ServerAlias, IsAServerPathAndItsFullPathIsRefused) {
  EXPECT_NE(nullptr, VNMisServerPath(session, ":SRV:customer"));
  char name[] = ":SRV:customer", out[261];
  EXPECT_EQ(VNM_ALIAS_IS_SERVER, VNMfullPathname(session, name, out));
  EXPECT_STREQ(":SRV:customer", out);
}

TEST_F(ServerAlias, TheLoginIsAskedOnceAgainAfterAWrongPasswordAndCancelStops) {
  hZqeDb db = 0;
  AnswerLogin(gServer->password);
  ASSERT_EQ(0, VNMopenDatabase(session, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));
  EXPECT_EQ(1, prompts);
  EXPECT_NE(0u, db);
  VNMcloseDatabase(session, db);
  // The newest rule answers first: the wrong password, then the right one.
  prompts = 0;
  AnswerLogin(gServer->password);
  AnswerLogin("not the password");
  ASSERT_EQ(0, VNMopenDatabase(session, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));
  EXPECT_EQ(2, prompts);
  VNMcloseDatabase(session, db);
  prompts = 0;
  AnswerLogin(nullptr);
  EXPECT_EQ(VNM_OPEN_CANCELLED, VNMopenDatabase(session, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));
  EXPECT_EQ(1, prompts);
  EXPECT_EQ(0u, db);
}

TEST_F(ServerAlias, AServerTableOpensByItsAliasPath) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS customer; CREATE TABLE customer (id integer PRIMARY KEY, "
                                 "name varchar(30)); INSERT INTO customer VALUES (1, 'Ada'), (2, 'Bo'); "
                                 "SELECT 'ok'"));
  AnswerLogin(gServer->password);
  hZqeDb db = 0;
  hZqeCur cur = 0;
  ASSERT_EQ(0, VNMopenDBandTable(session, ":SRV:customer", nullptr, &db, &cur, 1));
  EXPECT_EQ(1, prompts);
  DWORD count = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetRecordCount(cur, &count));
  EXPECT_EQ(2u, count);
  ZqeCloseCursor(&cur);
  VNMcloseDatabase(session, db);
}

// The alias manager's Connect opens the alias's database on the server with the password
// typed in its row (a wrong one shows the server's refusal and connects nothing), holds it
// open, and Disconnect closes it: psql sees the connection come and go.
TEST_F(ServerAlias, TheAliasManagerConnectsAndDisconnectsTheServer) {
  auto connections = [] {
    return gServer->Query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'Vandrel'");
  };
  const std::string before = connections();
  std::string wrongStatus, rightStatus, whileConnected, afterDisconnect;
  bool openAfterWrong = true, openAfterRight = false, openAfterDisconnect = true;
  auto isOpen = [this] {
    VNMAlias* a = VNMfindDB(session, "SRV");
    return a && a->db != 0;
  };
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER},
                    {dbdialogs_test::Choose("SRV"), ui::TypeInto(IDC_VNM_AMPASSEDIT, "not the password"),
                     ui::PressButton(IDC_VNM_AMCONNECT), ui::Run([&](HWND d) {
                       wrongStatus = dbdialogs_test::TextOf(d, IDC_VNM_AMSTATUS);
                       openAfterWrong = isOpen();
                     }),
                     ui::TypeInto(IDC_VNM_AMPASSEDIT, gServer->password), ui::PressButton(IDC_VNM_AMCONNECT),
                     ui::Run([&](HWND d) {
                       rightStatus = dbdialogs_test::TextOf(d, IDC_VNM_AMSTATUS);
                       openAfterRight = isOpen();
                       whileConnected = connections();
                     }),
                     ui::PressButton(IDC_VNM_AMDISCONNECT), ui::Run([&](HWND) {
                       openAfterDisconnect = isOpen();
                       afterDisconnect = connections();
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  VNMdbDlg(session);
  EXPECT_FALSE(openAfterWrong);
  EXPECT_NE("", wrongStatus);
  EXPECT_EQ(std::string::npos, wrongStatus.find("not the password")) << wrongStatus;
  EXPECT_TRUE(openAfterRight);
  EXPECT_NE(wrongStatus, rightStatus);
  EXPECT_EQ(std::to_string(std::stoi(before) + 1), whileConnected);
  EXPECT_FALSE(openAfterDisconnect);
  EXPECT_EQ(before, afterDisconnect);
}

}  // namespace dbserver_test
