// Transactions of a database over two tables: commit and roll back together, tables
// opened during the transaction take part, and the errors of wrong use.
#include <sqlite3.h>

#include <string>

#include "zqe_fixture.h"

using namespace zqetest;

namespace transaction_test {

class Transactions : public ZqeDir {
 protected:
  void SetUp() override {
    ZqeDir::SetUp();
    for (const char* name : {"ORDERS", "ITEMS"})
      ASSERT_EQ(Create(name, {Fld("Id", ZQE_FLD_LONG), Fld("Seq", ZQE_FLD_LONG, ZQE_SUB_AUTOINC)}, {Idx(nullptr, {1})}),
                ZQE_OK);
  }
  void Insert(hZqeCur c, LONG id) {
    Rec r(c);
    r.Put<LONG>(1, id);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  // The rows as another connection sees them (committed ones only).
  int Stored(const char* file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir + "/" + file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* q = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &q, nullptr), SQLITE_OK);
    int n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
    sqlite3_finalize(q);
    sqlite3_close(db);
    return n;
  }
  DWORD Count(hZqeCur c) {
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    return n;
  }
};

TEST_F(Transactions, CommitAndRollBackAcrossTwoTables) {
  hZqeCur orders = Open("ORDERS");
  Insert(orders, 1);
  // Rolled back: neither table keeps the writes, ITEMS joining when opened.
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_REPEATABLEREAD, &x), ZQE_OK);
  hZqeCur items = Open("ITEMS");
  Insert(orders, 2);
  Insert(items, 10);
  Insert(items, 11);
  ZqeXactInfo info;
  ASSERT_EQ(ZqeGetTranInfo(db, x, &info), ZQE_OK);
  EXPECT_EQ(DWORD(info.state), DWORD(ZQE_XSTATE_ACTIVE));
  EXPECT_EQ(DWORD(info.isolation), 2u);
  EXPECT_EQ(DWORD(info.tables), 2u);
  EXPECT_EQ(Count(orders), 2u);  // the transaction sees its own writes
  EXPECT_EQ(Count(items), 2u);
  // A cursor closed during the transaction does not end it for its table.
  ASSERT_EQ(ZqeCloseCursor(&items), ZQE_OK);
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_ROLLBACK), ZQE_OK);
  EXPECT_EQ(ZqeGetTranInfo(db, x, &info), ZQE_NOTRANSACTION);
  EXPECT_EQ(Count(orders), 1u);
  EXPECT_EQ(Stored("ORDERS.DB"), 1);
  EXPECT_EQ(Stored("ITEMS.DB"), 0);

  // Committed: both keep them, and other connections see them.
  items = Open("ITEMS");
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), ZQE_OK);
  Insert(orders, 3);
  Insert(items, 12);
  ASSERT_EQ(ZqeBeginBatch(items), ZQE_OK);  // a batch inside commits with the transaction
  Insert(items, 13);
  ASSERT_EQ(ZqeEndBatch(items), ZQE_OK);
  EXPECT_EQ(Stored("ITEMS.DB"), 0);
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK);
  EXPECT_EQ(Stored("ORDERS.DB"), 2);
  EXPECT_EQ(Stored("ITEMS.DB"), 2);
  // Auto-increment numbers go on after a rolled-back transaction without repeats: order 3,
  // the first written after the roll-back, follows order 1, committed before it.
  Rec r(orders);
  ASSERT_EQ(ZqeSetToBegin(orders), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(orders, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(r.Get<LONG>(1), 1);
  LONG firstSeq = r.Get<LONG>(2);
  ASSERT_EQ(ZqeGetNextRecord(orders, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(r.Get<LONG>(1), 3);
  EXPECT_GT(r.Get<LONG>(2), firstSeq);
}

TEST_F(Transactions, WrongUseGivesCodes) {
  hZqeCur orders = Open("ORDERS");
  hZqeXact x = 0, y = 0;
  EXPECT_EQ(ZqeBeginTran(db, 3, &x), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeEndTran(db, 1234, ZQE_XEND_COMMIT), ZQE_NOTRANSACTION);
  ASSERT_EQ(ZqeBeginTran(db, ZQE_XIL_DIRTYREAD, &x), ZQE_OK);
  EXPECT_EQ(ZqeBeginTran(db, ZQE_XIL_DIRTYREAD, &y), ZQE_ACTIVETRAN);
  EXPECT_EQ(ZqeEndTran(db, x + 1, ZQE_XEND_COMMIT), ZQE_NOTRANSACTION);
  EXPECT_EQ(ZqeEndTran(db, x, 1), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeBeginTran(0, 0, &y), ZQE_INVALIDHNDL);
  Insert(orders, 5);
  // Closing the database rolls the transaction back.
  ASSERT_EQ(ZqeCloseCursor(&orders), ZQE_OK);
  ASSERT_EQ(ZqeCloseDatabase(&db), ZQE_OK);
  EXPECT_EQ(Stored("ORDERS.DB"), 0);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  orders = Open("ORDERS");
  EXPECT_EQ(Count(orders), 0u);
}

}  // namespace transaction_test
