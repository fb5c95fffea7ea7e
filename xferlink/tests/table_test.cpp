// The table-to-table engines: the destination structure by type, unique names, and copies
// into new and existing tables.
#include <cstring>
#include <string>

#include "xferfixture.h"

namespace table_test {

using testsupport::ZqeField;
using TableTest = XferTest;

std::vector<ZqeFieldDesc> Build(TRANSINFO* t, std::vector<ZqeFieldDesc> source, LONG dest, WORD* code = nullptr,
                                bool native = true) {
  std::vector<ZqeFieldDesc> out;
  std::vector<WORD> map;
  WORD r = xfer::BuildDestFields(t, source.data(), int(source.size()), native, dest, out, map);
  if (code) *code = r;
  return out;
}

TEST_F(TableTest, DestinationTypesFitTheFields) {
  Record();
  struct {
    ZqeFieldDesc field;
    LONG dest;
    WORD type;
    SHORT size;
  } cases[] = {
      {ZqeField("Ok", ZQE_FLD_LOGICAL), 7, ZQE_FLD_ALPHA, 1},     // logical to text(1) for native 3
      {ZqeField("Ok", ZQE_FLD_LOGICAL), 10, ZQE_FLD_LOGICAL, 0},  // kept for native 7
      {ZqeField("At", ZQE_FLD_TIME), 3, ZQE_FLD_ALPHA, 12},       // time to text(12) for dBASE IV
      {ZqeField("On", ZQE_FLD_TIMESTAMP), 3, ZQE_FLD_ALPHA, 24},  // date-time to text(24)
      {ZqeField("N", ZQE_FLD_BCD, 10), 8, ZQE_FLD_NUMBER, 10},    // BCD to number
      {ZqeField("N", ZQE_FLD_NUMBER), 2, ZQE_FLD_NUMBER, 19},     // full size for dBASE III
  };
  for (auto& c : cases) {
    auto out = Build(t, {c.field}, c.dest);
    ASSERT_EQ(1u, out.size()) << c.dest;
    EXPECT_EQ(c.type, out[0].type) << c.field.name << " " << c.dest;
    if (c.size) EXPECT_EQ(c.size, out[0].units1) << c.field.name << " " << c.dest;
  }
  // A memo cannot go into a native 3 table: nothing is left, no table is made.
  WORD code = 0;
  EXPECT_TRUE(Build(t, {ZqeField("Notes", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)}, 7, &code).empty());
  EXPECT_EQ(BDTERR_NOFIELDS, code);
  Errors();
}

TEST_F(TableTest, NamesCutAndMadeUnique) {
  Record();
  auto out = Build(
      t, {ZqeField("Amount", ZQE_FLD_SHORT), ZqeField("AMOUNT", ZQE_FLD_SHORT), ZqeField("amount", ZQE_FLD_SHORT)}, 10);
  ASSERT_EQ(3u, out.size());
  EXPECT_STREQ("Amount", out[0].name);
  EXPECT_STREQ("AMOUNT0", out[1].name);
  EXPECT_STREQ("amount1", out[2].name);
  out = Build(t, {ZqeField("A very long field name abcde", ZQE_FLD_SHORT)}, 3);
  EXPECT_STREQ("A_very_lon", out[0].name);  // dBASE: blanks to '_', ten characters
  // A name that a repair would make equal to a later one is repaired again.
  out = Build(t, {ZqeField("X", ZQE_FLD_SHORT), ZqeField("X0", ZQE_FLD_SHORT), ZqeField("x", ZQE_FLD_SHORT)}, 10);
  EXPECT_STREQ("x1", out[2].name);
  // The counter runs out: a clear error, no structure.
  std::vector<ZqeFieldDesc> many(40, ZqeField("Same", ZQE_FLD_SHORT));
  WORD code = 0;
  Build(t, many, 10, &code);
  EXPECT_EQ(BDTERR_CREATETABLE, code);
  Errors();
}

TEST_F(TableTest, CopiesIntoNewAndExistingTables) {
  std::vector<ZqeFieldDesc> fields = {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Src.db", fields, {}, {{"1", "a"}, {"2", "b"}}));
  Record();
  SetTable("Src.db", 10);
  SetFile("Copy.db", 10);
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(2u, Rows("Copy.db").size());
  // Append: the existing records stay and the source's are added.
  Record();
  SetTable("Src.db", 10);
  SetFile("Copy.db", 10);
  t->Append = 1;
  ASSERT_EQ(0, BdtDoExportEngine(t));
  EXPECT_EQ(4u, Rows("Copy.db").size());
  // An import from a table runs the copy the other way and keeps the exchanged sides.
  Record();
  SetFile("Src.db", 10);
  SetTable("Back.db", 10);
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(2u, Rows("Back.db").size());
  EXPECT_NE(nullptr, std::strstr(t->FileName, "Back.db"));
  // A source none of whose fields a native 3 table holds: 36673 and no table.
  std::vector<ZqeFieldDesc> memo = {ZqeField("Notes", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Memo.db", memo, {}));
  Record();
  SetTable("Memo.db", 10);
  SetFile("Old.db", 7);
  EXPECT_EQ(BDTERR_NOFIELDS, BdtDoExportEngine(t));
  EXPECT_FALSE(Exists("Old.db"));
  Errors();
}

TEST_F(TableTest, CopiesIntoAndOutOfDbaseTables) {
  std::vector<ZqeFieldDesc> fields = {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Full name", ZQE_FLD_ALPHA, 20),
                                      ZqeField("At", ZQE_FLD_TIME)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Src.db", fields, {}, {{"1", "Ann", ""}, {"2", "Bo", ""}}));
  // Native to dBASE IV: the number widened, the blank in the name to '_', the time as text.
  Record();
  SetTable("Src.db", 10);
  SetFile("Src.dbf", 3);
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  auto d = Fields("Src.dbf");
  ASSERT_EQ(3u, d.size());
  EXPECT_STREQ("Full_name", d[1].name);
  EXPECT_EQ(ZQE_FLD_NUMBER, d[0].type);
  EXPECT_EQ(ZQE_FLD_ALPHA, d[2].type);
  auto rows = Rows("Src.dbf");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("1", rows[0][0]);
  EXPECT_EQ("Bo", rows[1][1]);
  // And back from dBASE into a new native table, then appended to it.
  Record();
  SetFile("Src.dbf", 3);
  SetTable("Back.db", 10);
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  rows = Rows("Back.db");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Ann", rows[0][1]);
  Record();
  SetTable("Src.db", 10);
  SetFile("Src.dbf", 3);
  t->Append = 1;
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(4u, Rows("Src.dbf").size());
  // dBASE IV into dBASE III.
  Record();
  SetTable("Src.dbf", 3);
  SetFile("Three.dbf", 2);
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(4u, Rows("Three.dbf").size());
  EXPECT_EQ(4, +t->RecordsMoved);
  Errors();
}

// A dBASE source appended to a keyed table: the record refused for its key goes to the
// key-violation table, those whose value did not fit to the problems table as they were.
TEST_F(TableTest, DbaseCopyKeepsRefusedAndUnfitRecords) {
  Write("in.csv", "1,Ann\r\n2,Bo\r\n3,\r\n");
  Record();
  SetFile("in.csv", 15);
  SetTable("Src.dbf", 4);
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  std::vector<ZqeFieldDesc> fields = {ZqeField("Code", ZQE_FLD_NUMBER), ZqeField("Name", ZQE_FLD_SHORT)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Keyed.db", fields, {{"", {1}, true}}, {{"1", ""}}));
  Record();
  SetTable("Src.dbf", 4);
  SetFile("Keyed.db", 10);
  t->Append = 1;
  t->KeyViol = 1;
  t->Problems = 1;
  std::snprintf(t->KeyViolTable, sizeof t->KeyViolTable, "%s", Dos("Refused.db").c_str());
  std::snprintf(t->ProblemsTable, sizeof t->ProblemsTable, "%s", Dos("Unfit.db").c_str());
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(1, +t->KeyViolCount);
  EXPECT_EQ(2, +t->ProblemsCount);
  EXPECT_EQ(3u, Rows("Keyed.db").size());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", ""}}), Rows("Refused.db"));
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "Ann"}, {"2", "Bo"}}), Rows("Unfit.db"));
  EXPECT_STREQ("Name", Fields("Unfit.db")[1].name);
  Errors();
}

}  // namespace table_test
