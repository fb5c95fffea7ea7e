// A compiled script keeps a dBASE table and its production index: it creates the table with
// the create statement, fills ten thousand records, indexes them on NAME and BORN
// (NAME+DTOS(BORN)), locates, edits, deletes and packs, and undeletes a record it shows
// among the deleted ones; the index then holds the records in the order a sort of them gives.
#include <algorithm>
#include <cstring>
#include <tuple>

#include "dbfixture.h"
#include "dbscript.h"

namespace keldbtest {
namespace dbasescript_test {

using DbaseScriptTest = DbObjectTest;

TEST_F(DbaseScriptTest, ACompiledScriptKeepsTheIndexThroughFillEditDeleteAndPack) {
  DbScript s(
      "proc fill(x String) LongInt\r\n"
      "  var t Table tc TCursor i, k LongInt endVar\r\n"
      "  t = create \"PEOPLE.DBF\" with \"NAME\" : \"A10\", \"BORN\" : \"D\", \"QTY\" : \"N10\" endCreate\r\n"
      "  if not tc.open(\"PEOPLE.DBF\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 10000\r\n"
      "    tc.insertRecord()\r\n"
      "    k = i * 7919\r\n"
      "    tc.NAME = \"N\" + String(LongInt(k.mod(1000)))\r\n"
      "    tc.BORN = Date(1 + i.mod(12), 1 + i.mod(28), 1950 + i.mod(60))\r\n"
      "    tc.QTY = i\r\n"
      "    if not tc.postRecord() then return -2 endIf\r\n"
      "  endFor\r\n"
      "  tc.close()\r\n"
      "  index \"PEOPLE.DBF\" on \"NAME\", \"BORN\" tag \"NB\" endIndex\r\n"
      "  t.attach(\"PEOPLE.DBF\")\r\n"
      "  return t.nRecords()\r\n"
      "endProc\r\n"
      "proc change(x String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  if not tc.open(\"PEOPLE.DBF\") then return -1 endIf\r\n"
      "  if not tc.switchIndex(\"PEOPLE.MDX\", \"NB\") then return -2 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.locate(\"NAME\", \"N500\") then return -3 endIf\r\n"
      "  tc.NAME = \"A0\"\r\n"
      "  if not tc.postRecord() then return -4 endIf\r\n"
      "  if not tc.locate(\"NAME\", \"N501\") then return -5 endIf\r\n"
      "  if not tc.deleteRecord() then return -6 endIf\r\n"
      "  if not tc.locate(\"QTY\", 77) then return -7 endIf\r\n"
      "  if not tc.deleteRecord() then return -8 endIf\r\n"
      "  tc.close()\r\n"
      "  t.attach(\"PEOPLE.DBF\")\r\n"
      "  if not t.compact() then return -9 endIf\r\n"
      "  if not tc.open(\"PEOPLE.DBF\") then return -10 endIf\r\n"
      "  if not tc.switchIndex(\"PEOPLE.MDX\", \"NB\") then return -11 endIf\r\n"
      "  if not tc.locate(\"NAME\", \"A0\") then return -12 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc undelete(x String) LongInt\r\n"
      "  var tc TCursor gone, back LongInt endVar\r\n"
      "  if not tc.open(\"PEOPLE.DBF\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.locate(\"QTY\", 5) then return -2 endIf\r\n"
      "  if not tc.deleteRecord() then return -3 endIf\r\n"
      "  gone = tc.nRecords()\r\n"
      "  if tc.isShowDeletedOn() then return -4 endIf\r\n"
      "  if not tc.showDeleted() then return -5 endIf\r\n"
      "  if not tc.locate(\"QTY\", 5) then return -6 endIf\r\n"
      "  if not tc.isRecordDeleted() then return -7 endIf\r\n"
      "  if not tc.unDeleteRecord() then return -8 endIf\r\n"
      "  if tc.isRecordDeleted() then return -9 endIf\r\n"
      "  tc.showDeleted(False)\r\n"
      "  back = tc.nRecords()\r\n"
      "  return gone * 10000 + back\r\n"
      "endProc\r\n"
      "proc seek(x String) LongInt\r\n"
      "  var tc TCursor a, b LongInt endVar\r\n"
      "  index \"PEOPLE.DBF\" on \"NAME\", \"QTY\" tag \"NQ\" endIndex\r\n"
      "  if not tc.open(\"PEOPLE.DBF\") then return -1 endIf\r\n"
      "  if not tc.switchIndex(\"PEOPLE.MDX\", \"NB\") then return -2 endIf\r\n"
      "  if not tc.qLocate(\"A0\") then return -3 endIf\r\n"
      "  a = tc.QTY\r\n"
      "  if not tc.switchIndex(\"PEOPLE.MDX\", \"NQ\") then return -4 endIf\r\n"
      "  if not tc.qLocate(\"N501\") then return -5 endIf\r\n"
      "  b = tc.QTY\r\n"
      "  if tc.qLocate(\"N501\", 0) then return -6 endIf\r\n"
      "  if tc.QTY <> b then return -7 endIf\r\n"
      "  if not tc.qLocate(\"N501\", b) then return -8 endIf\r\n"
      "  if tc.NAME <> \"N501\" then return -9 endIf\r\n"
      "  return a * 100000 + b\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(10000, s.run("FILL", ""));
  ASSERT_EQ(9998, s.run("CHANGE", ""));
  // A record deleted, shown again among the deleted ones and brought back.
  ASSERT_EQ(99979998, s.run("UNDELETE", ""));
  // The records in file order (the order of their numbers): name, birth day, QTY (which
  // tells them apart).
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "PEOPLE.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  std::vector<BYTE> rec(p.recBufSize);
  std::vector<std::tuple<std::string, LONG, double>> records;
  auto read = [&]() {
    char name[32] = {};
    LONG born = 0;
    double qty = 0;
    WORD blank = 0;
    ZqeGetField(c, 1, rec.data(), name, &blank);
    ZqeGetField(c, 2, rec.data(), &born, &blank);
    ZqeGetField(c, 3, rec.data(), &qty, &blank);
    return std::make_tuple(std::string(name), born, qty);
  };
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) records.push_back(read());
  ZqeCloseCursor(&c);
  ASSERT_EQ(9998u, records.size());
  auto named = [&](const char* n) {
    return std::count_if(records.begin(), records.end(), [&](auto& r) { return std::get<0>(r) == n; });
  };
  EXPECT_EQ(9, named("N500"));
  EXPECT_EQ(9, named("N501"));
  EXPECT_EQ(1, named("A0"));
  std::stable_sort(records.begin(), records.end(), [](auto& a, auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  // The production index, maintained, walked whole: the same records in the same order.
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "PEOPLE.DBF", "DBASE", "PEOPLE.MDX", "NB", 0, 0, 0, 2, 0, nullptr, &c));
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(ZQE_OK, ZqeGetIndexDesc(c, 0, &d));
  EXPECT_STREQ("NAME+DTOS(BORN)", d.keyExp);
  EXPECT_EQ(1, int(d.maintained));
  size_t at = 0;
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
    ASSERT_LT(at, records.size());
    ASSERT_EQ(records[at], read()) << "at " << at;
    at++;
  }
  EXPECT_EQ(records.size(), at);
  ZqeCloseCursor(&c);
  // Seeks by key: through NB on the renamed record, and through a tag whose key is computed
  // (NAME+STR(QTY)) on the first N501 of its order, then on that record's whole key.
  double renamed = 0, firstN501 = 1e9;
  for (auto& r : records) {
    if (std::get<0>(r) == "A0") renamed = std::get<2>(r);
    if (std::get<0>(r) == "N501") firstN501 = std::min(firstN501, std::get<2>(r));
  }
  EXPECT_EQ(LONG(renamed) * 100000 + LONG(firstN501), s.run("SEEK", "")) << ::testing::PrintToString(Codes());
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "PEOPLE.DBF", "DBASE", "PEOPLE.MDX", "NQ", 0, 0, 0, 2, 0, nullptr, &c));
  ASSERT_EQ(ZQE_OK, ZqeGetIndexDesc(c, 0, &d));
  EXPECT_NE(nullptr, std::strstr(d.keyExp, "STR(QTY")) << d.keyExp;
  ZqeCloseCursor(&c);
}

// A dBASE table created with a key gets its primary index as the unique tag "PRIMARY" of its
// own .MDX, which orders the records.
TEST_F(DbaseScriptTest, TheCreatedKeyIsThePrimaryTagOfTheProductionIndex) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create \"KEYED.DBF\" with \"NAME\" : \"A10\", \"QTY\" : \"N10\" key \"NAME\" endCreate\r\n"
      "  if not tc.open(\"KEYED.DBF\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.NAME = \"B\"\r\n"
      "  if not tc.postRecord() then return -2 endIf\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.NAME = \"A\"\r\n"
      "  if not tc.postRecord() then return -3 endIf\r\n"
      "  tc.close()\r\n"
      "  if not tc.open(\"KEYED.DBF\") then return -4 endIf\r\n"
      "  if not tc.switchIndex(\"KEYED.MDX\", \"PRIMARY\") then return -5 endIf\r\n"
      "  tc.home()\r\n"
      "  if tc.NAME <> \"A\" then return -6 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("MAKE", "")) << ::testing::PrintToString(Codes());
  EXPECT_EQ(0, access((hostRoot + "/work/KEYED.MDX").c_str(), F_OK));
  hZqeCur list = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenIndexList(db, "KEYED.DBF", "DBASE", &list));
  ZqeIndexDesc d;
  std::vector<std::string> tags;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK)
    tags.push_back(std::string(d.name) + ":" + d.tagName + (d.unique ? " unique" : ""));
  ZqeCloseCursor(&list);
  EXPECT_EQ(std::vector<std::string>{"KEYED.MDX:PRIMARY unique"}, tags);
}

// A TCursor's exclusive lock on a dBASE table is a second TCursor that holds the table open
// exclusively (a Table's, a TCursor of its own): another session cannot open it until the
// lock is released; a read lock by name cannot be had on dBASE tables (35148).
TEST_F(DbaseScriptTest, AnExclusiveDbaseLockIsASecondCursorHoldingTheTable) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"LOCKS.DBF\" with \"NAME\" : \"A10\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", ""));
  // Opening the table from another session of the engine.
  auto otherOpens = [&]() {
    hZqeSes mine = 0, other = 0;
    ZqeGetCurrentSession(&mine);
    EXPECT_EQ(ZQE_OK, ZqeNewSession("other", &other));
    ZqeSetRetryPeriod(0);
    hZqeDb d2 = 0;
    ZqeResult r = ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d2);
    hZqeCur k = 0;
    if (r == ZQE_OK) r = ZqeOpenTable(d2, "LOCKS.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &k);
    if (k) ZqeCloseCursor(&k);
    if (d2) ZqeCloseDatabase(&d2);
    ZqeCloseSession(other);
    ZqeSelectSession(mine);
    return r;
  };
  keldb::TableObj t;
  ASSERT_EQ(0, t.attach(keldb::kelGetDefaultDatabase(), "LOCKS.DBF", "DBASE"));
  keldb::CursorObj c;
  ASSERT_EQ(0, c.openTable(&t, nullptr, true));
  EXPECT_EQ(ZQE_OK, otherOpens());
  EXPECT_EQ(int(keldb::kNameLockMissing), c.tableLock(ZQE_TLOCK_READ));
  ASSERT_EQ(0, c.tableLock(ZQE_TLOCK_EXCLUSIVE));
  ASSERT_EQ(1u, c.tableLocks.size());
  ASSERT_NE(nullptr, c.tableLocks[0].second);
  EXPECT_TRUE(c.tableLocks[0].second->isOpen());
  EXPECT_NE(ZQE_OK, otherOpens());
  EXPECT_EQ(0, c.tableUnlock(ZQE_TLOCK_EXCLUSIVE));
  EXPECT_TRUE(c.tableLocks.empty());
  EXPECT_EQ(ZQE_OK, otherOpens());
  // Closing the cursor gives up what it holds.
  ASSERT_EQ(0, c.tableLock(ZQE_TLOCK_EXCLUSIVE));
  c.close(false);
  EXPECT_EQ(ZQE_OK, otherOpens());
  // A Table's exclusive lock is likewise a TCursor that opens the table exclusively.
  keldb::TableObj held;
  ASSERT_EQ(0, held.attach(keldb::kelGetDefaultDatabase(), "LOCKS.DBF", ""));
  EXPECT_EQ(int(keldb::kCtxTable), held.lockPersistent());  // no lock by name on dBASE tables
  EXPECT_TRUE(held.heldLocks.empty());
  ASSERT_EQ(0, held.lock(ZQE_TLOCK_EXCLUSIVE));
  ASSERT_EQ(1u, held.heldLocks.size());
  EXPECT_NE(nullptr, held.heldLocks[0].cursor);
  EXPECT_FALSE(held.exclusive);  // the option is put back
  EXPECT_NE(ZQE_OK, otherOpens());
  EXPECT_EQ(0, held.unlock(ZQE_TLOCK_EXCLUSIVE));
  EXPECT_EQ(ZQE_OK, otherOpens());
}

// A Table's options for the TCursors opened through it: the index files it uses are opened
// and kept up to date as the cursor writes, its index orders the cursor, and its deleted
// records are shown when it says so.
TEST_F(DbaseScriptTest, ATcursorOpenedThroughATableTakesItsIndexesAndShownDeletedRecords) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table tc, all TCursor shown, first LongInt endVar\r\n"
      "  t = create \"USES.DBF\" with \"NAME\" : \"A10\", \"QTY\" : \"N10\" endCreate\r\n"
      "  index \"USES.DBF\" on \"NAME\" to \"BYNAME\" endIndex\r\n"
      "  if not t.usesIndexes(\"BYNAME.NDX\") then return -1 endIf\r\n"
      "  if not t.setIndex(\"BYNAME.NDX\") then return -2 endIf\r\n"
      "  if not tc.open(t) then return -3 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord() tc.NAME = \"c\" tc.QTY = 1 if not tc.postRecord() then return -4 endIf\r\n"
      "  tc.insertRecord() tc.NAME = \"a\" tc.QTY = 2 if not tc.postRecord() then return -5 endIf\r\n"
      "  tc.insertRecord() tc.NAME = \"b\" tc.QTY = 3 if not tc.postRecord() then return -6 endIf\r\n"
      "  tc.home()\r\n"
      "  first = tc.QTY\r\n"
      "  if not tc.locate(\"NAME\", \"c\") then return -7 endIf\r\n"
      "  if not tc.deleteRecord() then return -8 endIf\r\n"
      "  t.showDeleted()\r\n"
      "  if not all.open(t) then return -9 endIf\r\n"
      "  shown = all.nRecords()\r\n"
      "  all.close()\r\n"
      "  return first * 100 + shown * 10 + tc.nRecords()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(232, s.run("MAKE", "")) << ::testing::PrintToString(Codes());
  // The index file holds the records as they are: it opens as maintained, in name order.
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "USES.DBF", "DBASE", "BYNAME.NDX", nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(ZQE_OK, ZqeGetIndexDesc(c, 0, &d));
  EXPECT_EQ(1, int(d.maintained));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  std::vector<BYTE> rec(p.recBufSize);
  std::vector<std::string> names;
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
    char name[32] = {};
    WORD blank = 0;
    ZqeGetField(c, 1, rec.data(), name, &blank);
    names.push_back(name);
  }
  ZqeCloseCursor(&c);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

// fieldSize and fieldUnits2 of a dBASE table's fields are the widths and decimals of its file.
TEST_F(DbaseScriptTest, FieldSizesAreTheWidthsAndDecimalsOfTheFile) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"SZ.DBF\" with \"NAME\" : \"A10\", \"QTY\" : \"N10\", \"PAY\" : \"N8,2\", \"BORN\" : \"D\" "
      "endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc size(field String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SZ.DBF\") then return -1 endIf\r\n"
      "  return LongInt(tc.fieldSize(field)) * 100 + LongInt(tc.fieldUnits2(field))\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", ""));
  const struct {
    const char* field;
    long sizeAndDecimals;
  } cases[] = {{"NAME", 1000}, {"QTY", 1000}, {"PAY", 802}, {"BORN", 800}};
  for (const auto& c : cases) EXPECT_EQ(c.sizeAndDecimals, s.run("SIZE", c.field)) << c.field;
  EXPECT_TRUE(Codes().empty()) << ::testing::PrintToString(Codes());
}

}  // namespace dbasescript_test
}  // namespace keldbtest
