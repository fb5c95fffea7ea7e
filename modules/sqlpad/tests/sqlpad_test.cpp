// The SQL runner: the options block read and written, files loaded, statements run into answer
// tables, and the module entry the desktop calls.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/sqlopts.h"
#include "coresvc/tablelink.h"
#include "sqlpad/sqlpad.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "win32/menus.h"
#include "deskproto/messages.h"

namespace sqlpad_test {

class SqlPad : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    app = AppGetInfo();
    hostRoot = vrtest::MakeScratchFolder("vrsq", {"work", "priv", "other"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    OpenErrorStack(app);  // errors stay on the stack until the test reads them
  }
  void TearDown() override {
    LONG entries = 0;
    CloseErrorStackNoShow(app, &entries);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    vrplat::headless::ClearMessageBoxRules();
    vrtest::RemoveScratchFolder(hostRoot);
    APfini(desk->window());
    desk.reset();
  }
  void Write(const std::string& host, const std::string& bytes) { std::ofstream(host, std::ios::binary) << bytes; }
  std::string Read(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Stacked(DWORD code) {
    LONG at = 0;
    return HasStackedError(app, code, &at) != 0;
  }
  // Records in a native table, through the engine.
  long Count(const std::string& host) {
    hZqeDb db = 0;
    if (ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db)) return -1;
    hZqeCur cur = 0;
    long n = -1;
    std::string dos = vrplat::DosPathOf(host);
    if (ZqeOpenTable(db, dos.c_str(), "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &cur) == 0) {
      DWORD records = 0;
      if (ZqeGetRecordCount(cur, &records) == 0) n = long(records);
      ZqeCloseCursor(&cur);
    }
    ZqeCloseDatabase(&db);
    return n;
  }
  // A table of three records in the working folder.
  void MakeTable() {
    SqlData maker(desk->window(), 0);
    ASSERT_EQ(0u, maker.SQLExecute("CREATE TABLE \"items.db\" (name CHAR(20), qty INTEGER)", 0));
    for (const char* row : {"('a', 1)", "('b', 2)", "('c', 3)"})
      ASSERT_EQ(0u, maker.SQLExecute((std::string("INSERT INTO \"items.db\" VALUES ") + row).c_str(), 0));
  }

  std::unique_ptr<vrtest::TestDesktop> desk;
  APInfo* app = nullptr;
  VNMSession* session = nullptr;
  std::string hostRoot, work;
};

// What the reader makes of a text: the options it gives, and where the statement starts.
TEST(SqlOptionsBlock, ReadsTheBlockAsTheRunnerDoes) {
  struct Case {
    const char* text;
    const char* answer;  // "" when the text gives none
    const char* alias;
    int live;
    const char* rest;
  } cases[] = {
      {"select * from t", "", "", 0, "select * from t"},
      {"  \r\nselect a from :WORK:t", "", "", 0, "select a from :WORK:t"},
      {"/*\r\nAnswer : x.db\r\n*/\r\nselect 1", "", "", 0, "Answer : x.db\r\n*/\r\nselect 1"},
      {"/*\r\nAnswer:\r\n  next.db\r\n*/\r\nselect 1", "next.db", "", 0, "select 1"},
      {"/* Answer: one.db\r\nANSWER: two.db\r\n*/ select 1", "two.db", "", 0, "select 1"},
      {"/* Alias: WORK */\r\nselect 1", "", "WORK */", 0, "select 1"},
      {"/* Alias: WORK\r\n*/\r\nLiveAnswer: TRUE\r\nselect 1", "", "WORK", 1, "select 1"},
      {"\x80\xFF\xA0/*\r\nAnswer: hi.db\r\n*/select 1", "hi.db", "", 0, "select 1"},
      {"/*\r\nAlias: WORK  \r\n*/\r\nselect 1", "", "WORK  ", 0, "select 1"},
  };
  for (const Case& c : cases) {
    SqlFileOptions o;
    std::string rest;
    SqlReadOptionsOf(c.text, &o, &rest);
    EXPECT_STREQ(c.answer, (o.defaulted & SQLOPT_ANSWER) ? "" : o.answer) << c.text;
    EXPECT_STREQ(c.alias, o.alias) << c.text;
    EXPECT_EQ(c.live, o.liveAnswer) << c.text;
    EXPECT_EQ(c.rest, rest) << c.text;
  }
}

TEST(SqlOptionsBlock, SwitchesAndFlagsFollowTheKeysGiven) {
  SqlFileOptions o;
  o.auxTables = 1;
  std::string rest;
  SqlReadOptionsOf("/*\r\nType: DBASE\r\nConstrained: true\r\nAuxTables: no\r\nRunMode: remote\r\n*/\r\nx", &o, &rest);
  EXPECT_STREQ("DBASE", o.type);
  EXPECT_EQ(1, o.constrained);
  EXPECT_EQ(0, o.auxTables);
  EXPECT_EQ(2, o.runMode);
  EXPECT_EQ(DWORD(SQLOPT_UNUSED | SQLOPT_ANSWER), o.defaulted);
  // An unknown run mode is Default; the flag is cleared all the same.
  SqlFileOptions p;
  SqlReadOptionsOf("RunMode: Sideways\r\nx", &p, &rest);
  EXPECT_EQ(0, p.runMode);
  EXPECT_EQ(0u, p.defaulted & SQLOPT_RUNMODE);
}

// The block written, then read back by the runner, by kelrun's and by the table links' readers,
// gives the same options.
TEST_F(SqlPad, AWrittenBlockReadsBackEqual) {
  SqlData defaults(desk->window(), 0);
  EXPECT_EQ("/*\r\nAlias: WORK\r\nLiveAnswer: FALSE\r\n\r\n*/\r\n\r\n", defaults.OptionsBlock());

  SqlData writer(desk->window(), 0);
  std::strcpy(writer.options.answer, ":WORK:out.db");
  std::strcpy(writer.options.alias, "Sales");
  writer.options.liveAnswer = 1;
  writer.options.constrained = 1;
  writer.options.runMode = 1;
  writer.options.auxTables = 0;
  writer.options.defaulted = SQLOPT_UNUSED;
  std::strcpy(writer.fileName, ":WORK:q.sql");
  ASSERT_EQ(1, writer.SaveFile("select * from items"));
  std::string bytes = Read(hostRoot + "/work/q.sql");
  EXPECT_EQ(writer.OptionsBlock() + "select * from items", bytes);

  SqlData reader(desk->window(), 0);
  ASSERT_EQ(0, reader.LoadFile(":WORK:q.sql"));
  EXPECT_STREQ("select * from items", reader.sqlText);
  EXPECT_STREQ(":WORK:out.db", reader.options.answer);
  EXPECT_STREQ("Sales", reader.options.alias);
  EXPECT_EQ(1, reader.options.liveAnswer);
  EXPECT_EQ(1, reader.options.constrained);
  EXPECT_EQ(1, reader.options.runMode);
  EXPECT_EQ(0, reader.options.auxTables);
  EXPECT_EQ(DWORD(SQLOPT_UNUSED), reader.options.defaulted);
  EXPECT_STREQ("q.sql", std::strrchr(reader.fileName, ':') + 1);
}

TEST_F(SqlPad, LoadingKeepsNothingOfAFileItCannotRead) {
  SqlData runner(desk->window(), 1);
  Write(hostRoot + "/work/good.sql", "select 1");
  ASSERT_EQ(0, runner.LoadFile(":WORK:good.sql"));
  ASSERT_STREQ("select 1", runner.sqlText);
  // The placeholder name of a new file loads nothing and is not taken as the file's name.
  EXPECT_EQ(0, runner.LoadFile("____new_.sql"));
  EXPECT_STREQ("select 1", runner.sqlText);
  EXPECT_STREQ(":WORK:good.sql", runner.fileName);
  // 65,536 bytes are too many: the old statement does not stay under the new name.
  Write(hostRoot + "/work/big.sql", std::string(65536, ' '));
  EXPECT_EQ(TL_QUERY_TOO_LONG, runner.LoadFile(":WORK:big.sql"));
  EXPECT_EQ(nullptr, runner.sqlText);
  EXPECT_TRUE(Stacked(TL_QUERY_TOO_LONG));
  EXPECT_STREQ(":WORK:big.sql", runner.fileName);
  Write(hostRoot + "/work/edge.sql", std::string(65535, ' '));
  EXPECT_EQ(0, runner.LoadFile(":WORK:edge.sql"));
  ASSERT_NE(nullptr, runner.sqlText);
  EXPECT_STREQ("", runner.sqlText);
  EXPECT_EQ(TL_QUERY_OPEN_FAILED, runner.LoadFile(":WORK:missing.sql"));
  EXPECT_EQ(nullptr, runner.sqlText);
  EXPECT_TRUE(Stacked(TL_QUERY_OPEN_FAILED));
}

TEST_F(SqlPad, AFileRunWritesTheAnswerItsBlockNames) {
  MakeTable();
  Write(hostRoot + "/work/q.sql", "/*\r\nAnswer: :WORK:picked.db\r\n*/\r\nselect name from \"items.db\" where qty > 1");
  EXPECT_EQ(0, CreateSQLTable(desk->window(), ":WORK:q.sql"));
  EXPECT_EQ(2, Count(hostRoot + "/work/picked.db"));
  std::vector<vrtest::DeskMessage> status = desk->take(WM_SETSTATUS);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ("SQL statements executed.", status.back().text);
  // Without an Answer line the answer goes to the private folder's answer.db.
  Write(hostRoot + "/work/all.sql", "select * from \"items.db\"");
  CreateSQLTable(desk->window(), ":WORK:all.sql");
  EXPECT_EQ(3, Count(hostRoot + "/priv/answer.db"));
}

TEST_F(SqlPad, AnAnswerOverATableOutsideTheFoldersWaitsForTheUser) {
  MakeTable();
  const std::string other = vrplat::DosPathOf(hostRoot + "/other");
  const std::string text = "/*\r\nAnswer: " + other + "\\kept.db\r\n*/\r\nselect * from \"items.db\"";
  Write(hostRoot + "/work/out.sql", text);
  CreateSQLTable(desk->window(), ":WORK:out.sql");  // a new table: no question
  ASSERT_EQ(3, Count(hostRoot + "/other/kept.db"));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  Write(hostRoot + "/work/out.sql", "/*\r\nAnswer: " + other + "\\kept.db\r\n*/\r\nselect * from \"items.db\" where qty = 1");
  vrplat::headless::ClearMessageBoxRules();
  vrplat::headless::AddMessageBoxRule("", "", IDNO);
  CreateSQLTable(desk->window(), ":WORK:out.sql");
  EXPECT_EQ(3, Count(hostRoot + "/other/kept.db")) << "refused: the table stays";
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size());
  vrplat::headless::ClearMessageBoxRules();
  vrplat::headless::AddMessageBoxRule("", "", IDYES);
  CreateSQLTable(desk->window(), ":WORK:out.sql");
  EXPECT_EQ(1, Count(hostRoot + "/other/kept.db"));
  vrplat::headless::TakeMessageBoxLog();
  // A scripted run asks nothing.
  vrplat::headless::ClearMessageBoxRules();
  SqlData scripted(desk->window(), 0);
  ASSERT_EQ(0, scripted.LoadFile(":WORK:out.sql"));
  EXPECT_EQ(0u, scripted.SQLExecute(scripted.sqlText, 0));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
}

TEST_F(SqlPad, AFailedRunReportsItsCodeOnce) {
  SqlData runner(desk->window(), 1);
  unsigned r = runner.SQLExecute("select * from \"nothing.db\"", 0);
  EXPECT_NE(0u, r);
  EXPECT_TRUE(Stacked(r));
  // Keeping the answer with an alias the session does not know: no question, the session's code.
  SqlData unknown(desk->window(), 0);
  std::strcpy(unknown.options.alias, "NOSUCH");
  EXPECT_NE(0u, unknown.SQLExecute("select 1", 1));
  EXPECT_EQ(0u, unknown.answerCursor);
}

TEST_F(SqlPad, KeepingTheAnswerHandsTheCursorOver) {
  MakeTable();
  SqlData kept(desk->window(), 0);
  std::strcpy(kept.options.answer, ":WORK:never.db");
  kept.options.defaulted &= ~DWORD(SQLOPT_ANSWER);
  ASSERT_EQ(0u, kept.SQLExecute("select * from \"items.db\"", 1));
  ASSERT_NE(0u, kept.answerCursor);
  DWORD records = 0;
  EXPECT_EQ(0, ZqeGetRecordCount(kept.answerCursor, &records));
  EXPECT_EQ(3u, records);
  ZqeCloseCursor(&kept.answerCursor);
}

TEST_F(SqlPad, TheModuleEntryAnswersTheDesktop) {
  HWND w = desk->window();
  EXPECT_EQ(0x4D4F4455L, DriftalEntry(w, 0, 0, 0));
  EXPECT_EQ(1, DriftalEntry(w, 4, 0, 0));
  EXPECT_NE(0, DriftalEntry(w, 4, 7, 0));
  // The object menu of an .SQL file offers Run SQL File first; other files get none.
  auto menu = reinterpret_cast<HMENU>(DriftalEntry(w, 1, 0, reinterpret_cast<LPARAM>("C:\\A\\Q.Sql")));
  ASSERT_NE(nullptr, menu);
  char text[64] = "";
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("&Run SQL File", text);
  EXPECT_EQ(12302u, GetMenuItemID(menu, 0));
  DestroyMenu(menu);
  EXPECT_EQ(0, DriftalEntry(w, 1, 0, reinterpret_cast<LPARAM>("C:\\A\\Q.FSL")));
  // Kind claims, in any case.
  struct __attribute__((packed)) Kind {
    WORD one;
    const char* kind;
  };
  for (const char* k : {"SQL", "sql", "Sql"}) {
    Kind record{1, k};
    EXPECT_EQ(1, DriftalEntry(w, 7, 0, reinterpret_cast<LPARAM>(&record))) << k;
    EXPECT_EQ(1, DriftalEntry(w, 14, 0, reinterpret_cast<LPARAM>(&record))) << k;
  }
  Kind form{1, "FSL"};
  EXPECT_EQ(0, DriftalEntry(w, 7, 0, reinterpret_cast<LPARAM>(&form)));
  // The editor commands do nothing; Run SQL File runs the file.
  MakeTable();
  Write(hostRoot + "/work/m.sql", "/*\r\nAnswer: :WORK:m.db\r\n*/\r\nselect * from \"items.db\"");
  const std::string file = work + "\\m.sql";
  EXPECT_EQ(0, DriftalEntry(w, 2, 12301, reinterpret_cast<LPARAM>(file.c_str())));
  EXPECT_EQ(0, DriftalEntry(w, 2, 12303, reinterpret_cast<LPARAM>(file.c_str())));
  EXPECT_NE(0, access((hostRoot + "/work/m.db").c_str(), F_OK));
  EXPECT_EQ(0, DriftalEntry(w, 2, 12302, reinterpret_cast<LPARAM>(file.c_str())));
  EXPECT_EQ(3, Count(hostRoot + "/work/m.db"));
}

// The table links' statements take their options from the runner's library, loaded by name
// from the program folder.
TEST_F(SqlPad, TheTableLinksSetTheirOptionsThroughTheModule) {
  MakeTable();
  hZqeDb db = 0;
  ASSERT_EQ(0, VNMopenDatabase(session, "WORK", nullptr, 0, 0, 0, nullptr, &db));
  hZqeStmt stmt = 0;
  ASSERT_EQ(0, ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &stmt));
  ASSERT_EQ(0, ZqeSqlPrepare(stmt, "select * from \"items.db\""));
  EXPECT_EQ(0, TLsetSqlOptions(desk->window(), stmt, "/*\r\nAnswer: :WORK:linked.db\r\n*/\r\n"));
  char name[300] = "";
  WORD length = 0;
  ASSERT_EQ(0, ZqeGetProp(stmt, ZQE_SPROP_ANSWERNAME, name, sizeof name, &length));
  EXPECT_NE(nullptr, std::strstr(name, "linked.db")) << name;
  ZqeSqlFreeStmt(stmt);
  VNMcloseDatabase(session, db);
}

// A statement on a table of another alias: the runner opens that alias's database for the owner
// and prepares once more; when the engine still asks for it, the run ends with its code instead of
// asking again and again.
TEST_F(SqlPad, ADatabaseTheStatementNeedsIsOpenedAndThePrepareRepeatedOnce) {
  const std::string other = vrplat::DosPathOf(hostRoot + "/other");
  ASSERT_NE(nullptr, VNMaddAlias(session, "Sales", "", other.c_str()));  // the session's, not the engine's
  SqlData runner(desk->window(), 0);
  EXPECT_EQ(10044u, runner.SQLExecute("select * from \":Sales:orders.db\"", 0));
  EXPECT_TRUE(Stacked(10044));
  // An alias nobody knows: the session's code for it.
  EXPECT_EQ(37376u, runner.SQLExecute("select * from \":Nobody:orders.db\"", 0));
}

// Code 10: a hidden MDI child of class 4 that gets the saved document's data.
LPARAM gLoaded = 0;
LRESULT CALLBACK SavedDocumentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LOADDATA) gLoaded = lp;
  return DefMDIChildProcA(w, m, wp, lp);
}

TEST_F(SqlPad, CodeTenRestoresAHiddenChildWithItsData) {
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  CLIENTCREATESTRUCT cc{nullptr, 1000};
  HWND client = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame, nullptr, nullptr, &cc);
  ASSERT_NE(nullptr, client);
  DWORD data[2] = {0x1234, 0};
  EXPECT_EQ(0, DriftalEntry(client, 10, 0, reinterpret_cast<LPARAM>(data))) << "no class 4 described: nothing";
  StoreClassInfo(4, SavedDocumentProc, 0, nullptr, 0, 0, COLOR_WINDOW + 1, 0);
  auto child = reinterpret_cast<HWND>(DriftalEntry(client, 10, 0, reinterpret_cast<LPARAM>(data)));
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(client, GetParent(child));
  EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(LPARAM(0x1234), gLoaded);
  DestroyWindow(frame);
}

}  // namespace sqlpad_test
