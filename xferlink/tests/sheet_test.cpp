// The worksheet engines and the shared spreadsheet services: field proposals from cells, the
// problems of converted values, staged records, worksheet files written and read back, their
// named ranges and the blocks that are refused.
#include <array>
#include <cstring>
#include <string>

#include "coresvc/fmtcat.h"
#include "sheet.h"
#include "xferfixture.h"

namespace sheet_test {

using testsupport::ZqeField;

std::string W16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Rec(unsigned type, const std::string& body) { return W16(type) + W16(unsigned(body.size())) + body; }
std::string Cell(unsigned type, BYTE format, unsigned col, unsigned row, const std::string& value) {
  return Rec(type, std::string(1, char(format)) + W16(col) + W16(row) + value);
}
std::string Double(double v) {
  std::string s(8, '\0');
  std::memcpy(&s[0], &v, 8);
  return s;
}
std::string Label(const std::string& text) { return "'" + text + std::string(1, '\0'); }

class SheetTest : public XferTest {
 protected:
  void SetUp() override {
    XferTest::SetUp();
    ASSERT_EQ(0u, FmtInit(desk->window()));
  }
  void TearDown() override {
    FmtExit();
    XferTest::TearDown();
  }
  // A .wk1 worksheet of the given cell records, with its range record.
  std::string Sheet(const std::string& cells, unsigned lastCol, unsigned lastRow) {
    return Rec(0, W16(0x0406)) + Rec(6, W16(0) + W16(0) + W16(lastCol) + W16(lastRow)) + cells + Rec(1, "");
  }
  std::vector<std::vector<std::string>> Ranges() {
    std::vector<std::vector<std::string>> out;
    RangeNode* n;
    std::memcpy(&n, &t->RangeList, sizeof n);
    for (; n; n = n->next) out.push_back({n->label, n->fromCell, n->toCell});
    return out;
  }
  LONG Import(const char* file, LONG type, const char* table, const char* from, const char* to, bool names) {
    Record();
    SetFile(file, type);
    SetTable(table, 0);
    std::strcpy(t->SSFromCell, from);
    std::strcpy(t->SSToCell, to);
    t->FieldNamesFromFirst = names ? 1 : 0;
    return BdtDoImportEngine(t);
  }
};

// Cells of one column, one after the other, and the field they propose.
TEST(FieldProposal, CellsWidenTheFieldOfTheirColumn) {
  auto integer = [](SHORT v, BYTE format = 0xF1) {
    return std::string(1, char(format)) + W16(0) + W16(0) + W16(WORD(v));
  };
  auto number = [](double v, BYTE format = 0xF1) { return std::string(1, char(format)) + W16(0) + W16(0) + Double(v); };
  struct Step {
    unsigned type;
    std::string body;
    const char* text;
  };
  struct Case {
    const char* what;
    bool native;
    std::vector<Step> cells;
    std::vector<std::array<int, 3>> after;  // type, size, decimals after each cell
  } cases[] = {
      {"5 7 12.5",
       true,
       {{13, integer(5)}, {13, integer(7)}, {14, number(12.5)}},
       {{261, 0, 0}, {261, 0, 0}, {258, 0, 0}}},
      {"5 7 12.5 dBASE",
       false,
       {{13, integer(5)}, {13, integer(7)}, {14, number(12.5)}},
       {{518, 5, 0}, {518, 5, 0}, {518, 20, 4}}},
      {"-32768", true, {{13, integer(-32768)}}, {{267, 0, 0}}},
      {"date then label", true, {{14, number(36526, 0x72)}, {15, "", "ab"}}, {{260, 0, 0}, {257, 15, 0}}},
      {"date then number", true, {{14, number(36526, 0x72)}, {14, number(2)}}, {{260, 0, 0}, {257, 15, 0}}},
      {"money", true, {{14, number(1.5, 0xA2)}, {14, number(2)}}, {{259, 0, 0}, {258, 0, 0}}},
      {"label sizes", false, {{15, "", "abc"}, {15, "", "a"}}, {{513, 3, 0}, {513, 3, 0}}},
      {"number then integer", true, {{14, number(2.5)}, {13, integer(1)}}, {{258, 0, 0}, {258, 0, 0}}},
  };
  for (const Case& c : cases) {
    ZqeFieldDesc d{};
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const Step& s = c.cells[i];
      xfer::InferFieldType(s.type, reinterpret_cast<const BYTE*>(s.body.data()), unsigned(s.body.size()), &d, c.native,
                           35, s.text, nullptr);
      EXPECT_EQ(c.after[i][0], d.type) << c.what << " cell " << i;
      if (c.after[i][1]) EXPECT_EQ(c.after[i][1], d.units1) << c.what << " cell " << i;
      if (c.after[i][2]) EXPECT_EQ(c.after[i][2], d.units2) << c.what << " cell " << i;
    }
  }
}

TEST_F(SheetTest, TablesGoOutAndComeBackThroughEachKind) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Src.db",
                                              {ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("Qty", ZQE_FLD_SHORT),
                                               ZqeField("Price", ZQE_FLD_NUMBER), ZqeField("Day", ZQE_FLD_DATE)},
                                              {}, {{"Ann", "3", "12.5", "730120"}, {"Bob", "-12", "7.25", "730121"}}));
  for (LONG type : {34, 35, 27, 28}) {
    Record();
    SetTable("Src.db", 0);
    SetFile("src.wk1", type);
    t->FieldNamesFromFirst = 1;
    ASSERT_EQ(0, BdtDoExportEngine(t)) << type << ::testing::PrintToString(Errors());
    ASSERT_EQ(0, Import("src.wk1", type, "Back.db", "A1", "D3", true)) << type << ::testing::PrintToString(Errors());
    EXPECT_EQ(Rows("Src.db"), Rows("Back.db")) << type;
    const auto f = Fields("Back.db");
    ASSERT_EQ(4u, f.size());
    EXPECT_STREQ("Qty", f[1].name);
    EXPECT_EQ(ZQE_FLD_SHORT, f[1].type);
    EXPECT_EQ(ZQE_FLD_DATE, f[3].type);
    // .wt1 labels carry a length byte and no terminator; the others end with a zero byte.
    const std::string b = Read("src.wk1");
    if (type == 28)
      EXPECT_NE(std::string::npos, b.find(std::string("'\x03"
                                                      "Ann",
                                                      5)))
          << type;
    else
      EXPECT_NE(std::string::npos, b.find(std::string("'Ann\0", 5))) << type;
  }
}

// Letters go out in the file's character set: an OEM worksheet holds "ë" as its OEM letter;
// "Œ" and "€", which OEM lacks, go out as stand-ins and each value with one is a problem. An
// ANSI worksheet holds them all; reading the OEM file back counts its stand-ins no more.
TEST_F(SheetTest, LettersTheFileCannotHoldAreProblems) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Letters.db", {ZqeField("Name", ZQE_FLD_ALPHA, 20)}, {},
                                              {{"Zo\xEB"}, {"\x8Cuvre \x80"}, {"\x80" "5"}, {"plain"}}));
  struct Case {
    LONG type;
    long problems;
    std::string held;  // the first value as the file holds it
  } cases[] = {{34, 2, "Zo\x89"}, {27, 2, "Zo\x89"}, {28, 2, "Zo\x89"}, {35, 0, "Zo\xEB"}};
  for (const Case& c : cases) {
    Record();
    SetTable("Letters.db", 0);
    SetFile("letters.wk1", c.type);
    ASSERT_EQ(0, BdtDoExportEngine(t)) << c.type << ::testing::PrintToString(Errors());
    EXPECT_EQ(c.problems, long(t->ProblemsCount)) << c.type;
    EXPECT_NE(std::string::npos, Read("letters.wk1").find(c.held)) << c.type;
  }
  // A label with OEM line-drawing letters, which ANSI lacks, read into an ANSI table.
  Write("lines.wks", Rec(0, W16(0x0404)) + Rec(6, W16(0) + W16(0) + W16(0) + W16(1)) +
                         Cell(15, 0xF1, 0, 0, Label("Zo\x89")) + Cell(15, 0xF1, 0, 1, Label("\xC4\xC4 box")) + Rec(1, ""));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Lines.db", {ZqeField("Name", ZQE_FLD_ALPHA, 20)}, {}));
  Record();
  SetFile("lines.wks", 34);
  SetTable("Lines.db", 0);
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "A2");
  t->Append = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(1, +t->ProblemsCount);
  const auto rows = Rows("Lines.db");
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("Zo\xEB", rows[0][0]);
}

// An OEM table (a dBASE table of code page 437) into the ANSI files: its "é" goes out as the
// ANSI letter; line-drawing letters, which ANSI lacks, go out as stand-ins and are a problem,
// in a worksheet, a notebook and a workbook alike.
TEST_F(SheetTest, OemLettersTheAnsiFilesCannotHoldAreProblems) {
  ZqeFieldDesc name = ZqeField("NAME", ZQE_FLD_ALPHA, 20), option = ZqeField("LANGDRIVER", ZQE_FLD_ALPHA, 32);
  option.offset = 0;
  option.length = 6;
  ZqeCreateBlock b{};
  std::strcpy(b.tableName, "OEM.DBF");
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = 1;
  b.fields = &name;
  b.optParamCount = 1;
  b.optParamDescs = &option;
  char driver[] = "ascii";
  b.optParamValues = driver;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "OEM.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  std::vector<BYTE> rec(256);
  for (const char* text : {"Caf\x82", "\xC4\xC4 box"}) {
    ZqeInitRecord(c, rec.data());
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), const_cast<char*>(text)));
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  }
  ZqeCloseCursor(&c);
  for (LONG type : {LONG(BDT_LOTUS2), LONG(BDT_TKW1), LONG(BDT_EXCEL5)}) {
    Record();
    SetTable("OEM.DBF", 0);
    SetFile(type == BDT_LOTUS2 ? "oem.wk1" : type == BDT_TKW1 ? "oem.wb1" : "oem.xls", type);
    ASSERT_EQ(0, BdtDoExportEngine(t)) << type << ::testing::PrintToString(Errors());
    EXPECT_EQ(1, +t->ProblemsCount) << type;
    EXPECT_EQ(2, +t->RecordsMoved) << type;
  }
  EXPECT_NE(std::string::npos, Read("oem.wk1").find("Caf\xE9"));
}

TEST_F(SheetTest, FieldCountLimitAndRowLimit) {
  std::vector<ZqeFieldDesc> wide;
  for (int i = 0; i < 257; ++i) wide.push_back(ZqeField(("F" + std::to_string(i)).c_str(), ZQE_FLD_SHORT));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "W257.db", wide, {}));
  wide.pop_back();
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "W256.db", wide, {}));
  Record();
  SetTable("W256.db", 0);
  SetFile("w.wk1", 35);
  EXPECT_EQ(0, BdtDoExportEngine(t));
  Record();
  SetTable("W257.db", 0);
  SetFile("w2.wk1", 35);
  EXPECT_EQ(36665, BdtDoExportEngine(t));
  EXPECT_FALSE(Exists("w2.wk1"));
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 8192; ++i) rows.push_back({std::to_string(i)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Many.db", {ZqeField("N", ZQE_FLD_SHORT)}, {}, rows));
  struct Case {
    bool names;
    unsigned lastRow;
    size_t warnings;
  } cases[] = {{false, 8191, 0}, {true, 8191, 1}};
  for (const Case& c : cases) {
    Record();
    SetTable("Many.db", 0);
    SetFile("many.wk1", 35);
    t->FieldNamesFromFirst = c.names;
    t->ShowUI = BDT_UI_WARNSHEET;
    ASSERT_EQ(0, BdtDoExportEngine(t));
    EXPECT_EQ(c.warnings, vrplat::headless::TakeMessageBoxLog().size());
    const std::string b = Read("many.wk1");
    EXPECT_EQ(c.lastRow, unsigned(BYTE(b[16])) | unsigned(BYTE(b[17])) << 8);  // the range record's last row
    EXPECT_EQ(c.names ? 8191 : 8192, +t->RecordsMoved);
  }
}

TEST_F(SheetTest, BlocksThatAreNoBlockAreRefused) {
  struct Case {
    const char* from;
    const char* to;
    WORD code;
  } cases[] = {{"A1", "IV3", 36610}, {"A0", "B3", 36609}, {"A", "B3", 36609}, {"1A", "B3", 36609},
               {"", "B3", 36609},    {"c3", "a1", 0},     {"B2", "IV3", 0}};
  for (const Case& c : cases) {
    xfer::SheetBlock b;
    EXPECT_EQ(c.code, xfer::ParseSheetBlock(c.from, c.to, &b)) << c.from << ".." << c.to;
  }
  xfer::SheetBlock b;
  ASSERT_EQ(0, xfer::ParseSheetBlock("c3", "a1", &b));
  EXPECT_EQ(0u, b.firstCol);
  EXPECT_EQ(2u, b.lastCol);
  EXPECT_EQ(0u, b.firstRow);
  EXPECT_EQ(2u, b.lastRow);
}

TEST_F(SheetTest, ScanListsTheRangeRecordAndNamedRanges) {
  std::string named(16, '\0');
  std::memcpy(&named[0], "TOTALS", 6);
  Write("named.wk1", Sheet(Rec(11, named + W16(1) + W16(2) + W16(3) + W16(9)) + Cell(13, 0xF1, 0, 0, W16(1)), 3, 9));
  Record();
  SetFile("named.wk1", 35);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"<all>", "A1", "D10"}, {"TOTALS", "B3", "D10"}}), Ranges());
  // A password record, and a file that does not start with the start record.
  Write("locked.wk1", Rec(0, W16(0x0406)) + Rec(75, "x") + Rec(1, ""));
  Record();
  SetFile("locked.wk1", 35);
  EXPECT_EQ(36614, BdtScanForRanges(t));
  Write("bad.wk1", Rec(6, std::string(8, '\0')));
  Record();
  SetFile("bad.wk1", 35);
  EXPECT_EQ(36613, BdtScanForRanges(t));
  Errors();
}

// A number too large for a 16-bit field: counted and recorded in the problems table with its
// value, the field left blank; formulas give their results, a text result from the record after.
TEST_F(SheetTest, ValuesThatDoNotFitAreProblems) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Small.db",
                                              {ZqeField("N", ZQE_FLD_SHORT), ZqeField("T", ZQE_FLD_ALPHA, 10)}, {}));
  std::string nan(8, '\xFF');
  Write("big.wk1", Sheet(Cell(14, 0xF1, 0, 0, Double(40000)) + Cell(16, 0xF1, 1, 0, nan + "\x01\x00") +
                             Rec(51, std::string(1, '\xF1') + W16(1) + W16(0) + "hi" + std::string(1, '\0')) +
                             Cell(16, 0xF1, 0, 1, Double(7) + "\x01\x00") + Cell(16, 0xF1, 1, 1, nan) +
                             Cell(15, 0xF1, 1, 2, Label("x")),
                         1, 2));
  Record();
  SetFile("big.wk1", 35);
  SetTable("Small.db", 0);
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "B2");
  t->Append = 1;
  t->Problems = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(1, +t->ProblemsCount);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"", "hi"}, {"7", ""}}), Rows("Small.db"));
  std::string problems = t->ProblemsTable;
  ASSERT_FALSE(problems.empty());
  const std::string host = problems.substr(problems.find_last_of('\\') + 1);
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, problems.c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c));
  ZqeCursorProps p{};
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  char text[128] = "";
  WORD blank = 0;
  LONG row = 0;
  ZqeGetField(c, 1, rec.data(), &row, &blank);
  EXPECT_EQ(1, row);
  ZqeGetField(c, 3, rec.data(), text, &blank);
  EXPECT_STREQ("Value out of range (too large or too small)", text);
  ZqeGetField(c, 4, rec.data(), text, &blank);
  EXPECT_STREQ("40000", text);
  ZqeCloseCursor(&c);
}

// Records the destination refuses while posting: a duplicate key goes to the key-violation
// table whole, a blank required value to the problems table at the record's batch position
// with the engine's reason; the others are posted.
TEST_F(SheetTest, RefusedRecordsGoToTheirSideTables) {
  std::vector<ZqeFieldDesc> f = {ZqeField("K", ZQE_FLD_SHORT), ZqeField("V", ZQE_FLD_SHORT)};
  f[0].fieldNum = 1;
  f[1].fieldNum = 2;
  ZqeValCheckDesc check;
  std::memset(&check, 0, sizeof check);
  check.fieldNum = 2;
  check.required = 1;
  ZqeIndexDesc key;
  std::memset(&key, 0, sizeof key);
  key.primary = key.unique = key.maintained = 1;
  key.keyFieldCount = 1;
  key.keyFields[0] = 1;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::snprintf(b.tableName, sizeof b.tableName, "%s", Dos("Keyed.db").c_str());
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = 2;
  b.fields = f.data();
  b.indexCount = 1;
  b.indexes = &key;
  b.valCheckCount = 1;
  b.valChecks = &check;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  auto row = [](unsigned r, int k, int v) {
    std::string cells = Cell(13, 0xF1, 0, r, W16(WORD(k)));
    if (v) cells += Cell(13, 0xF1, 1, r, W16(WORD(v)));
    return cells;
  };
  Write("keys.wk1", Sheet(row(0, 1, 10) + row(1, 1, 20) + row(2, 2, 0) + row(3, 3, 30), 1, 3));
  Record();
  SetFile("keys.wk1", 35);
  SetTable("Keyed.db", 0);
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "B4");
  t->Append = 1;
  t->KeyViol = 1;
  t->Problems = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(1, +t->KeyViolCount);
  EXPECT_EQ(1, +t->ProblemsCount);
  EXPECT_EQ(2, +t->RecordsMoved);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "10"}, {"3", "30"}}), Rows("Keyed.db"));
  const std::string keyViols = t->KeyViolTable, problems = t->ProblemsTable;
  ASSERT_FALSE(keyViols.empty());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "20"}}), Rows(keyViols));
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"2", "", "Required value has not been provided", ""}}),
            Rows(problems));
}

// With status texts asked for, a worksheet import shows the block it analyses and clears it.
TEST_F(SheetTest, ImportShowsTheBlockItAnalyses) {
  Write("one.wk1", Sheet(Cell(13, 0xF1, 0, 0, W16(5)), 0, 0));
  Record();
  SetFile("one.wk1", 35);
  SetTable("One.db", 0);
  t->ShowUI = BDT_UI_STATUS;
  desk->clearLog();
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  std::vector<std::string> texts;
  for (const vrtest::DeskMessage& m : desk->take(WM_SETSTATUS)) texts.push_back(m.text);
  EXPECT_EQ((std::vector<std::string>{"", "Analyzing block...", "", "Import completed successfully."}), texts);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"5"}}), Rows("One.db"));
}

// The guess of a new table's fields keeps the block's column count plus one in the record.
TEST_F(SheetTest, GuessKeepsTheBlockWidthPlusOne) {
  Write("two.wk1", Sheet(Cell(13, 0xF1, 1, 0, W16(5)) + Cell(13, 0xF1, 3, 0, W16(6)), 3, 0));
  ASSERT_EQ(0, Import("two.wk1", 35, "Two.db", "B1", "D1", false)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(4, +t->ColumnCount);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"5", "", "6"}}), Rows("Two.db"));
}

// Staged records past 8,192,000 bytes go to a temporary file of their own, gone after.
TEST_F(SheetTest, LargeBatchesStageThroughATemporaryFile) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Wide.db",
                                              {ZqeField("A", ZQE_FLD_ALPHA, 255), ZqeField("B", ZQE_FLD_ALPHA, 255),
                                               ZqeField("C", ZQE_FLD_ALPHA, 255), ZqeField("D", ZQE_FLD_ALPHA, 255)},
                                              {}));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Dos("Wide.db").c_str(), nullptr, nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &c));
  Record();
  char temp[MAX_PATH + 1] = "";
  GetTempPathA(sizeof temp, temp);
  std::string folder;
  ASSERT_TRUE(vrplat::HostPathOf(temp, folder));
  const std::string staged = "ls '" + folder + "'/__b*.tjg >/dev/null 2>&1";
  struct Case {
    DWORD records;
    bool inFile;
  } cases[] = {{100, false}, {9000, true}};
  for (const Case& k : cases) {
    xfer::SheetBatch b;
    ASSERT_EQ(0, b.Open(t, c, k.records));
    EXPECT_EQ(k.inFile, b.InFile()) << k.records;
    EXPECT_EQ(k.inFile, system(staged.c_str()) == 0);
    ASSERT_TRUE(b.MoveTo(LONG(k.records - 1)));
    EXPECT_EQ(0, b.Put(2, "last"));
    ASSERT_TRUE(b.MoveTo(0));
    EXPECT_EQ(0, b.Put(1, "first"));
    ASSERT_TRUE(b.MoveTo(LONG(k.records - 1)));
    char value[300] = "";
    WORD blank = 0;
    ZqeGetField(c, 2, b.record.data(), value, &blank);
    EXPECT_STREQ("last", value);
    EXPECT_FALSE(b.MoveTo(LONG(k.records)));
    b.Close();
    EXPECT_NE(0, system(staged.c_str()));
  }
  ZqeCloseCursor(&c);
}

}  // namespace sheet_test

namespace sheet_test {

// A record longer than 16,384 bytes is passed over whole: the cells after it still import.
TEST_F(SheetTest, OverlongRecordsArePassedOver) {
  Write("long.wk1", Sheet(Cell(13, 0xF1, 0, 0, W16(1)) + Cell(15, 0xF1, 0, 1, Label(std::string(17000, 'x'))) +
                              Cell(13, 0xF1, 0, 2, W16(3)),
                          0, 2));
  ASSERT_EQ(0, Import("long.wk1", 35, "Long.db", "A1", "A3", false)) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"1"}, {""}, {"3"}}), Rows("Long.db"));
}

}  // namespace sheet_test

namespace sheet_test {

// A timer looks for the step dialog by its caption and, when asked, presses Cancel.
HWND gDialog = nullptr;
const char* gCaption = "";
bool gCancel = false;
void CALLBACK LookForStepDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = FindWindowA(nullptr, gCaption);
  if (!d) return;
  gDialog = d;
  if (gCancel) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  KillTimer(nullptr, id);
}

TEST_F(SheetTest, StepDialogShowsChangesOnceAndItsCancelUndoesTheTransfer) {
  // One step that changes both the caption and the percentage paints once.
  Record();
  t->ShowUI = BDT_UI_PROGRESS;
  xfer::StepInfo s;
  int calls = 0;
  s.step = [&] {
    if (++calls == 2) s.captionId = 19060, s.percent = 50;
    return calls < 3;
  };
  ASSERT_EQ(0, xfer::RunSteps(t, s));
  EXPECT_EQ(3, calls);
  EXPECT_EQ(2, s.repaints);  // the first step's percentage 0, then caption and percentage together
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back({std::to_string(i)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Many.db", {ZqeField("N", ZQE_FLD_SHORT)}, {}, rows));
  for (bool cancel : {false, true}) {
    Record();
    SetTable("Many.db", 0);
    SetFile("many.wk1", 35);
    t->ShowUI = BDT_UI_PROGRESS;
    gDialog = nullptr, gCaption = "Exporting...", gCancel = cancel;
    SetTimer(nullptr, 0, 1, &LookForStepDialog);
    EXPECT_EQ(cancel ? BDTERR_CANCELED : 0, BdtDoExportEngine(t)) << cancel;
    EXPECT_NE(nullptr, gDialog);
    EXPECT_EQ(!cancel, Exists("many.wk1")) << cancel;
  }
  ASSERT_EQ(0, BdtDoExportEngine([&] {
              Record();
              SetTable("Many.db", 0);
              SetFile("many.wk1", 35);
              return t;
            }()));
  for (bool cancel : {false, true}) {
    Record();
    SetFile("many.wk1", 35);
    SetTable("Back.db", 0);
    std::strcpy(t->SSFromCell, "A1");
    std::strcpy(t->SSToCell, "A3000");
    t->ShowUI = BDT_UI_PROGRESS;
    gDialog = nullptr, gCaption = "Importing...", gCancel = cancel;
    SetTimer(nullptr, 0, 1, &LookForStepDialog);
    EXPECT_EQ(cancel ? BDTERR_CANCELED : 0, BdtDoImportEngine(t)) << cancel;
    EXPECT_NE(nullptr, gDialog);
    EXPECT_EQ(!cancel, Exists("Back.db")) << cancel;
    if (!cancel) EXPECT_EQ(3000u, Rows("Back.db").size());
  }
  Errors();
}

}  // namespace sheet_test
