// Database transactions, Session aliases and passwords, and the Table's questions and locks,
// from Kelscript source compiled and run.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "dbscript.h"

namespace keldbtest {
namespace {

using namespace keldb;

class SessionScriptTest : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    app()->flags |= kAppStandardTransactions;
  }
  // Runs each case's procedure with its argument: the answer and the codes its last method left.
  struct Case {
    const char* proc;
    const char* arg;
    long answer;
    std::vector<DWORD> codes;
  };
  void RunCases(DbScript& s, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(c.answer, s.run(c.proc, c.arg)) << c.proc << "(" << c.arg << ")";
      EXPECT_EQ(c.codes, Codes()) << c.proc << "(" << c.arg << ")";
    }
  }
};

TEST_F(SessionScriptTest, TransactionsFromAScript) {
  Create("ORDERS", 1);
  DbScript s(
      "proc level(w String) LongInt\r\n"
      "  var d Database endVar\r\n"
      "  d.open()\r\n"
      "  if d.beginTransaction(w) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc twice(w String) LongInt\r\n"
      "  var d Database endVar\r\n"
      "  d.open()\r\n"
      "  if not d.beginTransaction() then return -1 endIf\r\n"
      "  if d.beginTransaction(w) then return -2 endIf\r\n"
      "  if not d.transactionActive() then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc commitTwice(w String) LongInt\r\n"
      "  var d Database endVar\r\n"
      "  d.open()\r\n"
      "  d.beginTransaction(w)\r\n"
      "  if not d.commitTransaction() then return -1 endIf\r\n"
      "  if d.commitTransaction() then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  RunCases(s, {
                  {"LEVEL", "ReadCommitted", 1, {}},
                  {"LEVEL", "repeatableread", 1, {}},
                  {"LEVEL", "DIRTYREAD", 1, {}},
                  {"LEVEL", "Serializable", 0, {kBadIsolation, kCtxDatabase}},
                  {"TWICE", "DirtyRead", 1, {}},
                  {"COMMITTWICE", "ReadCommitted", 1, {kNoActiveTransaction, kCtxDatabase}},
              });
  // The second begin left the first transaction running: nothing of it is lost.
  app()->flags &= ~kAppStandardTransactions;
  RunCases(s, {{"LEVEL", "ReadCommitted", 0, {kNoTransactions, kCtxDatabase}}});
  app()->flags |= kAppStandardTransactions;
}

// Public aliases from a script: added with a path (written to the configuration at once, a new
// path replacing the old), copied from a model, their paths changed and checked, removed.
TEST_F(SessionScriptTest, AliasesFromAScript) {
  Create("ORDERS", 2);
  const std::string other = hostRoot + "/other";
  ASSERT_EQ(0, system(("mkdir -p '" + other + "'").c_str()));
  const std::string otherDos = vrplat::DosPathOf(other);
  DbScript s(
      "proc aliasAdd(path String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.addAlias(\"SALES\", \"Standard\", path) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc aliasCount(alias String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  if not t.attach(\":\" + alias + \":ORDERS\") then return -1 endIf\r\n"
      "  return t.nRecords()\r\n"
      "endProc\r\n"
      "proc aliasLike(alias String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.addAlias(alias, \"SALES\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc aliasSetPath(alias String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.setAliasPath(alias, se.getAliasPath(\"SALES\")) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc aliasSetMissing(alias String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.setAliasPath(alias, \"C:/NO/SUCH/FOLDER\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc aliasRemove(alias String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.removeAlias(alias) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc projectFile(file String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.saveProjectAliases(file) then return -1 endIf\r\n"
      "  if not se.loadProjectAliases(file) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc aliasProperty(alias String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.getAliasProperty(alias, \"NOSUCH\") <> \"\" then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  RunCases(s, {{"ALIASADD", otherDos.c_str(), 1, {}}});
  ASSERT_NE(nullptr, VNMfindDB(session, "SALES"));
  EXPECT_STREQ(otherDos.c_str(), VNMfindDB(session, "SALES")->desc.phyName);
  // A new path replaces the alias; tables resolve there at once.
  RunCases(s, {
                  {"ALIASADD", (work + "\\").c_str(), 1, {}},
                  {"ALIASCOUNT", "SALES", 2, {}},
                  {"ALIASLIKE", "COPY", 1, {}},
                  {"ALIASCOUNT", "COPY", 2, {}},
                  {"ALIASLIKE", "COPY", 0, {VNM_DUPLICATE_ALIAS, kCtxSession}},
                  {"ALIASSETPATH", "WORK", 0, {kWorkPathFixed, kCtxSession}},
                  {"ALIASSETPATH", ":work:", 0, {kWorkPathFixed, kCtxSession}},
                  {"ALIASSETPATH", "Priv", 0, {kWorkPathFixed, kCtxSession}},
                  {"ALIASSETPATH", "NOSUCH", 0, {kAliasUndefined, kCtxSession}},
                  {"ALIASSETMISSING", "COPY", 0, {kPathMissing, kCtxSession}},
                  {"ALIASSETPATH", "COPY", 1, {}},
                  {"ALIASPROPERTY", "COPY", 1, {}},
                  {"ALIASPROPERTY", "NOSUCH", 1, {}},
                  {"ALIASREMOVE", "COPY", 1, {}},
                  {"ALIASREMOVE", "COPY", 0, {kAliasUndefined, kCtxSession}},
                  {"ALIASREMOVE", "WORK", 0, {kAliasInUse, kCtxSession}},
              });
  EXPECT_EQ(nullptr, VNMfindDB(session, "COPY"));
  // The project aliases into a file and back.
  const std::string projects = hostRoot + "/projects.cfg";
  RunCases(s, {{"PROJECTFILE", vrplat::DosPathOf(projects).c_str(), 1, {}}});
  EXPECT_EQ(0, access(projects.c_str(), F_OK));
  VNMAlias* sales = VNMfindDB(session, "SALES");
  ASSERT_NE(nullptr, sales);
  EXPECT_STREQ(work.c_str(), sales->desc.phyName);  // expanded, without its trailing backslash
}

// A protected table opens once a script has given the session its password, and no longer
// once the script has taken every password away.
TEST_F(SessionScriptTest, PasswordsFromAScript) {
  {
    ZqeFieldDesc f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.name, "Id");
    f.type = ZQE_FLD_LONG;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "SECRET");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Sesame1");
    b.protect = 1;
    b.fieldCount = 1;
    b.fields = &f;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
    ZqeDropPassword(nullptr);
  }
  auto opens = [&] {
    hZqeCur c = 0;
    ZqeResult r = ZqeOpenTable(db, "SECRET", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c);
    if (c) ZqeCloseCursor(&c);
    return r;
  };
  ASSERT_NE(ZQE_OK, opens());
  DbScript s(
      "proc give(pw String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.addPassword(pw) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc drop(pw String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.removePassword(pw) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc dropAll(pw String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.removeAllPasswords() then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  EXPECT_EQ(1, s.run("GIVE", "Sesame1"));
  EXPECT_EQ(ZQE_OK, opens());
  EXPECT_EQ(1, s.run("DROP", "Sesame1"));
  EXPECT_NE(ZQE_OK, opens());
  EXPECT_EQ(1, s.run("GIVE", "Sesame1"));
  EXPECT_EQ(ZQE_OK, opens());
  EXPECT_EQ(1, s.run("DROPALL", ""));
  EXPECT_NE(ZQE_OK, opens());
}

// The Table's questions through a cursor opened for the call, and its own locks.
TEST_F(SessionScriptTest, TableQuestionsFromAScript) {
  Create("ORDERS", 3);
  Create("EMPTY", 0);
  DbScript s(
      "proc empty(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(name)\r\n"
      "  if t.isEmpty() then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc fieldByName(field String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"ORDERS\")\r\n"
      "  return t.fieldNo(field)\r\n"
      "endProc\r\n"
      "proc fieldByNumber(field String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"NOTHERE\")\r\n"
      "  return t.fieldNo(SmallInt(field))\r\n"
      "endProc\r\n"
      "proc texts(name String) LongInt\r\n"
      "  var t Table r LongInt endVar\r\n"
      "  t.attach(name)\r\n"
      "  r = 0\r\n"
      "  if t.fieldName(2) = \"Name\" then r = r + 1 endIf\r\n"
      "  if t.fieldName(\"Amount\") = \"Amount\" then r = r + 10 endIf\r\n"
      "  if t.fieldType(\"Name\") = \"Alpha\" then r = r + 100 endIf\r\n"
      "  if t.fieldType(9) = \"unknown\" then r = r + 1000 endIf\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc missingType(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(name)\r\n"
      "  if t.fieldType(1) = \"unknown\" then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc locks(name String) LongInt\r\n"
      "  var t Table r LongInt endVar\r\n"
      "  t.attach(name)\r\n"
      "  r = 0\r\n"
      "  if t.lock(\"Write\") then r = r + 1 endIf\r\n"
      "  if t.unlock(\"Write\") then r = r + 10 endIf\r\n"
      "  if not t.unlock(\"Write\") then r = r + 100 endIf\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  RunCases(s, {
                  {"EMPTY", "EMPTY", 1, {}},
                  {"EMPTY", "ORDERS", 0, {}},
                  {"FIELDBYNAME", "Name", 2, {}},
                  {"FIELDBYNAME", "nosuch", 0, {}},
                  {"FIELDBYNUMBER", "3", 3, {}},
                  {"TEXTS", "ORDERS", 1111, {}},
                  {"LOCKS", "ORDERS", 111, {kTableNotLocked, kCtxSession}},
              });
  EXPECT_EQ(1, s.run("MISSINGTYPE", "NOTHERE"));
  std::vector<DWORD> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(DWORD(kCtxTable), codes.back());
}

}  // namespace
}  // namespace keldbtest
