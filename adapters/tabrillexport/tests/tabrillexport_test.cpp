// The notebook writer driver under a fake conversion host: streams in memory, the services of
// the host's table, and documents of tokens turned into notebook records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "maker/sklk110.h"
#include "fakehost.h"
#include "tabrillexport/wcvt.h"

namespace {

using fakehost::Host;
using fakehost::OpenStream;
using fakehost::CloseStream;

// ---- Documents ---------------------------------------------------------------------------------

constexpr unsigned WORD16(int v) { return unsigned(v) & 0xFFFF; }
std::string W16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Double(double v) {
  std::string s(8, '\0');
  std::memcpy(&s[0], &v, 8);
  return s;
}
std::string Rec(unsigned id, const std::string& body) { return W16(id) + W16(unsigned(body.size())) + body; }

struct Token {
  uint8_t code, sub;
  std::string data;
  std::u16string text;
};

void Set16(std::string& d, size_t at, unsigned v) { d.replace(at, 2, W16(v)); }

struct TableSpec {
  std::vector<unsigned> widths;
  std::u16string name;
  unsigned headingRows = 0;
  // The first column's attribute word, justification and number type.
  unsigned attrWord = 0, justification = 0, numType = 0;
};
Token TableBegin(const TableSpec& spec) {
  std::string d(1024, '\0');
  Set16(d, 1, unsigned(spec.widths.size()));
  Set16(d, 15, spec.headingRows);
  for (size_t c = 0; c < spec.widths.size(); ++c) Set16(d, 23 + 2 * c, spec.widths[c]);
  Set16(d, 151, spec.attrWord);
  d[279] = char(spec.justification);
  Set16(d, 345, spec.numType);
  if (!spec.name.empty()) {
    d[537] = char(0x80);
    for (size_t k = 0; k < spec.name.size() && k < 40; ++k) Set16(d, 538 + 2 * k, spec.name[k]);
  }
  return {210, 11, d, {}};
}
Token Columns(const std::vector<unsigned>& widths) {
  TableSpec spec;
  spec.widths = widths;
  return TableBegin(spec);
}
TableSpec Columns1() {
  TableSpec spec;
  spec.widths = {100};
  return spec;
}
struct CellSpec {
  unsigned column;
  uint8_t flags = 0, colFlags = 0;
  double value = 0;
  unsigned numType = 0;
  std::string shading = std::string(9, '\0');
};
Token CellBegin(const CellSpec& c) {
  std::string d(1100, '\0');
  d[0] = char(c.flags);
  d[1] = char(c.column);
  d[1033] = char(c.colFlags);
  d.replace(1036, 8, Double(c.value));
  Set16(d, 1044, c.numType);
  d.replace(1047, 9, c.shading);
  return {220, 0, d, {}};
}
Token RowBegin(unsigned height = 0) {
  std::string d(16, '\0');
  Set16(d, 1, height);
  return {220, 1, d, {}};
}
Token Text(const std::u16string& t) { return {0, 0, std::string(16, '\0'), t}; }
Token TableEnd() { return {220, 2, std::string(16, '\0'), {}}; }

struct Result {
  uint16_t init = 0, tokens = 0, finish = 0;
  std::string file;
};

class Driver : public ::testing::Test {
 protected:
  Host host;
  void SetUp() override { fakehost::gHost = &host; }
  void TearDown() override {
    EXPECT_EQ(0, host.allocations) << "every block the driver took is given back";
    fakehost::gHost = nullptr;
  }
  Result Convert(const std::vector<Token>& doc, uint16_t revision = 842) {
    WcvtServices s = fakehost::Services();
    WcvtDriverRecord driver{};
    driver.targetRevision = revision;
    driver.status = 5;
    WcvtConversion c{};
    c.driver = &driver;
    c.services = &s;
    uint32_t out = 0;
    OpenStream(&out, 0, 0);
    c.output = out;
    Result r;
    r.init = WcvtDrvrInitTo(&c);
    if (r.init) return r;
    EXPECT_NE(nullptr, c.state);
    for (const Token& t : doc) {
      std::string data = t.data;
      if (t.code == 0) {
        data.clear();
        for (char16_t ch : t.text) data += W16(ch);
      }
      WcvtToken token{t.code, t.sub, uint16_t(t.text.size()), data.data()};
      c.token = &token;
      if (uint16_t e = driver.tokenHandler(&c)) r.tokens = e;
    }
    r.finish = driver.finishHandler(&c);
    EXPECT_EQ(nullptr, c.state);
    r.file = host.streams[out].bytes;
    CloseStream(&out);
    EXPECT_TRUE(host.streams.empty()) << "the scratch streams are closed";
    return r;
  }
};

struct Record {
  unsigned id;
  std::string body;
};
std::vector<Record> Records(const std::string& file) {
  std::vector<Record> out;
  for (size_t at = 0; at + 4 <= file.size();) {
    const unsigned id = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8;
    const unsigned n = uint8_t(file[at + 2]) | uint8_t(file[at + 3]) << 8;
    out.push_back({id, file.substr(at + 4, n)});
    at += 4 + n;
  }
  return out;
}
std::vector<Record> Cells(const std::string& file) {
  std::vector<Record> out;
  for (const Record& r : Records(file))
    if (r.id >= 12 && r.id <= 15) out.push_back(r);
  return out;
}

std::string Font(unsigned points, unsigned flags) {
  std::string face(32, '\0');
  std::memcpy(&face[0], "Arial", 5);
  return W16(points) + W16(flags) + face;
}
std::string Style(unsigned n, const char* name) { return W16(n) + W16(n) + name + std::string(1, '\0'); }
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += char(v);
  return s;
}
std::string Cell(unsigned col, unsigned row, unsigned attr, const std::string& rest) {
  return Bytes({int(col), 0}) + W16(row) + W16(attr << 3) + rest;
}

// ---- Tests -------------------------------------------------------------------------------------

// Two rows of three columns: the whole file, record by record, for the newer layout.
TEST_F(Driver, TwoRowsThreeColumnsGiveTheGoldenNotebook) {
  Result r = Convert({Columns({100, 100, 100}), RowBegin(250), CellBegin({0}), Text(u"7"), CellBegin({1}),
                      Text(u"abc"), CellBegin({2, 0, 2, 40000}), RowBegin(), CellBegin({1}), Text(u"-3"), TableEnd()});
  ASSERT_EQ(0, r.init);
  ASSERT_EQ(0, r.finish);
  std::string expected = Rec(0, W16(4098)) + Rec(201, W16(1536)) + Rec(6, Bytes({0, 0, 0, 0, 2, 0, 1, 0})) +
                         Rec(207, Font(10, 0)) + Rec(207, Font(18, 1)) + Rec(207, Font(12, 1)) +
                         Rec(230, W16(8) + "TMonth' 'D', 'YYYY" + std::string(1, '\0'));
  const char* styles[11] = {"Normal", "Comma", "Currency", "Percent",  "Fixed",    "Date",
                            "Heading 1", "Heading 2", "Total", "Comma0", "Currency0"};
  for (unsigned k = 0; k < 11; ++k) expected += Rec(208, Style(k + 1, styles[k]));
  // The eleven default attributes and the columns' one, protection bit 0 of byte 6 inverted.
  const int attributes[12][10] = {
      {0x02, 0, 3, 0x30, 1, 0, 0xFF, 1, 0, 0},    {0x52, 0, 3, 0x30, 1, 0, 0x03, 2, 0, 0},
      {0x32, 0, 3, 0x30, 1, 0, 0x03, 3, 0, 0},    {0x42, 0, 3, 0x30, 1, 0, 0x03, 4, 0, 0},
      {0x12, 0, 3, 0x30, 1, 0, 0x03, 5, 0, 0},    {0x78, 0, 3, 0x30, 1, 0, 0x03, 6, 0, 0},
      {0x02, 0, 3, 0x30, 2, 0, 0x11, 7, 0, 0},    {0x02, 0, 3, 0x30, 3, 0, 0x11, 8, 0, 0},
      {0x02, 0, 3, 0x30, 1, 8, 0x21, 9, 0, 0},    {0x50, 0, 3, 0x30, 1, 0, 0x03, 10, 0, 0},
      {0x30, 0, 3, 0x30, 1, 0, 0x03, 11, 0, 0},   {0x02, 0x11, 3, 0x30, 1, 0, 0x96, 1, 0, 0}};
  for (const auto& a : attributes) {
    std::string body;
    for (int b : a) body += char(b);
    expected += Rec(206, body + W16(0));
  }
  expected += Rec(265, Bytes({0})) + Rec(40, W16(576) + W16(576) + W16(480) + W16(480) + W16(720) + W16(720)) +
              Rec(26, W16(4097) + Bytes({0, 0, 0, 0, 2, 0, 1, 0})) + Rec(240, W16(0) + W16(1)) + Rec(251, "");
  // The sheet.
  expected += Rec(202, Bytes({0})) + Rec(36, Bytes({0})) + Rec(210, W16(240)) + Rec(214, W16(0) + W16(0x812C)) +
              Rec(214, W16(1) + W16(240));
  for (unsigned c = 0; c < 3; ++c) expected += Rec(216, W16(c) + W16(0x8078));
  expected += Rec(150, W16(0) + W16(0) + W16(0) + W16(1) + W16(0) + W16(1) + W16(2) + W16(0) + W16(0));
  for (unsigned c = 0; c < 3; ++c) expected += Rec(231, W16(c) + W16(12));
  expected += Rec(13, Cell(0, 0, 12, W16(7))) + Rec(15, Cell(1, 0, 12, std::string(1, '\0') + "abc" + '\0')) +
              Rec(13, Cell(1, 1, 12, W16(0xFFFD))) + Rec(14, Cell(2, 0, 12, Double(40000))) + Rec(203, Bytes({0})) +
              Rec(1, "");
  EXPECT_EQ(expected, r.file);
  EXPECT_EQ((std::vector<int16_t>{-1, 5}), host.statuses);
}

// The older layout: begin record 4097, 201 holding 1, attributes of 8 bytes with only the
// horizontal alignment in byte 1, and labels prefixed by their alignment.
TEST_F(Driver, OlderRevisionWritesTheOlderLayout) {
  Result r = Convert({Columns({100}), RowBegin(), CellBegin({0}), Text(u"x"), TableEnd()}, 841);
  ASSERT_EQ(0, r.finish);
  const std::vector<Record> recs = Records(r.file);
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(W16(4097), recs[0].body);
  EXPECT_EQ(W16(1), recs[1].body);
  unsigned attributes = 0;
  for (const Record& rec : recs)
    if (rec.id == 206) {
      EXPECT_EQ(8u, rec.body.size());
      ++attributes;
    }
  EXPECT_EQ(12u, attributes);
  const std::vector<Record> cells = Cells(r.file);
  ASSERT_EQ(1u, cells.size());
  EXPECT_EQ(Cell(0, 0, 12, "'x" + std::string(1, '\0')), cells[0].body);
}

// What a cell becomes: host numbers, texts that read as numbers, labels and blanks.
TEST_F(Driver, CellsBecomeNumbersLabelsOrNothing) {
  struct Case {
    const char* what;
    CellSpec cell;
    std::u16string text;
    unsigned id;  // 0: no record
    std::string value;
  } cases[] = {
      {"host value over text", {0, 0, 2, 1.5}, u"abc", 14, Double(1.5)},
      {"host value, no text", {0, 0, 2, -3}, u"", 13, W16(0xFFFD)},
      {"1.234,5", {0}, u"1.234,5", 14, Double(1234.5)},
      {"12", {0}, u"12", 13, W16(12)},
      {"12x", {0}, u"12x", 15, std::string(1, '\0') + "12x" + '\0'},
      {"digits kept as text", {0, 0x10}, u"42", 15, std::string(1, '\0') + "42" + '\0'},
      {"exponent", {0}, u"-2,5e5", 14, Double(-250000)},
      {"exponent to a 16-bit value", {0}, u"-2,5e3", 13, W16(WORD16(-2500))},
      {"exponent without digits", {0}, u"3e", 15, std::string(1, '\0') + "3e" + '\0'},
      {"40000", {0}, u"40000", 14, Double(40000)},
      {"empty", {0}, u"", 0, ""},
      {"empty but shaded", {0, 0, 8}, u"", 12, ""},
  };
  for (const Case& c : cases) {
    Result r = Convert({Columns({100}), RowBegin(), CellBegin(c.cell), Text(c.text), TableEnd()});
    ASSERT_EQ(0, r.finish) << c.what;
    const std::vector<Record> cells = Cells(r.file);
    if (!c.id) {
      EXPECT_TRUE(cells.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(1u, cells.size()) << c.what;
    EXPECT_EQ(c.id, cells[0].id) << c.what;
    EXPECT_EQ(c.value, cells[0].body.substr(6)) << c.what;
  }
}

// The attribute entry (as written, record 206) of a notebook's first cell.
std::string FirstCellAttribute(const std::string& file) {
  std::vector<std::string> attributes;
  for (const Record& rec : Records(file))
    if (rec.id == 206) attributes.push_back(rec.body);
  const std::vector<Record> cells = Cells(file);
  if (cells.empty()) return "";
  const unsigned number = (uint8_t(cells[0].body[4]) | uint8_t(cells[0].body[5]) << 8) >> 3;
  return number >= 1 && number <= attributes.size() ? attributes[number - 1] : "";
}

// Attributes of a cell: what the cell does not give comes from its column; colours, dates,
// shading; the older layout keeps only the horizontal alignment.
TEST_F(Driver, CellAttributesFollowCellColumnAndFont) {
  Token red{209, 0, Bytes({255, 0, 0}) + std::string(13, '\0'), {}};
  Token blue{209, 0, Bytes({0, 0, 255}) + std::string(13, '\0'), {}};
  Token colourBit{195, 0, Bytes({10}), {}};
  TableSpec column{{100}, u"", 0, 0x1000, 2, 0x0102};
  struct Case {
    const char* what;
    std::vector<Token> before;
    TableSpec table;
    CellSpec cell;
    uint16_t revision;
    std::map<unsigned, int> bytes;  // byte index and value of the attribute entry
    std::string value;              // the cell record's value, when it matters
  } cases[] = {
      // Justification 2, number kind 1 with decimals 2, bold: format 0x12, byte 1 vertical 16 | 2,
      // style 5, font 4 (Arial 10 bold after the three defaults).
      {"from the column", {}, column, {0}, 842, {{0, 0x12}, {1, 0x12}, {4, 4}, {7, 5}}, ""},
      {"older layout", {}, column, {0}, 841, {{0, 0x12}, {1, 0x02}}, ""},
      {"red text", {red}, Columns1(), {0}, 842, {{3, 0x40}}, ""},
      {"colour bit over blue", {blue, colourBit}, Columns1(), {0}, 842, {{3, 0x40}}, ""},
      {"blue text", {blue}, Columns1(), {0}, 842, {{3, 0x60}}, ""},
      {"date of 60 and more, one day on", {}, Columns1(), {0, 0, 3, 60, 0x0801}, 842, {{0, 0x08}}, W16(61)},
      {"date without a whole part", {}, Columns1(), {0, 0, 3, 0.5, 0x0801}, 842, {{0, 0x0C}}, Double(0.5)},
      {"red shading", {}, Columns1(), {0, 0, 8, 0, 0, Bytes({255, 0, 0, 100, 255, 255, 255, 0, 0})}, 842,
       {{2, 0x44}, {3, 0x31}, {6, 0x9E}}, ""},
  };
  for (const Case& c : cases) {
    std::vector<Token> doc = c.before;
    doc.push_back(TableBegin(c.table));
    doc.push_back(RowBegin());
    doc.push_back(CellBegin(c.cell));
    if (c.cell.colFlags != 8 && !(c.cell.colFlags & 2)) doc.push_back(Text(u"x"));
    doc.push_back(TableEnd());
    Result r = Convert(doc, c.revision);
    ASSERT_EQ(0, r.finish) << c.what;
    const std::string a = FirstCellAttribute(r.file);
    ASSERT_FALSE(a.empty()) << c.what;
    for (const auto& [at, value] : c.bytes) EXPECT_EQ(value, int(uint8_t(a[at]))) << c.what << " byte " << at;
    if (!c.value.empty()) {
      EXPECT_EQ(c.value, Cells(r.file)[0].body.substr(6)) << c.what;
    }
  }
}

// Table names: cut to 15 bytes and a zero byte, characters above 126 through the host's
// conversion (two-byte results high byte first); an unnamed table after a named one has none.
TEST_F(Driver, SheetNamesAreCutAndConverted) {
  TableSpec named{{100}, u"A very long table name", 0}, euro{{100}, u"\u20ACx", 0}, plain{{100}, u"", 0};
  Result r = Convert({TableBegin(named), RowBegin(), CellBegin({0}), Text(u"1"), TableEnd(), TableBegin(euro),
                      RowBegin(), CellBegin({0}), Text(u"2"), TableEnd(), TableBegin(plain), RowBegin(),
                      CellBegin({0}), Text(u"3"), TableEnd()});
  ASSERT_EQ(0, r.finish);
  std::vector<std::string> names;
  unsigned sheets = 0;
  for (const Record& rec : Records(r.file)) {
    if (rec.id == 202) ++sheets;
    if (rec.id == 204) names.push_back(rec.body);
  }
  EXPECT_EQ(3u, sheets);
  EXPECT_EQ((std::vector<std::string>{std::string("A very long tab") + '\0', Bytes({0x80, 0x81, 'x', 0})}), names);
}

// A page break in a table is a row of its own with the label "::" (prefix '|') in column 0;
// text outside tables leaves nothing, header and footer are captured before the first table.
TEST_F(Driver, PageBreaksHeadersAndTextOutsideTables) {
  Token pageBreak{221, 3, std::string(16, '\0'), {}};
  Token header{213, 0, "", {}}, footer{213, 2, "", {}};
  Result r = Convert({Text(u"loose"), header, Text(u"Top"), header, footer, Text(u"Foot"), footer,
                      Columns({100}), RowBegin(), CellBegin({0}), Text(u"a"), pageBreak, CellBegin({0}),
                      Text(u"b"), TableEnd(), Text(u"after")});
  ASSERT_EQ(0, r.finish);
  const std::vector<Record> cells = Cells(r.file);
  ASSERT_EQ(3u, cells.size());
  EXPECT_EQ(std::string(1, '\0') + "a" + '\0', cells[0].body.substr(6));
  EXPECT_EQ("|::" + std::string(1, '\0'), cells[1].body.substr(6));
  EXPECT_EQ(std::string(1, '\0') + "b" + '\0', cells[2].body.substr(6));
  EXPECT_EQ((std::vector<unsigned>{0, 1, 2}),
            (std::vector<unsigned>{unsigned(uint8_t(cells[0].body[2])), unsigned(uint8_t(cells[1].body[2])),
                                   unsigned(uint8_t(cells[2].body[2]))}));
  std::map<unsigned, std::string> texts;
  for (const Record& rec : Records(r.file))
    if (rec.id == 38 || rec.id == 37 || rec.id == 252) texts[rec.id] = rec.body;
  EXPECT_EQ("Top" + std::string(1, '\0'), texts[38]);
  EXPECT_EQ("Foot" + std::string(1, '\0'), texts[37]);
  EXPECT_EQ(Font(10, 0), texts[252]);
  EXPECT_EQ(std::string::npos, r.file.find("loose"));
  EXPECT_EQ(std::string::npos, r.file.find("after"));
}

// Heading rows of the first table: record 248 ends at row H - 1, record 26 starts at row H.
TEST_F(Driver, HeadingRowsSplitTheBlocks) {
  for (unsigned heading : {0u, 2u}) {
    TableSpec spec{{100, 100}, u"", heading};
    Result r = Convert({TableBegin(spec), RowBegin(), CellBegin({0}), Text(u"h"), RowBegin(), CellBegin({1}),
                        Text(u"1"), RowBegin(), CellBegin({1}), Text(u"2"), TableEnd()});
    ASSERT_EQ(0, r.finish);
    std::map<unsigned, std::string> blocks;
    for (const Record& rec : Records(r.file))
      if (rec.id == 248 || rec.id == 26) blocks[rec.id] = rec.body;
    if (heading) {
      EXPECT_EQ(W16(4097) + W16(0) + W16(0) + W16(0) + W16(1), blocks[248]);
    } else {
      EXPECT_EQ(0u, blocks.count(248));
    }
    EXPECT_EQ(W16(4097) + Bytes({0, 0}) + W16(heading) + Bytes({1, 0}) + W16(2), blocks[26]);
  }
}

// Cells at column 64 and beyond have no column record and are passed over; two cells with the
// same attributes share one number, a bold cell gets an attribute of its own.
TEST_F(Driver, FarColumnsAreIgnoredAndAttributesShared) {
  Token bold{195, 0, std::string(1, char(12)), {}};
  Result r = Convert({Columns({100, 100}), RowBegin(), CellBegin({0}), Text(u"a"), CellBegin({64}), Text(u"far"),
                      CellBegin({1}), Text(u"b"), RowBegin(), bold, CellBegin({0}), Text(u"c"), TableEnd()});
  ASSERT_EQ(0, r.finish);
  const std::vector<Record> cells = Cells(r.file);
  ASSERT_EQ(3u, cells.size());
  EXPECT_EQ(std::string::npos, r.file.find("far"));
  auto attr = [](const Record& c) { return (uint8_t(c.body[4]) | uint8_t(c.body[5]) << 8) >> 3; };
  EXPECT_EQ(12, attr(cells[0]));  // a (column 0, row 0)
  EXPECT_EQ(13, attr(cells[1]));  // c (column 0, row 1), bold
  EXPECT_EQ(12, attr(cells[2]));  // b (column 1)
  unsigned fonts = 0;
  for (const Record& rec : Records(r.file)) {
    if (rec.id != 207) continue;
    if (++fonts == 4) {
      EXPECT_EQ(Font(10, 1), rec.body);
    }
  }
  EXPECT_EQ(4u, fonts);
}

// The font list holds 255 fonts: cells in fonts beyond them take font 1.
TEST_F(Driver, AFullFontListGivesTheFirstFont) {
  std::vector<Token> doc = {Columns({100})};
  for (unsigned k = 0; k < 300; ++k) {
    std::string font(200, '\0');
    Set16(font, 21, 50 * (20 + k));  // 20 points and up
    font.replace(156, 5, "Arial");
    doc.push_back({209, 1, font, {}});
    doc.push_back(RowBegin());
    doc.push_back(CellBegin({0}));
    doc.push_back(Text(u"x"));
  }
  doc.push_back(TableEnd());
  Result r = Convert(doc);
  ASSERT_EQ(0, r.finish);
  std::vector<std::string> attributes;
  unsigned fonts = 0;
  for (const Record& rec : Records(r.file)) {
    fonts += rec.id == 207;
    if (rec.id == 206) attributes.push_back(rec.body);
  }
  EXPECT_EQ(255u, fonts);
  const std::vector<Record> cells = Cells(r.file);
  ASSERT_EQ(300u, cells.size());
  auto fontOf = [&](const Record& c) {
    const unsigned number = (uint8_t(c.body[4]) | uint8_t(c.body[5]) << 8) >> 3;
    return int(uint8_t(attributes.at(number - 1)[4]));
  };
  EXPECT_EQ(4, fontOf(cells[0]));
  EXPECT_EQ(255, fontOf(cells[251]));
  EXPECT_EQ(1, fontOf(cells[252]));
  EXPECT_EQ(1, fontOf(cells[299]));
}

// Without a table nothing is written and the result is 33312; a failing write keeps its
// result, ends the file there and still gives every block back.
TEST_F(Driver, NoTableAndFailingWrites) {
  Result none = Convert({Text(u"only text")});
  EXPECT_EQ(kWcvtNothingToConvert, none.finish);
  EXPECT_TRUE(none.file.empty());
  host.failWritesAfter = 40;
  Result broken = Convert({Columns({100}), RowBegin(), CellBegin({0}), Text(u"1"), TableEnd()});
  EXPECT_EQ(7, broken.finish);
}

// Suppressed tokens are not read: a table between two toggles of suppression bit 1 is lost.
TEST_F(Driver, SuppressedTokensAreIgnored) {
  Token toggle{218, 1, std::string(4, '\0'), {}};
  Result r = Convert({toggle, Columns({100}), RowBegin(), CellBegin({0}), Text(u"1"), TableEnd(), toggle});
  EXPECT_EQ(kWcvtNothingToConvert, r.finish);
}

// A table inside a table adds no sheet and its tokens are not read; the outer table goes on
// after its end. A table of more rows than the row list holds keeps its first 8,191.
TEST_F(Driver, InnerTablesAndTheRowLimit) {
  Result nested = Convert({Columns({100}), RowBegin(), CellBegin({0}), Text(u"out"), Columns({100}), RowBegin(),
                           CellBegin({0}), Text(u"in"), TableEnd(), RowBegin(), CellBegin({0}), Text(u"on"),
                           TableEnd()});
  ASSERT_EQ(0, nested.finish);
  std::vector<std::string> texts;
  for (const Record& c : Cells(nested.file)) texts.push_back(c.body.substr(7, c.body.size() - 8));
  EXPECT_EQ((std::vector<std::string>{"out", "on"}), texts);
  std::vector<Token> doc = {Columns({100})};
  for (int row = 0; row < 8192; ++row) {
    doc.push_back(RowBegin());
    doc.push_back(CellBegin({0}));
    doc.push_back(Text(u"7"));
  }
  doc.push_back(TableEnd());
  Result many = Convert(doc);
  ASSERT_EQ(0, many.finish);
  unsigned heights = 0, cells = 0;
  std::string extents;
  for (const Record& rec : Records(many.file)) {
    heights += rec.id == 214;
    cells += rec.id == 13;
    if (rec.id == 6) extents = rec.body;
  }
  EXPECT_EQ(8191u, heights);
  EXPECT_EQ(8191u, cells);
  EXPECT_EQ(Bytes({0, 0, 0, 0, 0, 0}) + W16(8190), extents);
}

// The driver's notebook reads back through the notebook conversion with the same cells.
TEST_F(Driver, NotebookReadsBackWithTheSameCells) {
  Result r = Convert({Columns({100, 100, 100}), RowBegin(), CellBegin({0}), Text(u"Name"), CellBegin({1}),
                      Text(u"Count"), CellBegin({2}), Text(u"Price"), RowBegin(), CellBegin({0}), Text(u"pen"),
                      CellBegin({1}), Text(u"12"), CellBegin({2, 0, 2, 1.25}), RowBegin(), CellBegin({0}),
                      Text(u"ink"), CellBegin({1}), Text(u"40000"), CellBegin({2}), Text(u"3,5"), TableEnd()});
  ASSERT_EQ(0, r.finish);
  sklk::CellGrid grid;
  grid.range.lastRow = 2;
  grid.range.lastCol = 2;
  ASSERT_EQ(0, sklk::NotebookCells(r.file, grid));
  EXPECT_EQ("\"Name\",\"Count\",\"Price\"\r\n\"pen\",12,1.25\r\n\"ink\",40000,3.5\r\n", grid.Lines(','));
}

}  // namespace
