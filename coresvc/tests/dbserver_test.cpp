// A server alias of the engine's PostgreSQL driver through the database services, against
// a private server started for the run: the alias is a server path, the open asks for the
// login once, a wrong password asks again, cancel answers "cancelled", and a server table
// opened by its alias path keeps the connection while its cursor lives.
#include <gtest/gtest.h>

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbconfig.h"
#include "coresvc/dberrtext.h"
#include "coresvc/tablelink.h"
#include "dbfixture.h"
#include "dbprompt.h"
#include "testsupport/pgserver.h"

namespace ui = vrplat::uidriver;

namespace dbdialogs_test {  // the alias manager's steps (dbdialogs_test.cpp)
std::string TextOf(HWND dialog, int id);
ui::DialogStep Choose(const std::string& alias);
}  // namespace dbdialogs_test

namespace dbserver_test {

const int kErrorReport = 24900, kErrorReportText = 24901;  // the error stack's report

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
    AddServerAlias(session);
    prompts = 0;
  }
  // The alias "SRV" of the private server in a session (made again where a session started
  // later finds it among the engine's aliases).
  static void AddServerAlias(VNMSession* s) {
    if (VNMAlias* known = VNMfindDB(s, "SRV")) VNMremoveAlias(s, known);
    ASSERT_NE(nullptr, VNMaddAlias(s, "SRV", "PGSQL", ""));
    ASSERT_EQ(0, VNMsetDBparam(s, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
    ASSERT_EQ(0, VNMsetDBparam(s, "SRV", "PORT", std::to_string(gServer->port).c_str()));
    ASSERT_EQ(0, VNMsetDBparam(s, "SRV", "DATABASE NAME", "vrtest"));
    ASSERT_EQ(0, VNMsetDBparam(s, "SRV", "USER NAME", gServer->user));
  }
  // The program's connections to the server; a connection just closed may take its server
  // process a moment to end, so a count other than the one looked for is asked again a while.
  static std::string Connections(const std::string& want = "") {
    std::string n;
    for (int i = 0; i < 100; i++) {
      n = gServer->Query("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'Vandrel (%'");
      if (want.empty() || n == want) break;
      usleep(20000);
    }
    return n;
  }
  static std::string Plus(const std::string& n, int k) { return std::to_string(std::stoi(n) + k); }
  static std::string LocksOn(const char* table) {
    return gServer->Query(std::string("SELECT coalesce(string_agg(mode, ',' ORDER BY mode), '-') FROM pg_locks "
                                      "WHERE relation = '") + table + "'::regclass AND granted");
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
  // The newest rule answers first: the wrong password, then the right one; between them the
  // error report shows why the first was refused, without the password.
  prompts = 0;
  AnswerLogin(gServer->password);
  AnswerLogin("not the password");
  VNMregisterEngineErr(desk->window());  // the desktop's texts of the engine's codes
  std::string shown;
  int promptsBeforeReport = -1;
  ui::AddDialogRule({"", kErrorReport}, {ui::Run([&](HWND d) {
                                           shown = dbdialogs_test::TextOf(d, kErrorReportText);
                                           promptsBeforeReport = prompts;
                                         }),
                                         ui::PressButton(IDOK)});
  ASSERT_EQ(0, VNMopenDatabase(session, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));
  EXPECT_EQ(2, prompts);
  EXPECT_EQ(1, promptsBeforeReport);
  // The server's reason, whole, however long the server's path.
  EXPECT_NE(std::string::npos, shown.find("password authentication failed for user \"" + std::string(gServer->user) + "\""))
      << shown;
  EXPECT_EQ(std::string::npos, shown.find("not the password")) << shown;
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

// A table link on a server table holds the server's database open beyond the link: closing
// the link leaves the connection (and its login) for the next table.
TEST_F(ServerAlias, ATableLinkHoldsTheServersDatabase) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS customer; CREATE TABLE customer (id integer PRIMARY KEY, "
                                 "name varchar(30)); INSERT INTO customer VALUES (1, 'Ada'); SELECT 'ok'"));
  AnswerLogin(gServer->password);
  TableLink* link = FMcreateTableLink(session, ":SRV:customer");
  ASSERT_NE(nullptr, link);
  ASSERT_EQ(0, FMopenTable(link, 0));
  EXPECT_EQ(1, prompts);
  VNMAlias* srv = VNMfindDB(session, "SRV");
  ASSERT_NE(nullptr, srv);
  EXPECT_EQ(2, srv->openCount);
  EXPECT_EQ(DWORD(VNMA_HELD_OPEN), srv->flags & VNMA_HELD_OPEN);
  hZqeDb db = link->database;
  TLfreeTableLink(link);
  EXPECT_EQ(1, srv->openCount);
  EXPECT_NE(0u, srv->db);
  // A second link opens on the held connection without asking again.
  link = FMcreateTableLink(session, ":SRV:customer");
  ASSERT_EQ(0, FMopenTable(link, 0));
  EXPECT_EQ(1, prompts);
  EXPECT_EQ(db, link->database);
  TLfreeTableLink(link);
  VNMcloseDatabase(session, db);
  EXPECT_EQ(0, srv->openCount);
}

// The alias manager's Connect opens the alias's database on the server with the password
// typed in its row (a wrong one shows the server's refusal and connects nothing), holds it
// open, and Disconnect closes it: psql sees the connection come and go.
TEST_F(ServerAlias, TheAliasManagerConnectsAndDisconnectsTheServer) {
  auto connections = [] {
    return gServer->Query("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'Vandrel (%'");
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

// A session's table locks on a server table are the server's: the first lock logs in to the
// alias once and keeps the connection while the session holds the table; a second session
// (its own connection) is refused while they stand, keeps no lock record for the refusal,
// and its connection ends with the session; releasing the locks gives the table and the
// connection back.
TEST_F(ServerAlias, ASessionsTableLocksAreTheServersAndEndWithIt) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS held; CREATE TABLE held (id integer PRIMARY KEY); "
                                 "SELECT 'ok'"));
  const std::string before = Connections();
  AnswerLogin(gServer->password);
  ASSERT_EQ(0, VNMlockTable(session, ":SRV:held", "tag", 2, 1));
  EXPECT_EQ(1, prompts);
  EXPECT_EQ("ShareLock", LocksOn("held"));
  // Read to write: the write lock is had before the read lock is given up.
  ASSERT_EQ(0, VNMlockTable(session, ":srv:HELD", nullptr, 1, 1));
  LONG type = 0;
  ASSERT_EQ(0, VNMtableLockType(session, ":SRV:held", &type));
  EXPECT_EQ(1, type);
  EXPECT_NE(std::string::npos, LocksOn("held").find("ExclusiveLock"));
  EXPECT_EQ(Plus(before, 1), Connections(Plus(before, 1)));

  VNMSession* other = VNMnewSession("other", 0, desk->window());
  ASSERT_NE(nullptr, other);
  AddServerAlias(other);
  EXPECT_EQ(0, VNMgetRetryPeriod(other));
  AnswerLogin(gServer->password);
  EXPECT_EQ(ZQE_LOCKED, VNMlockTable(other, ":SRV:held", nullptr, 2, 1));
  AnswerLogin(gServer->password);
  EXPECT_EQ(ZQE_TABLEINUSE, VNMlockTable(other, ":SRV:held", nullptr, 4, 1));
  EXPECT_EQ(VNM_INVALID_TABLE, VNMtableLockType(other, ":SRV:held", &type));
  EXPECT_EQ(0, type);
  EXPECT_EQ(3, prompts);  // each attempt of the other session logged in for itself
  EXPECT_EQ(Plus(before, 1), Connections(Plus(before, 1)));  // and let go again

  // Held exclusively: the table open alone is the lock; given up with the session's locks.
  ASSERT_EQ(0, VNMlockTable(session, ":SRV:held", nullptr, 0, 1));
  EXPECT_EQ("-", LocksOn("held"));
  EXPECT_EQ(before, Connections(before));
  AnswerLogin(gServer->password);
  ASSERT_EQ(0, VNMlockTable(session, ":SRV:held", nullptr, 5, 1));
  ASSERT_EQ(0, VNMtableLockType(session, ":SRV:held", &type));
  EXPECT_EQ(4, type);
  EXPECT_EQ("AccessExclusiveLock", LocksOn("held"));
  ASSERT_EQ(0, VNMlockTable(other, ":SRV:held", nullptr, 0, 1));  // no record: nothing to do
  AnswerLogin(gServer->password);
  EXPECT_EQ(ZQE_TABLEINUSE, VNMlockTable(other, ":SRV:held", nullptr, 4, 1));
  VNMfreeAllTables(session);
  EXPECT_EQ("-", LocksOn("held"));
  AnswerLogin(gServer->password);
  ASSERT_EQ(0, VNMlockTable(other, ":SRV:held", nullptr, 3, 1));
  EXPECT_EQ(6, prompts);
  EXPECT_EQ(Plus(before, 1), Connections(Plus(before, 1)));
  VNMfreeSession(other);
  EXPECT_EQ(before, Connections(before));
}

// A session started later takes the server alias from the engine's configuration with its
// driver's parameters: it sets them and opens the server with them.
TEST_F(ServerAlias, ASessionStartedLaterHasTheAliasesParameters) {
  hZqeDb db = 0;
  AnswerLogin(gServer->password);
  ASSERT_EQ(0, VNMopenDatabase(session, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));  // the engine knows the alias now
  VNMcloseDatabase(session, db);
  prompts = 0;
  VNMSession* other = VNMnewSession("later", 0, desk->window());
  ASSERT_NE(nullptr, other);
  VNMAlias* a = VNMfindDB(other, "SRV");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(9, a->paramCount);  // the driver's, with the values the first session gave
  char value[VNM_PARAM_VALUE + 1] = "";
  VNMgetNamedParam(a->paramDescs, a->paramValues, a->paramCount, "SERVER NAME", value, VNM_PARAM_VALUE);
  EXPECT_EQ(gServer->socketDir, value);
  EXPECT_EQ(0, VNMsetDBparam(other, "SRV", "PORT", "1"));
  EXPECT_EQ(0, VNMsetDBparam(other, "SRV", "PORT", std::to_string(gServer->port).c_str()));
  EXPECT_EQ(VNM_INVALID_ARGUMENT, VNMsetDBparam(other, "SRV", "NO SUCH PARAMETER", "x"));
  AnswerLogin(gServer->password);
  ASSERT_EQ(0, VNMopenDatabase(other, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));
  EXPECT_EQ(1, prompts);
  VNMcloseDatabase(other, db);
  VNMfreeSession(other);
}

// The files under a folder (walked to every depth) that hold `secret` as bytes.
std::vector<std::string>* gHolders = nullptr;
std::string gSecret;
int CheckFile(const char* path, const struct stat*, int kind, struct FTW*) {
  if (kind != FTW_F) return 0;
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  if (text.find(gSecret) != std::string::npos) gHolders->push_back(path);
  return 0;
}
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& secret) {
  std::vector<std::string> holders;
  gHolders = &holders;
  gSecret = secret;
  nftw(folder.c_str(), CheckFile, 16, FTW_PHYS);
  gHolders = nullptr;
  return holders;
}

// A server alias's passwords, the right one and a wrong one, given at the login prompt and
// as the open's parameter: after the opens and the refusals (with their error reports) and
// the configuration saved, no file of the program's home or folders holds either, and no
// entry of the error stack names them.
TEST_F(ServerAlias, ItsPasswordsReachNoFileAndNoErrorEntry) {
  const std::string right = gServer->password, wrong = "wr0ng;Pass word";
  std::vector<std::string> reported;  // the report's text and every entry of the stack under it
  int reports = 0;
  auto takeReport = [&](HWND d) {
    reports++;
    reported.push_back(dbdialogs_test::TextOf(d, kErrorReportText));
    for (LONG i = 0; i < app->errorStack.count; i++)
      if (const char* text = app->errorStack.entries[i].text) reported.push_back(text);
  };
  VNMregisterEngineErr(desk->window());  // the engine's texts in the reports, as the desktop has them
  hZqeDb db = 0;
  // At the prompt: the wrong password, the report, then the right one.
  AnswerLogin(right.c_str());
  AnswerLogin(wrong.c_str());
  ui::AddDialogRule({"", kErrorReport}, {ui::Run(takeReport), ui::PressButton(IDOK)});
  ASSERT_EQ(0, VNMopenDatabase(session, "SRV", "PGSQL", 0, 0, 0, nullptr, &db));
  EXPECT_EQ(2, prompts);
  EXPECT_EQ(1, reports);
  VNMcloseDatabase(session, db);

  // As the open's parameter, the way a script's database opens with a PASSWORD: no prompt.
  auto openWith = [&](const std::string& password) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.name, "PASSWORD");
    d.type = ZQE_FLD_ALPHA;
    d.length = d.units1 = VNM_PARAM_VALUE;
    std::vector<BYTE> value(VNM_PARAM_VALUE, 0);
    std::memcpy(value.data(), password.c_str(), password.size());
    db = 0;
    return VNMopenDBinternal(session, "SRV", "PGSQL", 0, 0, password.c_str(), 1, &d, value.data(), &db, 0);
  };
  prompts = 0;
  ui::AddDialogRule({"", kErrorReport}, {ui::Run(takeReport), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(ZQE_INVALIDPASSWORD, openWith(wrong));
  EXPECT_EQ(0u, db);
  for (LONG i = 0; i < app->errorStack.count; i++)
    if (const char* text = app->errorStack.entries[i].text) reported.push_back(text);
  ASSERT_EQ(0, openWith(right));
  EXPECT_EQ(0, prompts);
  VNMcloseDatabase(session, db);
  EXPECT_EQ(nullptr, VNMfindDB(session, "SRV")->password);

  ASSERT_GE(reported.size(), 2u);
  for (const std::string& text : reported) {
    EXPECT_NE(std::string::npos, text.find(gServer->socketDir)) << text;  // the host and why, without either
    EXPECT_EQ(std::string::npos, text.find(wrong)) << text;
    EXPECT_EQ(std::string::npos, text.find(right)) << text;
  }
  // Saved into the test's own folder: a file in the home would carry the alias into later tests.
  ASSERT_EQ(0, VNMsaveCfg(session, (work + "\\VNDLTEST.CFG").c_str()));
  ASSERT_EQ(0, VNMsaveSessionAliases(session, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegFlushKey(HKEY_CURRENT_USER));
  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(nullptr, home);
  for (const std::string& folder : {std::string(home), hostRoot})
    for (const std::string& secret : {right, wrong})
      EXPECT_EQ(std::vector<std::string>{}, FilesHolding(folder, secret)) << secret;
  // The walk does see the files: the saved configuration names the alias's server.
  EXPECT_FALSE(FilesHolding(home, gServer->socketDir).empty() && FilesHolding(hostRoot, gServer->socketDir).empty());
}

}  // namespace dbserver_test
