// The Excel engines: the worksheet export (its records, rows and blocks, cells, widths, row
// limit and failures), the workbook range scan and the import of a cell range through the
// conversion into delimited text.
#include <algorithm>
#include <cstring>
#include <string>

#include "coresvc/fmtcat.h"
#include "excel.h"
#include "xferfixture.h"

namespace excel_test {

using testsupport::ZqeField;

unsigned U16At(const std::string& b, size_t at) { return xfer::U16(reinterpret_cast<const BYTE*>(b.data()) + at); }
DWORD U32At(const std::string& b, size_t at) { return xfer::U32(reinterpret_cast<const BYTE*>(b.data()) + at); }

struct BiffRecord {
  unsigned type;
  size_t at;
  std::string body;
};
std::vector<BiffRecord> Records(const std::string& b) {
  std::vector<BiffRecord> out;
  for (size_t at = 0; at + 4 <= b.size();) {
    const unsigned type = U16At(b, at), length = U16At(b, at + 2);
    out.push_back({type, at, b.substr(at + 4, length)});
    at += 4 + length;
  }
  return out;
}

class ExcelTest : public XferTest {
 protected:
  // The format catalog, so that the delimited import knows date texts.
  void SetUp() override {
    XferTest::SetUp();
    ASSERT_EQ(0u, FmtInit(desk->window()));
  }
  void TearDown() override {
    FmtExit();
    XferTest::TearDown();
  }
  void MakeRows(const char* name, int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < count; ++i) rows.push_back({std::to_string(i)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, {ZqeField("N", ZQE_FLD_LONG)}, {}, rows));
  }
  LONG Export(const char* table, const char* file, bool header, LONG type = BDT_EXCEL5) {
    Record();
    SetTable(table, 0);
    SetFile(file, type);
    t->FieldNamesFromFirst = header ? 1 : 0;
    return BdtDoExportEngine(t);
  }
  // The range list: label, start and end of each node.
  std::vector<std::vector<std::string>> Ranges() {
    std::vector<std::vector<std::string>> out;
    RangeNode* n;
    std::memcpy(&n, &t->RangeList, sizeof n);
    for (; n; n = n->next) out.push_back({n->label, n->fromCell, n->toCell});
    return out;
  }
  // The values of number field f (from 1) of a table, as the engine holds them.
  std::vector<double> Doubles(const char* table, WORD f) {
    std::vector<double> out;
    hZqeCur c = 0;
    if (ZqeOpenTable(db, Dos(table).c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c)) return out;
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      BYTE value[512] = {};
      WORD blank = 0;
      ZqeGetField(c, f, rec.data(), value, &blank);
      double v;
      std::memcpy(&v, value, sizeof v);
      out.push_back(v);
    }
    ZqeCloseCursor(&c);
    return out;
  }
  // The INDEX record's block entries.
  std::vector<DWORD> IndexEntries(const std::string& b) {
    std::vector<DWORD> e;
    for (const BiffRecord& r : Records(b))
      if (r.type == 0x020B)
        for (size_t at = 12; at + 4 <= r.body.size(); at += 4) e.push_back(U32At(r.body, at));
    return e;
  }
};

// Two fields and three records: the file is the committed image, record for record.
TEST_F(ExcelTest, ExportMatchesTheFixtureAndEveryTypeWritesTheSameFile) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Two.db",
                                              {ZqeField("Name", ZQE_FLD_ALPHA, 10), ZqeField("Qty", ZQE_FLD_SHORT)}, {},
                                              {{"Ann", "3"}, {"Bob", "-12"}, {"", "7"}}));
  for (LONG type : {BDT_EXCEL4, BDT_EXCEL5, BDT_EXCELW}) {
    ASSERT_EQ(0, Export("Two.db", "two.xls", true, type)) << ::testing::PrintToString(Errors());
    std::ifstream in(std::string(XFER_TEST_DATA) + "/two.xls", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), Read("two.xls")) << type;
  }
  const std::string b = Read("two.xls");
  const auto recs = Records(b);
  // The layout positions: the XF records, the first ROW, the NAME records.
  ASSERT_EQ(0x0209u, recs[0].type);
  ASSERT_EQ(0x020Bu, recs[1].type);
  size_t firstRow = 0, firstXf = 0, firstName = 0, formats = 0;
  for (const BiffRecord& r : recs) {
    if (r.type == 0x0208 && !firstRow) firstRow = r.at;
    if (r.type == 0x0243 && !firstXf) firstXf = r.at;
    if (r.type == 0x0218 && !firstName) firstName = r.at;
    if (r.type == 0x001E) formats += 4 + r.body.size();
  }
  EXPECT_EQ(360u, formats);
  EXPECT_EQ(firstName, U32At(recs[1].body, 0));
  EXPECT_EQ(4u, U16At(recs[1].body, 6));  // header and three records
  EXPECT_EQ(firstXf, U32At(recs[1].body, 8));
  EXPECT_EQ(firstRow, U32At(recs[1].body, 12));
  EXPECT_EQ(0x000Au, recs.back().type);
}

TEST_F(ExcelTest, CellsCarryDatesMoneyAndWidths) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "Cells.db",
                        {ZqeField("Day", ZQE_FLD_DATE), ZqeField("Price", ZQE_FLD_NUMBER, 0, ZQE_SUB_MONEY),
                         ZqeField("Note", ZQE_FLD_ALPHA, 40), ZqeField("Memo", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)},
                        {}, {{"730120", "1234.5", "a rather longer text"}}));
  ASSERT_EQ(0, Export("Cells.db", "cells.xls", false)) << ::testing::PrintToString(Errors());
  const std::string b = Read("cells.xls");
  const DWORD u = xfer::ExcelWidthUnit(desk->window());
  std::vector<unsigned> widths;
  bool sawDate = false, sawMoney = false;
  size_t cells = 0;
  for (const BiffRecord& r : Records(b)) {
    if (r.type == 0x007D) widths.push_back(U16At(r.body, 4));
    if (r.type == 0x0203 || r.type == 0x0204) ++cells;
    if (r.type != 0x0203) continue;
    double v;
    std::memcpy(&v, r.body.data() + 6, 8);
    if (U16At(r.body, 2) == 0) {
      EXPECT_EQ(36526.0, v);
      EXPECT_EQ(20u, U16At(r.body, 4));
      sawDate = true;
    } else {
      EXPECT_EQ(1234.5, v);
      EXPECT_EQ(19u, U16At(r.body, 4));
      sawMoney = true;
    }
  }
  EXPECT_TRUE(sawDate && sawMoney);
  EXPECT_EQ(3u, cells);  // the blank memo has no cell
  // The final widths: date 8, money 6 digits + 1 + 3, the text's length; the memo keeps 1,280.
  ASSERT_EQ(4u, widths.size());
  EXPECT_EQ(std::max<unsigned>(1280, 8 * u), widths[0]);
  EXPECT_EQ(std::max<unsigned>(1280, 10 * u), widths[1]);
  EXPECT_EQ(std::max<unsigned>(1280, 20 * u), widths[2]);
  EXPECT_EQ(1280u, widths[3]);
}

// A table of printed lines: exported as printed text, the values that read wholly as numbers
// (separators, a sign, a currency sign) are number cells, money ones in the money style, and
// codes and words stay labels; an ordinary export before and after writes every value as a label.
TEST_F(ExcelTest, PrintedTextWritesItsNumbersAsNumberCells) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Lines.db", {ZqeField("Text", ZQE_FLD_ALPHA, 20)}, {},
                                              {{"3,742.60"}, {"-12"}, {"$5.25"}, {"0042"}, {"12 m"}, {"Deck"}}));
  // The cells of the sheet from its first row: a number's value and style, or a label's text.
  const auto cells = [&] {
    std::vector<std::string> out;
    for (const BiffRecord& r : Records(Read("lines.xls"))) {
      if (r.type == 0x0203) {
        double v;
        std::memcpy(&v, r.body.data() + 6, 8);
        char text[64];
        std::snprintf(text, sizeof text, "%.17g xf%u", v, U16At(r.body, 4));
        out.push_back(text);
      } else if (r.type == 0x0204) {
        out.push_back("'" + r.body.substr(8, U16At(r.body, 6)));
      }
    }
    return out;
  };
  const std::vector<std::string> labels = {"'3,742.60", "'-12", "'$5.25", "'0042", "'12 m", "'Deck"};
  ASSERT_EQ(0, Export("Lines.db", "lines.xls", false)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(labels, cells());
  Record();
  SetTable("Lines.db", 0);
  SetFile("lines.xls", BDT_EXCEL4);
  t->FieldNamesFromFirst = 0;
  ASSERT_EQ(0, BdtExportPrintedText(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::string>{"3742.5999999999999 xf0", "-12 xf0", "5.25 xf19", "'0042", "'12 m", "'Deck"}),
            cells());
  ASSERT_EQ(0, Export("Lines.db", "lines.xls", false)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(labels, cells());
}

// Blocks of 32 sheet rows: an INDEX entry per block, the last one 0 when no row begins it.
TEST_F(ExcelTest, IndexHasAnEntryPerBlockOfThirtyTwoRows) {
  MakeRows("R31.db", 31);
  MakeRows("R32.db", 32);
  struct Case {
    const char* table;
    bool header;
    size_t entries;
    bool secondUsed;
  } cases[] = {{"R31.db", false, 1, false}, {"R32.db", false, 2, false}, {"R32.db", true, 2, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, Export(c.table, "rows.xls", c.header));
    const std::string b = Read("rows.xls");
    const auto e = IndexEntries(b);
    ASSERT_EQ(c.entries, e.size()) << c.table << c.header;
    if (e.size() > 1) EXPECT_EQ(c.secondUsed, e[1] != 0) << c.table;
    // Every entry points at a ROW record, and each ROW's cell offset reaches a cell of its row.
    for (DWORD at : e) {
      if (at) EXPECT_EQ(0x0208u, U16At(b, at));
    }
    size_t rows = 0;
    for (const BiffRecord& r : Records(b)) rows += r.type == 0x0208;
    // Each block's ROW slots sit before its cells, so the record walk meets them all.
    EXPECT_EQ(c.header ? 33u : size_t(c.table[2] == '1' ? 31 : 32), rows);
  }
}

TEST_F(ExcelTest, RowsPastTheSheetLimitAreDroppedWithAWarning) {
  MakeRows("Big.db", 16384);
  Record();
  SetTable("Big.db", 0);
  SetFile("big.xls", BDT_EXCEL5);
  t->FieldNamesFromFirst = 1;
  t->ShowUI = BDT_UI_WARNSHEET;
  ASSERT_EQ(0, BdtDoExportEngine(t));
  auto log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].text.find("more records than the spreadsheet format"));
  const std::string b = Read("big.xls");
  const auto recs = Records(b);
  EXPECT_EQ(16384u, U16At(recs[1].body, 6));
  // Without the header row every record fits, and no question is asked.
  ASSERT_EQ(0, Export("Big.db", "big2.xls", false));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  EXPECT_EQ(16384u, U16At(Records(Read("big2.xls"))[1].body, 6));
}

TEST_F(ExcelTest, AFailedExportLeavesNoFile) {
  EXPECT_EQ(BDTERR_OPENTABLE, Export("Missing.db", "gone.xls", true));
  EXPECT_FALSE(Exists("gone.xls"));
  std::vector<ZqeFieldDesc> wide;
  for (int i = 0; i < 256; ++i) wide.push_back(ZqeField(("F" + std::to_string(i)).c_str(), ZQE_FLD_SHORT));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Wide.db", wide, {}));
  EXPECT_EQ(36665, Export("Wide.db", "wide.xls", true));
  EXPECT_FALSE(Exists("wide.xls"));
}

// ---- The range scan -------------------------------------------------------------------------

TEST_F(ExcelTest, ScanOfAnExportedWorksheetGivesItsUsedArea) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Two.db",
                                              {ZqeField("Name", ZQE_FLD_ALPHA, 10), ZqeField("Qty", ZQE_FLD_SHORT)}, {},
                                              {{"Ann", "3"}, {"Bob", "-12"}, {"", "7"}}));
  ASSERT_EQ(0, Export("Two.db", "two.xls", true));
  Record();
  SetFile("two.xls", BDT_EXCEL5);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  EXPECT_STREQ("A1", t->SSFromCell);
  EXPECT_STREQ("B4", t->SSToCell);
  const auto list = Ranges();
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("<all>", list[0][0]);
}

TEST_F(ExcelTest, ColumnLettersAndCellTexts) {
  struct Case {
    unsigned column;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {255, "IV"}};
  for (const Case& c : cases) EXPECT_EQ(c.letters, xfer::ExcelColumnLetters(c.column));
  EXPECT_EQ("Sheet1!C12", xfer::ExcelCellRefText("Sheet1", 12, 2));
  EXPECT_EQ("B3", xfer::ExcelCellRefText("", 3, 1));
  EXPECT_EQ(std::string(69, 'x') + "!A1", xfer::ExcelCellRefText(std::string(80, 'x').c_str(), 1, 0));
}

// Hand-made refusals: a bad first record, a BIFF2 file, a password.
TEST_F(ExcelTest, ScanRefusesWhatItCannotRead) {
  struct Case {
    std::string bytes;
    WORD code;
  } cases[] = {
      {std::string("\x01\x02\x04\x00\x00\x00\x10\x00", 8), 36648},
      {std::string("\x09\x00\x04\x00\x02\x00\x10\x00\x0a\x00\x00\x00", 12), 36647},
      {std::string("\x09\x02\x06\x00\x00\x00\x10\x00\x00\x00\x2f\x00\x00\x00", 14), 36614},
      {std::string(), 36624},
  };
  for (const Case& c : cases) {
    Write("bad.xls", c.bytes);
    Record();
    SetFile("bad.xls", BDT_EXCEL5);
    EXPECT_EQ(c.code, BdtScanForRanges(t)) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(std::vector<DWORD>{c.code}, Errors());
  }
}

// ---- Import through the conversion -----------------------------------------------------------

TEST_F(ExcelTest, ExportedWorksheetImportsBackEqual) {
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(db, "Src.db",
                                      {ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("Qty", ZQE_FLD_SHORT),
                                       ZqeField("Price", ZQE_FLD_NUMBER), ZqeField("Day", ZQE_FLD_DATE)},
                                      {}, {{"Ann \"A\", B", "3", "12.5", "730120"}, {"Bob", "-12", "7", "730121"}}));
  ASSERT_EQ(0, Export("Src.db", "src.xls", true));
  Record();
  SetFile("src.xls", BDT_EXCEL5);
  SetTable("Back.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "D3");
  const char separator = t->Separator;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Dos("src.xls"), t->FileName);
  EXPECT_EQ(BDT_EXCEL5, t->FileType);
  EXPECT_EQ(separator, t->Separator);
  EXPECT_EQ(Rows("Src.db"), Rows("Back.db"));
  const auto f = Fields("Back.db");
  ASSERT_EQ(4u, f.size());
  EXPECT_STREQ("Name", f[0].name);
  EXPECT_EQ(ZQE_FLD_DATE, f[3].type);
  // The temporary text is gone.
  char temp[MAX_PATH + 1] = "";
  GetTempPathA(sizeof temp, temp);
  std::string folder;
  ASSERT_TRUE(vrplat::HostPathOf(temp, folder));
  EXPECT_NE(0, system(("ls '" + folder + "'/VdlCvt*.txt >/dev/null 2>&1").c_str()));
}

// Range texts in the filters' blocks: refused texts, the text as the parse leaves it, and
// blocks written back in the two notations.
TEST_F(ExcelTest, RangeTextsThatAreNoRangeAreRefused) {
  WcvtBlock flat[1] = {{0, 0, 0, 0, 0, WCVT_LAST_BLOCK}};
  WcvtBlock deep[1] = {{0, 0, 0, 0, 0, WCVT_HAS_PAGES | WCVT_LAST_BLOCK}};
  WcvtSsname flatList[1] = {{0, flat}}, pageList[1] = {{0, deep}};
  struct Case {
    const char* text;
    bool pages;
    WORD code;
    WcvtBlock block;
    const char* left;  // the text as the parse leaves it
  } cases[] = {
      {"A01..B2", false, 36609, {}, nullptr},
      {"A1x..B2", false, 36609, {}, nullptr},
      {"Sheet1!A1..B2", false, 36609, {}, nullptr},
      {"A1..", false, 36609, {}, nullptr},
      {"", false, 36609, {}, nullptr},
      {"AAA1..B2", false, 36609, {}, nullptr},
      {"A0..B2", false, 36609, {}, nullptr},
      {"A65537..B2", false, 36609, {}, nullptr},
      {"b5..a1", false, 0, {0, 0, 0, 4, 1, WCVT_LAST_BLOCK}, "B5..A1"},
      {"A1:C3", false, 0, {0, 0, 0, 2, 2, WCVT_LAST_BLOCK}, "A1:C3"},
      {"C3", false, 0, {2, 2, 0, 2, 2, WCVT_LAST_BLOCK}, "C3.C3"},
      {"A1..B2,D4..E5", false, 0, {0, 0, 0, 1, 1, WCVT_LAST_BLOCK}, "A1..B2"},
      {"A1..A65536", false, 0, {0, 0, 0, 65535, 0, WCVT_LAST_BLOCK}, "A1..A65536"},
      {"B:A1..A:IV5", true, 0, {0, 0, 0, 4, 255, 1 | WCVT_HAS_PAGES | WCVT_LAST_BLOCK}, "B:A1..A:IV5"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    WcvtBlock b{};
    EXPECT_EQ(c.code, xfer::ParseFilterRange(text, c.pages ? pageList : flatList, &b)) << c.text;
    if (c.code) continue;
    EXPECT_EQ(c.left, text) << c.text;
    EXPECT_EQ(0, std::memcmp(&c.block, &b, sizeof b)) << c.text << " " << b.startRow << " " << b.startCol << " "
                                                      << b.startPage << " " << b.endRow << " " << b.endCol << " "
                                                      << b.endPage;
  }
  WcvtBlock one[1] = {{0, 26, 0, 9, 255, 1 | WCVT_HAS_PAGES | WCVT_LAST_BLOCK}};
  EXPECT_STREQ("A:AA1..B:IV10", xfer::FormatFilterRange(one, pageList));
  EXPECT_STREQ("AA1:IV10", xfer::FormatFilterRange(one, flatList));
  WcvtBlock two[2] = {{0, 0, 0, 1, 1, 0}, {2, 2, 0, 3, 3, WCVT_LAST_BLOCK}};
  EXPECT_STREQ("A1:B2,C3:D4", xfer::FormatFilterRange(two, flatList));
}

}  // namespace excel_test

namespace excel_test {

// Workbooks written by another program from the CSV files beside them: BIFF8 ("Workbook"
// stream) and BIFF5 ("Book" stream), each with the sheets people.csv and cities.csv.
class WorkbookTest : public ExcelTest {
 protected:
  void Fixture(const char* name) {
    std::ifstream in(std::string(XFER_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    Write(name, s.str());
  }
};

TEST_F(WorkbookTest, ScanListsTheSheetsOfBothKinds) {
  struct Case {
    const char* file;
    LONG kind;
  } cases[] = {{"book8.xls", 44}, {"book5.xls", 43}};
  for (const Case& c : cases) {
    Fixture(c.file);
    Record();
    SetFile(c.file, BDT_EXCEL5);
    ASSERT_EQ(0, BdtScanForRanges(t)) << c.file << ::testing::PrintToString(Errors());
    EXPECT_EQ(c.kind, t->FileType);
    const std::vector<std::vector<std::string>> want = {
        {"<all>", "people.csv!A1", "cities.csv!D4"},
        {"[Page] people.csv", "people.csv!A1", "people.csv!D4"},
        {"[Page] cities.csv", "cities.csv!A1", "cities.csv!B3"},
    };
    EXPECT_EQ(want, Ranges()) << c.file;
    EXPECT_STREQ("people.csv", t->PageNames[0]);
    EXPECT_STREQ("cities.csv", t->PageNames[1]);
  }
}

TEST_F(WorkbookTest, ASheetOfAWorkbookImportsEqualToItsCsv) {
  Fixture("book8.xls");
  Fixture("people.csv");
  // The CSV through the delimited import is what the workbook's sheet must give.
  Record();
  SetFile("people.csv", BDT_DELIMITED);
  SetTable("FromCsv.db", 0);
  t->Separator = ',';
  t->FieldNamesFromFirst = 1;
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  Record();
  SetFile("book8.xls", BDT_EXCEL5);
  SetTable("FromBook.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "people.csv!A1");
  std::strcpy(t->SSToCell, "people.csv!D4");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Rows("FromCsv.db"), Rows("FromBook.db"));
  const auto a = Fields("FromCsv.db"), b = Fields("FromBook.db");
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_STREQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].type, b[i].type) << a[i].name;
  }
  // The second sheet by its page letter.
  Record();
  SetFile("book8.xls", BDT_EXCEL5);
  SetTable("Cities.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "B:A1");
  std::strcpy(t->SSToCell, "B:B3");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"Boston", "650000"}, {"Denver", "715000"}}), Rows("Cities.db"));
}

}  // namespace excel_test

#include <gsf/gsf.h>

#include "testsupport/compoundfile.h"

namespace excel_test {

// Hand-made workbooks in compound files: a BIFF8 "Workbook" (or BIFF5 "Book") stream whose
// globals list a visible worksheet, a hidden one and a chart, hold a record longer than the
// index buffer, and whose worksheet's rows start in column C, reached through a DBCELL.
class CompoundTest : public ExcelTest {
 protected:
  static std::string Rec(unsigned type, const std::string& body) {
    std::string r;
    r += char(type & 0xFF), r += char(type >> 8), r += char(body.size() & 0xFF), r += char(body.size() >> 8);
    return r + body;
  }
  static std::string W16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
  static std::string W32(DWORD v) { return W16(v & 0xFFFF) + W16(v >> 16); }
  static std::string Sheet(bool biff8, DWORD position, unsigned options, const std::string& name) {
    return Rec(0x0085, W32(position) + W16(options) + char(name.size()) + (biff8 ? std::string(1, '\0') : "") + name);
  }
  // The stream; the worksheet's two rows (1 and 2) span the columns C to E.
  static std::string Stream(bool biff8) {
    const std::string bof = Rec(0x0809, W16(biff8 ? 0x0600 : 0x0500) + W16(5) + std::string(biff8 ? 12 : 4, '\0'));
    auto globals = [&](DWORD at) {
      return bof + Sheet(biff8, 0, 0x0001, "Hidden") + Sheet(biff8, 0, 0x0200, "Chart") +
             Sheet(biff8, at, 0, "Sheet1") + Rec(0x041E, W16(164) + char(1) + std::string("0")) +
             Rec(0x00E0 + 0x1000, std::string(3000, 'x')) + Rec(0x000A, "");
    };
    const DWORD sheetAt = DWORD(globals(0).size());
    const std::string sheetBof =
        Rec(0x0809, W16(biff8 ? 0x0600 : 0x0500) + W16(0x10) + std::string(biff8 ? 12 : 4, '\0'));
    const size_t indexSize = 4 + (biff8 ? 16 : 12) + 4;
    const DWORD firstRow = sheetAt + DWORD(sheetBof.size() + indexSize);
    const std::string row1 = Rec(0x0208, W16(0) + W16(2) + W16(5) + std::string(10, '\0'));
    const std::string row2 = Rec(0x0208, W16(1) + W16(2) + W16(5) + std::string(10, '\0'));
    const std::string cells = Rec(0x0203, W16(0) + W16(2) + W16(0) + std::string(8, '\0'));
    const DWORD dbcellAt = firstRow + DWORD(row1.size() + row2.size() + cells.size());
    const std::string index = biff8 ? Rec(0x020B, W32(0) + W32(0) + W32(2) + W32(0) + W32(dbcellAt))
                                    : Rec(0x020B, W32(0) + W16(0) + W16(2) + W32(0) + W32(dbcellAt));
    const std::string dbcell = Rec(0x00D7, W32(dbcellAt - firstRow));
    return globals(sheetAt) + sheetBof + index + row1 + row2 + cells + dbcell + Rec(0x000A, "");
  }
  void Compound(const std::string& name, const std::vector<std::pair<const char*, std::string>>& streams) {
    GsfOutput* out = gsf_output_stdio_new(Host(name).c_str(), nullptr);
    ASSERT_NE(nullptr, out);
    GsfOutfile* ole = gsf_outfile_msole_new(out);
    for (const auto& [stream, bytes] : streams) {
      GsfOutput* child = gsf_outfile_new_child(ole, stream, FALSE);
      gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
      gsf_output_close(child);
      g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(out);
  }
};

TEST_F(CompoundTest, VisibleWorksheetsOnlyWithTheirUsedColumns) {
  Compound("hand8.xls", {{"Workbook", Stream(true)}});
  Compound("both.xls", {{"Workbook", Stream(true)}, {"Book", Stream(false)}});
  struct Case {
    const char* file;
    LONG kind;
  } cases[] = {{"hand8.xls", 44}, {"both.xls", 43}};
  for (const Case& c : cases) {
    Record();
    SetFile(c.file, BDT_EXCEL5);
    ASSERT_EQ(0, BdtScanForRanges(t)) << c.file << ::testing::PrintToString(Errors());
    EXPECT_EQ(c.kind, t->FileType) << c.file;
    const std::vector<std::vector<std::string>> want = {{"<all>", "Sheet1!C1", "Sheet1!E2"},
                                                        {"[Page] Sheet1", "Sheet1!C1", "Sheet1!E2"}};
    EXPECT_EQ(want, Ranges()) << c.file;
    EXPECT_STREQ("Sheet1", t->PageNames[0]);
    EXPECT_STREQ("", t->PageNames[1]);
  }
}

// A workbook stream in a compound file made byte by byte is scanned; a compound file whose
// storages nest 40 000 deep is refused as a file that cannot be opened, in the scan and in the
// import, before its directory is walked, the target table not made.
TEST_F(CompoundTest, ADirectoryNestedTooDeepIsRefusedUnwalked) {
  const std::vector<std::uint8_t> flat = testsupport::NestedCompoundFile(0, "Workbook", Stream(true));
  Write("flat.xls", std::string(flat.begin(), flat.end()));
  Record();
  SetFile("flat.xls", BDT_EXCEL5);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(44, t->FileType);

  const std::vector<std::uint8_t> none = testsupport::NestedCompoundFile(3);
  Write("none.xls", std::string(none.begin(), none.end()));
  Record();
  SetFile("none.xls", BDT_EXCEL5);
  const WORD noWorkbook = BdtScanForRanges(t);
  ASSERT_NE(0, noWorkbook);

  const std::vector<std::uint8_t> deep = testsupport::NestedCompoundFile(40000, "Workbook", Stream(true));
  Write("deep.xls", std::string(deep.begin(), deep.end()));
  Record();
  SetFile("deep.xls", BDT_EXCEL5);
  EXPECT_EQ(noWorkbook, BdtScanForRanges(t));
  EXPECT_EQ(std::vector<DWORD>{noWorkbook}, Errors());
  Record();
  SetFile("deep.xls", BDT_EXCEL5);
  SetTable("Deep.db", 0);
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "B2");
  EXPECT_NE(0, BdtDoImportEngine(t));
  EXPECT_FALSE(Errors().empty());
  EXPECT_TRUE(Fields("Deep.db").empty()) << "no table made";
}

}  // namespace excel_test

namespace excel_test {

// A row whose cells take more than 65,535 bytes cannot be reached from the ROW record after it:
// the export fails and leaves no file instead of writing a wrong offset.
TEST_F(ExcelTest, RowsTooLongForTheirOffsetFailTheExport) {
  std::vector<ZqeFieldDesc> fields;
  std::vector<std::string> row;
  for (int i = 0; i < 250; ++i) {
    fields.push_back(ZqeField(("F" + std::to_string(i)).c_str(), ZQE_FLD_ALPHA, 255));
    row.push_back(std::string(255, char('a' + i % 26)));
  }
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Long.db", fields, {}, {row, row}));
  EXPECT_EQ(BDTERR_INTERNAL, Export("Long.db", "long.xls", false));
  EXPECT_FALSE(Exists("long.xls"));
}

}  // namespace excel_test

namespace excel_test {

// Under the progress dialog a timer looks for it and, when asked, presses its Cancel button.
HWND gDialog = nullptr;
bool gCancel = false;
void CALLBACK LookForExportDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = FindWindowA(nullptr, "Exporting...");
  if (!d) return;
  gDialog = d;
  if (gCancel) PostMessageA(GetDlgItem(d, 2), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  KillTimer(nullptr, id);
}

TEST_F(ExcelTest, ProgressDialogRunsTheExportAndItsCancelRemovesTheFile) {
  MakeRows("Rows.db", 5000);
  for (bool cancel : {false, true}) {
    Record();
    SetTable("Rows.db", 0);
    SetFile("rows.xls", BDT_EXCEL5);
    t->ShowUI = BDT_UI_PROGRESS;
    gDialog = nullptr;
    gCancel = cancel;
    SetTimer(nullptr, 0, 1, &LookForExportDialog);
    EXPECT_EQ(cancel ? BDTERR_CANCELED : 0, BdtDoExportEngine(t)) << cancel << ::testing::PrintToString(Errors());
    EXPECT_NE(nullptr, gDialog);
    EXPECT_TRUE(t->ProgressWindow == nullptr);
    EXPECT_EQ(!cancel, Exists("rows.xls")) << cancel;
    if (!cancel) EXPECT_EQ(100u, +t->ProgressPercent);
    Errors();
  }
}

}  // namespace excel_test

namespace excel_test {

// The conversion's own range list and the conversion of a range into a text file.
TEST_F(WorkbookTest, ConversionListsPagesAndWritesText) {
  Fixture("book8.xls");
  Record();
  SetFile("book8.xls", BDT_EXCEL4);
  ASSERT_EQ(0, VdlScanSpreadSheetRanges(t, 1020)) << ::testing::PrintToString(Errors());
  const std::vector<std::vector<std::string>> want = {
      {"<Spreadsheet>", "A:A1", "B:D4"}, {"<Spreadsheet A >", "A:A1", "A:D4"}, {"<Spreadsheet B >", "B:A1", "B:B3"}};
  EXPECT_EQ(want, Ranges());
  EXPECT_STREQ("A:A1", t->SSFromCell);
  std::strcpy(t->SSFromCell, "b:a2");
  std::strcpy(t->SSToCell, "B:B3");
  ASSERT_EQ(0, VdlCvtSpreadSheetIntoDelimtedTextFile(t, Dos("cities.txt").c_str(), 1020));
  EXPECT_EQ(
      "\"Boston\"\x07"
      "650000\r\n\"Denver\"\x07"
      "715000\r\n",
      Read("cities.txt"));
  for (const char* bad : {"A01", "A1x", "Sheet1!A1"}) {
    std::strcpy(t->SSFromCell, bad);
    std::strcpy(t->SSToCell, "B3");
    EXPECT_EQ(36609, VdlCvtSpreadSheetIntoDelimtedTextFile(t, Dos("bad.txt").c_str(), 1020)) << bad;
  }
  t->SSToCell[0] = 0;
  std::strcpy(t->SSFromCell, "A1");
  EXPECT_EQ(36609, VdlCvtSpreadSheetIntoDelimtedTextFile(t, Dos("bad.txt").c_str(), 1020));
  // A single worksheet's ranges are flat: its entry has a label and no cell texts.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Two.db", {ZqeField("Name", ZQE_FLD_ALPHA, 10)}, {}, {{"a"}}));
  ASSERT_EQ(0, Export("Two.db", "two.xls", true));
  Record();
  SetFile("two.xls", BDT_EXCEL4);
  ASSERT_EQ(0, VdlScanSpreadSheetRanges(t, 1020));
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"<Spreadsheet>", "", ""}}), Ranges());
  Errors();
}

// Each call into the filters runs under one link window made with the link record, gone with
// its atom afterwards; a conversion puts the filters' delimiter settings back (first word 1)
// whether it succeeds or not, and leaves no text of the filters behind.
TEST_F(WorkbookTest, FiltersRunUnderTheLinkWindowAndGetTheirSettingsBack) {
  Fixture("book8.xls");
  WcvtDelimiters before{}, after{};
  ASSERT_EQ(0, WcvtGetDelimiters(&before));
  WcvtDelimiters mine = before;
  mine.mode = 5;
  mine.separator = ';';
  ASSERT_EQ(0, WcvtSetupDelimiters(&mine));
  Record();
  SetFile("book8.xls", BDT_EXCEL4);
  ASSERT_EQ(0, VdlScanSpreadSheetRanges(t, 1020)) << ::testing::PrintToString(Errors());
  const std::string link = sklk::LastLinkRecord();
  ASSERT_EQ(39u, link.size());
  const BYTE* p = reinterpret_cast<const BYTE*>(link.data());
  using vrplat::le::Get16;
  using vrplat::le::Get32;
  EXPECT_EQ((std::vector<DWORD>{1, 41, 0, 0, 0, 65531}),
            (std::vector<DWORD>{Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12), Get32(p + 16), Get32(p + 20)}));
  EXPECT_EQ(std::string("EN\0", 3), link.substr(24, 3));
  EXPECT_NE(0u, Get16(p + 27));
  EXPECT_EQ(0u, Get16(p + 29));
  EXPECT_EQ(0u, Get32(p + 31));
  EXPECT_EQ(65531u, Get32(p + 35));
  EXPECT_EQ(nullptr, FindWindowA(WCVT_LINK_CLASS, nullptr));
  EXPECT_EQ(0, GlobalFindAtomA("Vandrel"));
  char temp[MAX_PATH + 1] = "";
  GetTempPathA(sizeof temp, temp);
  std::string folder;
  ASSERT_TRUE(vrplat::HostPathOf(temp, folder));
  for (const char* to : {"B:B3", "B:B3x"}) {
    std::strcpy(t->SSFromCell, "B:A2");
    std::strcpy(t->SSToCell, to);
    EXPECT_EQ(std::strlen(to) > 4 ? 36609 : 0, VdlCvtSpreadSheetIntoDelimtedTextFile(t, Dos("cities.txt").c_str(), 1020)) << to;
    ASSERT_EQ(0, WcvtGetDelimiters(&after));
    EXPECT_EQ(1u, after.mode) << to;
    after.mode = mine.mode;
    EXPECT_EQ(0, std::memcmp(&mine, &after, sizeof mine)) << to;
    EXPECT_EQ(nullptr, FindWindowA(WCVT_LINK_CLASS, nullptr)) << to;
    EXPECT_NE(0, system(("ls '" + folder + "'/vdl*.txt >/dev/null 2>&1").c_str())) << to;
  }
  // The text is written with the conversion's separator, not the settings of before.
  EXPECT_EQ("\"Boston\"\x07" "650000\r\n\"Denver\"\x07" "715000\r\n", Read("cities.txt"));
  WcvtSetupDelimiters(&before);
  Errors();
}

// A whole file converts to the text of its first range-list entry, every page with cells, under
// the delimiter settings in force; what the filters cannot read or write gives 36624, and the
// link window goes with the call.
TEST_F(WorkbookTest, WholeFileConvertsToTheTextOfItsFirstEntry) {
  Fixture("book8.xls");
  WcvtDelimiters before{};
  ASSERT_EQ(0, WcvtGetDelimiters(&before));
  WcvtDelimiters tab = before;
  tab.mode = 1, tab.separator = 7;
  ASSERT_EQ(0, WcvtSetupDelimiters(&tab));
  ASSERT_EQ(0, VdlConvertFile(Dos("book8.xls").c_str(), 1020, Dos("whole.txt").c_str(), 160));
  EXPECT_EQ(nullptr, FindWindowA(WCVT_LINK_CLASS, nullptr));
  Record();
  SetFile("book8.xls", BDT_EXCEL4);
  ASSERT_EQ(0, VdlScanSpreadSheetRanges(t, 1020)) << ::testing::PrintToString(Errors());
  ASSERT_EQ(0, VdlCvtSpreadSheetIntoDelimtedTextFile(t, Dos("first.txt").c_str(), 1020));
  const std::string whole = Read("whole.txt");
  EXPECT_EQ(Read("first.txt"), whole);
  EXPECT_NE(std::string::npos, whole.find("\"Denver\"\x07" "715000")) << "the second sheet";
  EXPECT_EQ(4u + 3u, size_t(std::count(whole.begin(), whole.end(), '\n'))) << "both sheets' rows";
  // Under other settings the same file comes with their separator.
  WcvtDelimiters comma = before;
  comma.mode = 1, comma.separator = ';';
  ASSERT_EQ(0, WcvtSetupDelimiters(&comma));
  ASSERT_EQ(0, VdlConvertFile(Dos("book8.xls").c_str(), 1020, Dos("semi.txt").c_str(), 160));
  std::string semi = whole;
  std::replace(semi.begin(), semi.end(), '\x07', ';');
  EXPECT_EQ(semi, Read("semi.txt"));

  Write("plain.txt", "not a spreadsheet\r\n");
  struct Case {
    const char* what;
    std::string source;
    WORD sourceKind, destKind;
  } cases[] = {
      {"a target the filters do not write", Dos("book8.xls"), 1020, 807},
      {"a source kind they do not read", Dos("book8.xls"), 150, 160},
      {"a file that is not there", Dos("none.xls"), 1020, 160},
      {"a file that is not a spreadsheet", Dos("plain.txt"), 1020, 160},
      {"a notebook that is not one", Dos("book8.xls"), 845, 160},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(36624, VdlConvertFile(c.source.c_str(), c.sourceKind, Dos("out.txt").c_str(), c.destKind)) << c.what;
    EXPECT_FALSE(Exists("out.txt")) << c.what;
    EXPECT_EQ(nullptr, FindWindowA(WCVT_LINK_CLASS, nullptr)) << c.what;
  }
  WcvtSetupDelimiters(&before);
  Errors();
}

// A zero byte inside a label becomes a space in the converted text.
TEST_F(ExcelTest, ZeroBytesOfLabelsBecomeSpaces) {
  const std::string sheet = std::string("\x09\x02\x06\x00\x00\x00\x10\x00\x00\x00", 10) +
                            std::string(
                                "\x04\x02\x0b\x00\x00\x00\x00\x00\x0f\x00\x03\x00"
                                "a\0b",
                                15) +
                            std::string("\x0a\x00\x00\x00", 4);
  Write("zero.xls", sheet);
  Record();
  SetFile("zero.xls", BDT_EXCEL4);
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "A1");
  ASSERT_EQ(0, VdlCvtSpreadSheetIntoDelimtedTextFile(t, Dos("zero.txt").c_str(), 1020));
  EXPECT_EQ("\"a b\"\r\n", Read("zero.txt"));
}

}  // namespace excel_test

namespace excel_test {

// A workbook whose first sheet has a Cyrillic name and whose second, "Tail", has texts of
// windows-1252 beyond Latin-1's first half; written by Gnumeric's ssconvert (1.12) from
// intl.gnumeric beside it.
TEST_F(WorkbookTest, SheetsAfterAForeignNameKeepTheirPlaceAndTextsArriveWhole) {
  Fixture("intl.xls");
  Record();
  SetFile("intl.xls", BDT_EXCEL5);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  // A name the system's character set lacks shows its default character, in its place.
  EXPECT_STREQ("??????", t->PageNames[0]);
  EXPECT_STREQ("Tail", t->PageNames[1]);
  const auto ranges = Ranges();
  ASSERT_EQ(3u, ranges.size());
  EXPECT_EQ((std::vector<std::string>{"[Page] Tail", "Tail!A1", "Tail!B4"}), ranges[2]);

  Record();
  SetFile("intl.xls", BDT_EXCEL5);
  SetTable("Tail.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "Tail!A1");
  std::strcpy(t->SSToCell, "Tail!B4");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(0, +t->ProblemsCount);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"\x80uro", "1"}, {"\x8Cuvre", "2"}, {"Stra\xDF" "e", "3"}}),
            Rows("Tail.db"));

  // Texts the table's character set cannot hold are problems, not changed letters.
  Record();
  SetFile("intl.xls", BDT_EXCEL5);
  SetTable("Cyr.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "A:A1");
  std::strcpy(t->SSToCell, "A:B3");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(2, +t->ProblemsCount);
  for (const auto& row : Rows("Cyr.db")) EXPECT_EQ(std::string::npos, row[0].find('?')) << row[0];
  Errors();
}

// Dates before 1 March 1900 and doubles that need all 17 digits, written by Gnumeric's
// ssconvert from numbers.gnumeric beside it (serials 1, 28, 59, 61 and 25569).
TEST_F(WorkbookTest, EarlyDatesAndEveryDoubleArriveAsTheWriterWroteThem) {
  Fixture("numbers.xls");
  Record();
  SetFile("numbers.xls", BDT_EXCEL5);
  SetTable("Numbers.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "Numbers!A1");
  std::strcpy(t->SSToCell, "Numbers!B11");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(0, +t->ProblemsCount);
  const auto f = Fields("Numbers.db");
  ASSERT_EQ(2u, f.size());
  EXPECT_EQ(ZQE_FLD_DATE, f[0].type);
  EXPECT_EQ(ZQE_FLD_NUMBER, f[1].type);
  // 1900-01-01, 01-28, 02-28, none, 03-01 and 1970-01-01 as day numbers.
  const std::vector<std::string> days = {"693596", "693623", "693654", "", "693655", "719163", "", "", "", ""};
  const std::vector<double> values = {0.1, 1.0 / 3, 0.30000000000000004, 1e300, 1e-07, 123456789.12345678,
                                      3.141592653589793, 5e-324, 1.7976931348623157e308, -2.5e-10};
  const auto rows = Rows("Numbers.db");
  ASSERT_EQ(days.size(), rows.size());
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(days[k], rows[k][0]) << k;
  EXPECT_EQ(values, Doubles("Numbers.db", 2));
  Errors();
}

// The system's own export of doubles and early dates reads back to the last bit and day.
TEST_F(ExcelTest, ExportedDoublesAndEarlyDatesComeBackExactly) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Exact.db", {ZqeField("V", ZQE_FLD_NUMBER), ZqeField("D", ZQE_FLD_DATE)},
                                              {},
                                              {{"1e300", "693596"}, {"0.30000000000000004", "693654"},
                                               {"-1e-07", "693655"}}));
  const std::vector<double> values = {1e300, 0.30000000000000004, -1e-07};
  ASSERT_EQ(0, Export("Exact.db", "exact.xls", true, BDT_EXCELW)) << ::testing::PrintToString(Errors());
  Record();
  SetFile("exact.xls", BDT_EXCELW);
  SetTable("Back.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "A1");
  std::strcpy(t->SSToCell, "B4");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  const auto f = Fields("Back.db");
  ASSERT_EQ(2u, f.size());
  EXPECT_EQ(ZQE_FLD_NUMBER, f[0].type);
  EXPECT_EQ(values, Doubles("Back.db", 1));
  EXPECT_EQ(Rows("Exact.db"), Rows("Back.db"));
  // The serials a sheet shows as 1 January, 28 February and 1 March 1900.
  std::vector<double> serials;
  for (const BiffRecord& r : Records(Read("exact.xls")))
    if (r.type == 0x0203 && U16At(r.body, 2) == 1) {
      double v;
      std::memcpy(&v, r.body.data() + 6, 8);
      serials.push_back(v);
    }
  EXPECT_EQ((std::vector<double>{1, 59, 61}), serials);
}

// A sheet of 20,000 rows after a small one, in a BIFF8 workbook written here: its INDEX
// record takes 2,516 bytes. It is listed and imported by its name.
TEST_F(CompoundTest, ASheetOfTwentyThousandRowsImportsByItsName) {
  auto text = [](unsigned row, const std::string& s) {
    return Rec(0x0204, W16(row) + W16(0) + W16(0) + W16(unsigned(s.size())) + char(0) + s);
  };
  auto number = [](unsigned row, double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return Rec(0x0203, W16(row) + W16(0) + W16(0) + b);
  };
  // A worksheet at `at` whose rows hold "N" and then 1 .. count.
  auto worksheet = [&](DWORD at, unsigned count) {
    const std::string bof = Rec(0x0809, W16(0x0600) + W16(0x10) + std::string(12, '\0'));
    const unsigned rows = count + 1, blocks = (rows + 31) / 32;
    DWORD pos = at + DWORD(bof.size()) + 4 + 16 + 4 * blocks;
    std::string body;
    std::vector<DWORD> cells;
    for (unsigned b = 0; b < blocks; ++b) {
      const DWORD firstRow = pos;
      std::string block;
      const unsigned last = std::min(rows, 32 * (b + 1));
      for (unsigned r = 32 * b; r < last; ++r) block += Rec(0x0208, W16(r) + W16(0) + W16(1) + std::string(10, '\0'));
      for (unsigned r = 32 * b; r < last; ++r) block += r ? number(r, r) : text(0, "N");
      pos += DWORD(block.size());
      cells.push_back(pos);
      const std::string dbcell = Rec(0x00D7, W32(pos - firstRow));
      body += block + dbcell;
      pos += DWORD(dbcell.size());
    }
    std::string index = W32(0) + W32(0) + W32(rows) + W32(0);
    for (DWORD c : cells) index += W32(c);
    return bof + Rec(0x020B, index) + body + Rec(0x000A, "");
  };
  const std::string bof = Rec(0x0809, W16(0x0600) + W16(5) + std::string(12, '\0'));
  auto globals = [&](DWORD small, DWORD big) {
    return bof + Sheet(true, small, 0, "Small") + Sheet(true, big, 0, "Big") + Rec(0x000A, "");
  };
  const DWORD smallAt = DWORD(globals(0, 0).size());
  const std::string small = worksheet(smallAt, 2);
  const DWORD bigAt = smallAt + DWORD(small.size());
  const std::string stream = globals(smallAt, bigAt) + small + worksheet(bigAt, 20000);
  Compound("big.xls", {{"Workbook", stream}});

  Record();
  SetFile("big.xls", BDT_EXCEL5);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  const auto ranges = Ranges();
  ASSERT_EQ(3u, ranges.size());
  EXPECT_EQ((std::vector<std::string>{"[Page] Big", "Big!A1", "Big!A20001"}), ranges[2]);
  Record();
  SetFile("big.xls", BDT_EXCEL5);
  SetTable("Big.db", 0);
  t->FieldNamesFromFirst = 1;
  std::strcpy(t->SSFromCell, "Big!A1");
  std::strcpy(t->SSToCell, "Big!A20001");
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  const auto rows = Rows("Big.db");
  ASSERT_EQ(20000u, rows.size());
  EXPECT_EQ("1", rows.front()[0]);
  EXPECT_EQ("20000", rows.back()[0]);
}

}  // namespace excel_test
