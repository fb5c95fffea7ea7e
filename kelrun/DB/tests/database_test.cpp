// Database, Session and Table through their procedures: opening by alias and the working
// directory, transactions, the session's lock pairs, alias passwords, Table attachment.
#include <fstream>
#include <sstream>

#include "coresvc/dbconfig.h"
#include "dbscript.h"
#include "kelrun/RTL/dynarray.h"

namespace keldbtest {
namespace database_test {

using namespace keldb;
constexpr unsigned B = kelClassDatabase, S = kelClassSession, T = kelClassTCursor, Tb = kelClassTable;
// Procedure numbers the fixture does not name.
enum : int {
  dbOpenParams = 5,
  dbBeginLevel = 17,
  dbSetMaxRows = 23,
  dbGetMaxRows = 24,
  dbGetRestart = 53,
  dbGetRestartDefault = 54,
  dbSetRestart = 55,
  dbSetRestartDefault = 56,
  seIsBlankZeroOf = 51,
  seIsBlankZero = 52,
  seBlankAsZeroOf = 53,
  seBlankAsZero = 54,
  seAddAliasParams = 21,
  seLoadProjectAliases = 74,
  seSaveProjectAliases = 76,
  tbAttachType = 1,
  tbUnAttach = 4,
  tbLock = 68,
  tbUnlock = 69,
};

class DatabaseTest : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    app()->flags |= APF_STANDARD_TRANSACTIONS;  // the desktop's default
  }
  long Text(unsigned cls, int number, kelDatum* self, const char* text) {
    Val t(kelClassString);
    SetText(t, text);
    return Call(cls, number, {self, t});
  }
};

TEST_F(DatabaseTest, OpenNamesTheWorkingDirectoryOrAnAlias) {
  Create("ORDERS", 2);
  Val d(B);
  EXPECT_EQ(0, Call(B, dbIsAssigned, {d}));
  ASSERT_EQ(1, Call(B, dbOpen0, {d}));
  EXPECT_EQ(1, Call(B, dbIsAssigned, {d}));
  EXPECT_EQ(1, Text(B, dbIsTable, d, "ORDERS"));
  EXPECT_EQ(0, Text(B, dbIsTable, d, "NOTHERE"));
  EXPECT_EQ(0, stackCount());
  // A cursor opened in the Database closes with it.
  Val tc(T), n(kelClassString);
  SetText(n, "ORDERS");
  ASSERT_EQ(1, Call(T, tcOpenInDb, {tc, n, d}));
  ASSERT_EQ(1, Call(B, dbClose, {d}));
  EXPECT_EQ(0, Call(T, tcIsAssigned, {tc}));
  // An alias that is not defined: false with 35143, then the context.
  EXPECT_EQ(0, Text(B, dbOpen1, d, "NOSUCH"));
  EXPECT_EQ((std::vector<DWORD>{kAliasUndefined, kCtxDatabase}), Codes());
  EXPECT_EQ(0, Call(B, dbIsAssigned, {d}));
  // A closed Database fails the methods that need it open.
  EXPECT_TRUE(Fails(B, dbClose, {d}));
  // A blank alias argument, unassigned or assigned, fails before any engine call.
  Val blank(kelClassString);
  EXPECT_TRUE(Fails(B, dbOpen1, {d, blank}));
  EXPECT_EQ(kMethodFailed, int(Codes().back()));
  for (const char* text : {"", "   "}) {
    SetText(blank, text);
    EXPECT_TRUE(Fails(B, dbOpen1, {d, blank})) << "'" << text << "'";
    EXPECT_EQ((std::vector<DWORD>{kMethodFailed}), Codes());
    EXPECT_EQ(0, Call(B, dbIsAssigned, {d}));
  }
}

TEST_F(DatabaseTest, RolledBackTransactionRefreshesItsCursors) {
  Create("ORDERS", 1);
  Val d(B), tc(T), n(kelClassString), f(kelClassString), v(kelClassNumber), out(kelClassAnyType);
  ASSERT_EQ(1, Call(B, dbOpen0, {d}));
  SetText(n, "ORDERS");
  ASSERT_EQ(1, Call(T, tcOpenInDb, {tc, n, d}));
  EXPECT_EQ(0, Call(B, dbActive, {d}));
  ASSERT_EQ(1, Call(B, dbBegin, {d}));
  EXPECT_EQ(1, Call(B, dbActive, {d}));
  ASSERT_EQ(1, Call(T, tcEdit, {tc}));
  SetText(f, "Amount");
  kelAssignDouble(v, 42);
  ASSERT_EQ(1, Call(T, tcSetFieldValue, {tc, f, v}));
  ASSERT_EQ(1, Call(T, tcEndEdit, {tc}));
  ASSERT_EQ(1, Call(T, tcFieldValue, {tc, f, out}));
  EXPECT_DOUBLE_EQ(42, static_cast<kelNumber*>(out.v())->value);
  ASSERT_EQ(1, Call(B, dbRollback, {d}));
  EXPECT_EQ(0, Call(B, dbActive, {d}));
  ASSERT_EQ(1, Call(T, tcFieldValue, {tc, f, out}));
  EXPECT_DOUBLE_EQ(1.5, static_cast<kelNumber*>(out.v())->value);
  // Ending without a transaction is refused.
  EXPECT_EQ(0, Call(B, dbCommit, {d}));
  EXPECT_EQ((std::vector<DWORD>{kNoActiveTransaction, kCtxDatabase}), Codes());
}

// A second begin keeps the running transaction (35189); the level is a word; the desktop may
// refuse transactions on standard databases (35181); commit and rollback need a transaction.
TEST_F(DatabaseTest, TransactionWordsAndTheRunningTransaction) {
  Create("ORDERS", 1);
  Val d(B), w(kelClassString);
  ASSERT_EQ(1, Call(B, dbOpen0, {d}));
  struct Case {
    const char* word;
    long answer;
    std::vector<DWORD> codes;
  } cases[] = {
      {"Bogus", 0, {kBadIsolation, kCtxDatabase}},
      {"readcommitted", 1, {}},
      {"REPEATABLEREAD", 1, {}},
      {"DirtyRead", 1, {}},
  };
  for (const Case& c : cases) {
    SetText(w, c.word);
    EXPECT_EQ(c.answer, Call(B, dbBeginLevel, {d, w})) << c.word;
    EXPECT_EQ(c.codes, Codes()) << c.word;
    EXPECT_EQ(c.answer, Call(B, dbActive, {d})) << c.word;
    if (c.answer) {
      // The running transaction stays when another begin is refused, and commits.
      EXPECT_EQ(0, Call(B, dbBegin, {d}));
      EXPECT_EQ((std::vector<DWORD>{kTransactionActive, kCtxDatabase}), Codes());
      EXPECT_EQ(1, Call(B, dbActive, {d}));
      EXPECT_EQ(1, Call(B, dbCommit, {d})) << c.word;
      EXPECT_EQ(0, Call(B, dbActive, {d}));
    }
  }
  EXPECT_EQ(0, Call(B, dbRollback, {d}));
  EXPECT_EQ((std::vector<DWORD>{kNoActiveTransaction, kCtxDatabase}), Codes());
  // "StandardTransactions" set to "False": refused on a standard database.
  app()->flags &= ~APF_STANDARD_TRANSACTIONS;
  EXPECT_EQ(0, Call(B, dbBegin, {d}));
  EXPECT_EQ((std::vector<DWORD>{kNoTransactions, kCtxDatabase}), Codes());
  app()->flags |= APF_STANDARD_TRANSACTIONS;
}

// Open with driver parameters: 19 open (a "Password" parameter in any case becomes the open's
// password, kept until close); 20 fail with 35146 before anything is opened or closed.
TEST_F(DatabaseTest, OpenWithDriverParameters) {
  Create("ORDERS", 1);
  Val d(B), alias(kelClassString), params(kelClassDynArray), v(kelClassString);
  SetText(alias, "WORK");
  SetText(v, "Pw-12");
  kelDynSetItem(params, "pASSWORD", v);
  for (int i = 1; i < 19; ++i) {
    SetText(v, std::to_string(i).c_str());
    kelDynSetItem(params, ("P" + std::to_string(i)).c_str(), v);
  }
  ASSERT_EQ(19u, kelDynCount(params));
  ASSERT_EQ(1, Call(B, dbOpenParams, {d, alias, params}));
  DatabaseObj* obj = databaseOf(d);
  EXPECT_TRUE(obj->hasPassword);
  EXPECT_EQ("Pw-12", obj->password);
  EXPECT_EQ(1, Text(B, dbIsTable, d, "ORDERS"));
  kelDynSetItem(params, "P19", v);
  EXPECT_EQ(0, Call(B, dbOpenParams, {d, alias, params}));
  EXPECT_EQ((std::vector<DWORD>{kArrayMismatch, kCtxDatabase}), Codes());
  EXPECT_EQ(1, Call(B, dbIsAssigned, {d}));
  ASSERT_EQ(1, Call(B, dbClose, {d}));
  EXPECT_FALSE(obj->hasPassword);
  EXPECT_TRUE(obj->password.empty());
  kelDynRemove(params, "P19");
  SetText(alias, "NOSUCH");
  EXPECT_EQ(0, Call(B, dbOpenParams, {d, alias, params}));
  EXPECT_EQ((std::vector<DWORD>{kAliasUndefined, kCtxDatabase}), Codes());
  // An alias of a driver the engine does not have, with parameters: 35168 naming the driver.
  Val type(kelClassString);
  SetText(type, "NoSuchDriver");
  EXPECT_EQ(0, Call(S, seAddAliasParams, {alias, type, params}));
  EXPECT_EQ((std::vector<DWORD>{kUnknownDriver, kCtxSession}), Codes());
  EXPECT_EQ(nullptr, VNMfindDB(session, "NOSUCH"));
}

// Restart options (0 to 3; -1 and 4 refused and the option kept) and the maximum number of rows
// of a standard database (a single "Database not opened." and the context).
TEST_F(DatabaseTest, RestartOptionsAndMaximumRows) {
  Val d(B), v(kelClassSmallInt);
  ASSERT_EQ(1, Call(B, dbOpen0, {d}));
  for (long option : {0L, 3L, 2L}) {
    SetLong(v, option);
    EXPECT_EQ(1, Call(B, dbSetRestart, {d, v}));
    EXPECT_EQ(option, Call(B, dbGetRestart, {d}));
  }
  for (long bad : {-1L, 4L}) {
    SetLong(v, bad);
    EXPECT_EQ(0, Call(B, dbSetRestart, {d, v}));
    EXPECT_EQ((std::vector<DWORD>{kUnknownRestart, kCtxDatabase}), Codes());
    EXPECT_EQ(2, Call(B, dbGetRestart, {d}));
  }
  SetLong(v, 1);
  EXPECT_EQ(1, Call(B, dbSetRestartDefault, {v}));
  EXPECT_EQ(1, Call(B, dbGetRestartDefault, {}));
  EXPECT_EQ(2, Call(B, dbGetRestart, {d}));
  Val rows(kelClassLongInt);
  SetLong(rows, 50);
  EXPECT_TRUE(Fails(B, dbSetMaxRows, {d, rows}));
  EXPECT_EQ((std::vector<DWORD>{kDbNotOpen, kCtxDatabase}), Codes());
  EXPECT_EQ(0, Call(B, dbGetMaxRows, {d}));
}

// A Table's locks are its own: held on the Table's table while it stays attached, released by
// unlock (35197 for a kind it does not hold) and by unAttach.
TEST_F(DatabaseTest, TableLocksAreHeldByTheTable) {
  Create("ORDERS", 1);
  auto locks = [&](WORD kind) {
    hZqeCur c = 0;
    WORD count = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeGetLockCount(c, kind, &count);
    ZqeCloseCursor(&c);
    return count;
  };
  Val d(B), tb(Tb), n(kelClassString), w(kelClassString), r(kelClassString);
  ASSERT_EQ(1, Call(B, dbOpen0, {d}));
  SetText(n, "ORDERS");
  ASSERT_EQ(1, Call(Tb, tbAttachDb, {tb, n, d}));
  SetText(w, "Write");
  SetText(r, "Read");
  ASSERT_EQ(1, Call(Tb, tbLock, {tb, w}));
  EXPECT_EQ(1, locks(ZQE_TLOCK_WRITE));
  EXPECT_EQ(0, Call(Tb, tbUnlock, {tb, r}));
  EXPECT_EQ((std::vector<DWORD>{kTableNotLocked, kCtxSession}), Codes());
  EXPECT_EQ(1, Call(Tb, tbUnlock, {tb, w}));
  EXPECT_EQ(0, locks(ZQE_TLOCK_WRITE));
  ASSERT_EQ(1, Call(Tb, tbLock, {tb, r, tb, w}));
  EXPECT_EQ(1, locks(ZQE_TLOCK_READ));
  EXPECT_EQ(1, locks(ZQE_TLOCK_WRITE));
  EXPECT_EQ(1, Call(Tb, tbUnAttach, {tb}));
  EXPECT_EQ(0, locks(ZQE_TLOCK_READ));
  EXPECT_EQ(0, locks(ZQE_TLOCK_WRITE));
}

// An alias name together with a Database of another alias: 35125 whether or not the alias's own
// database is open; a type given in lower case is kept upper-cased.
TEST_F(DatabaseTest, AttachOfAnAliasNameInAnotherDatabase) {
  Create("ORDERS", 2);
  Val name(kelClassString), type(kelClassString), path(kelClassString), out(kelClassString);
  SetText(type, "STANDARD");
  SetText(path, work.c_str());
  for (const char* alias : {"SALES", "OTHER"}) {
    SetText(name, alias);
    ASSERT_EQ(1, Call(S, seAddAlias, {name, type, path})) << alias;
  }
  Val d(B), tb(Tb), tn(kelClassString);
  SetText(name, "SALES");
  ASSERT_EQ(1, Call(B, dbOpen1, {d, name}));
  SetText(tn, ":OTHER:ORDERS");
  EXPECT_EQ(0, Call(Tb, tbAttachDb, {tb, tn, d}));
  EXPECT_EQ((std::vector<DWORD>{kAliasDbMismatch, kCtxTable}), Codes());
  EXPECT_EQ(0, Call(Tb, tbIsAssigned, {tb}));
  SetText(tn, ":SALES:ORDERS");
  ASSERT_EQ(1, Call(Tb, tbAttachDb, {tb, tn, d}));
  EXPECT_EQ(2, Call(Tb, tbNRecords, {tb}));
  SetText(tn, "ORDERS");
  for (const char* given : {"vandrel", "dbase"}) {
    SetText(type, given);
    ASSERT_EQ(1, Call(Tb, tbAttachType, {tb, tn, type}));
    Call(Tb, tbType, {tb}, out);
    std::string upper = given;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(upper, kelTextOf(out));
  }
}

// loadProjectAliases without a Session: the name is expanded and must name a file (35063); a
// blank name fails the method.
TEST_F(DatabaseTest, ProjectAliasFilesWithoutASession) {
  Val file(kelClassString), missing(kelClassString), blank(kelClassString);
  const std::string saved = hostRoot + "/work/PROJ.CFG";
  SetText(file, "PROJ.CFG");
  SetText(missing, "NOSUCH.CFG");
  SetText(blank, "  ");
  ASSERT_EQ(1, Call(S, seSaveProjectAliases, {file}));
  EXPECT_EQ(0, access(saved.c_str(), F_OK));
  EXPECT_EQ(1, Call(S, seLoadProjectAliases, {file}));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  EXPECT_EQ(0, Call(S, seLoadProjectAliases, {missing}));
  EXPECT_EQ((std::vector<DWORD>{kFileMissing, kCtxSession}), Codes());
  EXPECT_TRUE(Fails(S, seLoadProjectAliases, {blank}));
}

// Session options: blank as zero with and without a Session; the locate options of every later
// locate (a value that is not a Logical is refused).
TEST_F(DatabaseTest, BlankAsZeroAndLocateOptions) {
  Val s(S), on(kelClassLogical), off(kelClassLogical);
  kelAssignLong(on, 1);
  kelAssignLong(off, 0);
  ASSERT_EQ(1, Call(S, seOpenDefault, {s}));
  Call(S, seBlankAsZeroOf, {s, off});
  EXPECT_EQ(0, Call(S, seIsBlankZeroOf, {s}));
  Call(S, seBlankAsZeroOf, {s, on});
  EXPECT_EQ(1, Call(S, seIsBlankZeroOf, {s}));
  Call(S, seBlankAsZero, {off});
  EXPECT_EQ(0, Call(S, seIsBlankZero, {}));
  Call(S, seBlankAsZero, {on});
  EXPECT_EQ(1, Call(S, seIsBlankZero, {}));
  Call(S, seBlankAsZero, {off});

  struct Case {
    int set, setOn, ask;
  } cases[] = {{59, 60, 61}, {63, 62, 64}};
  for (const Case& c : cases) {
    Call(S, c.set, {off});
    EXPECT_EQ(0, Call(S, c.ask, {}));
    Call(S, c.setOn, {});
    EXPECT_EQ(1, Call(S, c.ask, {}));
    Call(S, c.set, {off});
    EXPECT_EQ(0, Call(S, c.ask, {}));
    Val text(kelClassString);
    SetText(text, "yes");
    EXPECT_TRUE(Fails(S, c.set, {text}));
    EXPECT_EQ(0, Call(S, c.ask, {}));
  }
}

TEST_F(DatabaseTest, SessionLockPairsAreAllOrNothing) {
  Create("ORDERS", 1);
  Create("ITEMS", 1);
  Val a(kelClassString), w(kelClassString), missing(kelClassString), w2(kelClassString);
  SetText(a, "ORDERS");
  SetText(w, "Write");
  SetText(missing, "NOSUCH");
  SetText(w2, "write");
  auto writeLocks = [&] {
    hZqeCur c = 0;
    WORD count = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeGetLockCount(c, ZQE_TLOCK_WRITE, &count);
    ZqeCloseCursor(&c);
    return count;
  };
  EXPECT_EQ(0, Call(S, seLock, {a, w, missing, w2}));
  EXPECT_EQ(kCtxSession, int(Codes().back()));
  EXPECT_EQ(0, writeLocks());
  Val b(kelClassString);
  SetText(b, "ITEMS");
  ASSERT_EQ(1, Call(S, seLock, {a, w, b, w2}));
  EXPECT_GE(writeLocks(), 1);
  // Unlocking goes on past a pair that fails, and answers false for it even when the last
  // pair succeeds.
  EXPECT_EQ(0, Call(S, seUnlock, {missing, w, a, w, b, w2}));
  EXPECT_EQ(0, writeLocks());
  EXPECT_EQ(0, Call(S, seUnlock, {a, w}));
  // An unknown lock word ends the call before anything is locked.
  Val bad(kelClassString);
  SetText(bad, "Shared");
  EXPECT_EQ(0, Call(S, seLock, {a, bad}));
  EXPECT_EQ((std::vector<DWORD>{35198, kCtxSession}), Codes());
  // No pairs at all, or a target without its word, lock nothing and end the method.
  EXPECT_TRUE(Fails(S, seLock, {}));
  EXPECT_EQ((std::vector<DWORD>{35135, kCtxSession}), Codes());
  EXPECT_TRUE(Fails(S, seUnlock, {a}));
  EXPECT_EQ((std::vector<DWORD>{35136, kCtxSession}), Codes());
  EXPECT_EQ(0, writeLocks());
}

TEST_F(DatabaseTest, AliasesPathsAndPasswordsNeverWrittenInClear) {
  Val name(kelClassString), type(kelClassString), path(kelClassString), out(kelClassString);
  SetText(name, "SALES");
  SetText(type, "STANDARD");
  SetText(path, work.c_str());
  ASSERT_EQ(1, Call(S, seAddAlias, {name, type, path}));
  Call(S, seGetAliasPath, {name}, out);
  EXPECT_STREQ(work.c_str(), kelTextOf(out));
  Val pw(kelClassString);
  SetText(pw, "Secret-Word-42");
  ASSERT_EQ(1, Call(S, seSetAliasPassword, {name, pw}));
  const std::string file = hostRoot + "/saved.cfg";
  VNMsaveCfg(session, vrplat::DosPathOf(file).c_str());
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(std::string::npos, all.str().find("Secret-Word-42"));
  // A Database opens through the new alias and tables resolve in it.
  Create("ORDERS", 3);
  Val d(B), tb(Tb), tn(kelClassString);
  ASSERT_EQ(1, Call(B, dbOpen1, {d, name}));
  SetText(tn, ":SALES:ORDERS");
  ASSERT_EQ(1, Call(Tb, tbAttach, {tb, tn}));
  EXPECT_EQ(1, Call(Tb, tbIsAssigned, {tb}));
  EXPECT_EQ(3, Call(Tb, tbNRecords, {tb}));
  EXPECT_EQ(1, Call(Tb, tbIsTable, {tb}));
  Call(Tb, tbType, {tb}, out);
  EXPECT_STREQ("VANDREL", kelTextOf(out));
  Val tc(T);
  ASSERT_EQ(1, Call(T, tcOpenTable, {tc, tb}));
  EXPECT_EQ(3, Call(T, tcNRecords, {tc}));
  // Undefined aliases and blank names are refused.
  SetText(tn, ":NOPE:ORDERS");
  EXPECT_EQ(0, Call(Tb, tbAttach, {tb, tn}));
  EXPECT_EQ((std::vector<DWORD>{kAliasUndefined, kCtxTable}), Codes());
  SetText(tn, "   ");
  EXPECT_EQ(0, Call(Tb, tbAttach, {tb, tn}));
  EXPECT_EQ((std::vector<DWORD>{kBlankTableName, kCtxTable}), Codes());
  EXPECT_EQ(0, Call(Tb, tbIsAssigned, {tb}));

  // The script paths that write the configuration: an alias password set from a script, an
  // alias added (written at once) and saveCFG.
  DbScript s(
      "proc save(file String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.setAliasPassword(\"SALES\", \"Script-Secret-77\") then return -1 endIf\r\n"
      "  if not se.addAlias(\"MOREDATA\", \"Standard\", se.getAliasPath(\"SALES\")) then return -2 endIf\r\n"
      "  if not se.saveCFG(file) then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string scripted = hostRoot + "/scripted.cfg";
  ASSERT_EQ(1, s.run("SAVE", vrplat::DosPathOf(scripted).c_str()));
  std::ifstream in2(scripted, std::ios::binary);
  std::stringstream saved;
  saved << in2.rdbuf();
  EXPECT_NE(std::string::npos, saved.str().find("MOREDATA"));
  EXPECT_EQ(std::string::npos, saved.str().find("Script-Secret-77"));
  EXPECT_EQ(std::string::npos, saved.str().find("Secret-Word-42"));
}

TEST_F(DatabaseTest, RetryPeriodOfTheDefaultSession) {
  Val p(kelClassSmallInt);
  SetLong(p, 3);
  ASSERT_EQ(1, Call(S, seSetRetry, {p}));
  EXPECT_EQ(3, Call(S, seRetry, {}));
  SetLong(p, -1);
  EXPECT_EQ(0, Call(S, seSetRetry, {p}));
  EXPECT_EQ(3, Call(S, seRetry, {}));
  Val s(S);
  EXPECT_EQ(0, Call(S, 55, {s}));
  ASSERT_EQ(1, Call(S, seOpenDefault, {s}));
  EXPECT_EQ(1, Call(S, 55, {s}));
  EXPECT_EQ(1, Call(S, seClose, {s}));
  EXPECT_EQ(0, Call(S, 55, {s}));
}

}  // namespace database_test
}  // namespace keldbtest
