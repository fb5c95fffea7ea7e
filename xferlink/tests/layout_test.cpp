// The layout analysis of text files: the best guess, number reading, value classes, the
// delimited field list and the fixed-length columns, over bytes given by the tests.
#include <cstring>
#include <string>

#include "coresvc/fastmem.h"
#include "xferfixture.h"

namespace layout_test {

using LayoutTest = XferTest;

struct Guess {
  LONG type;
  char separator, delimiter;
  LONG delimitAll;
};

Guess GuessOf(TRANSINFO* t, const std::string& sample, bool full = false) {
  t->FileType = 0;
  t->Separator = 'x';
  t->Delimiter = 'y';
  t->DelimitAllFields = 7;
  LONG r = xfer::GuessTextLayout(t, reinterpret_cast<const BYTE*>(sample.data()), sample.size(), full);
  return r ? Guess{t->FileType, t->Separator, t->Delimiter, t->DelimitAllFields} : Guess{-1, 0, 0, 0};
}

TEST_F(LayoutTest, BestGuessCases) {
  Record();
  // Equal lines with fewer separators than lines are fixed-length, even full of quotes.
  Guess g = GuessOf(t, "\"ab\" \"cd\"\r\n\"ef\" \"gh\"\r\n\"ij\" \"kl\"\r\n");
  EXPECT_EQ(17, g.type);
  // Quote, comma, quote: delimited by the double quote; every field delimited only with more
  // than twice as many quotes as separators.
  g = GuessOf(t, "\"Smith\",\"Boston\"\r\n\"Jones\",\"Denver, CO\"\r\n\"Li\",\"Austin\"\r\n");
  EXPECT_EQ(15, g.type);
  EXPECT_EQ(',', g.separator);
  EXPECT_EQ('"', g.delimiter);
  EXPECT_EQ(1, g.delimitAll);  // 12 quotes against 4 commas
  g = GuessOf(t, "\"a\",1,2,3,4\r\n\"bb\",1,2,3,44\r\n\"c\",11,2,3,4\r\n");
  EXPECT_EQ(15, g.type);
  EXPECT_EQ(7, g.delimitAll);  // 6 quotes against 12 commas: left as it was
  // Commas and semicolons equally frequent: the comma, the lower byte, separates.
  g = GuessOf(t, "1,2;3\r\n4444,5;6\r\n7,8888888;9\r\n");
  EXPECT_EQ(15, g.type);
  EXPECT_EQ(',', g.separator);
  EXPECT_EQ(0, g.delimiter);
  // A full sample without a line feed: no guess, the record unchanged.
  g = GuessOf(t, std::string(32000, 'a'), true);
  EXPECT_EQ(-1, g.type);
  EXPECT_EQ('x', +t->Separator);
}

TEST_F(LayoutTest, BestGuessOfAFileLeavesTheRecordWhenNothingIsGuessed) {
  Record();
  Write("long.txt", std::string(32000, 'q'));
  SetFile("long.txt", 0);
  t->Separator = '|';
  EXPECT_EQ(0, BdtBestGuessAscii(t));
  EXPECT_EQ(0, +t->FileType);
  EXPECT_EQ('|', +t->Separator);
  Write("list.csv", "a;b;c\r\nlonger;line;here\r\nx;y;z\r\n");
  SetFile("list.csv", 15);
  EXPECT_EQ(1, BdtBestGuessAscii(t));
  EXPECT_EQ(15, +t->FileType);
  EXPECT_EQ(';', +t->Separator);
  SetFile("x.db", 10);
  EXPECT_EQ(0, BdtBestGuessAscii(t));
}

TEST_F(LayoutTest, NumberReading) {
  Record();
  t->Currency = '$';
  t->Thousands = ',';
  t->Decimal = '.';
  t->Separator = ';';
  struct {
    const char* text;
    WORD code;
    int kind, money, decimals;
    double value;
  } cases[] = {
      {"12", 0, 5, 0, 0, 12},
      {"40000", 0, 12, 0, 0, 40000},
      {"-70000", 0, 6, 0, 0, -70000},
      {"2.5", 0, 7, 0, 1, 2.5},
      {"$5", 0, 5, 21, 0, 5},
      {"(5)", 0, 5, 0, 0, -5},
      {"5CR", 0, 5, 21, 0, -5},
      {"5 CR", BDTERR_EXTRACHARS},
      {"(5", BDTERR_BADSIGN},
      {"5)", BDTERR_MULTISIGN},
      {"1,234", 0, 5, 0, 0, 1234},
      {"abc", BDTERR_NODIGITS},
      {"1e", BDTERR_EXPONENT},
      {"1e3", 0, 7, 0, 0, 1000},
      {"-5-", BDTERR_MULTISIGN},
      {"5DB", 0, 5, 21, 0, -5},
      {"5C", BDTERR_BADSIGN},
      {" 7 ;", 0, 5, 0, 0, 7},
      {"4294967295", 0, 13, 0, 0, 4294967295.0},
      {"99999999999", 0, 7, 0, 0, 99999999999.0},
  };
  for (auto& c : cases) {
    xfer::NumberRead n;
    EXPECT_EQ(c.code, xfer::ReadNumber(c.text, &n, t)) << c.text;
    if (c.code) continue;
    EXPECT_EQ(c.kind, n.kind) << c.text;
    EXPECT_EQ(c.money, n.money) << c.text;
    EXPECT_EQ(c.decimals, n.decimals) << c.text;
    EXPECT_DOUBLE_EQ(c.value, n.value) << c.text;
  }
}

// The fields a delimited text scans to (the record's destination type decides the codes).
std::vector<ZqeFieldDesc> Scan(TRANSINFO* t, const std::string& text, WORD* code = nullptr, LONG limit = 0) {
  ZqeFieldDesc* f = nullptr;
  int n = 0;
  WORD r = xfer::ScanDelimitedBytes(t, reinterpret_cast<const BYTE*>(text.data()), text.size(), &f, &n, limit);
  if (code) *code = r;
  std::vector<ZqeFieldDesc> out(f, f + (f ? n : 0));
  fastfree(f);
  return out;
}

TEST_F(LayoutTest, DelimitedScanClassifiesColumns) {
  Record();
  t->Separator = ',';
  t->Delimiter = '"';
  t->DelimitAllFields = 0;
  t->TableType = 1;  // a destination of any other driver: the generic types
  auto f = Scan(t, "1,1,x,,\"7\"\r\n70000,$5,12/32/1990x,,\"8\"\r\n2.5,1,y,,\"9\"\r\n");
  ASSERT_EQ(5u, f.size());
  EXPECT_EQ(ZQE_FLD_NUMBER, f[0].type);
  EXPECT_EQ(0, f[0].subType);
  EXPECT_EQ(1, f[0].units2);  // one decimal
  EXPECT_EQ(ZQE_FLD_NUMBER, f[1].type);
  EXPECT_EQ(ZQE_SUB_MONEY, f[1].subType);
  EXPECT_EQ(ZQE_FLD_ALPHA, f[2].type);
  EXPECT_EQ(11, f[2].units1);           // the longest value
  EXPECT_EQ(ZQE_FLD_ALPHA, f[3].type);  // never a value: alpha of width 1
  EXPECT_EQ(1, f[3].units1);
  EXPECT_EQ(ZQE_FLD_ALPHA, f[4].type);  // quoted numbers with only text fields delimited
  EXPECT_STREQ("FIELD001", f[0].name);
  t->DelimitAllFields = 1;
  f = Scan(t, "\"7\"\r\n\"8\"\r\n");
  ASSERT_EQ(1u, f.size());
  EXPECT_EQ(ZQE_FLD_SHORT, f[0].type);
  // Native destinations take the native codes; dBASE ones numeric for integers.
  t->TableType = 10;
  f = Scan(t, "1,2.5\r\n");
  EXPECT_EQ(261, f[0].type);
  EXPECT_EQ(258, f[1].type);
  t->TableType = 4;
  f = Scan(t, "1,2.5\r\n");
  EXPECT_EQ(514, f[0].type);
  EXPECT_EQ(518, f[1].type);
}

TEST_F(LayoutTest, DelimitedScanNamesAndErrors) {
  Record();
  t->Separator = ',';
  t->Delimiter = '"';
  t->TableType = 10;
  t->FieldNamesFromFirst = 1;
  auto f = Scan(t, "\"Name\",Name,Name, City \r\nA,B,C,D\r\n");
  ASSERT_EQ(4u, f.size());
  EXPECT_STREQ("Name", f[0].name);
  EXPECT_STREQ("NameA", f[1].name);  // the first repair appends A, the next B
  EXPECT_STREQ("NameB", f[2].name);
  EXPECT_STREQ("City", f[3].name);
  // A limit of one line with names reads no values.
  f = Scan(t, "x\r\n5\r\n", nullptr, 1);
  ASSERT_EQ(1u, f.size());
  EXPECT_EQ(257, f[0].type);
  EXPECT_EQ(1, f[0].units1);
  WORD code = 0;
  Scan(t, "", &code);
  EXPECT_EQ(BDTERR_CANTPARSE, code);
  Scan(t, "a,b,c", &code);  // no line feed
  EXPECT_EQ(BDTERR_CANTPARSE, code);
  Errors();
}

TEST_F(LayoutTest, DelimitedScanReadsRecordsAsTheTextDriverDoes) {
  Record();
  t->Separator = ',';
  t->Delimiter = '"';
  t->TableType = 10;
  t->FieldNamesFromFirst = 1;
  struct Case {
    const char* what;
    std::string text;
    std::vector<const char*> names;
    std::vector<SHORT> widths;
  };
  const std::vector<Case> cases = {
      // The separator and line break inside the quotes are part of the first name; the first
      // record has two fields.
      {"quoted break in the name line", "\"A,\r\nB\",C\r\nx,y\r\n", {"A,\r\nB", "C"}, {1, 1}},
      {"quoted break in a value", "A,B\r\n\"1\r\n22\",333\r\n", {"A", "B"}, {5, 3}},
      {"doubled quotes count once", "A,B\r\n\"\"\"x\"\"\",1\r\n", {"A", "B"}, {3, 1}},
      {"a quote inside that closes nothing", "A,B\r\n\"5\" x\",1\r\n", {"A", "B"}, {4, 1}},
      // A quote the data ends inside leaves the record a plain line.
      {"an unclosed quote", "A,B\r\n\"open,1\r\nx,2\r\n", {"A", "B"}, {6, 1}},
      {"a byte-order mark", "\xEF\xBB\xBF\"A\",B\r\n1,2\r\n", {"A", "B"}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = Scan(t, c.text);
    ASSERT_EQ(c.names.size(), f.size());
    for (size_t k = 0; k < f.size(); ++k) {
      EXPECT_STREQ(c.names[k], f[k].name);
      EXPECT_EQ(c.widths[k], f[k].units1) << k;
    }
  }
}

TEST_F(LayoutTest, FixedColumnsFromCharacterKinds) {
  Record();
  ZqeFieldDesc* f = nullptr;
  int n = 0;
  std::string text = "  12  abc\r\n  34  de \r\n";
  ASSERT_EQ(0, xfer::GuessFixedBytes(t, reinterpret_cast<const BYTE*>(text.data()), text.size(), &f, &n));
  ASSERT_EQ(2, n);
  EXPECT_EQ(2, f[0].offset);
  EXPECT_EQ(2, f[0].length);
  EXPECT_EQ(6, f[1].offset);
  EXPECT_EQ(3, f[1].length);
  t->TableType = 10;
  ASSERT_EQ(0, xfer::ScanFixedBytes(t, reinterpret_cast<const BYTE*>(text.data()), text.size(), f, n));
  EXPECT_EQ(261, f[0].type);
  EXPECT_EQ(257, f[1].type);
  EXPECT_EQ(3, f[1].units1);
  fastfree(f);
  std::string blank = "    \r\n";
  EXPECT_EQ(BDTERR_SPARSE, xfer::GuessFixedBytes(t, reinterpret_cast<const BYTE*>(blank.data()), blank.size(), &f, &n));
  Errors();
}

TEST_F(LayoutTest, LongFixedLineReadsAsTwo) {
  Record();
  t->TableType = 1;
  // 2336 digits and then letters on the same line: the letters begin a line of their own,
  // so the column sees "ab" beside "11".
  ZqeFieldDesc f[1] = {};
  f[0].offset = 0;
  f[0].length = 2;
  f[0].units1 = 2;
  std::string digits = std::string(2336, '1') + "ab\r\n";
  ASSERT_EQ(0, xfer::ScanFixedBytes(t, reinterpret_cast<const BYTE*>(digits.data()), digits.size(), f, 1));
  EXPECT_EQ(ZQE_FLD_ALPHA, f[0].type);
}

}  // namespace layout_test

namespace layout_test {

TEST_F(LayoutTest, ScanForFieldsFillsTheRecord) {
  Record();
  Write("two.csv", "\"Name\",\"Qty\"\r\n\"Pen\",3\r\n");
  SetFile("two.csv", 15);
  t->FieldNamesFromFirst = 1;
  t->TableType = 10;
  ASSERT_EQ(0, BdtScanForFields(t, 0, 1, 0));
  ASSERT_EQ(2, +t->FieldCount);
  EXPECT_STREQ("Qty", t->FieldDescs[1].name);
  EXPECT_EQ(261, t->FieldDescs[1].type);
  // Fixed-length text: a new layout only when asked for, and none at all is an error.
  Write("cols.txt", "  12  abc\r\n");
  SetFile("cols.txt", 17);
  ASSERT_EQ(0, BdtScanForFields(t, 0, 1, 1));
  ASSERT_EQ(2, +t->FieldCount);
  EXPECT_EQ(6, t->FieldDescs[1].offset);
  BdtFreeStructure(&t);
  Record();
  SetFile("cols.txt", 17);
  EXPECT_EQ(BDTERR_FIELDDESCS, BdtScanForFields(t, 0, 1, 0));
  SetFile("x.rtf", 16);
  EXPECT_EQ(BDTERR_NOIMPORT, BdtScanForFields(t, 0, 1, 0));
  Errors();
}

}  // namespace layout_test
