// The text engines over the engine's text driver: delimited import and export, the name line,
// the overwrite question, fixed-length layouts from specification tables and their errors.
#include <cstring>
#include <string>

#include "xferfixture.h"

namespace text_test {

using testsupport::ZqeField;

class TextTest : public XferTest {
 protected:
  // People(Name text 20, City text 20, Age short, Born date).
  void MakePeople(const char* name = "People.db") {
    std::vector<ZqeFieldDesc> fields = {ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("City", ZQE_FLD_ALPHA, 20),
                                        ZqeField("Age", ZQE_FLD_SHORT)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, {},
                                                {{"Ann", "Boston", "31"}, {"Bob", "Denver", "42"}, {"Cy", "", "7"}}));
  }
  void Export(const char* table, const char* file, LONG type = 15) {
    Record();
    SetTable(table, 0);
    SetFile(file, type);
  }
};

TEST_F(TextTest, DriverNameCarriesDelimiterAndSeparator) {
  Record();
  t->Delimiter = 0;
  t->Separator = ';';
  EXPECT_EQ("ASCIIDRV--;", xfer::TextDriverName(t));
  t->Delimiter = '"';
  t->Separator = ',';
  EXPECT_EQ("ASCIIDRV-\"-,", xfer::TextDriverName(t));
}

TEST_F(TextTest, DelimitedExportWritesNameLineAndValues) {
  MakePeople();
  Export("People.db", "people.csv");
  t->FieldNamesFromFirst = 1;
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  const std::string bytes = Read("people.csv");
  EXPECT_EQ(0u, bytes.find("\"Name\",\"City\",\"Age\"\r\n\x1A"));
  EXPECT_NE(std::string::npos, bytes.find("\"Ann\",\"Boston\",31\r\n"));
  EXPECT_NE(std::string::npos, bytes.find("\"Cy\",\"\",7\r\n"));
  EXPECT_EQ(3, +t->RecordsMoved);
  // Every field delimited, and no delimiter at all.
  Export("People.db", "all.csv");
  t->DelimitAllFields = 1;
  ASSERT_EQ(0, BdtDoExportEngine(t));
  EXPECT_NE(std::string::npos, Read("all.csv").find("\"Bob\",\"Denver\",\"42\"\r\n"));
  Export("People.db", "bare.txt");
  t->Delimiter = 0;
  t->Separator = ';';
  t->FieldNamesFromFirst = 1;
  ASSERT_EQ(0, BdtDoExportEngine(t));
  EXPECT_EQ(0u, Read("bare.txt")
                    .find("Name;City;Age\r\n\x1A"
                          "Ann;Boston;31\r\n"));
}

// Numbers are written with 15 significant digits at most, the exponent form only where the
// plain one would be long.
TEST_F(TextTest, NumbersAreWrittenInTheirShortestForm) {
  struct Case {
    const char* stored;
    const char* written;
  } cases[] = {
      {"123.5", "123.5"},           {"-0.5", "-0.5"},
      {"0.0001", "0.0001"},         {"0.00001", "1e-05"},
      {"100000000000000", "100000000000000"}, {"1000000000000000", "1e+15"},
      {"0.333333333333333333", "0.333333333333333"}, {"12345678901234567", "1.23456789012346e+16"},
      {"1e300", "1e+300"},          {"0", "0"},
      {"-1234.25", "-1234.25"},     {"2.5e-8", "2.5e-08"},
  };
  std::vector<std::vector<std::string>> rows;
  for (const Case& c : cases) rows.push_back({c.stored});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Numbers.db", {ZqeField("Value", ZQE_FLD_NUMBER)}, {}, rows));
  Export("Numbers.db", "numbers.csv");
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.written) + "\r\n";
  EXPECT_EQ(expected, Read("numbers.csv"));
}

TEST_F(TextTest, ExportRefusals) {
  MakePeople();
  // Onto its own file, in any case.
  Export("People.db", "PEOPLE.DB");
  EXPECT_EQ(BDTERR_FILENAME, BdtDoExportEngine(t));
  EXPECT_EQ(3u, Rows("People.db").size());
  // A table of binary and graphic BLOBs only: nothing can pass through text, and the text
  // file stays empty (a memo of plain text does pass).
  std::vector<ZqeFieldDesc> blobs = {ZqeField("Data", ZQE_FLD_BLOB, 10, ZQE_SUB_BINARY),
                                     ZqeField("Photo", ZQE_FLD_BLOB, 10, ZQE_SUB_GRAPHIC)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Blobs.db", blobs, {}));
  Export("Blobs.db", "blobs.csv");
  EXPECT_EQ(BDTERR_INTERNAL, BdtDoExportEngine(t));
  EXPECT_TRUE(Exists("blobs.csv"));
  EXPECT_EQ("", Read("blobs.csv"));
  Errors();
}

TEST_F(TextTest, OverwriteQuestionOnlyWithTheBit) {
  MakePeople();
  Write("people.csv", "keep me");
  Export("People.db", "people.csv");
  vrplat::headless::AddMessageBoxRule("File already exists. Overwrite?", "Warning", IDCANCEL);
  EXPECT_EQ(0, BdtDoExportEngine(t));  // bit 4 clear: no question
  // (the record of a script asks nothing: the export above replaced the file)
  EXPECT_NE("keep me", Read("people.csv"));
  Write("people.csv", "keep me");
  Export("People.db", "people.csv");
  t->ShowUI = BDT_UI_ASKOVERWRITE;
  EXPECT_EQ(BDTERR_CANCELED, BdtDoExportEngine(t));
  EXPECT_EQ("keep me", Read("people.csv"));
  auto log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("Warning", log[0].caption);
}

TEST_F(TextTest, DelimitedImportMakesATableFromTheFile) {
  Write("in.csv", "\"Name\",\"Qty\",\"Price\"\r\n\"Pen\",3,1.25\r\n\"Ink, blue\",12,10\r\n");
  Record();
  SetFile("in.csv", 15);
  SetTable("Stock", 10);
  t->FieldNamesFromFirst = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_NE(nullptr, std::strstr(t->TableName, "Stock.db"));  // the extension the type gives
  auto f = Fields("Stock.db");
  ASSERT_EQ(3u, f.size());
  EXPECT_STREQ("Name", f[0].name);
  EXPECT_EQ(ZQE_FLD_ALPHA, f[0].type);
  EXPECT_EQ(ZQE_FLD_SHORT, f[1].type);
  EXPECT_EQ(ZQE_FLD_NUMBER, f[2].type);
  auto rows = Rows("Stock.db");
  ASSERT_EQ(2u, rows.size());  // the name line is not a record
  EXPECT_EQ((std::vector<std::string>{"Ink, blue", "12", "10"}), rows[1]);
  EXPECT_EQ(2, +t->RecordsMoved);
  // Append keeps the records there; StartRow 2 begins at the second line.
  Write("more.csv", "\"Cap\",1,2\r\n\"Nib\",4,0.5\r\n");
  Record();
  SetFile("more.csv", 15);
  SetTable("Stock.db", 10);
  t->Append = 1;
  t->StartRow = 2;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  rows = Rows("Stock.db");
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("Nib", rows[2][0]);
}

TEST_F(TextTest, StartRowPastTheEndMovesNothing) {
  Write("three.csv", "1\r\n2\r\n3\r\n");
  for (DWORD start : {5u, 0u, 1u}) {
    Record();
    SetFile("three.csv", 15);
    SetTable("Three.db", 10);
    t->StartRow = start;
    ASSERT_EQ(0, BdtDoImportEngine(t)) << start;
    EXPECT_EQ(start == 5 ? 0u : 3u, Rows("Three.db").size()) << start;
  }
}

TEST_F(TextTest, ImportOverwriteCancelledLeavesTheTable) {
  MakePeople("Dest.db");
  Write("in.csv", "1,2\r\n");
  Record();
  SetFile("in.csv", 15);
  SetTable("Dest.db", 10);
  t->ShowUI = BDT_UI_ASKOVERWRITE;
  vrplat::headless::AddMessageBoxRule("Table already exists. Overwrite?", "Warning", IDCANCEL);
  EXPECT_EQ(BDTERR_CANCELED, BdtDoImportEngine(t));
  EXPECT_EQ(3u, Rows("Dest.db").size());
  EXPECT_EQ(3u, Fields("Dest.db").size());
  Errors();
}

TEST_F(TextTest, DbaseTablesOnEitherSide) {
  Write("in.csv", "1,Ann\r\n2,Bo\r\n");
  Record();
  SetFile("in.csv", 15);
  SetTable("Dest", 4);
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_NE(nullptr, std::strstr(t->TableName, "Dest.dbf"));
  auto rows = Rows("Dest.dbf");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ((std::vector<std::string>{"2", "Bo"}), rows[1]);
  // The dBASE table exported to delimited text again.
  Record();
  SetTable("Dest.dbf", 4);
  SetFile("out.csv", 15);
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_NE(std::string::npos, Read("out.csv").find("\"Bo\"")) << Read("out.csv");
  Errors();
}

TEST_F(TextTest, LongYearsDuringTheExportOnly) {
  std::vector<ZqeFieldDesc> fields = {ZqeField("Day", ZQE_FLD_DATE)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Days.db", fields, {}));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Dos("Days.db").c_str(), nullptr, nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &c));
  BYTE rec[64] = {};
  LONG day = 0;
  ZqeDateEncode(3, 9, 1987, &day);
  ZqeInitRecord(c, rec);
  ZqePutField(c, 1, rec, &day);
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec));
  ZqeCloseCursor(&c);
  ZqeDateFormat keep{}, two{};
  ZqeGetDateFormat(&keep);
  two = keep;
  two.fourDigitYear = 0;
  two.order = 0;
  ZqeSetDateFormat(&two);
  Export("Days.db", "days.csv");
  EXPECT_EQ(0, BdtDoExportEngine(t));
  ZqeDateFormat after{};
  ZqeGetDateFormat(&after);
  ZqeSetDateFormat(&keep);
  EXPECT_EQ(0, after.fourDigitYear);
  EXPECT_NE(std::string::npos, Read("days.csv").find("1987")) << Read("days.csv");
}

// A specification table: Field (text), Type (text), Start, Length (short) for an import, or
// without Type for an export.
void MakeSpec(hZqeDb db, const char* name, bool isImport, const std::vector<std::vector<std::string>>& rows) {
  std::vector<ZqeFieldDesc> f = {ZqeField("Field", ZQE_FLD_ALPHA, 25)};
  if (isImport) f.push_back(ZqeField("Type", ZQE_FLD_ALPHA, 10));
  f.push_back(ZqeField("Start", ZQE_FLD_SHORT));
  f.push_back(ZqeField("Length", ZQE_FLD_SHORT));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, f, {}, rows));
}

TEST_F(TextTest, FixedImportFromASpecification) {
  MakeSpec(db, "Spec.db", true, {{"Code", "A4", "1", "4"}, {"Qty", "S", "6", "3"}});
  Write("fixed.txt", "AB12  42\r\nCD34 100\r\n");
  Record();
  SetFile("fixed.txt", 17);
  SetTable("Fixed.db", 10);
  std::snprintf(t->SpecTable, sizeof t->SpecTable, "%s", Dos("Spec.db").c_str());
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  auto rows = Rows("Fixed.db");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ((std::vector<std::string>{"AB12", "42"}), rows[0]);
  EXPECT_EQ((std::vector<std::string>{"CD34", "100"}), rows[1]);
  // The same lines into a dBASE table by a specification of dBASE types.
  MakeSpec(db, "DbSpec.db", true, {{"Code", "C4", "1", "4"}, {"Qty", "N", "6", "3"}});
  Record();
  SetFile("fixed.txt", 17);
  SetTable("Fixed.dbf", 4);
  std::snprintf(t->SpecTable, sizeof t->SpecTable, "%s", Dos("DbSpec.db").c_str());
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  rows = Rows("Fixed.dbf");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ((std::vector<std::string>{"CD34", "100"}), rows[1]);
}

TEST_F(TextTest, SpecificationErrors) {
  Write("fixed.txt", "AB12  42\r\n");
  struct {
    std::vector<std::vector<std::string>> rows;
    LONG tableType;
    WORD code;
  } cases[] = {
      {{{"Code", "", "1", "4"}}, 10, BDTERR_FIELDSPEC},   // an empty type
      {{{"Code", "A", "0", "4"}}, 10, BDTERR_FIELDSPEC},  // a start of 0
      {{{"Code", "A", "1", ""}}, 10, BDTERR_FIELDSPEC},   // a blank length
      {{{"Code", "C", "1", "4"}}, 10, BDTERR_VANDRELTYPE}, {{{"Code", "Q", "1", "4"}}, 10, BDTERR_VANDRELTYPE},
      {{{"Code", "A", "1", "4"}}, 4, BDTERR_DBASETYPE},
  };
  int n = 0;
  for (auto& c : cases) {
    std::string spec = "Spec" + std::to_string(n++) + ".db";
    MakeSpec(db, spec.c_str(), true, c.rows);
    Record();
    SetFile("fixed.txt", 17);
    SetTable("Out" + std::to_string(n) + (c.tableType == 4 ? ".dbf" : ".db"), c.tableType);
    std::snprintf(t->SpecTable, sizeof t->SpecTable, "%s", Dos(spec).c_str());
    EXPECT_EQ(c.code, BdtDoImportEngine(t)) << spec;
    EXPECT_FALSE(Exists("Out" + std::to_string(n) + ".db")) << spec;
    Errors();
  }
  // Three fields are an export specification, no import one.
  MakeSpec(db, "Three.db", false, {{"Code", "1", "4"}});
  Record();
  SetFile("fixed.txt", 17);
  SetTable("X.db", 10);
  std::snprintf(t->SpecTable, sizeof t->SpecTable, "%s", Dos("Three.db").c_str());
  EXPECT_EQ(BDTERR_IMPORTSPEC, BdtDoImportEngine(t));
  Errors();
}

TEST_F(TextTest, FixedExportBySpecification) {
  MakePeople();
  MakeSpec(db, "Out.db", false, {{"Name", "1", "2"}, {"age", "4", "3"}});
  Export("People.db", "people.txt", 14);
  std::snprintf(t->SpecTable, sizeof t->SpecTable, "%s", Dos("Out.db").c_str());
  ASSERT_EQ(0, BdtDoExportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(17, +t->FileType);
  // The length 2 cuts the names; the numbers stand right in their columns.
  EXPECT_EQ("An  31\r\nBo  42\r\nCy   7\r\n", Read("people.txt"));
  // Entries out of the table's order name a field not found after the previous one.
  MakeSpec(db, "Back.db", false, {{"City", "1", "5"}, {"Name", "7", "5"}});
  Export("People.db", "back.txt", 17);
  std::snprintf(t->SpecTable, sizeof t->SpecTable, "%s", Dos("Back.db").c_str());
  EXPECT_EQ(BDTERR_SPECFIELD, BdtDoExportEngine(t));
  Errors();
}

// Numbers in the forms a file gives them: plain decimals, signs, exponents, spaces and
// currency signs are read; what is no number, or none a field holds, is a problem.
TEST_F(TextTest, NumbersAreReadInEveryFormTheyTake) {
  std::vector<ZqeFieldDesc> fields = {ZqeField("Line", ZQE_FLD_SHORT), ZqeField("Amount", ZQE_FLD_NUMBER)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Amounts.db", fields, {}));
  struct Case {
    const char* text;
    const char* read;  // null: a problem
  } cases[] = {
      {"12", "12"},     {"-3", "-3"},      {"1.25", "1.25"}, {"-.5", "-0.5"},   {"1.", "1"},
      {"1e3", "1000"},  {"1E-2", "0.01"},  {"2e+1", "20"},   {"1e-400", "0"},   {"+5", "5"},
      {" 7 ", "7"},     {"$4", "4"},       {"0012", "12"},   {"1.2.3", nullptr}, {"1e", nullptr},
      {".", nullptr},   {"-", nullptr},    {"1e400", nullptr}, {"12a", nullptr},
  };
  std::string file;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) file += std::to_string(i) + "," + cases[i].text + "\r\n";
  Write("amounts.csv", file);
  Record();
  SetFile("amounts.csv", 15);
  SetTable("Amounts.db", 10);
  t->Append = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  auto rows = Rows("Amounts.db");
  size_t at = 0, problems = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    SCOPED_TRACE(cases[i].text);
    if (cases[i].read == nullptr) {
      ++problems;
      continue;
    }
    ASSERT_LT(at, rows.size());
    EXPECT_EQ((std::vector<std::string>{std::to_string(i), cases[i].read}), rows[at++]);
  }
  EXPECT_EQ(at, rows.size());
  EXPECT_EQ(long(problems), long(t->ProblemsCount));
  Errors();
}

}  // namespace text_test

namespace text_test {

TEST_F(TextTest, RefusedAndUnfitLinesGoToTheSideTables) {
  std::vector<ZqeFieldDesc> fields = {ZqeField("Code", ZQE_FLD_SHORT), ZqeField("Name", ZQE_FLD_ALPHA, 10)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Keyed.db", fields, {{"", {1}, true}}, {{"1", "Ann"}}));
  Write("in.csv", "2,Bo\r\n1,Again\r\nabc,Cy\r\n3,Di\r\n");
  // PROBLEMS.db is taken: the problems go to PROBLEM1.db.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, (priv + "\\PROBLEMS.db").c_str(), fields, {}));
  Record();
  SetFile("in.csv", 15);
  SetTable("Keyed.db", 10);
  t->Append = 1;
  t->KeyViol = 1;
  t->Problems = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(3u, Rows("Keyed.db").size());
  EXPECT_EQ(1, +t->KeyViolCount);
  EXPECT_EQ(1, +t->ProblemsCount);
  EXPECT_NE(nullptr, std::strstr(t->ProblemsTable, "PROBLEM1.db")) << t->ProblemsTable;
  auto rowsOf = [&](const char* full) {
    std::string name = full;
    return Rows(".." + name.substr(name.find_last_of('\\')).insert(0, "\\priv"));
  };
  // The refused record with the destination's fields, the unfit line as it stood and why.
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "Again"}}), rowsOf(t->KeyViolTable));
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"abc", "Cy", "Code: the value is not one of the field's type"}}),
            rowsOf(t->ProblemsTable));
  // Without the flags they are only counted.
  Record();
  SetFile("in.csv", 15);
  SetTable("Keyed.db", 10);
  t->Append = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t));
  EXPECT_EQ(3, +t->KeyViolCount);
  EXPECT_FALSE(Exists("../priv/KEYVIOL1.db"));
  Errors();
}

}  // namespace text_test
