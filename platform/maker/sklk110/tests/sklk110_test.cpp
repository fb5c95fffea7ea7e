// The conversion filters: the range list of a workbook, a notebook and a worksheet, the
// chosen entry written as delimited text under the settings in force, the files they refuse,
// and the link window class that is there once the library is loaded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maker/sklk110.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"

namespace sklk110_test {

// The string is made two bytes long first, so Put16 has room to write. The low byte comes first
// and bits above 16 are dropped: 0x0409 becomes the bytes 09 04.
std::string W16(unsigned v) {
  std::string s(2, '\0');
  vrplat::le::Put16(&s[0], uint16_t(v));
  return s;
}
// The header is the type and then the body's length, each 16 bits, so a body must stay below
// 65,536 bytes. Rec(0x000A, "") is 0A 00 00 00. Excel and notebook records share this form.
std::string Rec(unsigned type, const std::string& body) { return W16(type) + W16(unsigned(body.size())) + body; }
// Copies the host's own byte order, which matches the files' order on a little-endian machine.
std::string Double(double v) {
  std::string s(8, '\0');
  std::memcpy(&s[0], &v, 8);
  return s;
}
// A BIFF4 worksheet: XF 0 general, XF 1 a date; cells given as records.
std::string Worksheet(const std::string& cells) {
  // XF records are numbered by their order, so a cell's xf of 1 picks the second one, whose format
  // 14 is a built-in date. The braces matter: std::string{0, 14} is two bytes, while parentheses
  // would give an empty string.
  return Rec(0x0409, W16(0) + W16(0x10) + W16(0)) + Rec(0x0443, std::string{0, 0}) + Rec(0x0443, std::string{0, 14}) +
         cells + Rec(0x000A, "");
}
std::string Number(unsigned row, unsigned col, unsigned xf, double v) {
  return Rec(0x0203, W16(row) + W16(col) + W16(xf) + Double(v));
}
// The length is stored ahead of the text, so a zero byte inside the text doesn't end it.
std::string Label(unsigned row, unsigned col, const std::string& text) {
  return Rec(0x0204, W16(row) + W16(col) + W16(0) + W16(unsigned(text.size())) + text);
}
// A notebook cell of type 13 (an integer) on a page.
std::string Integer(unsigned col, unsigned page, unsigned row, int v) {
  // Column and page take one byte each and must stay below 256; row and value take 16 bits.
  return Rec(13, std::string{char(col), char(page)} + W16(row) + W16(0) + W16(unsigned(v)));
}

class Filters : public ::testing::Test {
 protected:
  std::string folder;
  WcvtDelimiters before{};
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/sklk110-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
    ASSERT_EQ(0, WcvtGetDelimiters(&before));
  }
  void TearDown() override {
    // The settings belong to the library and outlive a test, so a separator changed here would
    // otherwise reach the next one.
    WcvtSetupDelimiters(&before);
    std::string cmd = "rm -rf '" + folder + "'";
    EXPECT_EQ(0, system(cmd.c_str()));
  }
  // The filters take DOS names, while Write and Read use the host path of the same file.
  std::string Dos(const std::string& name) { return vrplat::DosPathOf(folder + "/" + name); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before a
    // filter opens it.
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The blocks of each entry, as {startRow, startCol, startPage, endRow, endCol, endPage}.
  static std::vector<std::vector<unsigned>> Blocks(const WcvtSsname* entries, unsigned count) {
    std::vector<std::vector<unsigned>> out;
    for (unsigned k = 0; k < count; ++k) {
      // Looks at the first block only. WCVT_LAST_BLOCK in the expected end page words shows that
      // no other follows.
      const WcvtBlock& b = entries[k].blocks[0];
      out.push_back({b.startRow, b.startCol, b.startPage, b.endRow, b.endCol, b.endPage});
    }
    return out;
  }
};

TEST_F(Filters, WorkbookListsTheWholeAndEachPageAndConvertsTheChosenOne) {
  const std::string book = Dos("book8.xls");
  std::ifstream in(std::string(SKLK_TEST_DATA) + "/book8.xls", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  Write("book8.xls", s.str());
  WcvtSsname* entries = nullptr;
  WcvtInfo* info = nullptr;
  WORD count = 0;
  ASSERT_EQ(0, WcvtGetSsnames(book.c_str(), WCVT_KIND_EXCEL, &entries, &count, &info));
  ASSERT_EQ(3, count);
  ASSERT_EQ(3, info->count);
  // The flags share a word with the page number: last is 0x8200 and page is 0x9200, so the entry
  // of page 1 ends in 0x9201.
  const unsigned last = WCVT_HAS_PAGES | WCVT_LAST_BLOCK, page = last | WCVT_PAGE_ENTRY;
  const std::vector<std::vector<unsigned>> want = {
      {0, 0, 0, 3, 3, 1 | last}, {0, 0, 0, 3, 3, 0 | page}, {0, 0, 1, 2, 1, 1 | page}};
  EXPECT_EQ(want, Blocks(entries, count));
  EXPECT_EQ(want, Blocks(info->entries, info->count));
  // The two lists have blocks of their own, so a mark set in one doesn't show in the other. The
  // conversion gets only the information record, so the mark has to go there.
  EXPECT_NE(entries[0].blocks, info->entries[0].blocks);

  // Nothing chosen: nothing to convert.
  EXPECT_NE(0, WcvtConvertSpreadsheet(book.c_str(), WCVT_KIND_EXCEL, Dos("out.txt").c_str(), 163, 65, 0, info));
  // The second page under the settings in force, which stay for later conversions.
  WcvtDelimiters d = before;
  d.separator = ';';
  d.quote = '\'';
  ASSERT_EQ(0, WcvtSetupDelimiters(&d));
  // The flag is added with an OR to keep the page bits: 0x9201 becomes 0xD201, still page 1. Its
  // rows 0 to 2 and columns 0 to 1 give three lines of two fields.
  info->entries[2].blocks[0].endPage |= WCVT_CHOSEN;
  ASSERT_EQ(0, WcvtConvertSpreadsheet(book.c_str(), WCVT_KIND_EXCEL, Dos("out.txt").c_str(), 163, 65, 0, info));
  EXPECT_EQ("'City';'Pop'\r\n'Boston';650000\r\n'Denver';715000\r\n", Read("out.txt"));
  WcvtDelimiters now{};
  ASSERT_EQ(0, WcvtGetDelimiters(&now));
  EXPECT_EQ(0, std::memcmp(&d, &now, sizeof d));
  EXPECT_EQ(0, WcvtFreeSsnames(entries, info->count, info));
}

TEST_F(Filters, WorksheetIsFlatAndKeepsItsDatesAndZeroBytes) {
  // The explicit length 3 keeps the bytes after the zero. Column 2 of row 2 is stored before
  // column 1, yet the output must follow column order. Day 36526 is 1 January 2000.
  Write("sheet.xls", Worksheet(Label(1, 1, std::string("a\0b", 3)) + Number(2, 2, 1, 36526) + Number(2, 1, 0, 2.5)));
  WcvtSsname* entries = nullptr;
  WcvtInfo* info = nullptr;
  WORD count = 0;
  ASSERT_EQ(0, WcvtGetSsnames(Dos("sheet.xls").c_str(), WCVT_KIND_EXCEL, &entries, &count, &info));
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{1, 1, 0, 2, 2, WCVT_LAST_BLOCK}}), Blocks(entries, count));
  info->entries[0].blocks[0].endPage |= WCVT_CHOSEN;
  WcvtDelimiters d = before;
  d.separator = 7;
  d.decimal = ',';
  d.dateOrder = 1;
  // Copies the dot and its terminating zero, which ends the separator within its four bytes.
  std::memcpy(d.dateSeparator, ".", 2);
  d.monthZero = d.dayZero = 1;
  ASSERT_EQ(0, WcvtSetupDelimiters(&d));
  ASSERT_EQ(0, WcvtConvertSpreadsheet(Dos("sheet.xls").c_str(), WCVT_KIND_EXCEL, Dos("out.txt").c_str(), 163, 65, 0,
                                      info));
  // The text keeps a label's zero byte as it is; dates follow the settings' style.
  EXPECT_EQ(std::string("\"a\0b\"\x07\r\n2,5\x07"
                        "01.01.2000\r\n",
                        24),
            Read("out.txt"));
  WcvtFreeSsnames(entries, info->count, info);
}

TEST_F(Filters, NotebookPagesAreListedFromTheirCells) {
  // Page 1 has no cells and gets no entry, while the first entry still spans pages 0 to 2, rows 4
  // to 6 and columns 1 to 3.
  Write("book.tkw", Rec(0, W16(0x1001)) + Integer(1, 0, 4, 5) + Integer(3, 2, 6, 7) + Rec(1, ""));
  WcvtSsname* entries = nullptr;
  WcvtInfo* info = nullptr;
  WORD count = 0;
  ASSERT_EQ(0, WcvtGetSsnames(Dos("book.tkw").c_str(), WCVT_KIND_NOTEBOOK, &entries, &count, &info));
  const unsigned last = WCVT_HAS_PAGES | WCVT_LAST_BLOCK, page = last | WCVT_PAGE_ENTRY;
  EXPECT_EQ((std::vector<std::vector<unsigned>>{
                {4, 1, 0, 6, 3, 2 | last}, {4, 1, 0, 4, 1, 0 | page}, {6, 3, 2, 6, 3, 2 | page}}),
            Blocks(entries, count));
  WcvtFreeSsnames(entries, info->count, info);
}

TEST_F(Filters, FilesTheyCannotReadAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    WORD kind;
    WORD code;  // 0: any refusal
  } cases[] = {
      {"not a notebook", "not a notebook", WCVT_KIND_NOTEBOOK, 36613},
      {"no BOF first", Rec(0x0203, std::string(14, '\0')), WCVT_KIND_EXCEL, 36648},
      {"BIFF2", Rec(0x0009, W16(2) + W16(0x10)) + Rec(0x000A, ""), WCVT_KIND_EXCEL, 36648},
      {"protected", Rec(0x0409, W16(0) + W16(0x10) + W16(0)) + Rec(0x002F, "") + Rec(0x000A, ""), WCVT_KIND_EXCEL,
       36614},
      {"compound without a workbook", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
       WCVT_KIND_EXCEL, 0},
      {"another kind", Worksheet(""), 163, 0},
  };
  for (const Case& c : cases) {
    Write("f", c.bytes);
    WcvtSsname* entries = nullptr;
    WcvtInfo* info = nullptr;
    WORD count = 0;
    const WORD r = WcvtGetSsnames(Dos("f").c_str(), c.kind, &entries, &count, &info);
    // Cases with code 0 fix only that the call fails, not which error it answers.
    if (c.code)
      EXPECT_EQ(c.code, r) << c.what;
    else
      EXPECT_NE(0, r) << c.what;
    // A refused file leaves no information record, so there is nothing to free here.
    EXPECT_EQ(nullptr, info) << c.what;
  }
  WcvtSsname* entries = nullptr;
  WcvtInfo* info = nullptr;
  WORD count = 0;
  EXPECT_NE(0, WcvtGetSsnames(Dos("missing.xls").c_str(), WCVT_KIND_EXCEL, &entries, &count, &info));
}

// The link window class is the library's from its load on; a window made of it keeps the
// record it was made with.
TEST(LinkWindow, ClassIsThereAndTakesTheCreationRecord) {
  char record[sklk::kLinkRecordSize];
  // Bytes 1 to 39 all differ, so a shifted or shortened copy can't compare equal.
  for (size_t k = 0; k < sizeof record; ++k) record[k] = char(k + 1);
  // The record travels as the creation parameter, a bare pointer without a length, so it must hold
  // kLinkRecordSize bytes. No class is registered here: creation succeeds only if loading the
  // library did it.
  HWND w = CreateWindowExA(0, WCVT_LINK_CLASS, "MF_LINK_WINDOW", WS_POPUP, -10, -10, 1, 1, nullptr, nullptr,
                           GetModuleHandleA(nullptr), record);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(std::string(record, sizeof record), sklk::LastLinkRecord());
  // FindWindowA searches top-level windows, which this one is because it has no parent. It is
  // found although it was never shown.
  EXPECT_EQ(w, FindWindowA(WCVT_LINK_CLASS, "MF_LINK_WINDOW"));
  DestroyWindow(w);
}

}  // namespace sklk110_test
