// The SQL runner: the options block read and written, files loaded, statements run into answer
// tables, and the module entry the desktop calls.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/appauto.h"
#include "coresvc/apputil.h"
#include "coresvc/dberrtext.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/sqlopts.h"
#include "coresvc/tablelink.h"
#include "sqlpad/sqlpad.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "uidriver/uidriver.h"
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

// An answer name is read to the bound that the runner's own name takes: a name of the bound is
// kept whole, a longer one is cut to it, and what is past the bound is neither read as the next
// key nor left in front of the statement; what the block then writes reads back the same.
TEST(SqlOptionsBlock, TheAnswerNameKeepsToItsBound) {
  for (const std::size_t length : {kSqlAnswerNameMax, kSqlAnswerNameMax + 1, std::size_t(300)}) {
    const std::string name(length, 'n');
    SqlFileOptions o;
    std::string rest;
    SqlReadOptionsOf("/*\r\nAnswer: " + name + "\r\nAlias: WORK\r\n*/\r\nselect 1", &o, &rest);
    EXPECT_EQ(name.substr(0, kSqlAnswerNameMax), o.answer) << length;
    EXPECT_STREQ("WORK", o.alias) << length;
    EXPECT_EQ("select 1", rest) << length;
    SqlFileOptions again;
    SqlReadOptionsOf(SqlOptionsBlock(o) + "select 1", &again, &rest);
    EXPECT_STREQ(o.answer, again.answer) << length;
    EXPECT_EQ("select 1", rest) << length;
  }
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
  // The desktop is asked to show the answer (in a table window).
  std::vector<vrtest::DeskMessage> shown = desk->take(WM_DODEFAULT);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(vrplat::DosPathOf(hostRoot + "/work/picked.db"), shown[0].text);
  // Without an Answer line the answer goes to the private folder's answer.db.
  Write(hostRoot + "/work/all.sql", "select * from \"items.db\"");
  CreateSQLTable(desk->window(), ":WORK:all.sql");
  EXPECT_EQ(3, Count(hostRoot + "/priv/answer.db"));
  shown = desk->take(WM_DODEFAULT);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(vrplat::DosPathOf(hostRoot + "/priv/answer.db"), shown[0].text);
  // A statement without an answer (or a failed one) shows none; a failed run leaves no success
  // text of an earlier run on the status line.
  EXPECT_EQ(0u, SqlData(desk->window(), 1).SQLExecute("INSERT INTO \"items.db\" VALUES ('d', 4)", 0));
  desk->take(WM_SETSTATUS);
  EXPECT_NE(0u, SqlData(desk->window(), 1).SQLExecute("select Nope from \"items.db\"", 0));
  EXPECT_TRUE(desk->take(WM_DODEFAULT).empty());
  status = desk->take(WM_SETSTATUS);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ("", status.back().text);
}

// The cursor the desktop window saw when a run told it of its end, and the window's own
// procedure.
HCURSOR gCursorAtStatus = nullptr;
WNDPROC gDeskProc = nullptr;
LRESULT CALLBACK cursorAtStatus(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETSTATUS && lp && *reinterpret_cast<const char*>(lp)) gCursorAtStatus = GetCursor();
  return CallWindowProcA(gDeskProc, w, m, wp, lp);
}

// A run shows the wait cursor while it works, and the cursor it found once it has ended.
TEST_F(SqlPad, ARunShowsTheWaitCursorUntilItHasEnded) {
  MakeTable();
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
  gDeskProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(desk->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&cursorAtStatus)));
  for (const char* sql : {"INSERT INTO \"items.db\" VALUES ('w', 5)", "select name from \"items.db\""}) {
    SetCursor(arrow);
    gCursorAtStatus = nullptr;
    EXPECT_EQ(0u, SqlData(desk->window(), 1).SQLExecute(sql, 0)) << sql;
    EXPECT_EQ(wait, gCursorAtStatus) << sql;
    EXPECT_EQ(arrow, GetCursor()) << sql;
  }
  SetWindowLongPtrA(desk->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gDeskProc));
  desk->take(WM_SETSTATUS);
  desk->take(WM_DODEFAULT);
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

// A statement that names a field its table does not have is reported with the engine's text of
// the code and the field it names, not with the bare number.
TEST_F(SqlPad, AFailedRunSaysWhatFailed) {
  VNMregisterEngineErr(desk->window());  // the engine's texts in the reports, as the desktop has them
  MakeTable();
  SqlData runner(desk->window(), 1);
  EXPECT_EQ(unsigned(ZQE_QRYFIELDNOTFOUND), runner.SQLExecute("select Nope from \"items.db\"", 0));
  std::string shown;
  for (LONG i = 0; i < app->errorStack.count; i++)
    if (app->errorStack.entries[i].code == ZQE_QRYFIELDNOTFOUND && app->errorStack.entries[i].text)
      shown = app->errorStack.entries[i].text;
  EXPECT_NE(std::string::npos, shown.find("The query names a field that is not in its table")) << shown;
  EXPECT_NE(std::string::npos, shown.find("Nope")) << shown;
  EXPECT_EQ(std::string::npos, shown.find("Engine error")) << shown;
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


namespace ui = vrplat::uidriver;

// A run whose block names no alias asks for one: the chosen alias runs the statement, Cancel ends
// the run with nothing written; the dialog lists the session's databases with the current one
// selected.
TEST_F(SqlPad, ARunWithoutAnAliasAsksForOne) {
  MakeTable();
  std::vector<std::string> listed;
  std::string selected;
  ui::AddDialogRule({"Select Alias", 12004}, {ui::Run([&](HWND dialog) {
                                                HWND box = GetDlgItem(dialog, 1109);
                                                listed.clear();
                                                for (LRESULT i = 0; i < SendMessageA(box, CB_GETCOUNT, 0, 0); i++) {
                                                  char name[64] = "";
                                                  SendMessageA(box, CB_GETLBTEXT, WPARAM(i), LPARAM(name));
                                                  listed.push_back(name);
                                                }
                                                const LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                                                LPARAM("WORK"));
                                                SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
                                              }),
                                              ui::PressButton(IDOK)},
                    true);
  {
    SqlData run(desk->window(), 1);
    std::snprintf(run.options.answer, sizeof run.options.answer, ":WORK:chosen.db");
    run.options.alias[0] = 0;
    EXPECT_EQ(0u, run.SQLExecute("select * from \"items.db\"", 0));
    EXPECT_STREQ("WORK", run.options.alias);
  }
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "WORK"));
  EXPECT_EQ(3, Count(hostRoot + "/work/chosen.db"));
  ui::AddDialogRule({"Select Alias", 12004}, {ui::PressButton(IDCANCEL)}, true);
  {
    SqlData run(desk->window(), 1);
    std::snprintf(run.options.answer, sizeof run.options.answer, ":WORK:cancelled.db");
    run.options.alias[0] = 0;
    EXPECT_EQ(0u, run.SQLExecute("select * from \"items.db\"", 0));
  }
  EXPECT_NE(0, access((hostRoot + "/work/cancelled.db").c_str(), F_OK));
  // A keep-answer run never asks.
  ui::TakeDialogLog();
  SqlData kept(desk->window(), 0);
  kept.options.alias[0] = 0;
  kept.SQLExecute("select * from \"items.db\"", 1);
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  ui::ClearDialogRules();
}

// The New SQL dialog answers the button that ended it; the close box and Cancel answer 0; the
// module's New and Open menus are not in the resource library.
TEST_F(SqlPad, TheNewSqlDialogAnswersItsChoice) {
  HWND w = desk->window();
  EXPECT_EQ(0, DriftalEntry(w, 6, 0, 0));
  EXPECT_EQ(0, DriftalEntry(w, 9, 0, 0));
  const struct {
    std::vector<ui::DialogStep> steps;
    LRESULT answer;
  } cases[] = {
      {{ui::PressButton(100)}, 100},
      {{ui::PressButton(17031)}, 17031},
      {{ui::PressButton(101)}, 101},  // the query expert's library is absent: nothing more
      {{ui::PressButton(IDCANCEL)}, 0},
      {{ui::CloseDialog()}, 0},
  };
  for (const auto& c : cases) {
    ui::AddDialogRule({"New SQL", 17032}, c.steps, true);
    EXPECT_EQ(c.answer, DriftalEntry(w, 6, 1, 0));
  }
  ui::AddDialogRule({"New SQL", 17032}, {ui::PressButton(9), ui::Run([](HWND d) {
                                           SendMessageA(d, WM_HELPKEY, 0, 0);
                                         }),
                                         ui::PressButton(IDCANCEL)},
                    true);
  desk->take(WM_DOHELP);
  EXPECT_EQ(0, DriftalEntry(w, 6, 1, 0));
  std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
  ASSERT_EQ(2u, help.size());
  EXPECT_EQ(275, help[0].lParam);
  EXPECT_EQ(220, help[1].lParam) << "the Blank Editor button's text is the resource's";
  ui::ClearDialogRules();
}

// The answer name follows the type chosen: typing gives it the type's extension, another type
// replaces it, an empty name becomes the private folder's answer table, and Cancel leaves the
// block as it was.
TEST_F(SqlPad, TheAnswerOptionsKeepNameAndTypeTogether) {
  char block[520] = {};
  std::strcpy(block, ":WORK:out.db");
  std::strcpy(block + 260, "VANDREL");
  std::string typed, switched;
  bool okEnabled = false;
  ui::AddDialogRule({"Answer Table Options", 12003},
                    {ui::TypeInto(1105, ":WORK:res"), ui::Run([&](HWND d) {
                       char t[260] = "";
                       GetDlgItemTextA(d, 1105, t, sizeof t);
                       typed = t;
                       okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK));
                     }),
                     ui::SetCheck(1107, BST_CHECKED), ui::Run([&](HWND d) {
                       char t[260] = "";
                       GetDlgItemTextA(d, 1105, t, sizeof t);
                       switched = t;
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, SqlEditAnswer(desk->window(), block));
  EXPECT_EQ(":WORK:res.DB", typed);
  EXPECT_TRUE(okEnabled);
  EXPECT_EQ(":WORK:res.DBF", switched);
  EXPECT_STREQ("DBASE", block + 260);
  EXPECT_NE(nullptr, std::strstr(block, "res.DBF")) << block;

  ui::AddDialogRule({"Answer Table Options", 12003}, {ui::TypeInto(1105, ":NOSUCH:x"), ui::Run([&](HWND d) {
                                                        okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK));
                                                      }),
                                                      ui::PressButton(IDCANCEL)},
                    true);
  char before[520];
  std::memcpy(before, block, sizeof before);
  EXPECT_EQ(0, SqlEditAnswer(desk->window(), block));
  EXPECT_FALSE(okEnabled) << "an alias the session does not know";
  EXPECT_EQ(0, std::memcmp(before, block, sizeof block));

  ui::AddDialogRule({"Answer Table Options", 12003}, {ui::Run([](HWND d) { SetDlgItemTextA(d, 1105, ""); }),
                                                      ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, SqlEditAnswer(desk->window(), block));
  EXPECT_NE(nullptr, std::strstr(block, "ANSWER.DBF")) << block;
  ui::ClearDialogRules();
}

// The Add Table dialog lists the tables of the runner's alias.
TEST_F(SqlPad, AddTableListsTheAliasTables) {
  MakeTable();
  char alias[32] = "WORK";
  std::vector<std::string> tables;
  ui::AddDialogRule({"Add Table", 12005}, {ui::Run([&](HWND d) {
                                             HWND list = GetDlgItem(d, 1111);
                                             for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
                                               char name[300] = "";
                                               SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(name));
                                               tables.push_back(name);
                                             }
                                           }),
                                           ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, SqlAddTable(desk->window(), alias));
  ASSERT_EQ(1u, tables.size());
  EXPECT_EQ(0, lstrcmpiA("items.db", tables[0].c_str())) << tables[0];
  EXPECT_STREQ("WORK", alias);
  ui::ClearDialogRules();
}

// The document actions of .SQL files: opening runs the file, a new or designed one has no window.
TEST_F(SqlPad, OpeningAnSqlDocumentRunsIt) {
  EXPECT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  app->hwndDesktop = desk->window();
  MakeTable();
  Write(hostRoot + "/work/o.sql", "/*\r\nAnswer: :WORK:opened.db\r\n*/\r\nselect * from \"items.db\"");
  HWND out = reinterpret_cast<HWND>(1);
  EXPECT_EQ(0u, AppAuto_Open(app, 24, (work + "\\o.sql").c_str(), &out));
  EXPECT_EQ(3, Count(hostRoot + "/work/opened.db"));
  EXPECT_EQ(reinterpret_cast<HWND>(1), out) << "opening leaves the window alone";
  EXPECT_EQ(0u, AppAuto_New(app, 24, &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<HWND>(1);
  EXPECT_EQ(0u, AppAuto_Design(app, 24, "x.sql", &out));
  EXPECT_EQ(nullptr, out);
  // The module's stop puts the default actions back: the record never calls into a module that
  // has gone.
  ASSERT_EQ(0, unlink((hostRoot + "/work/opened.db").c_str()));
  DriftalEntry(desk->window(), 3, 0, 0);
  AppAuto_Open(app, 24, (work + "\\o.sql").c_str(), &out);
  EXPECT_NE(0, access((hostRoot + "/work/opened.db").c_str(), F_OK));
}

}  // namespace sqlpad_test
