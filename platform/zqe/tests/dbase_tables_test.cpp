// dBASE tables as wholes: production indexes and their numeric tags, level 7 tables,
// restructures, the family of files a copy, rename and delete carries, memos read again, and
// batch moves to and from native tables.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "dbase_fixture.h"
#include "dbf.h"
#include "testsupport/child.h"

namespace dbase_test {

using namespace zqetest;

// The create statement names a dBASE table's unnamed primary index tag "PRIMARY" of the
// table's ".MDX", a named one by its name: both are tags of the production index, which the
// header flags, the index list names, and a cursor opens, walks and seeks through.
TEST_F(Dbase, ATagPrimaryOfTheTablesMdxIsItsProductionIndex) {
  auto fieldIdx = [](const char* tag, bool primary, std::vector<WORD> fields) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.name, "ORDERS.MDX");
    std::strcpy(d.tagName, tag);
    d.primary = primary;
    d.maintained = 1;
    d.keyFieldCount = WORD(fields.size());
    for (size_t k = 0; k < fields.size(); k++) d.keyFields[k] = fields[k];
    return d;
  };
  ASSERT_EQ(CreateD("ORDERS.DBF", {Fld("ID", ZQE_FLD_NUMBER, 0, 6, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 10)},
                    {fieldIdx("PRIMARY", true, {1}), fieldIdx("BYNAME", false, {2, 1})}),
            ZQE_OK);
  EXPECT_EQ(BYTE(ReadFile("ORDERS.DBF")[28]), 1);  // the production index flag
  hZqeCur c = OpenD("ORDERS.DBF");
  Rec r(c);
  const int ids[] = {30, 10, 20};
  const char* names[] = {"b", "c", "a"};
  for (int i = 0; i < 3; i++) {
    r.Clear();
    r.Put<LONG>(1, ids[i]);
    r.PutText(2, names[i]);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_NO_FATAL_FAILURE(ReadTags(dir + "/ORDERS.MDX", tags, entries));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "PRIMARY");
  EXPECT_EQ(tags[0].expr, "ID");
  EXPECT_TRUE(tags[0].unique);
  EXPECT_EQ(tags[1].name, "BYNAME");
  EXPECT_EQ(tags[1].expr, "NAME+STR(ID,6,0)");
  std::vector<DWORD> got;
  for (auto& e : entries[0]) got.push_back(e.record);
  EXPECT_EQ(got, (std::vector<DWORD>{2, 3, 1}));
  // The index list names the file and the tag.
  c = OpenD("ORDERS.DBF", "ORDERS.MDX", "PRIMARY");
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(c, 0, &d), ZQE_OK);
  EXPECT_STREQ(d.name, "ORDERS.MDX");
  EXPECT_STREQ(d.tagName, "PRIMARY");
  EXPECT_EQ(WORD(d.unique), 1);
  EXPECT_EQ(WORD(d.maintained), 1);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{2, 3, 1}));
  Rec k(c);
  k.Put<LONG>(1, 20);
  ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, k.data(), k.data()), ZQE_OK);
  EXPECT_EQ(k.Get<LONG>(1), 20);
  EXPECT_EQ(k.Text(2), "a");
  ASSERT_EQ(ZqeSwitchToIndex(c, "ORDERS.MDX", "BYNAME", 0, 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1, 2}));
  // A second tag of the same name in the file is refused.
  ZqeIndexDesc again = fieldIdx("primary", false, {2});
  EXPECT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &again, nullptr), ZQE_INDEXEXISTS);
  ZqeCloseCursor(&c);
}

// A numeric tag of a production index keeps its keys in the 12-byte BCD form other programs
// read (digits before the point plus 0x34, digit count times 4 with the sign bit, packed
// digits); the keys read back as the numbers, in order, and the tag is current.
TEST_F(Dbase, NumericTagsOfAnMdxKeepBcdKeys) {
  ASSERT_EQ(CreateD("N.DBF", {Fld("QTY", ZQE_FLD_NUMBER, 0, 10, 3)}, {ExprIdx("N.MDX", "BYQTY", "QTY")}), ZQE_OK);
  hZqeCur c = OpenD("N.DBF");
  Rec r(c);
  const double values[] = {123.45, -2.5, 0, 1, 0.001, 10, -300};
  for (double v : values) {
    r.Clear();
    r.Put<double>(1, v);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  std::string mdx = ReadFile("N.MDX");
  struct {
    double v;
    std::string bytes;
  } cases[] = {
      {123.45, std::string("\x37\x14\x12\x34\x50", 5)}, {-2.5, std::string("\x35\x88\x25\x00", 4)},
      {0, std::string("\x35\x04\x00\x00", 4)},            {1, std::string("\x35\x04\x10\x00", 4)},
      {0.001, std::string("\x32\x04\x10\x00", 4)},        {10, std::string("\x36\x04\x10\x00", 4)},
      {-300, std::string("\x37\x84\x30\x00", 4)},
  };
  for (auto& k : cases) EXPECT_NE(mdx.find(k.bytes + std::string(12 - k.bytes.size(), '\0')), std::string::npos) << k.v;
  std::vector<BYTE> b(mdx.begin(), mdx.end());
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  ASSERT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].keyType, 'N');
  EXPECT_EQ(tags[0].keyLength, 12);
  std::vector<double> got;
  for (auto& e : entries[0]) got.push_back(e.key.number);
  EXPECT_EQ(got, (std::vector<double>{-300, -2.5, 0, 0.001, 1, 10, 123.45}));
  c = OpenD("N.DBF");
  ZqeIndexDesc d;
  ASSERT_EQ(ZqeGetIndexDesc(c, 1, &d), ZQE_OK);
  EXPECT_EQ(WORD(d.maintained), 1);
  ZqeCloseCursor(&c);
}

TEST_F(Dbase, ALevel7TableReadsBackFieldByField) {
  Write("L7.DBF", DbfFile(0x04, {{"CUSTOMER_FULL_NAME", 'C', 8, 0}, {"AMOUNT", 'N', 7, 2}, {"SINCE", 'D', 8, 0}, {"OK", 'L', 1, 0}},
                          {" Ada       12.5019991231T", "*Bob       -1.00        F", " Cy             20240229?"}, true));
  hZqeCur c = OpenD("L7.DBF");
  ASSERT_TRUE(c);
  ZqeFieldDesc fd[4];
  ASSERT_EQ(ZqeGetFieldDescs(c, fd), ZQE_OK);
  EXPECT_STREQ(fd[0].name, "CUSTOMER_FULL_NAME");
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "Ada");
  EXPECT_DOUBLE_EQ(r.Get<double>(2), 12.5);
  LONG day = 0;
  ASSERT_EQ(ZqeDateEncode(12, 31, 1999, &day), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(3), day);
  EXPECT_EQ(r.Get<WORD>(4), 1);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);  // the deleted one is left out
  EXPECT_EQ(r.Text(1), "Cy");
  EXPECT_TRUE(r.IsBlank(2));
  ASSERT_EQ(ZqeDateEncode(2, 29, 2024, &day), ZQE_OK);
  EXPECT_EQ(r.Get<LONG>(3), day);
  EXPECT_TRUE(r.IsBlank(4));
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  // An edit writes the record in place and leaves the descriptors as they were.
  std::string before = ReadFile("L7.DBF");
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  r.Put<double>(2, 7.25);
  ASSERT_EQ(ZqeModifyRecord(c, r.data(), 0), ZQE_OK);
  ZqeCloseCursor(&c);
  std::string after = ReadFile("L7.DBF");
  size_t hl = 68 + 48 * 4 + 1 + 16;
  EXPECT_EQ(after.substr(4, hl - 4), before.substr(4, hl - 4));
  EXPECT_EQ(after.substr(hl, 25), " Ada        7.2519991231T");
  // A level-7 header whose descriptors do not fit is damaged.
  std::string bad = before;
  bad[68 + 32] = 'X';
  Write("BAD7.DBF", bad);
  EXPECT_EQ(OpenAndRead("BAD7.DBF"), ZQE_NOTATABLE);
}

// A restructure writes the dBASE table again in its new form: values, memos and deleted
// flags carried, tags written again and maintained; one that cannot be made leaves the old
// files as they were.
TEST_F(Dbase, ARestructureWritesTheTableAgainInItsNewForm) {
  auto exists = [&](const char* name) { return std::ifstream(dir + "/" + name).good(); };
  ZqeIndexDesc code = ExprIdx("R.MDX", "CODE", "UPPER(NAME)+STR(QTY,4)");
  ASSERT_EQ(CreateD("R.DBF",
                    {Fld("NAME", ZQE_FLD_ALPHA, 0, 6), Fld("QTY", ZQE_FLD_NUMBER, 0, 4, 0), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                    {ExprIdx("R.MDX", "BYNAME", "NAME"), code}),
            ZQE_OK);
  hZqeCur c = OpenD("R.DBF");
  Rec r(c);
  const char* names[] = {"cy", "ada", "bob"};
  for (int i = 0; i < 3; i++) {
    r.Clear();
    r.PutText(1, names[i]);
    r.Put<SHORT>(2, SHORT(10 * (i + 1)));
    if (i == 0) {
      ASSERT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
      ASSERT_EQ(ZqePutBlob(c, r.data(), 3, 0, 9, "a note of"), ZQE_OK);
    }
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    if (i == 0) ZqeFreeBlob(c, r.data(), 3);
  }
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeDeleteRecord(c, nullptr), ZQE_OK);  // "ada"
  ZqeCloseCursor(&c);

  auto restructure = [&](std::vector<ZqeFieldDesc> fields, std::vector<DWORD> ops) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "R.DBF");
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.fieldOps = ops.data();
    return ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0);
  };
  auto from = [](ZqeFieldDesc d, WORD n) {
    d.fieldNum = n;
    return d;
  };
  // NAME widened, QTY given a decimal, a date added, the memo kept.
  ASSERT_EQ(restructure({from(Fld("NAME", ZQE_FLD_ALPHA, 0, 12), 1), from(Fld("QTY", ZQE_FLD_NUMBER, 0, 7, 1), 2),
                         Fld("BORN", ZQE_FLD_DATE), from(Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO), 3)},
                        {ZQE_CR_MODIFY, ZQE_CR_MODIFY, ZQE_CR_ADD, ZQE_CR_NOOP}),
            ZQE_OK);
  EXPECT_FALSE(exists("R~.DBF") || exists("R~.MDX") || exists("R~.DBT"));
  std::string file = ReadFile("R.DBF");
  ASSERT_GT(file.size(), size_t(32 + 4 * 32 + 1));
  size_t hl = 32 + 4 * 32 + 1;
  EXPECT_EQ(file.substr(hl, 1 + 12 + 7 + 8), " cy          " "   10.0" "        ");
  EXPECT_EQ(file.substr(hl + 38, 1 + 12 + 7), "*ada         " "   20.0");  // still deleted
  c = OpenD("R.DBF", "R.MDX", "BYNAME");
  Rec w(c);
  ZqeIndexDesc d;
  for (WORD x = 1; x <= 2; x++) {
    ASSERT_EQ(ZqeGetIndexDesc(c, x, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1) << x;
  }
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1}));
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, w.data(), nullptr), ZQE_OK);
  EXPECT_EQ(w.Text(1), "cy");
  EXPECT_DOUBLE_EQ(w.Get<double>(2), 10);
  EXPECT_TRUE(w.IsBlank(3));
  EXPECT_EQ(Blob(w, 4), "a note of");
  ASSERT_EQ(ZqeSwitchToIndex(c, "R.MDX", "CODE", 0, 0), ZQE_OK);
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1}));
  ZqeCloseCursor(&c);
  // A field name no dBASE table can hold: refused, and nothing changes.
  std::string before = ReadFile("R.DBF"), mdx = ReadFile("R.MDX");
  EXPECT_EQ(restructure({from(Fld("NAME_TOO_LONG", ZQE_FLD_ALPHA, 0, 12), 1)}, {ZQE_CR_MODIFY}), ZQE_INVALIDPARAM);
  EXPECT_TRUE(ReadFile("R.DBF") == before);
  EXPECT_TRUE(ReadFile("R.MDX") == mdx);
  // Dropping QTY drops the tag over it, as for native tables; the other tag stays.
  ASSERT_EQ(restructure({from(Fld("NAME", ZQE_FLD_ALPHA, 0, 12), 1), from(Fld("QTY", ZQE_FLD_NUMBER, 0, 7, 1), 2)},
                        {ZQE_CR_NOOP, ZQE_CR_DROP}),
            ZQE_OK);
  c = OpenD("R.DBF", "R.MDX", "BYNAME");
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1}));
  EXPECT_EQ(ZqeSwitchToIndex(c, "R.MDX", "CODE", 0, 0), ZQE_INDEXNOTFOUND);
  ZqeCloseCursor(&c);
  EXPECT_FALSE(exists("R~.DBF"));
}

// A dBASE table is its family of files: the engine copies, renames and deletes the table file
// with its memo file, its production index, the single index of its own name and its view
// settings, and the copy is a dBASE table that reads back (before, the copy was written as
// another kind of file that no program opened). The index files name their table.
TEST_F(Dbase, ACopyRenameAndDeleteCarryTheWholeFamily) {
  ASSERT_EQ(CreateD("ORDERS.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)},
                    {ExprIdx("ORDERS.MDX", "BYNAME", "UPPER(NAME)", false, true), ExprIdx("ORDERS.NDX", nullptr, "NAME")}),
            ZQE_OK);
  Write("ORDERS.TVF", "view settings");
  Write("ORDERSX.DBT", "another table's memo");
  hZqeCur c = OpenD("ORDERS.DBF");
  Rec r(c);
  const char* names[] = {"bob", "Ann", "cy"};
  for (const char* n : names) {
    r.Clear();
    r.PutText(1, n);
    ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READWRITE), ZQE_OK);
    std::string memo = std::string("memo of ") + n;
    ASSERT_EQ(ZqePutBlob(c, r.data(), 2, 0, DWORD(memo.size()), memo.data()), ZQE_OK);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ZqeFreeBlob(c, r.data(), 2);
  }
  // Copied while a cursor has it open: the index files are brought up to date first.
  ASSERT_EQ(ZqeCopyTable(db, 0, "ORDERS.DBF", "DBASE", "COPY.DBF"), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_TRUE(ReadFile("COPY.DBF") == ReadFile("ORDERS.DBF"));
  EXPECT_TRUE(ReadFile("COPY.DBT") == ReadFile("ORDERS.DBT"));
  EXPECT_EQ(ReadFile("COPY.TVF"), "view settings");
  EXPECT_FALSE(Exists("COPYX.DBT"));
  auto checkTable = [&](const char* table, const char* mdx, const char* ndx, const char* stem) {
    SCOPED_TRACE(table);
    hZqeCur k = OpenD(table, mdx, "BYNAME");
    EXPECT_EQ(WalkIds(k, true), (std::vector<DWORD>{3, 1, 2}));
    ZqeIndexDesc d;
    ASSERT_EQ(ZqeGetIndexDesc(k, 0, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1);
    ASSERT_EQ(ZqeSetToBegin(k), ZQE_OK);
    Rec w(k);
    ASSERT_EQ(ZqeGetNextRecord(k, 0, w.data(), nullptr), ZQE_OK);
    EXPECT_EQ(w.Text(1), "cy");
    EXPECT_EQ(Blob(w, 2), "memo of cy");
    ZqeCloseCursor(&k);
    k = OpenD(table, ndx);
    EXPECT_EQ(WalkIds(k, true), (std::vector<DWORD>{2, 1, 3}));
    ZqeCloseCursor(&k);
    std::string m = ReadFile(mdx);
    ASSERT_GE(m.size(), 20u);
    EXPECT_EQ(std::string(m.c_str() + 4), stem);  // the table's name in the production index
  };
  checkTable("COPY.DBF", "COPY.MDX", "COPY.NDX", "COPY");
  checkTable("ORDERS.DBF", "ORDERS.MDX", "ORDERS.NDX", "ORDERS");
  // A copy over a table replaces its family: a member the source lacks goes.
  ASSERT_EQ(CreateD("PLAIN.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 10)}), ZQE_OK);
  EXPECT_EQ(ZqeCopyTable(db, 0, "PLAIN.DBF", "DBASE", "COPY.DBF"), ZQE_FILEEXISTS);
  ASSERT_EQ(ZqeCopyTable(db, 1, "PLAIN.DBF", "DBASE", "COPY.DBF"), ZQE_OK);
  EXPECT_TRUE(ReadFile("COPY.DBF") == ReadFile("PLAIN.DBF"));
  for (const char* gone : {"COPY.DBT", "COPY.MDX", "COPY.NDX", "COPY.TVF"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_EQ(OpenAndRead("COPY.DBF"), ZQE_EOF);
  // Rename: every member follows, or none moves when one would land on a file.
  Write("NEW.NDX", "in the way");
  EXPECT_EQ(ZqeRenameTable(db, "ORDERS.DBF", "DBASE", "NEW.DBF"), ZQE_FILEEXISTS);
  EXPECT_TRUE(Exists("ORDERS.DBF") && Exists("ORDERS.MDX") && !Exists("NEW.DBF"));
  unlink((dir + "/NEW.NDX").c_str());
  ASSERT_EQ(ZqeRenameTable(db, "ORDERS.DBF", "DBASE", "NEW.DBF"), ZQE_OK);
  for (const char* gone : {"ORDERS.DBF", "ORDERS.DBT", "ORDERS.MDX", "ORDERS.NDX", "ORDERS.TVF"})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_EQ(ReadFile("NEW.TVF"), "view settings");
  checkTable("NEW.DBF", "NEW.MDX", "NEW.NDX", "NEW");
  // Delete: the whole family goes; another table's file of a longer name stays.
  ASSERT_EQ(ZqeDeleteTable(db, "NEW.DBF", "DBASE"), ZQE_OK);
  for (const char* gone : {"NEW.DBF", "NEW.DBT", "NEW.MDX", "NEW.NDX", "NEW.TVF"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("ORDERSX.DBT"));
}

// A memo read from a record that another program changed meanwhile is answered 13058 when it
// is let go, so that the caller reads the record again and the memo with it; a memo read from
// the record as it stands is let go with no complaint.
TEST_F(Dbase, AMemoReadFromARecordChangedMeanwhileAsksForARereading) {
  ASSERT_EQ(CreateD("M.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 4), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)}), ZQE_OK);
  hZqeCur c = OpenD("M.DBF");
  Rec r(c);
  r.PutText(1, "old");
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READWRITE), ZQE_OK);
  ASSERT_EQ(ZqePutBlob(c, r.data(), 2, 0, 4, "memo"), ZQE_OK);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeFreeBlob(c, r.data(), 2);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READONLY), ZQE_OK);
  // Another program changes the record's name in the file.
  std::string t = ReadFile("M.DBF");
  const size_t at = BYTE(t[8]) | (BYTE(t[9]) << 8);
  t.replace(at + 1, 4, "new ");
  Write("M.DBF", t);
  char got[8] = {};
  DWORD n = 0;
  ASSERT_EQ(ZqeGetBlob(c, r.data(), 2, 0, 4, got, &n), ZQE_OK);
  EXPECT_EQ(ZqeFreeBlob(c, r.data(), 2), 13058);
  ASSERT_EQ(ZqeGetRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(1), "new");
  EXPECT_EQ(Blob(r, 2), "memo");
  ZqeCloseCursor(&c);
}

// Batch moves between native and dBASE tables: appends either way, and copies that make a
// native table from a dBASE one (its deleted records left out) and a dBASE table, in the
// files other programs read, from a native one.
TEST_F(Dbase, BatchMovesCarryRecordsBetweenNativeAndDbaseTables) {
  const std::vector<ZqeFieldDesc> fields = {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 8),
                                            Fld("NOTE", ZQE_FLD_BLOB, ZQE_SUB_MEMO)};
  ASSERT_EQ(Create("N", fields, {Idx(nullptr, {1})}), ZQE_OK);
  hZqeCur c = Open("N");
  {
    Rec r(c);
    for (LONG i = 1; i <= 3; i++) {
      r.Clear();
      r.Put<LONG>(1, i);
      r.PutText(2, std::string(1, char('a' + i - 1)).c_str());
      if (i != 2) {
        ASSERT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
        std::string memo = "memo " + std::to_string(i);
        ASSERT_EQ(ZqePutBlob(c, r.data(), 3, 0, DWORD(memo.size()), memo.data()), ZQE_OK);
      }
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      if (i != 2) ZqeFreeBlob(c, r.data(), 3);
    }
  }
  ZqeCloseCursor(&c);
  auto rows = [&](hZqeCur cur) {
    std::vector<std::string> out;
    Rec r(cur);
    while (ZqeGetNextRecord(cur, 0, r.data(), nullptr) == ZQE_OK)
      out.push_back(std::to_string(r.Get<LONG>(1)) + "|" + r.Text(2) + "|" + Blob(r, 3));
    ZqeCloseCursor(&cur);
    return out;
  };
  auto desc = [&](const char* name, const char* type) {
    ZqeBatTblDesc d;
    std::memset(&d, 0, sizeof d);
    d.db = db;
    std::strcpy(d.tableName, name);
    std::strcpy(d.tableType, type);
    return d;
  };
  auto move = [&](const ZqeBatTblDesc& from, const ZqeBatTblDesc& to, WORD mode) {
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&from, 0, &to, 0, mode, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, &problems,
                        &keyViols, &changed, 0, 0, nullptr, 1);
  };
  const ZqeBatTblDesc native = desc("N.DB", "VANDREL"), copied = desc("C.DBF", "DBASE");
  const std::vector<std::string> three = {"1|a|memo 1", "2|b|", "3|c|memo 3"};

  // A copy into a dBASE table writes its files; its memos are in its memo file.
  ASSERT_EQ(move(native, copied, ZQE_BAT_COPY), ZQE_OK);
  ASSERT_TRUE(Exists("C.DBF") && Exists("C.DBT"));
  EXPECT_EQ(BYTE(ReadFile("C.DBF")[0]), 0x83);
  EXPECT_EQ(rows(OpenD("C.DBF")), three);
  if (system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
    std::string cmd =
        "/usr/bin/python3 -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1]):"
        "\n print('|'.join(str(v) for v in r.values()))\" '" +
        dir + "/C.DBF' > '" + dir + "/out.txt'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(ReadFile("out.txt"), "1|a|memo 1\n2|b|None\n3|c|memo 3\n");
  }
  // A record deleted there stays behind in a copy to a native table.
  c = OpenD("C.DBF");
  {
    Rec r(c);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    ASSERT_EQ(ZqeDeleteRecord(c, r.data()), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  ASSERT_EQ(move(copied, desc("B.DB", "VANDREL"), ZQE_BAT_COPY), ZQE_OK);
  EXPECT_EQ(rows(Open("B")), (std::vector<std::string>{"1|a|memo 1", "3|c|memo 3"}));
  // Appends either way.
  ASSERT_EQ(move(copied, native, ZQE_BAT_APPEND), ZQE_OK);  // key violations stay out
  ASSERT_EQ(move(native, copied, ZQE_BAT_APPEND), ZQE_OK);
  EXPECT_EQ(rows(OpenD("C.DBF")),
            (std::vector<std::string>{"1|a|memo 1", "3|c|memo 3", "1|a|memo 1", "2|b|", "3|c|memo 3"}));
  EXPECT_EQ(OpenAndRead("C.DBF"), ZQE_EOF);
  // Updates and subtractions find a dBASE table's records through its tag.
  ASSERT_EQ(CreateD("K.DBF", fields, {ExprIdx("K.MDX", "ID", "ID")}), ZQE_OK);
  const ZqeBatTblDesc keyed = desc("K.DBF", "DBASE");
  ASSERT_EQ(move(native, keyed, ZQE_BAT_APPEND), ZQE_OK);
  c = Open("N");
  {
    Rec r(c);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    r.PutText(2, "z");
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
  }
  ZqeCloseCursor(&c);
  auto keyedMove = [&](WORD mode) {
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&native, 0, &keyed, 0, mode, 0, nullptr, "K.MDX", "ID", 0, nullptr, nullptr, nullptr, &problems,
                        &keyViols, &changed, 0, 0, nullptr, 1);
  };
  ASSERT_EQ(keyedMove(ZQE_BAT_UPDATE), ZQE_OK);
  EXPECT_EQ(rows(OpenD("K.DBF")), (std::vector<std::string>{"1|z|memo 1", "2|b|", "3|c|memo 3"}));
  ASSERT_EQ(keyedMove(ZQE_BAT_SUBTRACT), ZQE_OK);
  EXPECT_TRUE(rows(OpenD("K.DBF")).empty());
}

// A copy into a dBASE table carries its source's indexes: a native table's keys as tags of
// the copy's production index (one whose name no tag can have left out), a dBASE table's tags,
// conditions and own .ndx as they are, under the copy's name.
TEST_F(Dbase, ACopyIntoADbaseTableCarriesItsIndexes) {
  ASSERT_EQ(Create("N", {Fld("ID", ZQE_FLD_LONG, 0, 9, 0), Fld("NAME", ZQE_FLD_ALPHA, 0, 8)},
                   {Idx(nullptr, {1}), Idx("ByName", {2}, false, true), Idx("ALongIndexName", {2})}),
            ZQE_OK);
  hZqeCur c = Open("N");
  {
    Rec r(c);
    const LONG ids[] = {3, 1, 2};
    const char* names[] = {"b", "C", "a"};
    for (int i = 0; i < 3; i++) {
      r.Clear();
      r.Put<LONG>(1, ids[i]);
      r.PutText(2, names[i]);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  ZqeCloseCursor(&c);
  auto desc = [&](const char* name, const char* type) {
    ZqeBatTblDesc d;
    std::memset(&d, 0, sizeof d);
    d.db = db;
    std::strcpy(d.tableName, name);
    std::strcpy(d.tableType, type);
    return d;
  };
  auto copy = [&](const ZqeBatTblDesc& from, const ZqeBatTblDesc& to) {
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&from, 0, &to, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        &problems, &keyViols, &changed, 0, 0, nullptr, 1);
  };
  // Each tag: name, expression, condition, flags, then its records in order.
  auto tagLines = [&](const char* file) {
    std::vector<zqe::dbf::Tag> tags;
    std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
    std::vector<std::string> out;
    ReadTags(dir + "/" + file, tags, entries);
    for (size_t i = 0; i < tags.size(); i++) {
      std::string line = tags[i].name + " " + tags[i].expr + " [" + tags[i].filter + "]" +
                         (tags[i].unique ? " unique" : "") + (tags[i].descending ? " descending" : "") + ":";
      for (auto& e : entries[i]) line += " " + std::to_string(e.record);
      out.push_back(line);
    }
    return out;
  };
  ASSERT_EQ(copy(desc("N.DB", "VANDREL"), desc("C.DBF", "DBASE")), ZQE_OK);
  EXPECT_EQ(tagLines("C.MDX"), (std::vector<std::string>{"PRIMARY ID [] unique: 2 3 1", "BYNAME UPPER(NAME) []: 3 1 2"}));
  EXPECT_EQ(BYTE(ReadFile("C.DBF")[28]), 1);
  c = OpenD("C.DBF", "C.MDX", "BYNAME");
  EXPECT_EQ(WalkIds(c, true), (std::vector<DWORD>{3, 1, 2}));
  ZqeCloseCursor(&c);

  ZqeIndexDesc big = ExprIdx("S.MDX", "BIG", "NAME");
  std::strcpy(big.keyCond, "QTY > 5");
  ASSERT_EQ(CreateD("S.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 8), Fld("QTY", ZQE_FLD_NUMBER, 0, 4, 0)},
                    {ExprIdx("S.MDX", "BYQTY", "QTY", false, true), big, ExprIdx("S.NDX", nullptr, "UPPER(NAME)")}),
            ZQE_OK);
  c = OpenD("S.DBF");
  {
    Rec r(c);
    const char* names[] = {"x", "Y", "w"};
    const LONG qty[] = {9, 2, 7};
    for (int i = 0; i < 3; i++) {
      r.Clear();
      r.PutText(1, names[i]);
      r.Put<LONG>(2, qty[i]);
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
  }
  ZqeCloseCursor(&c);
  ASSERT_EQ(copy(desc("S.DBF", "DBASE"), desc("T2.DBF", "DBASE")), ZQE_OK);
  const std::vector<std::string> want = {"BYQTY QTY [] descending: 1 3 2", "BIG NAME [QTY > 5]: 3 1"};
  EXPECT_EQ(tagLines("S.MDX"), want);
  EXPECT_EQ(tagLines("T2.MDX"), want);
  EXPECT_EQ(ReadFile("T2.MDX").substr(4, 3), std::string("T2\0", 3));  // it names its table
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(dir + "/T2.NDX", b));
  zqe::dbf::Tag tag;
  std::vector<zqe::dbf::IndexEntry> keys;
  ASSERT_EQ(zqe::dbf::ReadNdx(b.data(), b.size(), tag, &keys), ZQE_OK);
  EXPECT_EQ(tag.expr, "UPPER(NAME)");
  std::vector<DWORD> got;
  for (auto& e : keys) got.push_back(e.record);
  EXPECT_EQ(got, (std::vector<DWORD>{3, 1, 2}));
  c = OpenD("T2.DBF");
  for (WORD i = 1; i <= 3; i++) {
    ZqeIndexDesc d;
    ASSERT_EQ(ZqeGetIndexDesc(c, i, &d), ZQE_OK);
    EXPECT_EQ(WORD(d.maintained), 1) << i;
  }
  ZqeCloseCursor(&c);
  EXPECT_FALSE(Exists("T2.DBF.mdx") || Exists("T2.DBF.ndx") || Exists("T2.DBF.bm"));
}

// The list of a table's fields: physical, each dBASE field its letter's number with the file's
// width and decimals; logical, the engine's types as a cursor gives them.
TEST_F(Dbase, TheFieldListGivesTheFilesTypesWidthsAndDecimals) {
  ASSERT_EQ(CreateD("L.DBF", {Fld("NAME", ZQE_FLD_ALPHA, 0, 12), Fld("PAY", ZQE_FLD_NUMBER, 0, 9, 2),
                              Fld("BORN", ZQE_FLD_DATE), Fld("NOTES", ZQE_FLD_BLOB, ZQE_SUB_MEMO)}),
            ZQE_OK);
  auto list = [&](const char* name, WORD physical, std::vector<ZqeFieldDesc>* out) {
    hZqeCur l = 0;
    ZqeResult r = ZqeOpenFieldList(db, name, "DBASE", physical, &l);
    if (r) return r;
    ZqeFieldDesc d;
    while (ZqeGetNextRecord(l, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK) out->push_back(d);
    ZqeCloseCursor(&l);
    return ZqeResult(ZQE_OK);
  };
  std::vector<ZqeFieldDesc> phys, logical;
  ASSERT_EQ(list("L", 1, &phys), ZQE_OK);  // without its extension: the .DBF file
  ASSERT_EQ(list("L.DBF", 0, &logical), ZQE_OK);
  ASSERT_EQ(phys.size(), 4u);
  ASSERT_EQ(logical.size(), 4u);
  const struct {
    WORD type;
    SHORT width, decimals;
  } want[] = {{1, 12, 0}, {2, 9, 2}, {4, 8, 0}, {6, 10, 0}};  // C, N, D, M
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(phys[i].type, want[i].type) << i;
    EXPECT_EQ(phys[i].units1, want[i].width) << i;
    EXPECT_EQ(phys[i].units2, want[i].decimals) << i;
    EXPECT_STREQ(phys[i].name, logical[i].name);
  }
  EXPECT_EQ(logical[1].type, ZQE_FLD_NUMBER);
  EXPECT_EQ(logical[3].type, ZQE_FLD_BLOB);
  // A cursor's descriptors: untranslated, the file's; translated, the engine's types.
  for (WORD mode : {0, 2}) {
    hZqeCur c = 0;
    ASSERT_EQ(ZqeOpenTable(db, "L.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, mode, 0, nullptr, &c), ZQE_OK);
    ZqeFieldDesc got[4];
    ASSERT_EQ(ZqeGetFieldDescs(c, got), ZQE_OK);
    ZqeCloseCursor(&c);
    const std::vector<ZqeFieldDesc>& same = mode == 0 ? phys : logical;
    for (size_t i = 0; i < 4; i++) {
      EXPECT_EQ(got[i].type, same[i].type) << mode << " " << i;
      EXPECT_EQ(got[i].units1, same[i].units1) << mode << " " << i;
      EXPECT_EQ(got[i].units2, same[i].units2) << mode << " " << i;
    }
  }
  std::vector<ZqeFieldDesc> none;
  EXPECT_EQ(list("NOSUCH.DBF", 1, &none), ZQE_NOSUCHTABLE);
  EXPECT_EQ(ZqeOpenFieldList(db, "L.DBF", "DBASE", 1, nullptr), ZQE_INVALIDPARAM);
}

}  // namespace dbase_test
