// What the engine meets in the files of a database folder: names with letters of the
// ANSI code page and names no file can have, table descriptions damaged from outside,
// dBASE files, stored password hashes that ask for too much work, and the work files of
// a restructure that did not finish.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "zqe_fixture.h"

using namespace zqetest;

namespace table_files_test {

class TableFiles : public ZqeDir {
 protected:
  void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << "left behind"; }
  void Sql(const char* file, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/" + file).c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
    sqlite3_close(h);
  }
  ZqeResult OpenCode(const char* name, hZqeCur* c) {
    return ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, c);
  }
  // Opens a table and reads every record of it: the code of the open, else of the walk
  // (its end, 8706, when all is well).
  ZqeResult OpenAndRead(const char* name) {
    hZqeCur c = 0;
    if (ZqeResult r = OpenCode(name, &c)) return r;
    std::vector<BYTE> rec(4096);
    ZqeResult r;
    while ((r = ZqeGetNextRecord(c, 0, rec.data(), nullptr)) == ZQE_OK) {}
    ZqeCloseCursor(&c);
    return r;
  }
  std::vector<std::string> TableList() {
    std::vector<std::string> out;
    hZqeCur list = 0;
    EXPECT_EQ(ZqeOpenTableList(db, 0, 0, nullptr, &list), ZQE_OK);
    ZqeTableListRec r;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&r), nullptr) == ZQE_OK) out.emplace_back(r.name);
    ZqeCloseCursor(&list);
    return out;
  }
};

TEST_F(TableFiles, AnsiLettersMakeUtf8HostNamesAndForbiddenCharactersAreRefused) {
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG)};
  ASSERT_EQ(Create("Caf\xE9", f, {}), ZQE_OK);  // "Café" in code page 1252
  EXPECT_TRUE(Exists("Caf\xC3\xA9.DB"));        // the host name is UTF-8
  EXPECT_FALSE(Exists("Caf\xE9.DB"));
  EXPECT_EQ(TableList(), std::vector<std::string>{"Caf\xE9.DB"});
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenFamilyList(db, "Caf\xE9", nullptr, &list), ZQE_OK);
  ZqeFamilyRec m;
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&m), nullptr), ZQE_OK);
  EXPECT_EQ(std::string(m.fileName).find('?'), std::string::npos) << m.fileName;
  ZqeCloseCursor(&list);
  EXPECT_EQ(OpenAndRead("Caf\xE9.DB"), ZQE_EOF);
  ASSERT_EQ(ZqeRenameTable(db, "Caf\xE9", nullptr, "Cr\xE8me"), ZQE_OK);
  EXPECT_TRUE(Exists("Cr\xC3\xA8me.DB"));

  for (const char* bad : {"a*b", "a?b", "a<b", "a>b", "a|b", "a\"b",
                          "a\x01"
                          "b",
                          "tab\tname"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Create(bad, f, {}), ZQE_INVALIDFILENAME);
    EXPECT_EQ(ZqeCopyTable(db, 1, "Cr\xE8me", nullptr, bad), ZQE_INVALIDFILENAME);
    EXPECT_EQ(ZqeRenameTable(db, "Cr\xE8me", nullptr, bad), ZQE_INVALIDFILENAME);
    hZqeCur c = 0;
    EXPECT_EQ(OpenCode(bad, &c), ZQE_INVALIDFILENAME);
  }
  EXPECT_EQ(TableList(), std::vector<std::string>{"Cr\xE8me.DB"});
}

// Each case damages one value of the description of a table that holds a record, then
// opens and reads it: the table answers "file damaged", and the others go on working.
TEST_F(TableFiles, DamagedDescriptionsAnswerFileDamaged) {
  struct Case {
    const char* what;
    const char* sql;
  } cases[] = {
      {"negative decimal places", "UPDATE zqe_fields SET units2 = -1 WHERE num = 2"},
      {"more places than digits", "UPDATE zqe_fields SET units2 = 40 WHERE num = 2"},
      {"no digits", "UPDATE zqe_fields SET size = 0 WHERE num = 2"},
      {"too many digits", "UPDATE zqe_fields SET size = 100 WHERE num = 2"},
      {"unknown type", "UPDATE zqe_fields SET type = 999 WHERE num = 3"},
      {"type as text", "UPDATE zqe_fields SET type = 'one' WHERE num = 3"},
      {"type as a fraction", "UPDATE zqe_fields SET type = 1.5 WHERE num = 3"},
      {"type beyond a word", "UPDATE zqe_fields SET type = 65537 WHERE num = 3"},
      {"text of no characters", "UPDATE zqe_fields SET size = 0 WHERE num = 3"},
      {"text too long", "UPDATE zqe_fields SET size = 300 WHERE num = 3"},
      {"blank size", "UPDATE zqe_fields SET size = NULL WHERE num = 3"},
      {"unknown BLOB kind", "UPDATE zqe_fields SET subtype = 77 WHERE num = 4"},
      {"two fields of one name", "UPDATE zqe_fields SET name = 'ID' WHERE num = 3"},
      {"empty name", "UPDATE zqe_fields SET name = '' WHERE num = 3"},
      {"a gap in the numbers", "UPDATE zqe_fields SET num = 9 WHERE num = 4"},
      {"index over no field", "UPDATE zqe_indexes SET fields = '7' WHERE id = 1"},
      {"index id out of range", "UPDATE zqe_indexes SET id = 70000 WHERE id = 1"},
  };
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Amount", ZQE_FLD_BCD, 0, 10, 2),
                                 Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Memo", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10)};
  ASSERT_EQ(Create("GOOD", f, {Idx(nullptr, {1})}), ZQE_OK);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(Create("BAD", f, {Idx(nullptr, {1}), Idx("ByAmount", {2})}), ZQE_OK);
    Sql("BAD.DB", "INSERT INTO records VALUES (1, '12.34', 'x', NULL)");
    Sql("BAD.DB", k.sql);
    EXPECT_EQ(OpenAndRead("BAD"), ZQE_NOTATABLE);
    EXPECT_EQ(OpenAndRead("GOOD"), ZQE_EOF);
    ASSERT_EQ(ZqeDeleteTable(db, "BAD", nullptr), ZQE_NOTATABLE);  // a damaged file is no table to delete
    for (const char* side : {"", "-wal", "-shm"}) unlink((dir + "/BAD.DB" + side).c_str());
  }
}

TEST_F(TableFiles, DbaseFilesOpenAndOtherFilesAreDamaged) {
  // A dBASE III header: version 3, date 26-12-15, no records, header 65 bytes, records 11.
  std::string dbf = std::string("\x03\x7A\x0C\x0F", 4) + std::string(4, '\0') + std::string("\x41\x00\x0B\x00", 4) +
                    std::string(20, '\0') + std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0\x0A\0", 18) +
                    std::string(14, '\0') + "\x0D\x1A";
  std::ofstream(dir + "/OLD.DBF", std::ios::binary) << dbf;
  std::ofstream(dir + "/OLDER.DB", std::ios::binary) << dbf;  // the header tells, whatever the ending
  std::ofstream(dir + "/JUNK.DB", std::ios::binary) << "not a table of any kind, just some text";
  EXPECT_EQ(OpenAndRead("OLD.DBF"), ZQE_EOF);
  EXPECT_EQ(OpenAndRead("OLDER"), ZQE_EOF);
  EXPECT_EQ(OpenAndRead("JUNK"), ZQE_NOTATABLE);
}

// A stored hash whose iteration count is out of bounds matches no password; before, the
// count of -1 kept the open deriving for hours.
TEST_F(TableFiles, PasswordHashIterationsAreBounded) {
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "PRIV.DB");
  std::strcpy(b.tableType, "VANDREL");
  std::strcpy(b.password, "Master1");
  b.protect = 1;
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  EXPECT_EQ(OpenAndRead("PRIV"), ZQE_EOF);
  for (const char* count : {"-1", "0", "4294967296", "1000000000"}) {
    SCOPED_TRACE(count);
    Sql("PRIV.DB", std::string("UPDATE zqe_security SET iterations = ") + count);
    // A row changed outside the engine no longer carries the signature of its rights: the
    // table is damaged, refused before any derivation.
    EXPECT_EQ(OpenAndRead("PRIV"), ZQE_NOTATABLE);
  }
  ASSERT_EQ(ZqeDropPassword("Master1"), ZQE_OK);
}

// Password rows that would cost an open more key derivation than any table may ask (many rows
// at the highest iteration count), or more rows than a table holds, make the table damaged;
// the open answers at once.
TEST_F(TableFiles, PasswordRowsAndTheirWorkPerOpenAreBounded) {
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "PRIV.DB");
  std::strcpy(b.tableType, "VANDREL");
  std::strcpy(b.password, "Master1");
  b.protect = 1;
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Master1"), ZQE_OK);
  EXPECT_EQ(OpenAndRead("PRIV"), ZQE_EOF);
  // Five more rows at the highest count: more work than an open may do.
  Sql("PRIV.DB",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
      "INSERT INTO zqe_security(num, salt, hash, iterations, tablerights, famrights, fieldrights) "
      "SELECT 1000 + i, salt, hash, 1048576, tablerights, famrights, fieldrights "
      "FROM zqe_security, n WHERE num = 0");
  EXPECT_EQ(OpenAndRead("PRIV"), ZQE_NOTATABLE);
  // Cheap rows, but more of them than a table holds.
  Sql("PRIV.DB",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70000) "
      "INSERT OR REPLACE INTO zqe_security(num, salt, hash, iterations, tablerights, famrights, fieldrights) "
      "SELECT 1000 + i, x'00', x'00', 1, 0, 0, NULL FROM n");
  EXPECT_EQ(OpenAndRead("PRIV"), ZQE_NOTATABLE);
  // Back to the master's row alone, the table opens again.
  Sql("PRIV.DB", "DELETE FROM zqe_security WHERE num > 0");
  EXPECT_EQ(OpenAndRead("PRIV"), ZQE_EOF);
  ASSERT_EQ(ZqeDropPassword("Master1"), ZQE_OK);
}

TEST_F(TableFiles, WorkFilesOfAnUnfinishedRestructureGoAtTheNextOpen) {
  ASSERT_EQ(Create("ORDERS", {Fld("Id", ZQE_FLD_LONG)}, {}), ZQE_OK);
  const char* work[] = {"ORDERS.DB.rst", "ORDERS.DB.rst-wal", "ORDERS.DB.rst.new", "ORDERS.DB.rst.new-journal"};
  for (const char* w : work) Touch(w);
  Touch("ORDERS.DB.keep");  // not a work file
  // While a restructure may run (the table is held exclusively) they stay.
  ASSERT_EQ(ZqeAcquireNameLock(db, "ORDERS", nullptr), ZQE_OK);
  hZqeCur c = 0;
  ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c);
  if (c) ZqeCloseCursor(&c);
  for (const char* w : work) EXPECT_TRUE(Exists(w)) << w;
  ASSERT_EQ(ZqeReleaseNameLock(db, "ORDERS", nullptr), ZQE_OK);
  EXPECT_EQ(OpenAndRead("ORDERS"), ZQE_EOF);
  for (const char* w : work) EXPECT_FALSE(Exists(w)) << w;
  EXPECT_TRUE(Exists("ORDERS.DB.keep"));
}

// The code of a list of a table by name (the list closed again).
ZqeResult ListCode(ZqeResult (*open)(hZqeDb, const char*, const char*, hZqeCur*), hZqeDb d, const char* name) {
  hZqeCur c = 0;
  ZqeResult r = open(d, name, nullptr, &c);
  if (c) ZqeCloseCursor(&c);
  return r;
}

// Every operation that takes a table by name meets a bad name as opening does: a name no file
// can have is ZQE_INVALIDFILENAME, an empty one ZQE_INVALIDPARAM, and (for those that read the
// table) a name of no table ZQE_NOSUCHTABLE.
TEST_F(TableFiles, OperationsByNameAnswerABadOrMissingNameAlike) {
  const WORD field = 1;
  struct Operation {
    const char* name;
    bool readsTable;
    std::function<ZqeResult(hZqeDb, const char*)> call;
  };
  const std::vector<Operation> operations = {
      {"open", true, [this](hZqeDb, const char* n) {
         hZqeCur c = 0;
         ZqeResult r = OpenCode(n, &c);
         if (c) ZqeCloseCursor(&c);
         return r;
       }},
      {"index list", true, [](hZqeDb d, const char* n) { return ListCode(ZqeOpenIndexList, d, n); }},
      {"security list", true, [](hZqeDb d, const char* n) { return ListCode(ZqeOpenSecurityList, d, n); }},
      {"validity list", true, [](hZqeDb d, const char* n) { return ListCode(ZqeOpenVchkList, d, n); }},
      {"pack", true, [](hZqeDb d, const char* n) { return ZqePackTable(d, 0, n, nullptr, 0); }},
      {"empty", true, [](hZqeDb d, const char* n) { return ZqeEmptyTable(d, 0, n, nullptr); }},
      {"sort", true, [&field](hZqeDb d, const char* n) {
         return ZqeSortTable(d, n, nullptr, 0, "SORTED", 1, &field, nullptr, nullptr, 0, nullptr);
       }},
      {"name lock", false, [](hZqeDb d, const char* n) { return ZqeAcquireNameLock(d, n, nullptr); }},
      {"name unlock", false, [](hZqeDb d, const char* n) { return ZqeReleaseNameLock(d, n, nullptr); }},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.call(db, "a|b"), ZQE_INVALIDFILENAME);
    EXPECT_EQ(op.call(db, ""), ZQE_INVALIDPARAM);
    if (op.readsTable) EXPECT_EQ(op.call(db, "NOSUCH"), ZQE_NOSUCHTABLE);
  }
}

}  // namespace table_files_test

namespace table_files_test {

// A table file renamed by another program while a cursor holds it open is the same table
// under its new name: a cursor opened by the new name shares the open table, writes through
// either cursor are seen by the other, and once both are closed the file under its new name
// holds both writes, with no log or log index beside it under either name.
TEST_F(TableFiles, ATableRenamedWhileOpenIsTheSameTableUnderItsNewName) {
  ASSERT_EQ(Create("OLDNAME.DB", {Fld("Id", ZQE_FLD_LONG), Fld("Text", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}),
            ZQE_OK);
  hZqeCur before = Open("OLDNAME.DB");
  Rec a(before);
  a.Put<LONG>(1, 1);
  a.PutText(2, "before the rename");
  ASSERT_EQ(ZqeInsertRecord(before, 0, a.data()), ZQE_OK);
  ASSERT_EQ(rename((dir + "/OLDNAME.DB").c_str(), (dir + "/NEWNAME.DB").c_str()), 0);

  // The file under its new name is in use, as under the name it was opened by.
  EXPECT_EQ(ZqeDeleteTable(db, "NEWNAME.DB", nullptr), ZQE_TABLEINUSE);
  EXPECT_EQ(ZqeRenameTable(db, "NEWNAME.DB", nullptr, "THIRD.DB"), ZQE_TABLEINUSE);
  hZqeCur after = Open("NEWNAME.DB");
  ASSERT_NE(after, 0u);
  // The old name keeps the open file's log: no other table takes that name meanwhile, made by
  // the engine or put there by another program.
  EXPECT_EQ(Create("OLDNAME.DB", {Fld("N", ZQE_FLD_LONG)}, {}, 0), ZQE_TABLEINUSE);
  ASSERT_EQ(Create("OTHER.DB", {Fld("N", ZQE_FLD_LONG)}, {}), ZQE_OK);
  ASSERT_EQ(rename((dir + "/OTHER.DB").c_str(), (dir + "/OLDNAME.DB").c_str()), 0);
  hZqeCur other = 0;
  EXPECT_EQ(OpenCode("OLDNAME.DB", &other), ZQE_TABLEINUSE);
  EXPECT_EQ(other, 0u);
  a.Clear();
  a.Put<LONG>(1, 2);
  a.PutText(2, "old cursor");
  ASSERT_EQ(ZqeInsertRecord(before, 0, a.data()), ZQE_OK);
  Rec b(after);
  b.Put<LONG>(1, 3);
  b.PutText(2, "new cursor");
  ASSERT_EQ(ZqeInsertRecord(after, 0, b.data()), ZQE_OK);
  DWORD n = 0;
  EXPECT_EQ(ZqeGetRecordCount(before, &n), ZQE_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(ZqeGetRecordCount(after, &n), ZQE_OK);
  EXPECT_EQ(n, 3u);
  ZqeCloseCursor(&before);
  ZqeCloseCursor(&after);

  for (const char* name : {"OLDNAME.DB", "NEWNAME.DB"})
    for (const char* side : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(Exists(std::string(name) + side)) << name << side;
  EXPECT_EQ(ZqeDir::Sql("NEWNAME.DB", "SELECT count(*) FROM records"), 3);
  // Once the renamed file is closed, the table now under the old name opens.
  ASSERT_EQ(OpenCode("OLDNAME.DB", &other), ZQE_OK);
  ZqeCloseCursor(&other);
  hZqeCur again = Open("NEWNAME.DB");
  std::vector<std::string> texts;
  Rec r(again);
  while (ZqeGetNextRecord(again, 0, r.data(), nullptr) == ZQE_OK) texts.push_back(r.Text(2));
  EXPECT_EQ(texts, (std::vector<std::string>{"before the rename", "old cursor", "new cursor"}));
  ZqeCloseCursor(&again);
}

}  // namespace table_files_test
