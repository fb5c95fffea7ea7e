// Database transactions, Session aliases and passwords, and the Table's questions and locks,
// from Kelscript source compiled and run.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "dbscript.h"

namespace keldbtest {
namespace sesscript_test {

using namespace keldb;

// Runs Kelscript procedures that use Database, Session and Table methods, mostly as rows of
// procedure, argument, expected answer and expected error codes. RunCases takes the rows in order
// against one session, so a row can rely on what an earlier one added or removed. Many procedures
// turn a Boolean answer into 1 or 0, and some add a decimal digit for each check that held.
// Between the runs the tests look into the session with VNMfindDB, or open a table with
// ZqeOpenTable, to check the effect apart from what the script reported.
class SessionScriptTest : public DbObjectTest {
 protected:
  // beginTransaction needs this flag; TransactionsFromAScript clears it for one row to see the
  // refusal.
  void SetUp() override {
    DbObjectTest::SetUp();
    app()->flags |= APF_STANDARD_TRANSACTIONS;
  }
  // Runs each case's procedure with its argument: the answer and the codes its last method left.
  struct Case {
    // proc and arg are plain pointers and copy nothing, so their strings must outlive the RunCases
    // call. A temporary string written inside the call does, because it lives to the end of the
    // whole statement; in a list built beforehand it would already be gone.
    const char* proc;
    const char* arg;
    long answer;
    std::vector<DWORD> codes;
  };
  // A failed expectation does not end the loop, so later rows still run, though they may then fail
  // for want of an earlier row's effect.
  void RunCases(DbScript& s, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(c.answer, s.run(c.proc, c.arg)) << c.proc << "(" << c.arg << ")";
      EXPECT_EQ(c.codes, Codes()) << c.proc << "(" << c.arg << ")";
    }
  }
};

TEST_F(SessionScriptTest, TransactionsFromAScript) {
  Create("ORDERS", 1);
  // level returns with its transaction still open, yet the next run can begin another, so a
  // transaction does not carry over between runs. twice expects its second begin to fail but ends
  // with transactionActive, whose success leaves no codes; commitTwice ends with the failing call
  // and so keeps them. The level names are accepted in any of the three spellings used below.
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
  DBSCRIPT_ASSERT_COMPILED(s);
  RunCases(s, {
                  {"LEVEL", "ReadCommitted", 1, {}},
                  {"LEVEL", "repeatableread", 1, {}},
                  {"LEVEL", "DIRTYREAD", 1, {}},
                  {"LEVEL", "Serializable", 0, {kBadIsolation, kCtxDatabase}},
                  {"TWICE", "DirtyRead", 1, {}},
                  {"COMMITTWICE", "ReadCommitted", 1, {kNoActiveTransaction, kCtxDatabase}},
              });
  // The second begin left the first transaction running: nothing of it is lost.
  app()->flags &= ~APF_STANDARD_TRANSACTIONS;
  RunCases(s, {{"LEVEL", "ReadCommitted", 0, {kNoTransactions, kCtxDatabase}}});
  app()->flags |= APF_STANDARD_TRANSACTIONS;
}

// Public aliases from a script: added with a path (written to the configuration at once, a new
// path replacing the old), copied from a model, their paths changed and checked, removed.
TEST_F(SessionScriptTest, AliasesFromAScript) {
  Create("ORDERS", 2);
  const std::string other = hostRoot + "/other";
  // The shell makes the folder under its host path, while the scripts name it in the form that
  // DosPathOf gives. No table is created in it.
  ASSERT_EQ(0, system(("mkdir -p '" + other + "'").c_str()));
  const std::string otherDos = vrplat::DosPathOf(other);
  // Each procedure opens a Session of its own, and an alias added by one run is still found by the
  // next, so aliases outlive the variable. aliasCount builds a name such as :SALES:ORDERS, which
  // makes the record count depend on the alias's path. aliasSetPath takes the new path from SALES,
  // so SALES must exist when it runs.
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
  DBSCRIPT_ASSERT_COMPILED(s);
  // SALES first points at the folder without tables. The rows after this move it to the work
  // folder, where ORDERS has 2 records, so a count of 2 can only come from the new path. COPY is
  // then made from SALES, refused a second time as a duplicate, given a path and removed, in that
  // order. WORK and Priv keep their paths, also when the name is written with colons or in lower
  // case.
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
  // Saves and loads in one procedure. SALES is looked up afterwards, since the load must leave
  // this public alias in place.
  RunCases(s, {{"PROJECTFILE", vrplat::DosPathOf(projects).c_str(), 1, {}}});
  EXPECT_EQ(0, access(projects.c_str(), F_OK));
  VNMAlias* sales = VNMfindDB(session, "SALES");
  ASSERT_NE(nullptr, sales);
  EXPECT_STREQ(work.c_str(), sales->desc.phyName);  // expanded, without its trailing backslash
}

// A protected table opens once a script has given the session its password, and no longer
// once the script has taken every password away.
TEST_F(SessionScriptTest, PasswordsFromAScript) {
  // A fatal failure inside CreateSecret would by itself only leave that function; the wrapper ends
  // this test too. The drop with a null name then leaves the session knowing no password, so the
  // first open has to fail.
  ASSERT_NO_FATAL_FAILURE(CreateSecret());
  ZqeDropPassword(nullptr);
  // Answers the engine's result and closes the cursor when one was opened, so no open cursor is
  // left to affect the next try.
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
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("GIVE", "Sesame1"));
  EXPECT_EQ(ZQE_OK, opens());
  EXPECT_EQ(1, s.run("DROP", "Sesame1"));
  EXPECT_NE(ZQE_OK, opens());
  // Given again because DROP has just taken it away; otherwise DROPALL would have nothing to
  // remove and the last check would prove nothing.
  EXPECT_EQ(1, s.run("GIVE", "Sesame1"));
  EXPECT_EQ(ZQE_OK, opens());
  EXPECT_EQ(1, s.run("DROPALL", ""));
  EXPECT_NE(ZQE_OK, opens());
}

// The Table's questions through a cursor opened for the call, and its own locks.
TEST_F(SessionScriptTest, TableQuestionsFromAScript) {
  Create("ORDERS", 3);
  Create("EMPTY", 0);
  // fieldByNumber attaches a table that does not exist, yet 3 must come back as 3 without a code,
  // so a number is answered without the table. The last check in texts asks for field 9 of a table
  // with 3 fields and gets unknown in silence. locks adds 1, 10 and 100 for a lock, its unlock and
  // the refused second unlock: 111.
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
  DBSCRIPT_ASSERT_COMPILED(s);
  RunCases(s, {
                  {"EMPTY", "EMPTY", 1, {}},
                  {"EMPTY", "ORDERS", 0, {}},
                  {"FIELDBYNAME", "Name", 2, {}},
                  {"FIELDBYNAME", "nosuch", 0, {}},
                  {"FIELDBYNUMBER", "3", 3, {}},
                  {"TEXTS", "ORDERS", 1111, {}},
                  {"LOCKS", "ORDERS", 111, {kTableNotLocked, kCtxSession}},
              });
  // Stands apart from the rows above because only the last code is checked. The answer is unknown,
  // as for field 9, but here the missing table leaves codes behind.
  EXPECT_EQ(1, s.run("MISSINGTYPE", "NOTHERE"));
  std::vector<DWORD> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(DWORD(kCtxTable), codes.back());
}

// Project aliases from a script: added in the three forms (the path kept as given but for its
// trailing backslash), replaced when added again, never taken by the public alias methods, and
// removed only by removeProjectAlias.
TEST_F(SessionScriptTest, ProjectAliasesFromAScript) {
  Create("ORDERS", 2);
  const std::string other = hostRoot + "/other";
  ASSERT_EQ(0, system(("mkdir -p '" + other + "'").c_str()));
  const std::string otherDos = vrplat::DosPathOf(other);
  // Some procedures call the alias methods on a Session variable and others without one, so both
  // spellings are covered. projectAddAs passes a missing folder, projectLike copies from PROJ and
  // so needs PROJECTADD to have run, and projectParams hands the parameters over in a DynArray.
  DbScript s(
      "proc projectAdd(path String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.addProjectAlias(\"PROJ\", \"Standard\", path) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc projectAddAs(alias String) LongInt\r\n"
      "  if addProjectAlias(alias, \"Standard\", \"C:/NO/SUCH/FOLDER\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc projectLike(alias String) LongInt\r\n"
      "  if addProjectAlias(alias, \"PROJ\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc projectParams(alias String) LongInt\r\n"
      "  var se Session d DynArray[] String endVar\r\n"
      "  se.open()\r\n"
      "  d[\"PATH\"] = \"\"\r\n"
      "  if se.addProjectAlias(alias, \"Standard\", d) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc publicAdd(path String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.addAlias(\"PROJ\", \"Standard\", path) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc publicRemove(alias String) LongInt\r\n"
      "  if removeAlias(alias) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc projectRemove(alias String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.removeProjectAlias(alias) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc aliasCount(alias String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  if not t.attach(\":\" + alias + \":ORDERS\") then return -1 endIf\r\n"
      "  return t.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // A missing alias answers false instead of being read through a null pointer. VNMA_PROJECT_FILE
  // is what tells a project alias from a public one.
  auto isProjectAlias = [&](const char* name) {
    VNMAlias* a = VNMfindDB(session, name);
    return a && (a->flags & VNMA_PROJECT_FILE) != 0;
  };
  RunCases(s, {
                  {"PROJECTADD", (work + "\\").c_str(), 1, {}},
                  {"ALIASCOUNT", "PROJ", 2, {}},
              });
  ASSERT_TRUE(isProjectAlias("PROJ"));
  EXPECT_STREQ(work.c_str(), VNMfindDB(session, "PROJ")->desc.phyName);
  // The public alias methods leave a project alias alone.
  RunCases(s, {
                  {"PUBLICREMOVE", "PROJ", 0, {kCtxSession}},
                  {"PUBLICADD", otherDos.c_str(), 0, {kAliasIsProject, kCtxSession}},
              });
  // The two refused calls must leave no trace: PROJ is still a project alias and still has the
  // work folder, not the other one that PUBLICADD offered.
  ASSERT_TRUE(isProjectAlias("PROJ"));
  EXPECT_STREQ(work.c_str(), VNMfindDB(session, "PROJ")->desc.phyName);
  // Added again, a project alias is replaced; a public alias of the name refuses it.
  RunCases(s, {
                  {"PROJECTADD", otherDos.c_str(), 1, {}},
                  {"PROJECTLIKE", "PCOPY", 1, {}},
                  {"PROJECTLIKE", "WORK", 0, {VNM_DUPLICATE_ALIAS, kCtxSession}},
                  {"PROJECTADDAS", "WORK", 0, {kPathMissing, kCtxSession}},
                  {"PROJECTPARAMS", "PPAR", 1, {}},
                  {"PROJECTPARAMS", "WORK", 0, {kAliasIsPublic, kCtxSession}},
              });
  // The path of the second PROJECTADD has replaced the first. In the rows above, WORK with a
  // missing folder gave kPathMissing and not kAliasIsPublic, so the folder is reported ahead of
  // the clash of names.
  EXPECT_STREQ(otherDos.c_str(), VNMfindDB(session, "PROJ")->desc.phyName);
  EXPECT_TRUE(isProjectAlias("PCOPY"));
  EXPECT_TRUE(isProjectAlias("PPAR"));
  // WORK is public and is refused with the Session context alone, while a name that is not there
  // also gets kAliasUndefined. PCOPY can be removed once; the second try finds nothing.
  RunCases(s, {
                  {"PROJECTREMOVE", "WORK", 0, {kCtxSession}},
                  {"PROJECTREMOVE", "NOSUCH", 0, {kAliasUndefined, kCtxSession}},
                  {"PROJECTREMOVE", "PCOPY", 1, {}},
                  {"PROJECTREMOVE", "PCOPY", 0, {kAliasUndefined, kCtxSession}},
              });
  EXPECT_EQ(nullptr, VNMfindDB(session, "PCOPY"));
  EXPECT_TRUE(isProjectAlias("PROJ"));
}

// convertFieldInfo: one field description from a driver's type names into another driver's (or
// into the engine's type numbers when no target driver is named).
TEST_F(SessionScriptTest, ConvertFieldInfoFromAScript) {
  const std::string alpha = std::to_string(ZQE_FLD_ALPHA), longType = std::to_string(ZQE_FLD_LONG);
  // Shared opening of three procedures. It reads kind, so each of them must give its parameter
  // that name. Ignored is a key that must not reach the result, and Old is an entry of the target
  // that must be gone afterwards.
  const std::string fill =
      "  var src, dst DynArray[] AnyType endVar\r\n"
      "  src[\"FieldName\"] = \"Amount\"\r\n"
      "  src[\"FieldType\"] = kind\r\n"
      "  src[\"Size\"] = 12\r\n"
      "  src[\"Ignored\"] = 1\r\n"
      "  dst[\"Old\"] = 1\r\n";
  // Exactly 4 entries: had Old or Ignored been added to them, the size would be 5 or more.
  const std::string checks =
      "  if dst[\"FieldName\"] <> \"Amount\" then return -100 endIf\r\n"
      "  if dst.size() <> 4 then return -200 endIf\r\n";
  // Builds a source array of 20 entries, k1 to k20, which the conversion must refuse by stopping
  // the script.
  std::string tooMany = "proc tooMany(x String) LongInt\r\n  var src, dst DynArray[] AnyType endVar\r\n";
  for (int i = 1; i <= 20; ++i) tooMany += "  src[\"k" + std::to_string(i) + "\"] = 1\r\n";
  tooMany += "  if convertFieldInfo(\"VANDREL\", src, \"\", dst) then return 1 endIf\r\n  return 0\r\nendProc\r\n";
  // The failure branches answer dst.size() - 10, so -10 means that dst was emptied and -9 that one
  // entry, such as Old, survived. toNone adds 1000 or 2000 to the Size to tell the types apart:
  // ALPHA gives 1000 + 12 = 1012, and LONG gives 2000 + 0, because the Size of 12 is not kept for
  // it. Neighbouring literals join without a plus; next to fill, checks and the other strings a
  // plus is needed.
  DbScript s("proc toNative(kind String) LongInt\r\n" + fill +
             "  if not convertFieldInfo(\"VANDREL\", src, \"VANDREL\", dst) then return dst.size() - 10 endIf\r\n" +
             checks +
             "  if dst[\"FieldType\"] = kind then return dst[\"Size\"] endIf\r\n"
             "  return -300\r\n"
             "endProc\r\n"
             "proc toNone(kind String) LongInt\r\n" +
             fill + "  if not convertFieldInfo(\"VANDREL\", src, \" \", dst) then return dst.size() - 10 endIf\r\n" +
             checks + "  if dst[\"FieldType\"] = \"" + alpha +
             "\" then return 1000 + dst[\"Size\"] endIf\r\n"
             "  if dst[\"FieldType\"] = \"" +
             longType +
             "\" then return 2000 + dst[\"Size\"] endIf\r\n"
             "  return -300\r\n"
             "endProc\r\n"
             "proc toNowhere(kind String) LongInt\r\n" +
             fill +
             "  if not convertFieldInfo(\"VANDREL\", src, \"NODRIVER\", dst) then return dst.size() - 10 endIf\r\n"
             "  return 1\r\n"
             "endProc\r\n" +
             tooMany);
  DBSCRIPT_ASSERT_COMPILED(s);
  RunCases(s, {
                  {"TONATIVE", "ALPHA", 12, {}},
                  {"TONATIVE", "MEMO", 12, {}},
                  {"TONONE", "ALPHA", 1012, {}},
                  {"TONONE", "LONG", 2000, {}},
                  {"TONONE", "NOSUCHTYPE", -10, {ZQE_BADFIELDTYPE}},
                  {"TONOWHERE", "ALPHA", -10, {ZQE_UNKNOWNDRIVER}},
              });
  DWORD failure = 0;
  // tooMany itself returns only 1 or 0, so -1000 is what run answers when the script was stopped.
  EXPECT_EQ(-1000, s.run("TOOMANY", "", &failure));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kArrayMismatch)));
}

// The Table's identity questions: protection (a quiet open that asks for no password), sharing
// and the field names through a cursor opened for the call; and the common methods of the four
// classes.
TEST_F(SessionScriptTest, TableIdentityFromAScript) {
  Create("ORDERS", 3);
  ASSERT_NO_FATAL_FAILURE(CreateSecret());
  ZqeDropPassword(nullptr);
  // encryptedKnown asks while the password is known, and the answer must still be 1; r holds it so
  // that removePassword can run before the return. shared must give 1: isShared holds before
  // setExclusive and not after it, where 11 would mean that the setting had no effect.
  // capabilities uses a Database that was never opened, and common asks objects that were never
  // opened or attached.
  DbScript s(
      "proc encrypted(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(name)\r\n"
      "  if t.isEncrypted() then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc encryptedKnown(name String) LongInt\r\n"
      "  var se Session t Table r LongInt endVar\r\n"
      "  se.open()\r\n"
      "  se.addPassword(\"Sesame1\")\r\n"
      "  t.attach(name)\r\n"
      "  r = 0\r\n"
      "  if t.isEncrypted() then r = 1 endIf\r\n"
      "  se.removePassword(\"Sesame1\")\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc shared(name String) LongInt\r\n"
      "  var t Table r LongInt endVar\r\n"
      "  t.attach(name)\r\n"
      "  r = 0\r\n"
      "  if t.isShared() then r = 1 endIf\r\n"
      "  t.setExclusive(true)\r\n"
      "  if t.isShared() then r = r + 10 endIf\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc names(name String) LongInt\r\n"
      "  var t Table a Array[] String endVar\r\n"
      "  t.attach(name)\r\n"
      "  if not t.enumFieldNames(a) then return -1 endIf\r\n"
      "  if a[1] <> \"Id\" or a[3] <> \"Amount\" then return -2 endIf\r\n"
      "  return a.size()\r\n"
      "endProc\r\n"
      "proc capabilities(name String) LongInt\r\n"
      "  var d Database endVar\r\n"
      "  if d.enumCapabilities(name, name) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc common(name String) LongInt\r\n"
      "  var d Database se Session t Table tc TCursor r LongInt endVar\r\n"
      "  r = 0\r\n"
      "  if d.DataType() = \"Database\" and d.isFixedType() then r = r + 1 endIf\r\n"
      "  if se.DataType() = \"Session\" and se.isFixedType() then r = r + 10 endIf\r\n"
      "  if t.DataType() = \"Table\" and t.isFixedType() then r = r + 100 endIf\r\n"
      "  if tc.DataType() = \"TCursor\" and tc.isFixedType() then r = r + 1000 endIf\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  RunCases(s, {
                  {"ENCRYPTED", "SECRET", 1, {}},
                  {"ENCRYPTED", "ORDERS", 0, {}},
                  {"ENCRYPTEDKNOWN", "SECRET", 1, {}},
                  {"SHARED", "ORDERS", 1, {}},
                  {"NAMES", "ORDERS", 3, {}},
                  {"COMMON", "", 1111, {}},
              });
  // A table that is not there: false, with the method's context last.
  for (const char* proc : {"SHARED", "NAMES"}) {
    // Allows 0 as well as a negative answer, because shared answers 0 for a missing table and
    // names answers -1.
    EXPECT_GE(0, s.run(proc, "NOTHERE")) << proc;
    std::vector<DWORD> codes = Codes();
    ASSERT_FALSE(codes.empty()) << proc;
    EXPECT_EQ(DWORD(kCtxTable), codes.back()) << proc;
  }
  // Unlike the two above, isEncrypted says false for a missing table without leaving a code.
  RunCases(s, {{"ENCRYPTED", "NOTHERE", 0, {}}});
  // enumCapabilities needs an open Database.
  DWORD failure = 0;
  // -1000 again marks a stopped script, and failure receives the code that stopped it.
  EXPECT_EQ(-1000, s.run("CAPABILITIES", "CAPS", &failure));
  EXPECT_EQ(DWORD(kMethodFailed), failure);
}

// An addAlias that cannot make the new alias (its folder is missing) or whose alias is open leaves
// the alias it would replace as it was (the message names the missing folder).
TEST_F(SessionScriptTest, FailedAddAliasKeepsTheOldOne) {
  Create("ORDERS", 2);
  // aliasWhileOpen still has a cursor open on a table reached through SALES when it tries to
  // replace the alias, so the alias is in use at that moment.
  DbScript s(
      "proc aliasAdd(path String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if se.addAlias(\"SALES\", \"Standard\", path) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"

      "proc aliasWhileOpen(path String) LongInt\r\n"
      "  var se Session t Table tc TCursor endVar\r\n"
      "  se.open()\r\n"
      "  if not t.attach(\":SALES:ORDERS\") then return -1 endIf\r\n"
      "  if not tc.open(t) then return -2 endIf\r\n"
      "  if se.addAlias(\"SALES\", \"Standard\", path) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The rows build on each other: the first makes SALES, the second must fail without removing it,
  // and the third needs it to reach the table. With SALES gone, the third would answer a negative
  // number and not 0.
  RunCases(s, {
                  {"ALIASADD", work.c_str(), 1, {}},
                  {"ALIASADD", "C:\\NO\\SUCH\\FOLDER", 0, {kPathMissing, kCtxSession}},
                  {"ALIASWHILEOPEN", work.c_str(), 0, {kAliasInUse, kCtxSession}},
              });
  VNMAlias* kept = VNMfindDB(session, "SALES");
  ASSERT_NE(nullptr, kept) << "a failed addAlias removed the alias";
  EXPECT_STREQ(work.c_str(), kept->desc.phyName);
  // Being found is not enough, as the flags of an alias can also mark it as removed.
  EXPECT_FALSE(kept->flags & VNMA_REMOVED);
}

}  // namespace sesscript_test
}  // namespace keldbtest
