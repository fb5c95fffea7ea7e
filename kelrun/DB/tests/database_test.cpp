// Database, Session and Table through their procedures: opening by alias and the working
// directory, transactions, the session's lock pairs, alias passwords, Table attachment.
#include <fstream>
#include <sstream>

#include "coresvc/dbconfig.h"
#include "dbfixture.h"

namespace keldbtest {
namespace {

using namespace keldb;
constexpr unsigned B = kelClassDatabase, S = kelClassSession, T = kelClassTCursor, Tb = kelClassTable;

class DatabaseTest : public DbObjectTest {
 protected:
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
  // A blank alias argument fails before any engine call.
  Val blank(kelClassString);
  EXPECT_TRUE(Fails(B, dbOpen1, {d, blank}));
  EXPECT_EQ(kMethodFailed, int(Codes().back()));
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
  EXPECT_EQ(kCtxDatabase, int(Codes().back()));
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

}  // namespace
}  // namespace keldbtest
