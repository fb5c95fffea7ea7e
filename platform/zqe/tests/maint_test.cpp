// Table maintenance: restructure keeps the records through renames, retypes, added and
// dropped fields and indexes, and a process killed in the middle leaves the old table;
// pack and index regeneration.
#include <signal.h>

#include <chrono>
#include <thread>

#include "testsupport/child.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace maint_test {

// Shared fixture for the maintenance tests. MakeOrders fills a table, Restructure rebuilds it, and
// Fields and Count read the result back through the engine, while Sql looks at the stored rows
// directly. Both readers close their cursor before returning, because an open cursor makes the
// next restructure answer ZQE_TABLEINUSE.
class Maint : public ZqeDir {
 protected:
  std::string File(const char* name) { return dir + "/" + name; }

  // Goes through a newly opened cursor, so the number is what the engine reports for the table as
  // it stands now, after any rebuild.
  DWORD Count(const char* name) {
    hZqeCur c = Open(name);
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    ZqeCloseCursor(&c);
    return n;
  }

  // The cursor properties have to be read first: their field count sizes the vector that
  // ZqeGetFieldDescs then fills.
  std::vector<ZqeFieldDesc> Fields(const char* name) {
    hZqeCur c = Open(name);
    ZqeCursorProps p;
    EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    std::vector<ZqeFieldDesc> f(p.fields);
    EXPECT_EQ(ZqeGetFieldDescs(c, f.data()), ZQE_OK);
    ZqeCloseCursor(&c);
    return f;
  }

  // The vectors are taken by value because the create block holds pointers to mutable elements;
  // these copies live until ZqeDoRestructure has returned. Entry i of ops belongs to entry i of
  // fields, and indexOps pairs with indexes in the same way.
  ZqeResult Restructure(const char* name, std::vector<ZqeFieldDesc> fields, std::vector<DWORD> ops,
                        std::vector<ZqeIndexDesc> indexes = {}, std::vector<DWORD> indexOps = {},
                        const char* saveAs = nullptr, WORD analyzeOnly = 0) {
    ZqeCreateBlock b;
    // Members not set below must be zero or null, since the block is a plain structure on the
    // stack.
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    // An empty list goes in as count 0 with a null pointer. The tests use that to change only the
    // indexes, leaving the fields as they are.
    b.fields = fields.empty() ? nullptr : fields.data();
    // Without operations the field list alone describes the result: source fields that it does not
    // name fall away, and those it names can move to a new position.
    b.fieldOps = ops.empty() ? nullptr : ops.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.empty() ? nullptr : indexes.data();
    b.indexOps = indexOps.empty() ? nullptr : indexOps.data();
    return ZqeDoRestructure(db, 1, &b, saveAs, nullptr, nullptr, analyzeOnly);
  }

  // ORDERS: ID long (primary), NAME alpha 20, QTY short, PRICE number, DAY date; n records
  // with values derived from the id.
  void MakeOrders(int n) {
    // Field numbers start at 1, so the unnamed primary index is over ID and BYQTY is over QTY.
    ASSERT_EQ(Create("ORDERS",
                     {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 20), Fld("QTY", ZQE_FLD_SHORT),
                      Fld("PRICE", ZQE_FLD_NUMBER), Fld("DAY", ZQE_FLD_DATE)},
                     {Idx(nullptr, {1}), Idx("BYQTY", {3})}),
              ZQE_OK);
    // Rows go straight into the stored table in one statement, which keeps 100 000 of them
    // affordable. For i = 4 the row is 4, 'name4', 4, 1.0, 730124. The modulus keeps QTY at 29999
    // or less, inside a SHORT, and makes values repeat once n passes 30000. At least one row is
    // written, since the recursion starts from 1.
    Sql("ORDERS.DB", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
                         ") INSERT INTO records SELECT i, 'name' || i, i % 30000, i * 0.25, 730120 + i % 1000 FROM n");
  }

  // Describes a field of the result that takes its values from source field num. The position in
  // the list gives the new field number, so Old(4, "PRICE") in third place turns field 4 into
  // field 3. Type 0 without an operation leaves the source type alone.
  static ZqeFieldDesc Old(WORD num, const char* name, WORD type = 0, SHORT size = 0) {
    ZqeFieldDesc d = Fld(name, type, 0, size);
    d.fieldNum = num;
    return d;
  }
};

// Renames NAME, makes QTY long and PRICE text, adds NOTE and drops DAY on 100 000 records.
std::vector<ZqeFieldDesc> NewOrderFields() {
  ZqeFieldDesc id = Fld("ID", ZQE_FLD_LONG), name = Fld("FULLNAME", ZQE_FLD_ALPHA, 0, 24),
               qty = Fld("QTY", ZQE_FLD_LONG), price = Fld("PRICE", ZQE_FLD_ALPHA, 0, 12),
               note = Fld("NOTE", ZQE_FLD_ALPHA, 0, 10), day = Fld("DAY", ZQE_FLD_DATE);
  // These numbers refer to the old layout. NOTE gets none because it has no source, and DAY gets
  // one so that the drop operation can point at it.
  id.fieldNum = 1;
  name.fieldNum = 2;
  qty.fieldNum = 3;
  price.fieldNum = 4;
  day.fieldNum = 5;
  return {id, name, qty, price, note, day};
}
// Runs parallel to NewOrderFields, so both must be changed together. Six entries give five fields,
// because the DAY entry only asks for the drop.
const std::vector<DWORD> kNewOrderOps = {ZQE_CR_NOOP,   ZQE_CR_MODIFY, ZQE_CR_MODIFY,
                                         ZQE_CR_MODIFY, ZQE_CR_ADD,    ZQE_CR_DROP};

TEST_F(Maint, RestructureOfALargeTableKeepsEveryValue) {
  const int n = 100000;
  MakeOrders(n);
  // No operation is given for BYQTY; it has to survive on its own, although QTY changes type
  // underneath it. The switch to that index below relies on this.
  ASSERT_EQ(Restructure("ORDERS", NewOrderFields(), kNewOrderOps, {Idx("BYNAME", {2})}, {ZQE_CR_ADD}), ZQE_OK);

  auto f = Fields("ORDERS");
  ASSERT_EQ(f.size(), 5u);
  const char* names[] = {"ID", "FULLNAME", "QTY", "PRICE", "NOTE"};
  WORD types[] = {ZQE_FLD_LONG, ZQE_FLD_ALPHA, ZQE_FLD_LONG, ZQE_FLD_ALPHA, ZQE_FLD_ALPHA};
  for (size_t i = 0; i < f.size(); i++) {
    EXPECT_STREQ(f[i].name, names[i]);
    EXPECT_EQ(f[i].type, types[i]);
  }
  // Checks the number of rows apart from their contents, so that lost rows and wrong values fail
  // on different lines.
  EXPECT_EQ(Count("ORDERS"), DWORD(n));
  // Every record holds the values it had, in the new forms.
  EXPECT_EQ(Sql("ORDERS.DB",
                "SELECT COUNT(*) FROM records WHERE FULLNAME = 'name' || ID AND QTY = ID % 30000 AND "
                "typeof(PRICE) = 'text' AND CAST(PRICE AS REAL) = ID * 0.25 AND NOTE IS NULL"),
            n);
  // The engine reads them: the old secondary index and the added one both order the records.
  hZqeCur c = Open("ORDERS", "BYNAME");
  Rec r(c);
  // "name1" comes first in text order, because it is a prefix of "name10", "name100" and so on.
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(2), "name1");
  EXPECT_EQ(r.Get<LONG>(1), 1);
  ASSERT_EQ(ZqeSwitchToIndex(c, "BYQTY", nullptr, 0, 0), ZQE_OK);
  ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // QTY is 29999 for IDs 29999, 59999 and 89999. Equal keys follow the primary key, so the last
  // one is 89999, and its price is 89999 * 0.25 = 22499.75.
  EXPECT_EQ(r.Get<LONG>(1), 89999);  // the last of the records with the highest QTY
  EXPECT_EQ(r.Get<LONG>(3), 29999);
  EXPECT_EQ(r.Text(4), "22499.75");
  EXPECT_TRUE(r.IsBlank(5));
  ZqeCloseCursor(&c);
}

TEST_F(Maint, AProcessKilledDuringARestructureLeavesTheOldTable) {
  const int n = 100000;
  MakeOrders(n);
  // The restructure builds the new table in this side file, so its appearance tells the parent
  // that the work has begun.
  std::string tmp = File("ORDERS.DB") + ".rst";
  pid_t pid = testsupport::ForkChild([&]() -> int {
    Restructure("ORDERS", NewOrderFields(), kNewOrderOps);
    // Leaves the child at once, without running the parent's test clean-up in the copied process.
    // A restructure that finishes early therefore ends with status 0, which the wait below tells
    // apart from a kill.
    _exit(0);
  });
  ASSERT_GE(pid, 0);
  // Kill it as soon as the new file is being filled.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls at a short interval because the kill must land while the rows are still being copied.
  // The deadline keeps the test from hanging when the file never appears.
  while (access(tmp.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(pid, SIGKILL);
  // WaitChild reports death by a signal as 128 plus its number. Waiting also makes sure that the
  // child is gone before the table is opened again.
  ASSERT_EQ(testsupport::WaitChild(pid), 128 + SIGKILL) << "the restructure ended before it could be killed";

  // The old name and the old type of the changed fields show that no part of the new layout
  // reached the table.
  auto f = Fields("ORDERS");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_STREQ(f[1].name, "NAME");
  EXPECT_EQ(f[2].type, ZQE_FLD_SHORT);
  EXPECT_EQ(Count("ORDERS"), DWORD(n));
  EXPECT_EQ(Sql("ORDERS.DB", "SELECT COUNT(*) FROM records WHERE NAME = 'name' || ID AND PRICE = ID * 0.25"), n);
  // A later restructure starts afresh over the remains.
  EXPECT_EQ(Restructure("ORDERS", NewOrderFields(), kNewOrderOps), ZQE_OK);
  EXPECT_EQ(Count("ORDERS"), DWORD(n));
}

// One source field per conversion; each case's new type and the value it must come out as.
TEST_F(Maint, RetypesConvertValuesAndBlankThoseThatDoNotConvert) {
  // One row is enough, as each column tries a conversion of its own. The table has no index, so no
  // key can interfere with a value that becomes blank.
  ASSERT_EQ(
      Create("CONV",
             {Fld("A", ZQE_FLD_ALPHA, 0, 10), Fld("B", ZQE_FLD_ALPHA, 0, 10), Fld("C", ZQE_FLD_LONG),
              Fld("D", ZQE_FLD_LONG), Fld("E", ZQE_FLD_NUMBER), Fld("F", ZQE_FLD_ALPHA, 0, 10), Fld("G", ZQE_FLD_DATE),
              Fld("H", ZQE_FLD_LOGICAL), Fld("I", ZQE_FLD_NUMBER), Fld("J", ZQE_FLD_ALPHA, 0, 10)},
             {}),
      ZQE_OK);
  hZqeCur c = Open("CONV");
  Rec r(c);
  r.PutText(1, " 123 ");
  r.PutText(2, "abc");
  // 70000 is above 32767, the largest SHORT, so field C must come out blank, while -5 in D fits
  // and is kept.
  r.Put<LONG>(3, 70000);
  r.Put<LONG>(4, -5);
  r.Put<double>(5, 2.5);
  r.PutText(6, "longtext");
  r.Put<LONG>(7, 693594);
  r.Put<WORD>(8, 1);
  r.Put<double>(9, 1234567.891);
  r.PutText(10, "12/30/1899");
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);

  std::vector<ZqeFieldDesc> f = {Old(1, "A", ZQE_FLD_LONG),      Old(2, "B", ZQE_FLD_LONG),
                                 Old(3, "C", ZQE_FLD_SHORT),     Old(4, "D", ZQE_FLD_SHORT),
                                 Old(5, "E", ZQE_FLD_ALPHA, 10), Old(6, "F", ZQE_FLD_ALPHA, 4),
                                 Old(7, "G", ZQE_FLD_TIMESTAMP), Old(8, "H", ZQE_FLD_ALPHA, 8),
                                 Old(9, "I", ZQE_FLD_BCD, 8),    Old(10, "J", ZQE_FLD_DATE)};
  // Index 8 is field I. Its size of 8 with 2 decimals leaves 8 - 2 = 6 digits before the point,
  // and 1234567.891 has seven.
  f[8].units2 = 2;
  // B, C and I do not fit their new types and F is shortened: done, and said so.
  ASSERT_EQ(Restructure("CONV", f, std::vector<DWORD>(f.size(), ZQE_CR_MODIFY)), ZQE_OBJMODIFIED);

  c = Open("CONV");
  Rec s(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, s.data(), nullptr), ZQE_OK);
  // The blanks around " 123 " do not hinder the conversion, whereas "abc" in B has no number in it
  // and gives a blank.
  EXPECT_EQ(s.Get<LONG>(1), 123);
  EXPECT_TRUE(s.IsBlank(2));
  EXPECT_TRUE(s.IsBlank(3));
  EXPECT_EQ(s.Get<SHORT>(4), -5);
  EXPECT_EQ(s.Text(5), "2.5");
  // Text that is too long is cut to the new size, unlike a number that does not fit, which becomes
  // blank.
  EXPECT_EQ(s.Text(6), "long");
  // A date counts days and a timestamp counts milliseconds, so the day number is multiplied by
  // 86400000. Field J arrives at the same day number from the text "12/30/1899".
  EXPECT_EQ(s.Get<double>(7), 693594.0 * 86400000.0);
  EXPECT_EQ(s.Text(8), "True");
  EXPECT_TRUE(s.IsBlank(9));  // 1234567.89 has more than 6 whole digits
  EXPECT_EQ(s.Get<LONG>(10), 693594);
  ZqeCloseCursor(&c);
}

TEST_F(Maint, IndexesFollowTheirFieldsAndTheBlockDropsAndAddsThem) {
  MakeOrders(50);
  // Dropping QTY drops BYQTY with it; BYNAME is added over NAME at its new position.
  std::vector<ZqeFieldDesc> f = {Old(1, "ID"), Old(2, "NAME"), Old(4, "PRICE")};
  ASSERT_EQ(Restructure("ORDERS", f, {}, {Idx("BYNAME", {2}, false, true)}, {ZQE_CR_ADD}), ZQE_OK);
  hZqeCur c = 0;
  EXPECT_EQ(ZqeOpenTable(db, "ORDERS", "VANDREL", "BYQTY", nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_INDEXNOTFOUND);
  c = Open("ORDERS", "BYNAME");
  Rec r(c);
  ASSERT_EQ(ZqeSetToEnd(c), ZQE_OK);
  ASSERT_EQ(ZqeGetPriorRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // Names compare as text, so "name9" stands after "name50". PRICE is now field 3, and record 9
  // holds 9 * 0.25 = 2.25.
  EXPECT_EQ(r.Text(2), "name9");
  EXPECT_EQ(r.Get<double>(3), 2.25);
  // The table is open: no restructure.
  EXPECT_EQ(Restructure("ORDERS", {}, {}), ZQE_TABLEINUSE);
  ZqeCloseCursor(&c);

  ZqeIndexDesc byName = Idx("BYNAME", {2});
  // The refused calls below must leave the table as it was: the drop of BYNAME after them still
  // finds the index, and all 50 records are counted at the end.
  EXPECT_EQ(Restructure("ORDERS", {}, {}, {byName}, {ZQE_CR_ADD}), ZQE_INDEXEXISTS);
  EXPECT_EQ(Restructure("ORDERS", {}, {}, {Idx("NONE", {2})}, {ZQE_CR_DROP}), ZQE_INDEXNOTFOUND);
  EXPECT_EQ(Restructure("ORDERS", {Old(1, "ID")}, {9}), ZQE_INVALIDRESTRUCTOP);
  // The table is down to three fields by now, so source number 7 names none of them.
  EXPECT_EQ(Restructure("ORDERS", {Old(7, "X")}, {}), ZQE_INVALIDFIELDNO);
  EXPECT_EQ(Restructure("NOSUCH", {}, {}), ZQE_NOSUCHTABLE);
  ASSERT_EQ(Restructure("ORDERS", {}, {}, {byName}, {ZQE_CR_DROP}), ZQE_OK);
  EXPECT_EQ(ZqeOpenTable(db, "ORDERS", "VANDREL", "BYNAME", nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_INDEXNOTFOUND);
  EXPECT_EQ(Count("ORDERS"), 50u);
}

TEST_F(Maint, SaveAsAndAnalyzeOnlyLeaveTheTableAlone) {
  MakeOrders(20);
  std::vector<ZqeFieldDesc> f = {Old(1, "ID"), Old(2, "NAME")};
  // The analysis answers ZQE_OK for a valid request but writes nothing: the table keeps its five
  // fields and no side file is left behind.
  ASSERT_EQ(Restructure("ORDERS", f, {}, {}, {}, nullptr, 1), ZQE_OK);
  EXPECT_EQ(Fields("ORDERS").size(), 5u);
  EXPECT_NE(access(File("ORDERS.DB.rst").c_str(), F_OK), 0);
  ASSERT_EQ(Restructure("ORDERS", f, {}, {}, {}, "SHORT"), ZQE_OK);
  EXPECT_EQ(Fields("ORDERS").size(), 5u);
  EXPECT_EQ(Fields("SHORT").size(), 2u);
  EXPECT_EQ(Count("SHORT"), 20u);
  // A save-as name that is some other file is not overwritten.
  FILE* other = fopen(File("NOTES.DB").c_str(), "w");
  fputs("not a table", other);
  fclose(other);
  // The refusal comes from the file already standing under that name, as the same field list was
  // saved as SHORT without trouble.
  EXPECT_EQ(Restructure("ORDERS", f, {}, {}, {}, "NOTES"), ZQE_FILEEXISTS);
}

TEST_F(Maint, AnAddedAutoIncrementFieldNumbersTheRecordsAndGoesOn) {
  MakeOrders(10);
  std::vector<ZqeFieldDesc> f = {Old(1, "ID"), Fld("SEQ", ZQE_FLD_LONG, ZQE_SUB_AUTOINC)};
  ASSERT_EQ(Restructure("ORDERS", f, {ZQE_CR_NOOP, ZQE_CR_ADD}), ZQE_OK);
  // Ten distinct values within 1 to 10 can only mean that each number was given exactly once.
  EXPECT_EQ(Sql("ORDERS.DB", "SELECT COUNT(DISTINCT SEQ) FROM records WHERE SEQ BETWEEN 1 AND 10"), 10);
  hZqeCur c = Open("ORDERS");
  Rec r(c);
  // Only ID is set. SEQ has to come from the engine, which must continue after the ten numbers
  // given during the rebuild and so store 11.
  r.Put<LONG>(1, 11);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Sql("ORDERS.DB", "SELECT SEQ FROM records WHERE ID = 11"), 11);
}

TEST_F(Maint, ChecksFollowTheirFieldsAndAProtectedTableStaysProtected) {
  std::vector<ZqeFieldDesc> f = {Fld("A", ZQE_FLD_LONG), Fld("B", ZQE_FLD_LONG)};
  ZqeValCheckDesc v;
  std::memset(&v, 0, sizeof v);
  // The check names its field by number. Once A is dropped, B moves from 2 to 1, and the stored
  // check has to move with it.
  v.fieldNum = 2;
  v.required = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "RULES");
  std::strcpy(b.tableType, "VANDREL");
  std::strcpy(b.password, "Sesame1");
  b.protect = 1;
  b.fieldCount = 2;
  b.fields = f.data();
  b.valCheckCount = 1;
  b.valChecks = &v;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);

  // Without the password the table is not rebuilt.
  std::vector<ZqeFieldDesc> onlyB = {Old(2, "B")};
  // The refusal comes before any work, so the same call succeeds once the password has been added
  // to the session.
  EXPECT_EQ(Restructure("RULES", onlyB, {}), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  ASSERT_EQ(Restructure("RULES", onlyB, {}), ZQE_OK);
  // B, now the first field, is still required.
  hZqeCur c = Open("RULES");
  Rec r(c);
  r.Blank(1);
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_REQUIRED);
  r.Put<LONG>(1, 7);
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);
  // With the password taken away again, the open must fail. A rebuild that lost the protection
  // would let it through.
  ASSERT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  EXPECT_EQ(ZqeOpenTable(db, "RULES", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_NOTABLERIGHTS);
}

TEST_F(Maint, AFieldOfAReferentialRuleKeepsItsPlace) {
  ASSERT_EQ(Create("MASTER", {Fld("Id", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
  std::vector<ZqeFieldDesc> f = {Fld("No", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 5),
                                 Fld("MasterId", ZQE_FLD_LONG)};
  std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
  ZqeRefIntDesc ri;
  std::memset(&ri, 0, sizeof ri);
  std::strcpy(ri.name, "ToMaster");
  ri.kind = 1;
  std::strcpy(ri.otherTable, "MASTER.DB");
  ri.fieldCount = 1;
  // Field 3 of DETAIL, MasterId, refers to field 1 of MASTER. Such a rule holds field numbers, so
  // moving either field would make it point at another one.
  ri.thisFields[0] = 3;
  ri.otherFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "DETAIL");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = 3;
  b.fields = f.data();
  b.indexCount = 1;
  b.indexes = ix.data();
  b.refIntCount = 1;
  b.refInts = &ri;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  // Dropping Note would move MasterId, which the master's side of the rule names.
  EXPECT_EQ(Restructure("DETAIL", {Old(1, "No"), Old(3, "MasterId")}, {}), ZQE_FIELDMULTILINKED);
  EXPECT_EQ(Fields("DETAIL").size(), 3u);
  // Widening Note keeps every field in place, and the rule holds.
  ASSERT_EQ(Restructure("DETAIL", {Old(1, "No"), Old(2, "Note", ZQE_FLD_ALPHA, 9), Old(3, "MasterId")}, {}), ZQE_OK);
  hZqeCur c = Open("DETAIL");
  Rec r(c);
  r.Put<LONG>(1, 1);
  r.Put<LONG>(3, 42);  // no such master
  // MASTER is empty, so the key 42 has no match. If the rebuild had lost the rule, this insert
  // would succeed.
  EXPECT_NE(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);
}

TEST_F(Maint, ATableAnotherProcessHasOpenIsNotRestructured) {
  MakeOrders(10);
  std::string ready = dir + "/ready";
  pid_t pid = testsupport::ForkChild([&]() -> int {
    hZqeCur c = 0;
    // The marker file is written only after the open has succeeded, so the parent does not try its
    // restructure before the table is really held. The sleep then keeps the cursor open until the
    // kill.
    if (ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c) == ZQE_OK) {
      FILE* f = fopen(ready.c_str(), "w");
      if (f) fclose(f);
      sleep(60);
    }
    _exit(0);
  });
  ASSERT_GE(pid, 0);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Without retries the refusal comes back at once instead of after the retry period.
  ASSERT_EQ(ZqeSetRetryPeriod(0), ZQE_OK);
  // A table held by another process answers ZQE_LOCKED, while a cursor of the caller's own session
  // answers ZQE_TABLEINUSE.
  EXPECT_EQ(Restructure("ORDERS", {Old(1, "ID")}, {}), ZQE_LOCKED);
  kill(pid, SIGKILL);
  // The child must have ended before the next restructure, as its locks go away only with the
  // process.
  testsupport::WaitChild(pid);
  EXPECT_EQ(Fields("ORDERS").size(), 5u);
  EXPECT_EQ(Restructure("ORDERS", {Old(1, "ID")}, {}), ZQE_OK);  // the lock died with the process
  EXPECT_EQ(Count("ORDERS"), 10u);
}

TEST_F(Maint, PackAndRegenerateKeepRecordsAndOrder) {
  MakeOrders(2000);
  hZqeCur c = Open("ORDERS", "BYQTY");
  Rec r(c);
  // QTY equals ID for 2000 rows, so the walk along BYQTY deletes IDs 1 to 1500. Each delete
  // removes the record just read, and the next read goes on from its place.
  for (int i = 0; i < 1500; i++) {
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);
  }
  // The pages the deleted records held go back.
  EXPECT_GT(Sql("ORDERS.DB", "PRAGMA freelist_count"), 0);
  // The free pages counted just before make this check meaningful: the pack has to bring them from
  // above zero to none. It works on the table through the open cursor, and the call after it names
  // the table instead.
  EXPECT_EQ(ZqePackTable(db, c, nullptr, nullptr, 1), ZQE_OK);
  EXPECT_EQ(Sql("ORDERS.DB", "PRAGMA freelist_count"), 0);
  EXPECT_EQ(ZqePackTable(db, 0, "ORDERS", nullptr, 0), ZQE_OK);

  EXPECT_EQ(ZqeRegenIndex(db, c, nullptr, nullptr, "BYQTY", nullptr, 0), ZQE_OK);
  EXPECT_EQ(ZqeRegenIndex(db, 0, "ORDERS", nullptr, nullptr, nullptr, 0), ZQE_OK);  // the primary index
  EXPECT_EQ(ZqeRegenIndex(db, c, nullptr, nullptr, "NOSUCH", nullptr, 0), ZQE_INDEXNOTFOUND);
  EXPECT_EQ(ZqeRegenIndexes(c), ZQE_OK);
  EXPECT_EQ(ZqeRegenIndexes(0), ZQE_INVALIDHNDL);
  EXPECT_EQ(ZqePackTable(db, 0, "NOSUCH", nullptr, 0), ZQE_NOSUCHTABLE);

  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 500u);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  // Starts below every QTY, so the first comparison holds. The remaining values, 1501 to 2000,
  // must then never decrease along the regenerated index.
  SHORT last = -1;
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    EXPECT_GE(r.Get<SHORT>(3), last);
    last = r.Get<SHORT>(3);
  }
  ZqeCloseCursor(&c);
}

// ---- Sort -----------------------------------------------------------------------------------

class MaintSort : public Maint {
 protected:
  // The table has no index, so its records are read in physical order, which is what a sort
  // changes. 'Al' and 'al' test case and ties, and the NULL name tests where blanks go.
  void SetUp() override {
    Maint::SetUp();
    ASSERT_EQ(Create("PEOPLE", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10), Fld("AGE", ZQE_FLD_SHORT)}, {}), ZQE_OK);
    Sql("PEOPLE.DB", "INSERT INTO records VALUES ('bob', 30), ('Al', 40), ('carl', 20), ('al', 25), (NULL, 50)");
  }
  // The table's records in their physical order, as "name:age" texts.
  std::string Order(const char* name) {
    // A blank name adds no text before the colon, so the NULL row shows as ":50".
    hZqeCur c = Open(name);
    Rec r(c);
    std::string out;
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK)
      out += (out.empty() ? "" : " ") + r.Text(1) + ":" + std::to_string(r.Get<SHORT>(2));
    ZqeCloseCursor(&c);
    return out;
  }
};

TEST_F(MaintSort, SortsIntoANewTableOrInPlace) {
  // Sort fields are given by number, and the flag arrays run parallel to them: age with desc means
  // field 2 from high to low.
  WORD age[] = {2}, desc[] = {1}, name[] = {1}, ci[] = {1};
  DWORD n = 0;
  ASSERT_EQ(ZqeSortTable(db, "PEOPLE", nullptr, 0, "SORTED", 1, age, desc, nullptr, 0, &n), ZQE_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(Order("SORTED"), ":50 Al:40 bob:30 al:25 carl:20");
  EXPECT_EQ(Order("PEOPLE"), "bob:30 Al:40 carl:20 al:25 :50");
  // In place, by name without regard to case: blanks first, equal names keep their order.
  ASSERT_EQ(ZqeSortTable(db, "PEOPLE", nullptr, 0, nullptr, 1, name, nullptr, ci, 0, &n), ZQE_OK);
  EXPECT_EQ(Order("PEOPLE"), ":50 Al:40 al:25 bob:30 carl:20");
  // From a cursor: its records from its position on, while it stays open.
  hZqeCur c = Open("PEOPLE");
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  // One record has been read, so the sort takes the four after it and leaves out ":50".
  ASSERT_EQ(ZqeSortTable(db, nullptr, nullptr, c, "REST", 1, age, nullptr, nullptr, 0, &n), ZQE_OK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Order("REST"), "carl:20 al:25 bob:30 Al:40");
  // The cursor goes back to the start so that the sort in place covers the whole table. It is set
  // to the start again afterwards, since the records have moved under it.
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeSortTable(db, nullptr, nullptr, c, nullptr, 1, age, nullptr, nullptr, 0, &n), ZQE_OK);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Get<SHORT>(2), 20);
  ZqeCloseCursor(&c);

  WORD bad[] = {3};
  EXPECT_EQ(ZqeSortTable(db, "PEOPLE", nullptr, 0, "X", 1, bad, nullptr, nullptr, 0, &n), ZQE_INVALIDFIELDNO);
  EXPECT_EQ(ZqeSortTable(db, "PEOPLE", nullptr, 0, "X", 0, age, nullptr, nullptr, 0, &n), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeSortTable(db, "NOSUCH", nullptr, 0, "X", 1, age, nullptr, nullptr, 0, &n), ZQE_NOSUCHTABLE);
}

// ---- Batch move -----------------------------------------------------------------------------

class MaintMove : public Maint {
 protected:
  void SetUp() override {
    Maint::SetUp();
    ASSERT_EQ(Create("SRC", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, {Idx(nullptr, {1})}), ZQE_OK);
    Sql("SRC.DB", "INSERT INTO records VALUES (1, 'n1'), (2, 'n2'), (3, 'n3'), (4, 'n4'), (5, 'n5')");
  }
  // IDs 4 and 5 are in both tables and 6 only here, so each move mode leaves a different result.
  // Calling it again in a test starts DST afresh.
  void MakeDst(bool keyed = true) {
    std::vector<ZqeIndexDesc> ix;
    if (keyed) ix.push_back(Idx(nullptr, {1}));
    ASSERT_EQ(Create("DST", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}, ix), ZQE_OK);
    Sql("DST.DB", "INSERT INTO records VALUES (4, 'old'), (5, 'old'), (6, 'old')");
  }
  static ZqeBatTblDesc Desc(const char* name) {
    ZqeBatTblDesc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.tableName, name);
    std::strcpy(d.tableType, "VANDREL");
    return d;
  }
  // The source is either the SRC table or a cursor, in which case no source table is passed.
  // Counters left at null are not asked for.
  ZqeResult Move(WORD mode, DWORD* keyViol = nullptr, DWORD* changed = nullptr, hZqeCur srcCur = 0,
                 const char* dst = "DST", WORD fieldCount = 0, const WORD* map = nullptr, DWORD* problems = nullptr,
                 DWORD* limit = nullptr) {
    ZqeBatTblDesc s = Desc("SRC"), d = Desc(dst);
    s.db = d.db = db;
    return ZqeBatchMove(srcCur ? nullptr : &s, srcCur, &d, 0, mode, fieldCount, map, nullptr, nullptr, 0, nullptr,
                        nullptr, nullptr, problems, keyViol, changed, 0, 0, limit, 1);
  }
  // Reads the file with SQLite itself, past the engine, and so takes the full file name, as in
  // "DST.DB". Sorting by the first column makes the text independent of the physical order. That
  // column must hold a value; a NULL in the second one shows as nothing after the sign.
  std::string Names(const char* table) {
    std::string out;
    sqlite3* h;
    sqlite3_open(File(table).c_str(), &h);
    sqlite3_stmt* q;
    sqlite3_prepare_v2(h, "SELECT * FROM records ORDER BY 1", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
      out += (out.empty() ? "" : " ") + std::string((const char*)sqlite3_column_text(q, 0)) + "=" +
             (sqlite3_column_text(q, 1) ? (const char*)sqlite3_column_text(q, 1) : "");
    sqlite3_finalize(q);
    sqlite3_close(h);
    return out;
  }
};

TEST_F(MaintMove, ModesAppendUpdateAndSubtract) {
  // An append refuses 4 and 5 as key violations and adds 1 to 3, hence 2 and 3. An update changes
  // just the two common records, both together touch all five, and a subtraction deletes the
  // common two.
  struct Case {
    WORD mode;
    const char* after;
    DWORD keyViol, changed;
  } cases[] = {
      {ZQE_BAT_APPEND, "1=n1 2=n2 3=n3 4=old 5=old 6=old", 2, 3},
      {ZQE_BAT_UPDATE, "4=n4 5=n5 6=old", 0, 2},
      {ZQE_BAT_APPENDUPDATE, "1=n1 2=n2 3=n3 4=n4 5=n5 6=old", 0, 5},
      {ZQE_BAT_SUBTRACT, "6=old", 0, 2},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.mode);
    MakeDst();
    // Starting from 99 shows that the counts are really written, also where 0 is expected.
    DWORD kv = 99, ch = 99;
    ASSERT_EQ(Move(k.mode, &kv, &ch), ZQE_OK);
    EXPECT_EQ(Names("DST.DB"), k.after);
    EXPECT_EQ(kv, k.keyViol);
    EXPECT_EQ(ch, k.changed);
    DWORD n = 0;
    hZqeCur c = Open("DST");
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);  // the engine sees the records
    ZqeCloseCursor(&c);
  }
  // Updates and subtraction need an indexed destination.
  MakeDst(false);
  EXPECT_EQ(Move(ZQE_BAT_UPDATE), ZQE_INVALIDPARAM);
  EXPECT_EQ(Move(ZQE_BAT_SUBTRACT), ZQE_INVALIDPARAM);
  // Both refused moves must leave the records as they were, with no partial change.
  EXPECT_EQ(Names("DST.DB"), "4=old 5=old 6=old");
  EXPECT_EQ(Move(ZQE_BAT_APPEND, nullptr, nullptr, 0, "NOSUCH"), ZQE_NOSUCHTABLE);
  EXPECT_EQ(Move(9), ZQE_INVALIDPARAM);
}

TEST_F(MaintMove, CopyMakesANewTableFromTheSourceCursor) {
  ASSERT_EQ(Move(ZQE_BAT_COPY, nullptr, nullptr, 0, "COPY"), ZQE_OK);
  EXPECT_EQ(Names("COPY.DB"), "1=n1 2=n2 3=n3 4=n4 5=n5");
  hZqeCur c = Open("COPY");
  ZqeIndexDesc ix;
  EXPECT_EQ(ZqeGetIndexDesc(c, 0, &ix), ZQE_OK);
  WORD primary = ix.primary;
  EXPECT_EQ(primary, 1);
  ZqeCloseCursor(&c);
  // From a cursor's position, at most two records.
  c = Open("SRC");
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  DWORD limit = 2;
  // The cursor stands on record 1, so the copy begins with 2, and the limit ends it after 3. The
  // COPY table made earlier is replaced, not added to.
  ASSERT_EQ(Move(ZQE_BAT_COPY, nullptr, nullptr, c, "COPY", 0, nullptr, nullptr, &limit), ZQE_OK);
  EXPECT_EQ(Names("COPY.DB"), "2=n2 3=n3");
  ZqeCloseCursor(&c);
}

TEST_F(MaintMove, AFieldMapConvertsAndCountsValuesThatDoNotFit) {
  ASSERT_EQ(Create("LABELS", {Fld("LABEL", ZQE_FLD_ALPHA, 0, 2), Fld("NUM", ZQE_FLD_SHORT)}, {}), ZQE_OK);
  // Entry i names the source field for destination field i + 1: LABEL takes field 2, NAME, and NUM
  // takes field 1, ID. The two-character names fit LABEL exactly, so no problem is counted.
  WORD map[] = {2, 1};
  DWORD problems = 0, changed = 0;
  ASSERT_EQ(Move(ZQE_BAT_APPEND, nullptr, &changed, 0, "LABELS", 2, map, &problems), ZQE_OK);
  EXPECT_EQ(Names("LABELS.DB"), "n1=1 n2=2 n3=3 n4=4 n5=5");
  EXPECT_EQ(changed, 5u);
  EXPECT_EQ(problems, 0u);
  ASSERT_EQ(Create("TINY", {Fld("LABEL", ZQE_FLD_ALPHA, 0, 1)}, {}), ZQE_OK);
  WORD one[] = {2};
  ASSERT_EQ(Move(ZQE_BAT_APPEND, nullptr, nullptr, 0, "TINY", 1, one, &problems), ZQE_OK);
  EXPECT_EQ(problems, 5u);  // each name shortened to one character
  // SRC has only two fields, so a map entry of 7 is refused.
  WORD bad[] = {7};
  EXPECT_EQ(Move(ZQE_BAT_APPEND, nullptr, nullptr, 0, "TINY", 1, bad), ZQE_INVALIDFIELDNO);
}

}  // namespace maint_test
