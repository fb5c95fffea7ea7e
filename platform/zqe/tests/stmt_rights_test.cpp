// Statements and what guards the tables: passwords, the engine's checks on writes, fields
// without rights; direct runs with their callbacks and options, and live answers.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "stmt_fixture.h"

namespace stmt_test {

using namespace zqetest;

TEST_F(StmtTest, ProtectedTablesNeedTheirPassword) {
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)};
  std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
  ZqeSecDesc aux;
  std::memset(&aux, 0, sizeof aux);
  std::strcpy(aux.password, "Peek22");
  aux.tableRights = 1;  // read only
  ZqeCreateBlock b = Block("PRIV.DB", f, ix);
  std::strcpy(b.password, "Sesame1");
  b.protect = 1;
  b.secCount = 1;
  b.secs = &aux;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  const char* read = "Query\n\nPRIV.DB | Id |\n | Check |\n\nEndQuery\n";
  hZqeStmt s = 0;
  EXPECT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, read, 0, &s), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(Context(3), "PRIV.DB");
  EXPECT_EQ(RunSql("SELECT * FROM PRIV", nullptr), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(ZqeAddPassword("Peek22"), ZQE_OK);
  Answer a;
  EXPECT_EQ(RunQbe(read, &a), ZQE_OK);
  EXPECT_EQ(RunQbe("Query\n\nPRIV.DB | Id |\nInsert | 1 |\n\nEndQuery\n", nullptr), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(RunSql("DELETE FROM PRIV", nullptr), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  EXPECT_EQ(RunQbe("Query\n\nPRIV.DB | Id |\nInsert | 1 |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(Count("PRIV.DB"), 1u);
}

// Changing queries and SQL write through the engine: auto-increment numbers, validity
// checks, referential integrity, other users' record locks and the rights of fields; with
// the auxiliary tables a record that cannot be written goes to the error table and the
// others are written, without them the statement is written whole or not at all.
TEST_F(StmtTest, WritesGoThroughTheEnginesChecks) {
  std::vector<ZqeFieldDesc> pf = {Fld("Id", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("Code", ZQE_FLD_ALPHA, 0, 10),
                                  Fld("Qty", ZQE_FLD_LONG)};
  std::vector<ZqeIndexDesc> pix = {Idx(nullptr, {1})};
  ZqeValCheckDesc min;
  std::memset(&min, 0, sizeof min);
  min.fieldNum = 3;
  min.hasMin = ZQE_VCHK_VALUE;
  LONG one = 1;
  std::memcpy(min.minValue, &one, 4);
  ZqeCreateBlock b = Block("parts.db", pf, pix);
  b.valCheckCount = 1;
  b.valChecks = &min;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  std::vector<ZqeFieldDesc> lf = {Fld("Line", ZQE_FLD_LONG), Fld("Part", ZQE_FLD_LONG)};
  std::vector<ZqeIndexDesc> lix = {Idx(nullptr, {1})};
  ZqeRefIntDesc ri;
  std::memset(&ri, 0, sizeof ri);
  std::strcpy(ri.name, "part");
  ri.kind = 1;
  std::strcpy(ri.otherTable, "parts.db");
  ri.fieldCount = 1;
  ri.thisFields[0] = 2;
  ri.otherFields[0] = 1;
  b = Block("lines.db", lf, lix);
  b.refIntCount = 1;
  b.refInts = &ri;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  auto parts = [&] {
    Answer a;
    EXPECT_EQ(RunSql("SELECT Id, Code, Qty FROM parts ORDER BY Id", &a), ZQE_OK);
    return Rows(a);
  };
  // Auto-increment numbers for SQL and query inserts alike.
  ASSERT_EQ(RunSql("INSERT INTO parts (Code, Qty) VALUES ('AB', 5)", nullptr), ZQE_OK);
  ASSERT_EQ(RunQbe("Query\n\nparts.db | Code | Qty |\nInsert | CD | 7 |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(parts(), "1|AB|5;2|CD|7;");
  // A validity check: the query's record goes to ERRORINS; SQL is refused whole.
  ASSERT_EQ(RunQbe("Query\n\nparts.db | Code | Qty |\nInsert | EF | 0 |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(Count("ERRORINS.DB"), 1u);
  EXPECT_EQ(RunSql("INSERT INTO parts (Code, Qty) VALUES ('EF', 0)", nullptr), ZQE_MINVALERR);
  EXPECT_EQ(RunSql("UPDATE parts SET Qty = Qty - 6", nullptr), ZQE_MINVALERR);
  EXPECT_EQ(parts(), "1|AB|5;2|CD|7;");
  // Referential integrity.
  ASSERT_EQ(RunSql("INSERT INTO lines VALUES (1, 1)", nullptr), ZQE_OK);
  EXPECT_EQ(RunSql("INSERT INTO lines VALUES (2, 99)", nullptr), ZQE_FOREIGNKEYERR);
  EXPECT_EQ(RunSql("DELETE FROM parts", nullptr), ZQE_DETAILRECORDSEXIST);
  EXPECT_EQ(parts(), "1|AB|5;2|CD|7;");
  // Another user's record lock: that record goes to ERRORCHG, the other is changed and
  // its former values kept in CHANGED.
  hZqeSes mine = 0, other = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&mine), ZQE_OK);
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  ASSERT_EQ(ZqeNewSession("other", &other), ZQE_OK);
  hZqeCur held = Open("parts.db");
  {
    Rec r(held);
    ASSERT_EQ(ZqeGetNextRecord(held, ZQE_RLOCK_WRITE, r.data(), nullptr), ZQE_OK);  // Id 1, locked
  }
  ASSERT_EQ(ZqeSelectSession(mine), ZQE_OK);
  ASSERT_EQ(RunQbe("Query\n\nparts.db | Qty |\n | changeto 9 |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(parts(), "1|AB|5;2|CD|9;");
  Answer a;
  hZqeCur c = Open("ERRORCHG.DB");
  a = Read(c);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Rows(a), "1|AB|5;");
  c = Open("CHANGED.DB");
  a = Read(c);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Rows(a), "2|CD|7;");
  // Without the auxiliary tables the query stops at the lock and changes nothing.
  hZqeStmt s = 0;
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, "Query\n\nparts.db | Qty |\n | changeto 3 |\n\nEndQuery\n", 0, &s), ZQE_OK);
  ASSERT_EQ(ZqeQrySetProp(s, ZQE_QPROP_AUXTABLES, 0), ZQE_OK);
  EXPECT_EQ(ZqeQryExecute(s, nullptr), ZQE_LOCKED);
  EXPECT_EQ(Context(3), "parts.db");
  ZqeQryFree(&s);
  EXPECT_EQ(parts(), "1|AB|5;2|CD|9;");
  ASSERT_EQ(ZqeSelectSession(other), ZQE_OK);
  ZqeCloseCursor(&held);
  ASSERT_EQ(ZqeSelectSession(mine), ZQE_OK);
  // A delete: the part with a line stays (ERRORDEL), the other goes (DELETED).
  ASSERT_EQ(RunQbe("Query\n\nparts.db | Code |\nDelete | |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(parts(), "1|AB|5;");
  EXPECT_EQ(Count("ERRORDEL.DB"), 1u);
  EXPECT_EQ(Count("DELETED.DB"), 1u);
}

// A field that the session's password gives no rights to is never read: queries and SQL
// that name it answer 10497 with the field as the context; a row check leaves it out.
TEST_F(StmtTest, FieldsWithoutRightsAreNotRead) {
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Salary", ZQE_FLD_NUMBER),
                                 Fld("Name", ZQE_FLD_ALPHA, 0, 20)};
  std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
  ZqeSecDesc aux;
  std::memset(&aux, 0, sizeof aux);
  std::strcpy(aux.password, "Clerk7");
  aux.tableRights = 31;
  aux.fieldRights[1] = 2;  // Salary: nothing
  ZqeCreateBlock b = Block("STAFF.DB", f, ix);
  std::strcpy(b.password, "Owner99");
  b.protect = 1;
  b.secCount = 1;
  b.secs = &aux;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Clerk7"), ZQE_OK);
  ASSERT_EQ(RunSql("INSERT INTO STAFF (Id, Name) VALUES (1, 'Ann')", nullptr), ZQE_OK);
  const char* const refused[] = {"SELECT Salary FROM STAFF", "SELECT * FROM STAFF",
                                 "SELECT Name FROM STAFF WHERE Salary > 10",
                                 "UPDATE STAFF SET Name = 'x' WHERE Salary > 1"};
  for (const char* sql : refused) {
    hZqeStmt st = 0;
    ASSERT_EQ(ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &st), ZQE_OK);
    ZqeResult r = ZqeSqlPrepare(st, sql);
    if (!r) r = ZqeSqlExecute(st, nullptr);
    EXPECT_EQ(r, ZQE_NOFIELDRIGHTS) << sql;
    EXPECT_EQ(Context(4), "Salary") << sql;
    ZqeSqlFreeStmt(st);
  }
  EXPECT_EQ(RunQbe("Query\n\nSTAFF.DB | Name | Salary |\n | Check | > 10 |\n\nEndQuery\n", nullptr), ZQE_NOFIELDRIGHTS);
  EXPECT_EQ(Context(4), "Salary");
  Answer a;
  ASSERT_EQ(RunQbe("Query\n\nSTAFF.DB | Name |\nCheck | |\n\nEndQuery\n", &a), ZQE_OK);
  EXPECT_EQ(Names(a), "Id,Name");
  EXPECT_EQ(Rows(a), "1|Ann;");
  ASSERT_EQ(RunSql("SELECT Id, Name FROM STAFF", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "1|Ann;");
}

struct Calls {
  int progress = 0, where = 0;
  DWORD answer = 0;  // what the progress callback answers
};

DWORD WINAPI CountCall(DWORD kind, ULONG_PTR client, void*) {
  Calls* c = reinterpret_cast<Calls*>(client);
  if (kind == ZQE_QCB_PROGRESS) c->progress++;
  if (kind == ZQE_QCB_WHERE) c->where++;
  return c->answer;
}

// A text prepared and run at once (134), a statement run into its answer (910), the
// statement's callbacks (924), a cursor's records made a named table (933), and the
// lock of the restart option (911).
TEST_F(StmtTest, DirectRunsCallbacksAnswersAndRestartOptions) {
  hZqeCur c = 0;
  ASSERT_EQ(ZqeSqlExecDirect(db, ZQE_LANG_SQL, "SELECT Name FROM customer WHERE City = 'Boston' ORDER BY Name", &c),
            ZQE_OK);
  EXPECT_EQ(Rows(Read(c)), "Adams;Clark;");
  ZqeCloseCursor(&c);
  EXPECT_EQ(ZqeSqlExecDirect(db, ZQE_LANG_QBE, "Query\n\norders.db | Nope |\n | Check |\n\nEndQuery\n", nullptr),
            ZQE_QRYFIELDNOTFOUND);
  EXPECT_EQ(Context(4), "Nope");
  // 910: into the answer table, no cursor.
  hZqeStmt s = 0;
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE,
                          "Query\nANSWER: :PRIV:ran.db\n\ncustomer.db | Name |\n | Check |\n\nEndQuery\n", 0, &s),
            ZQE_OK);
  ASSERT_EQ(ZqeQryRun(s), ZQE_OK);
  EXPECT_EQ(Count("ran.db"), 5u);
  ZqeQryFree(&s);
  // 924: kind 22 hears where the statement ran; kind 7 is called as it runs and 2 stops it.
  const char* big = "SELECT a.\"Order No\" FROM orders a, orders b, orders c, orders d";
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_SQL, big, 0, &s), ZQE_OK);
  Calls calls;
  DWORD where = 0;
  ASSERT_EQ(ZqeQryRegisterCallback(s, ZQE_QCB_WHERE, reinterpret_cast<ULONG_PTR>(&calls), 4, &where, CountCall),
            ZQE_OK);
  ASSERT_EQ(ZqeQryRegisterCallback(s, ZQE_QCB_PROGRESS, reinterpret_cast<ULONG_PTR>(&calls), 0, nullptr, CountCall),
            ZQE_OK);
  EXPECT_EQ(ZqeQryRegisterCallback(s, 5, 0, 0, nullptr, CountCall), ZQE_INVALIDPARAM);
  ASSERT_EQ(ZqeQryRun(s), ZQE_OK);
  EXPECT_EQ(where, 1u);
  EXPECT_EQ(calls.where, 1);
  EXPECT_GT(calls.progress, 0);
  calls.answer = 2;
  EXPECT_EQ(ZqeQryRun(s), ZQE_QRYCANCELLED);
  ZqeQryFree(&s);
  // 933: the records a cursor shows become a table.
  c = Open("orders.db");
  EXPECT_EQ(ZqeQryInstantiateAnswer(0, c, "copy.db", nullptr, 0, nullptr), ZQE_OK);
  EXPECT_EQ(ZqeQryInstantiateAnswer(0, c, "copy.db", nullptr, 0, nullptr), ZQE_FILEEXISTS);
  EXPECT_EQ(ZqeQryInstantiateAnswer(0, c, "orders.db", nullptr, 1, nullptr), ZQE_TABLEINUSE);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Count("copy.db"), 8u);
  Answer a;
  ASSERT_EQ(RunQbe("Query\n\norders.db | Order No | Amount |\n | Check | > 200 |\n\nEndQuery\n", nullptr, &s), ZQE_OK);
  c = 0;
  ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
  hZqeCur kept = 0;
  ASSERT_EQ(ZqeQryInstantiateAnswer(s, c, ":PRIV:kept.db", nullptr, 1, &kept), ZQE_OK);
  EXPECT_EQ(Rows(Read(kept)), "12;15;16;");
  ZqeCloseCursor(&kept);
  ZqeCloseCursor(&c);
  ZqeQryFree(&s);
  // 911's restart option: QueryLock read-locks the tables while the query runs, so another
  // user's write lock stands in its way; the other options read without locks.
  const char* read = "Query\n\norders.db | Order No |\n | Check |\n\nEndQuery\n";
  EXPECT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, read, 4, &s), ZQE_INVALIDPARAM);
  hZqeSes mine = 0, other = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&mine), ZQE_OK);
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  ASSERT_EQ(ZqeNewSession("other", &other), ZQE_OK);
  hZqeCur held = Open("orders.db");
  ASSERT_EQ(ZqeAcquireTableLock(held, ZQE_TLOCK_WRITE), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(mine), ZQE_OK);
  for (WORD option : {ZQE_QRESTART_DEFAULT, ZQE_QRESTART_NOLOCK, ZQE_QRESTART_LOCK, ZQE_QRESTART_RESTART}) {
    ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, read, option, &s), ZQE_OK);
    EXPECT_EQ(ZqeQryRun(s), option == ZQE_QRESTART_LOCK ? ZQE_LOCKED : ZQE_OK) << option;
    ZqeQryFree(&s);
  }
  ASSERT_EQ(ZqeSelectSession(other), ZQE_OK);
  ZqeCloseCursor(&held);
  ASSERT_EQ(ZqeSelectSession(mine), ZQE_OK);
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, read, ZQE_QRESTART_LOCK, &s), ZQE_OK);
  EXPECT_EQ(ZqeQryRun(s), ZQE_OK);
  ZqeQryFree(&s);
}

// A query that shows whole records of one table answers live when asked (answer kind 1):
// the cursor is on the table itself, so others' writes show and its writes are the table's.
TEST_F(StmtTest, LiveAnswersAreTheTableItself) {
  const char* text = "Query\n\ncustomer.db | Cust No | Name | City |\nCheck | | | Boston or Cork |\n\nEndQuery\n";
  hZqeStmt s = 0;
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, text, 0, &s), ZQE_OK);
  ASSERT_EQ(ZqeQrySetProp(s, ZQE_QPROP_ANSWERKIND, 1), ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
  EXPECT_EQ(Rows(Read(c)), "1|Adams|Boston;3|Clark|Boston;4|O'Brien \\ \"; DROP TABLE orders|Cork;");
  EXPECT_FALSE(Exists("ANSWER.DB"));
  hZqeCur other = Open("customer.db");
  {
    Rec r(other);
    r.Put<LONG>(1, 6);
    r.PutText(2, "Evans");
    r.PutText(3, "Boston");
    ASSERT_EQ(ZqeInsertRecord(other, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&other);
  EXPECT_EQ(Read(c).rows.size(), 4u);
  {
    Rec r(c);
    ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    r.PutText(2, "Abbott");
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  Answer a;
  ASSERT_EQ(RunSql("SELECT Name FROM customer WHERE \"Cust No\" = 1", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "Abbott;");
  // A canned answer when asked for one, and for a query the table cannot answer itself.
  ASSERT_EQ(ZqeQrySetProp(s, ZQE_QPROP_ANSWERKIND, 2), ZQE_OK);
  ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_TRUE(Exists("ANSWER.DB"));
  ZqeQryFree(&s);
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE,
                          "Query\nANSWER: :PRIV:names.db\n\ncustomer.db | Name |\n | Check |\n\nEndQuery\n", 0, &s),
            ZQE_OK);
  ASSERT_EQ(ZqeQrySetProp(s, ZQE_QPROP_ANSWERKIND, 1), ZQE_OK);
  ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
  EXPECT_EQ(Names(Read(c)), "Name");
  ZqeCloseCursor(&c);
  EXPECT_TRUE(Exists("names.db"));
  ZqeQryFree(&s);
}

}  // namespace stmt_test
