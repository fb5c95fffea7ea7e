// Sorting without duplicate records, appending into a table whose key is an auto-increment
// field, and the side tables of a batch move.
#include <unistd.h>

#include <cstring>

#include "zqe_fixture.h"

using namespace zqetest;

namespace move_sort_options_test {

class MoveSortOptions : public ZqeDir {
 protected:
  // The records in physical order as "text:number" words.
  std::string Order(const char* name, WORD textField, WORD numField) {
    hZqeCur c = Open(name);
    Rec r(c);
    std::string out;
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK)
      out += (out.empty() ? "" : " ") + r.Text(textField) + ":" + std::to_string(r.Get<LONG>(numField));
    ZqeCloseCursor(&c);
    return out;
  }
};

TEST_F(MoveSortOptions, SortingCanLeaveOutOrDeleteDuplicateRecords) {
  ASSERT_EQ(Create("ITEMS", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10), Fld("QTY", ZQE_FLD_LONG)}, {}), ZQE_OK);
  Sql("ITEMS.DB",
      "INSERT INTO records VALUES ('b', 2), ('a', 1), ('b', 2), ('B', 2), ('a', 1), ('c', 3), (NULL, 0), (NULL, 0)");
  WORD name[] = {1}, desc[] = {1};
  DWORD n = 0;
  // Equal records once each; 'B' differs from 'b' in the record although a case-blind sort
  // puts them together.
  ASSERT_EQ(ZqeSortTable(db, "ITEMS", nullptr, 0, "SORTED", 1, name, desc, nullptr, 1, &n), ZQE_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(Order("SORTED", 1, 2), "c:3 b:2 a:1 B:2 :0");
  EXPECT_EQ(Sql("ITEMS.DB", "SELECT count(*) FROM records"), 8);  // the source keeps its records
  // In place the duplicates are deleted.
  WORD ci[] = {1};
  ASSERT_EQ(ZqeSortTable(db, "ITEMS", nullptr, 0, nullptr, 1, name, nullptr, ci, 1, &n), ZQE_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(Order("ITEMS", 1, 2), ":0 a:1 b:2 B:2 c:3");
  // From a cursor: only duplicates among its records from its position on count.
  Sql("ITEMS.DB", "INSERT INTO records VALUES ('a', 1)");
  hZqeCur c = Open("ITEMS");
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);  // past ":0" and "a:1"
  ASSERT_EQ(ZqeSortTable(db, nullptr, nullptr, c, "REST", 1, name, desc, nullptr, 1, &n), ZQE_OK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Order("REST", 1, 2), "c:3 b:2 a:1 B:2");
  ZqeCloseCursor(&c);
}

TEST_F(MoveSortOptions, AppendingGivesNewAutoIncrementNumbers) {
  ASSERT_EQ(Create("SRC", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
  Sql("SRC.DB", "INSERT INTO records VALUES (100, 's1'), (200, 's2'), (300, 's3')");
  ASSERT_EQ(Create("NUM", {Fld("SEQ", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)},
                   {Idx(nullptr, {1})}),
            ZQE_OK);
  hZqeCur c = Open("NUM");
  Rec r(c);
  for (const char* s : {"d1", "d2"}) {
    r.Clear();
    r.PutText(2, s);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "NUM");
  src.db = dst.db = db;
  DWORD keyViol = 9, changed = 0;
  for (WORD mode : {WORD(ZQE_BAT_APPEND), WORD(ZQE_BAT_APPENDUPDATE)}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(ZqeBatchMove(&src, 0, &dst, 0, mode, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                           &keyViol, &changed, 0, 0, nullptr, 1),
              ZQE_OK);
    if (mode == ZQE_BAT_APPEND) {
      EXPECT_EQ(keyViol, 0u);
    }
  }
  // The source's numbers 100-300 never collide nor show: each record got the next number.
  EXPECT_EQ(Order("NUM", 2, 1), "d1:1 d2:2 s1:3 s2:4 s3:5 s1:6 s2:7 s3:8");
  // The counter moved on with them.
  r.Clear();
  r.PutText(2, "d3");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(1), 9);
  ZqeCloseCursor(&c);
}

TEST_F(MoveSortOptions, RefusedAndChangedRecordsGoToTheNamedSideTables) {
  ASSERT_EQ(Create("SRC", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
  Sql("SRC.DB", "INSERT INTO records VALUES (1, 'n1'), (4, 'n4'), (5, 'n5')");
  ASSERT_EQ(Create("DST", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
  Sql("DST.DB", "INSERT INTO records VALUES (4, 'old4'), (5, 'old5'), (6, 'old6')");
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "DST");
  src.db = dst.db = db;
  auto move = [&](WORD mode, const char* kv, const char* ch, DWORD* kvCount, DWORD* chCount) {
    return ZqeBatchMove(&src, 0, &dst, 0, mode, 0, nullptr, nullptr, nullptr, 0, kv, nullptr, ch, nullptr, kvCount,
                        chCount, 0, 0, nullptr, 1);
  };
  DWORD kv = 0, ch = 0;
  ASSERT_EQ(move(ZQE_BAT_APPEND, "KEYVIOL", "CHANGED", &kv, &ch), ZQE_OK);
  EXPECT_EQ(kv, 2u);
  EXPECT_EQ(ch, 1u);
  EXPECT_EQ(Order("KEYVIOL", 2, 1), "n4:4 n5:5");              // the refused records, as they came
  EXPECT_EQ(Order("DST", 2, 1), "n1:1 old4:4 old5:5 old6:6");  // in key order
  EXPECT_NE(access((dir + "/CHANGED.DB").c_str(), F_OK), 0);   // an append changes no record

  // Update: the records as they were before the move go to the changed table.
  ASSERT_EQ(move(ZQE_BAT_UPDATE, "KEYVIOL", "CHANGED", &kv, &ch), ZQE_OK);
  EXPECT_EQ(kv, 0u);
  EXPECT_EQ(ch, 3u);
  EXPECT_EQ(Order("CHANGED", 2, 1), "old4:4 old5:5 n1:1");
  EXPECT_EQ(Order("DST", 2, 1), "n1:1 n4:4 n5:5 old6:6");
  // A side table that is open elsewhere is not replaced, and nothing is moved.
  hZqeCur open = Open("CHANGED");
  Sql("SRC.DB", "UPDATE records SET \"NAME\" = 'x' WHERE \"ID\" = 4");
  EXPECT_EQ(move(ZQE_BAT_UPDATE, nullptr, "CHANGED", &kv, &ch), ZQE_TABLEINUSE);
  EXPECT_EQ(Order("DST", 2, 1), "n1:1 n4:4 n5:5 old6:6");
  ZqeCloseCursor(&open);
}

TEST_F(MoveSortOptions, AMoveHonoursOtherUsersLocksAndTheCallersOwnAndItsLimit) {
  ASSERT_EQ(Create("SRC", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
  Sql("SRC.DB", "INSERT INTO records VALUES (1, 'n1'), (2, 'n2'), (3, 'n3')");
  ASSERT_EQ(Create("DST", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "DST");
  src.db = dst.db = db;
  auto move = [&](DWORD* limit) {
    return ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, 0, 0, limit, 1);
  };
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  hZqeSes first = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  // The caller's own locks, as the table operations take them around a move, do not stand
  // in its way.
  hZqeCur mineSrc = Open("SRC"), mineDst = Open("DST");
  ASSERT_EQ(ZqeAcquireTableLock(mineSrc, ZQE_TLOCK_READ), ZQE_OK);
  ASSERT_EQ(ZqeAcquireTableLock(mineDst, ZQE_TLOCK_WRITE), ZQE_OK);
  DWORD limit = 2;
  ASSERT_EQ(move(&limit), ZQE_OK);
  EXPECT_EQ(Order("DST", 2, 1), "n1:1 n2:2");  // the first two records only
  ASSERT_EQ(ZqeReleaseTableLock(mineDst, 1, 0), ZQE_OK);
  ASSERT_EQ(ZqeReleaseTableLock(mineSrc, 1, 0), ZQE_OK);
  // Another session's lock on the destination, or a record it edits there, refuses the move.
  hZqeSes other = 0;
  ASSERT_EQ(ZqeNewSession("other", &other), ZQE_OK);
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  std::string dos = dosDir;
  hZqeDb db2 = 0;
  ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db2), ZQE_OK);
  hZqeCur theirs = 0;
  ASSERT_EQ(ZqeOpenTable(db2, "DST", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &theirs), ZQE_OK);
  ASSERT_EQ(ZqeAcquireTableLock(theirs, ZQE_TLOCK_READ), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);
  EXPECT_EQ(move(nullptr), ZQE_LOCKED);
  ASSERT_EQ(ZqeReleaseTableLock(theirs, 1, 0), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(theirs), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(theirs, ZQE_RLOCK_NONE, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetRecord(theirs, ZQE_RLOCK_WRITE, nullptr, nullptr), ZQE_OK);
  EXPECT_EQ(move(nullptr), ZQE_LOCKED);
  EXPECT_EQ(Order("DST", 2, 1), "n1:1 n2:2");
  ASSERT_EQ(ZqeReleaseRecordLock(theirs, 1), ZQE_OK);
  DWORD kv = 0;
  ASSERT_EQ(ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                         nullptr, &kv, nullptr, 0, 0, nullptr, 1),
            ZQE_OK);
  EXPECT_EQ(kv, 2u);
  EXPECT_EQ(Order("DST", 2, 1), "n1:1 n2:2 n3:3");
  ZqeCloseCursor(&mineSrc);
  ZqeCloseCursor(&mineDst);
}

}  // namespace move_sort_options_test
