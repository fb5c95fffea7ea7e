// Table files any SQLite tool can read and check: text indexes order by stored sort keys
// (plain BLOB columns with the BINARY order) instead of the engine's own collations, and
// files of the former form are converted when the engine opens them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/hostfiles.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace tool_readable_test {

std::string Shell(const std::string& path, const std::string& sql) { return RunStockShell(path, sql); }

class ToolReadable : public ZqeDir {
 protected:
  void SetUp() override {
    ZqeDir::SetUp();
    struct stat st;
    ASSERT_EQ(stat(StockShell(), &st), 0) << StockShell() << " is missing: tools/install-deps.sh installs it";
  }
  std::string PathOf(const char* table) { return dir + "/" + table; }

  // The values of field 'f' in the order of 'index' (null: the row ids).
  std::vector<std::string> Walk(hZqeCur c, const char* index, WORD f) {
    EXPECT_EQ(ZqeSwitchToIndex(c, index, nullptr, 0, 0), ZQE_OK) << (index ? index : "");
    EXPECT_EQ(ZqeSetToBegin(c), ZQE_OK);
    Rec r(c);
    std::vector<std::string> out;
    while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) out.push_back(r.Text(f));
    return out;
  }

  void Insert(hZqeCur c, LONG id, const char* name, const char* city) {
    Rec r(c);
    r.Put<LONG>(1, id);
    r.PutText(2, name);
    r.PutText(3, city);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK) << name;
  }
};

// The table the engine makes with a case-blind text index (and a case-sensitive one over
// two fields) is one the stock shell checks, with every insert, change and removal in it.
TEST_F(ToolReadable, StockShellChecksATableWithACaseBlindTextIndex) {
  ASSERT_EQ(
      Create("PEOPLE", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("City", ZQE_FLD_ALPHA, 0, 20)},
             {Idx(nullptr, {1}), Idx("ByName", {2}, false, true), Idx("ByCityName", {3, 2})}),
      ZQE_OK);
  hZqeCur c = Open("PEOPLE");
  const char* names[] = {"bert", "Anna", "\xC9mile", "anna", "Zoe", "ANNE", "emil"};  // Émile
  const char* cities[] = {"Bern", "bern", "Basel", "Bern", "Genf", "basel", "Genf"};
  for (LONG i = 0; i < 7; i++) Insert(c, i + 1, names[i], cities[i]);
  // A change of an indexed text, and a removal.
  {
    Rec r(c);
    ASSERT_EQ(ZqeSwitchToIndex(c, nullptr, nullptr, 0, 0), ZQE_OK);
    r.Put<LONG>(1, 7);
    ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, r.data(), r.data()), ZQE_OK);
    r.PutText(2, "Emma");
    ASSERT_EQ(ZqeModifyRecord(c, r.data(), 1), ZQE_OK);
    r.Put<LONG>(1, 5);
    ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, r.data(), r.data()), ZQE_OK);
    ASSERT_EQ(ZqeDeleteRecord(c, r.data()), ZQE_OK);
  }
  // The engine orders and searches as before: case-blind, the ANSI code order.
  EXPECT_EQ(Walk(c, "ByName", 2), (std::vector<std::string>{"Anna", "anna", "ANNE", "bert", "Emma", "\xC9mile"}));
  EXPECT_EQ(Walk(c, "ByCityName", 2), (std::vector<std::string>{"\xC9mile", "anna", "bert", "Emma", "ANNE", "Anna"}));
  {
    ASSERT_EQ(ZqeSwitchToIndex(c, "ByName", nullptr, 0, 0), ZQE_OK);
    Rec key(c), r(c);
    key.PutText(2, "EMMA");
    ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 0, key.data(), r.data()), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(1), 7);
    key.PutText(2, "AN");  // the first two characters
    ASSERT_EQ(ZqeGetRecordForKey(c, 0, 1, 2, key.data(), r.data()), ZQE_OK);
    EXPECT_EQ(r.Text(2), "Anna");
  }
  // The key columns stay out of the record: three fields.
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  EXPECT_EQ(+p.fields, 3);
  ZqeCloseCursor(&c);
  ZqeExit();

  std::string path = PathOf("PEOPLE.DB");
  EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Shell(path, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE%'"), "0");
  // A tool walks the case-blind index in the engine's order.
  std::string byName = Shell(path, "SELECT sql FROM sqlite_schema WHERE name = 'zqe_index_1'");
  size_t open = byName.find('('), close = byName.rfind(')');
  ASSERT_NE(open, std::string::npos);
  std::string key = byName.substr(open + 1, close - open - 1);
  EXPECT_EQ(Shell(path, "SELECT group_concat(Id) FROM (SELECT Id FROM records INDEXED BY zqe_index_1 ORDER BY " + key +
                            ", rowid)"),
            "2,4,6,1,7,3");
  // Opening it again changes nothing.
  std::string version = Shell(path, "PRAGMA schema_version");
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  c = Open("PEOPLE");
  EXPECT_EQ(Walk(c, "ByName", 2).size(), 6u);
  ZqeCloseCursor(&c);
  ZqeExit();
  EXPECT_EQ(Shell(path, "PRAGMA schema_version"), version);
}

// A table file of the former form (an index with the engine's collation) is converted when
// it is opened: its rows, row ids and order stay, and the stock shell then checks it.
TEST_F(ToolReadable, FormerFormIsConvertedOnOpen) {
  for (const char* t : {"ALLTYPES.DB", "CUSTOMER.DB"})
    vrtest::WriteHostFile(PathOf(t), vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) + "/" + t));
  std::string path = PathOf("ALLTYPES.DB");
  EXPECT_NE(Shell(path, "PRAGMA integrity_check"), "ok");  // no such collation sequence
  std::string rows =
      Shell(path, "SELECT group_concat(rowid || ':' || coalesce(Name, ''), ',') FROM records NOT INDEXED");
  ASSERT_FALSE(rows.empty());

  hZqeCur c = Open("ALLTYPES");
  std::vector<std::string> order = Walk(c, "ByName", 2);
  EXPECT_EQ(order.size(), 3u);
  ZqeCloseCursor(&c);
  ZqeExit();
  EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Shell(path, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE%'"), "0");
  EXPECT_EQ(Shell(path, "SELECT group_concat(rowid || ':' || coalesce(Name, ''), ',') FROM records NOT INDEXED"), rows);

  // Opened again, nothing is left to convert: the schema stays, and so does the order.
  std::string version = Shell(path, "PRAGMA schema_version");
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  c = Open("ALLTYPES");
  EXPECT_EQ(Walk(c, "ByName", 2), order);
  ZqeCloseCursor(&c);
  ZqeExit();
  EXPECT_EQ(Shell(path, "PRAGMA schema_version"), version);
}

// A file of the former form that cannot be converted (another writer holds its lock past
// the wait, or it cannot be written) is read in its own form, unchanged; the next open
// that can convert it does.
TEST_F(ToolReadable, UnconvertedFileIsReadInItsFormerForm) {
  for (const char* t : {"ALLTYPES.DB", "CUSTOMER.DB"})
    vrtest::WriteHostFile(PathOf(t), vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) + "/" + t));
  std::string path = PathOf("ALLTYPES.DB");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  hZqeCur c = Open("ALLTYPES", nullptr, 1);
  std::vector<std::string> order = Walk(c, "ByName", 2);
  ZqeCloseCursor(&c);
  ZqeExit();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(Shell(path, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE%'"), "1");

  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (access(path.c_str(), W_OK) != 0) {  // not when the tests run as root
    std::string before = vrtest::ReadHostFile(path);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
    c = Open("ALLTYPES", nullptr, 1);
    EXPECT_EQ(Walk(c, "ByName", 2), order);
    ZqeCloseCursor(&c);
    ZqeExit();
    EXPECT_EQ(vrtest::ReadHostFile(path), before);
  }
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);

  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  c = Open("ALLTYPES", nullptr, 1);
  EXPECT_EQ(Walk(c, "ByName", 2), order);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
}

// An index on a text field the table keeps no key of rebuilds the records with the key; one
// that fails (a unique index over repeated texts) leaves the table as it was.
TEST_F(ToolReadable, AddingATextIndexKeepsTheTableCheckable) {
  ASSERT_EQ(
      Create("CITIES", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("City", ZQE_FLD_ALPHA, 0, 20)},
             {Idx(nullptr, {1})}),
      ZQE_OK);
  hZqeCur c = Open("CITIES");
  Insert(c, 1, "x", "bern");
  Insert(c, 2, "y", "Basel");
  Insert(c, 3, "z", "bern");
  std::string path = PathOf("CITIES.DB");
  std::string columns = "SELECT count(*) FROM pragma_table_xinfo('records')";
  std::string rows = "SELECT group_concat(rowid || ':' || Id || City, ',') FROM records";
  std::string rowsBefore = Shell(path, rows);

  ZqeIndexDesc unique = Idx("UniqueCity", {3}, true);
  EXPECT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &unique, nullptr), ZQE_KEYVIOL);
  EXPECT_EQ(Shell(path, columns), "3");
  Insert(c, 4, "w", "Genf");  // the table still takes records
  ZqeIndexDesc byCity = Idx("ByCity", {3}, false, true);
  ASSERT_EQ(ZqeAddIndex(db, c, nullptr, nullptr, &byCity, nullptr), ZQE_OK);
  EXPECT_EQ(Walk(c, "ByCity", 3), (std::vector<std::string>{"Basel", "bern", "bern", "Genf"}));
  Insert(c, 5, "v", "Aarau");
  EXPECT_EQ(Walk(c, "ByCity", 3), (std::vector<std::string>{"Aarau", "Basel", "bern", "bern", "Genf"}));
  ZqeCloseCursor(&c);
  ZqeExit();
  EXPECT_EQ(Shell(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Shell(path, rows), rowsBefore + ",4:4Genf,5:5Aarau");
  // A table so made is current: opening it changes nothing.
  std::string version = Shell(path, "PRAGMA schema_version");
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  c = Open("CITIES");
  EXPECT_EQ(Walk(c, "ByCity", 3), (std::vector<std::string>{"Aarau", "Basel", "bern", "bern", "Genf"}));
  ZqeCloseCursor(&c);
  ZqeExit();
  EXPECT_EQ(Shell(path, "PRAGMA schema_version"), version);
}

}  // namespace tool_readable_test
