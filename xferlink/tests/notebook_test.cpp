// The notebook engines: tables through notebooks of each kind and back, pages of 8,192 rows,
// the field limit, refused notebooks and blocks, named ranges and pages, and sparse blocks.
#include <cstring>
#include <string>

#include "coresvc/fmtcat.h"
#include "sheet.h"
#include "xferfixture.h"

namespace notebook_test {

using testsupport::ZqeField;

std::string W16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Rec(unsigned type, const std::string& body) { return W16(type) + W16(unsigned(body.size())) + body; }
std::string At(unsigned col, unsigned page, unsigned row) { return std::string{char(col), char(page)} + W16(row); }
std::string Integer(unsigned col, unsigned page, unsigned row, SHORT v) {
  return Rec(13, At(col, page, row) + W16(2) + W16(WORD(v)));
}

class NotebookTest : public XferTest {
 protected:
  void SetUp() override {
    XferTest::SetUp();
    ASSERT_EQ(0u, FmtInit(desk->window()));
  }
  void TearDown() override {
    FmtExit();
    XferTest::TearDown();
  }
  LONG Export(const char* table, const char* file, LONG type, bool names) {
    Record();
    SetTable(table, 0);
    SetFile(file, type);
    t->FieldNamesFromFirst = names;
    return BdtDoExportEngine(t);
  }
  LONG Import(const char* file, LONG type, const char* table, const char* from, const char* to, bool names) {
    Record();
    SetFile(file, type);
    SetTable(table, 0);
    std::strcpy(t->SSFromCell, from);
    std::strcpy(t->SSToCell, to);
    t->FieldNamesFromFirst = names;
    return BdtDoImportEngine(t);
  }
  std::vector<std::vector<std::string>> Ranges() {
    std::vector<std::vector<std::string>> out;
    RangeNode* n;
    std::memcpy(&n, &t->RangeList, sizeof n);
    for (; n; n = n->next) out.push_back({n->label, n->fromCell, n->toCell});
    return out;
  }
  // The extents record of a notebook written by the export: last page and last row.
  std::pair<unsigned, unsigned> Extents(const std::string& b) {
    for (size_t at = 0; at + 4 <= b.size();) {
      const unsigned type = BYTE(b[at]) | BYTE(b[at + 1]) << 8, length = BYTE(b[at + 2]) | BYTE(b[at + 3]) << 8;
      if (type == 6) return {BYTE(b[at + 4 + 5]), BYTE(b[at + 4 + 6]) | BYTE(b[at + 4 + 7]) << 8};
      at += 4 + length;
    }
    return {999, 999};
  }
};

TEST_F(NotebookTest, TablesGoOutAndComeBackThroughEachKind) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "Src.db",
                        {ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("Qty", ZQE_FLD_SHORT),
                         ZqeField("Price", ZQE_FLD_NUMBER, 0, ZQE_SUB_MONEY), ZqeField("Day", ZQE_FLD_DATE)},
                        {}, {{"Ann", "3", "12.5", "730120"}, {"Bob", "-12", "7.25", "730121"}}));
  for (LONG type : {29, 30, 31}) {
    ASSERT_EQ(0, Export("Src.db", "src.wb3", type, true)) << type << ::testing::PrintToString(Errors());
    if (type == 31) EXPECT_EQ(0, Read("src.wb3").find("\xD0\xCF\x11\xE0"));  // a compound document
    ASSERT_EQ(0, Import("src.wb3", type, "Back.db", "A:A1", "A:D3", true))
        << type << ::testing::PrintToString(Errors());
    EXPECT_EQ(Rows("Src.db"), Rows("Back.db")) << type;
    const auto f = Fields("Back.db");
    ASSERT_EQ(4u, f.size());
    EXPECT_STREQ("Price", f[2].name);
    EXPECT_EQ(ZQE_FLD_SHORT, f[1].type);
    EXPECT_EQ(ZQE_SUB_MONEY, f[2].subType) << type;
    EXPECT_EQ(ZQE_FLD_DATE, f[3].type) << type;
  }
}

// With status texts asked for, an import tells the desktop what it analyses: the file while
// it scans, the block while it proposes fields; each text is cleared after its phase.
TEST_F(NotebookTest, ImportShowsItsPhasesOnTheStatusBar) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Src.db", {ZqeField("N", ZQE_FLD_SHORT)}, {}, {{"1"}, {"2"}}));
  ASSERT_EQ(0, Export("Src.db", "src.wb1", 29, false));
  Record();
  SetFile("src.wb1", 29);
  SetTable("Back.db", 0);
  t->ShowUI = BDT_UI_STATUS;
  desk->clearLog();
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  std::vector<std::string> texts;
  for (const vrtest::DeskMessage& m : desk->take(WM_SETSTATUS)) texts.push_back(m.text);
  EXPECT_EQ((std::vector<std::string>{"", "Analyzing file...", "", "Analyzing block...", "", "Import completed successfully."}),
            texts);
}

TEST_F(NotebookTest, PagesOfEightThousandRows) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 8192; ++i) rows.push_back({std::to_string(i % 30000)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Many.db", {ZqeField("N", ZQE_FLD_SHORT)}, {}, rows));
  ASSERT_EQ(0, Export("Many.db", "plain.wb1", 29, false));
  EXPECT_EQ(std::make_pair(0u, 8191u), Extents(Read("plain.wb1")));
  ASSERT_EQ(0, Export("Many.db", "named.wb1", 29, true));
  EXPECT_EQ(std::make_pair(1u, 8191u), Extents(Read("named.wb1")));
  // The 8,192nd record is on row 2 of page B, after that page's names row.
  ASSERT_EQ(0, Import("named.wb1", 29, "PageB.db", "B:A1", "B:A2", true)) << ::testing::PrintToString(Errors());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"8191"}}), Rows("PageB.db"));
}

TEST_F(NotebookTest, FieldLimit) {
  std::vector<ZqeFieldDesc> wide;
  for (int i = 0; i < 256; ++i) wide.push_back(ZqeField(("F" + std::to_string(i)).c_str(), ZQE_FLD_SHORT));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "W256.db", wide, {}));
  wide.pop_back();
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "W255.db", wide, {}));
  EXPECT_EQ(0, Export("W255.db", "w.wb1", 29, true));
  EXPECT_EQ(36665, Export("W256.db", "w2.wb1", 29, true));
  EXPECT_FALSE(Exists("w2.wb1"));
  Errors();
}

TEST_F(NotebookTest, ScanListsPagesNamesAndExtents) {
  std::string name = "Totals";
  const std::string book = Rec(0, W16(0x1001)) + Rec(6, At(0, 0, 0) + At(3, 1, 9)) +
                           Rec(11, std::string(3, '\0') + char(name.size()) + name + std::string(1, '\0') + char(16) +
                                       '\0' + At(1, 0, 2) + At(3, 1, 9)) +
                           Rec(202, std::string(1, '\0')) + Rec(204, "Costs" + std::string(1, '\0')) +
                           Integer(1, 0, 4, 5) + Integer(2, 0, 1, 6) + Rec(203, std::string(1, '\0')) +
                           Rec(202, std::string(1, '\1')) + Integer(3, 1, 9, 7) + Rec(203, std::string(1, '\1')) +
                           Rec(1, "");
  Write("s.wb2", book);
  Record();
  SetFile("s.wb2", 30);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  const std::vector<std::vector<std::string>> want = {{"<all>", "Costs:A1", "B:D10"},
                                                      {"Totals", "Costs:B3", "B:D10"},
                                                      {"[Page] Costs", "Costs:B2", "Costs:C5"},
                                                      {"[Page] B", "B:D10", "B:D10"}};
  EXPECT_EQ(want, Ranges());
  EXPECT_STREQ("Costs", t->PageNames[0]);
  // A password record with a nonzero first word, and type 33, are refused.
  Write("locked.wb2", Rec(0, W16(0x1001)) + Rec(76, W16(1)) + Rec(1, ""));
  Record();
  SetFile("locked.wb2", 30);
  EXPECT_EQ(36614, BdtScanForRanges(t));
  Record();
  SetFile("s.wb2", 33);
  EXPECT_EQ(36613, BdtScanForRanges(t));
  Errors();
}

TEST_F(NotebookTest, BlocksThatCannotBeImported) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "One.db", {ZqeField("N", ZQE_FLD_SHORT)}, {}, {{"1"}}));
  ASSERT_EQ(0, Export("One.db", "one.wb1", 29, false));
  struct Case {
    const char* from;
    const char* to;
    WORD code;
  } cases[] = {{"A:A1", "A:IV5", 36610}, {"A:A0", "A:B3", 36609}, {"A:A", "A:B3", 36609}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, Import("one.wb1", 29, "No.db", c.from, c.to, false)) << c.from;
    EXPECT_FALSE(Exists("No.db")) << c.from;
  }
  // Cells more than 65,535 block rows apart: refused, and the new table is gone.
  Write("sparse.wb1", Rec(0, W16(0x1001)) + Rec(6, At(0, 0, 0) + At(0, 9, 0)) + Rec(202, std::string(1, '\0')) +
                          Integer(0, 0, 0, 1) + Rec(203, std::string(1, '\0')) + Rec(202, std::string(1, '\x09')) +
                          Integer(0, 9, 0, 2) + Rec(203, std::string(1, '\x09')) + Rec(1, ""));
  EXPECT_EQ(BDTERR_SPARSE, Import("sparse.wb1", 29, "Sparse.db", "A:A1", "J:A8192", false));
  EXPECT_FALSE(Exists("Sparse.db"));
  Errors();
}

}  // namespace notebook_test

namespace notebook_test {

// The newer notebooks go through the conversion filters (kind 845) over the notebook records
// that the export writes; other files are refused.
TEST_F(NotebookTest, NewerNotebooksImportThroughTheConversion) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "Src.db",
                                              {ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("Qty", ZQE_FLD_SHORT),
                                               ZqeField("Day", ZQE_FLD_DATE)},
                                              {}, {{"Ann", "3", "730120"}, {"Bob", "-12", "730121"}}));
  ASSERT_EQ(0, Export("Src.db", "src.tkw", 32, true)) << ::testing::PrintToString(Errors());
  Record();
  SetFile("src.tkw", 32);
  ASSERT_EQ(0, BdtScanForRanges(t)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(
      (std::vector<std::vector<std::string>>{{"<Spreadsheet>", "A:A1", "A:C3"}, {"<Spreadsheet A >", "A:A1", "A:C3"}}),
      Ranges());
  ASSERT_EQ(0, Import("src.tkw", 32, "Back.db", "A:A1", "A:C3", true)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Rows("Src.db"), Rows("Back.db"));
  EXPECT_EQ(ZQE_FLD_DATE, Fields("Back.db")[2].type);
  // Page 27 shows its two letters in the label.
  Write("wide.tkw", Rec(0, W16(0x1001)) + Integer(1, 26, 4, 5) + Rec(1, ""));
  Record();
  SetFile("wide.tkw", 32);
  ASSERT_EQ(0, BdtScanForRanges(t));
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"<Spreadsheet>", "A:B5", "AA:B5"},
                                                   {"<Spreadsheet AA>", "AA:B5", "AA:B5"}}),
            Ranges());
  // A file the filters cannot list is refused before any table is made.
  Write("other.tkw", "not a notebook");
  EXPECT_EQ(BDTERR_FIELDDESCS, Import("other.tkw", 32, "No.db", "A:A1", "A:C3", false));
  EXPECT_FALSE(Exists("No.db"));
  Errors();
}

}  // namespace notebook_test
