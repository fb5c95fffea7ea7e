// RTF in and out: what the reader inserts and refuses, the runs and rulers it makes, a file
// written by a word processor, the writer's lines and escapes, and round trips.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/richtext.h"
#include "win32/textconv.h"

namespace rtf_test {

int LoadRtf(RichTextStore* s, const std::string& bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* st = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY));
  st->sourceSize = LONG(bytes.size());
  int rc = esLoad(s, st, 6, -1, 0, nullptr);
  bioClose(st, nullptr);
  GlobalFree(memory);
  return rc;
}

std::string SaveRtf(RichTextStore* s) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  EXPECT_EQ(0, bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(0, esSave(s, st, 6, 0, nullptr));
  LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(size, '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}

std::string Text(RichTextStore* s) {
  std::string out(esTextSize(s), '\0');
  esGetText(s, 0, out.data(), int32_t(out.size()));
  return out;
}

bool Bold(RichTextStore* s, int32_t p) { return fonGetAttributes(esFontAt(s, p)) & FONATTR_BOLD; }

int gBreakAfter = -1;
int BreakHit() { return gBreakAfter >= 0 && gBreakAfter-- == 0; }
void ClearBreak() { gBreakAfter = -1; }

class Rtf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    ASSERT_EQ(0, esInitStore(&s, nullptr));
  }
  void TearDown() override {
    esFreeStore(&s);
    esShutdown();
    fonDeinitFonts(nullptr);
  }
  void Fresh() {
    esFreeStore(&s);
    ASSERT_EQ(0, esInitStore(&s, nullptr));
  }
  RichTextStore s{};
};

TEST_F(Rtf, ReaderInsertsTextAndSkipsWhatItDoesNotShow) {
  struct Case {
    const char* rtf;
    int rc;
    std::string text;
  } cases[] = {
      {"{\\rtf1\\ansi Hello \\b world\\b0 !}", 0, "Hello world!"},
      {"{\\rtf1\\mac Hello}", ESERR_RTFHEADER, ""},
      {"plain text", ESERR_RTFHEADER, ""},
      {"{\\rtf1\\ansi{\\*\\generator x;}{\\info{\\title t}}A}", 0, "A"},
      {"{\\rtf1\\ansi a{\\v hidden}b}", 0, "ab"},
      {"{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading;}}X}", 0, "X"},
      {"{\\rtf1\\ansi caf\\'e9\\par x\\tab y\\~z\\{\\}\\\\}", 0, "caf\xE9\r\nx\ty z{}\\"},
      {"{\\rtf1\\ansi\\unknownword12 a\\u8217\\'92b}", 0,
       "a\x92"
       "b"},
      // One closing brace too many: nothing stays.
      {"{\\rtf1\\ansi abc}}", ESERR_INTERNAL, ""},
      {"{\\rtf1\\ansi{\\fonttbl\\par}x}", ESERR_INTERNAL, ""},
      // A damaged end: the input stops where it stops.
      {"{\\rtf1\\ansi abc\\", 0, "abc"},
      {"{\\rtf1\\ansi{{{{{{{{{{{{{{{{{{{{{{{{\\b x}", 0, "x"},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(c.rc, LoadRtf(&s, c.rtf)) << c.rtf;
    EXPECT_EQ(c.text, Text(&s)) << c.rtf;
  }
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s, "{\\rtf1\\ansi Hello \\b world\\b0 !}"));
  EXPECT_FALSE(Bold(&s, 0));
  EXPECT_TRUE(Bold(&s, 6));
  EXPECT_TRUE(Bold(&s, 10));
  EXPECT_FALSE(Bold(&s, 11));
  EXPECT_EQ(3, esRunCount(&s, RL_FONT));
}

// Headers and font tables as word processors write them: words before the character set, none
// at all, theme fonts in the font table; a character set other than ANSI is refused.
TEST_F(Rtf, HeadersAndFontTablesOfOtherPrograms) {
  struct Case {
    const char* rtf;
    int rc;
    std::string text;
  } cases[] = {
      {"{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0{\\fonttbl{\\f0\\froman Times;}}A}", 0, "A"},
      {"{\\rtf1\\fbidis\\ansi\\deff0 B}", 0, "B"},
      {"{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}C}", 0, "C"},
      {"{\\rtf1 D}", 0, "D"},
      {"{\\rtf1\\ansi{\\fonttbl{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
       "Times New Roman;}{\\fhiminor\\f31506 Calibri;}{\\f1\\fswiss Arial;}}E}",
       0, "E"},
      {"{\\rtf1\\ansi{\\fonttbl{\\*\\fname x;}{\\f0 Arial;}}F}", 0, "F"},
      {"{\\rtf1\\adeflang1025\\mac x}", ESERR_RTFHEADER, ""},
      {"{\\rtf1\\deff0\\pc x}", ESERR_RTFHEADER, ""},
      {"{\\rtf1\\pca x}", ESERR_RTFHEADER, ""},
      {"{\\ansi\\rtf1 x}", ESERR_RTFHEADER, ""},
      // Past the header the word is one the reader does not know.
      {"{\\rtf1\\ansi x\\mac y}", 0, "xy"},
      // Text or a word that means text where an entry's number belongs still fails.
      {"{\\rtf1\\ansi{\\fonttbl{\\fnew Arial;}}x}", ESERR_INTERNAL, ""},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(c.rc, LoadRtf(&s, c.rtf)) << c.rtf;
    EXPECT_EQ(c.text, Text(&s)) << c.rtf;
  }
  // The theme fonts take no place: font 1 is Arial.
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s, std::string("{\\rtf1\\ansi{\\fonttbl{\\flomajor\\f31500 Times New Roman;}{\\f1\\fswiss Arial;}}"
                                       "\\f1 x}")));
  EXPECT_STREQ("Arial", fonGetFaceName(esFontAt(&s, 0)));
}

// Only the one space right after a control word is its delimiter: a line break or a brace ends
// the word too, and a space after them is text; a control symbol takes no delimiter.
TEST_F(Rtf, ControlWordDelimiters) {
  struct Case {
    const char* rtf;
    std::string text;
  } cases[] = {
      {"{\\rtf1\\ansi a{\\b\\loch\nbold}{\\loch\n text}}", "abold text"},
      {"{\\rtf1\\ansi a\\b\r\n c}", "a c"},
      {"{\\rtf1\\ansi a\\b{ c}}", "a c"},
      {"{\\rtf1\\ansi a{\\b b} c}", "ab c"},
      {"{\\rtf1\\ansi a\\b0 c}", "ac"},
      {"{\\rtf1\\ansi a\\b  c}", "a c"},
      {"{\\rtf1\\ansi a\\fs-12 c}", "ac"},
      {"{\\rtf1\\ansi a\\~ b\\'e9 c\\{ d}", "a  b\xE9 c{ d"},
      {"{\\rtf1\\ansi\\uc1 a\\u233 ? b}", "a\xE9 b"},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(0, LoadRtf(&s, c.rtf)) << c.rtf;
    EXPECT_EQ(c.text, Text(&s)) << c.rtf;
  }
}

// A font number the table does not keep (40 and above) falls back for its face alone.
TEST_F(Rtf, AFontPastTheTableKeepsItsSizeAndAttributes) {
  ASSERT_EQ(0, LoadRtf(&s, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f44\\froman Times New Roman;}}"
                           "a\\f44\\fs36\\b\\i b\\b0 c}"));
  EXPECT_EQ("abc", Text(&s));
  EXPECT_EQ(12, fonGetPointSize(esFontAt(&s, 0)));
  FontId b = esFontAt(&s, 1), c = esFontAt(&s, 2);
  EXPECT_EQ(18, fonGetPointSize(b));
  EXPECT_EQ(FONATTR_BOLD | FONATTR_ITALIC, fonGetAttributes(b) & (FONATTR_BOLD | FONATTR_ITALIC));
  EXPECT_EQ(18, fonGetPointSize(c));
  EXPECT_EQ(FONATTR_ITALIC, fonGetAttributes(c) & (FONATTR_BOLD | FONATTR_ITALIC));
}

// Words that other programs write around the writer's subset: line breaks, Unicode characters
// with their stand-ins, typographic characters, field results and destinations without text.
TEST_F(Rtf, ReaderTakesTheWordsOfOtherPrograms) {
  struct Case {
    const char* rtf;
    std::string text;
  } cases[] = {
      {"{\\rtf1\\ansi a\\line b\\\r\nc}", "a\r\nb\r\nc"},
      // A character of the set replaces its stand-ins; one it lacks keeps them.
      {"{\\rtf1\\ansi\\uc1 caf\\u233e \\u8364?!}", "caf\xE9 \x80!"},
      {"{\\rtf1\\ansi\\uc2 \\u233\\'e9\\'e9x\\u20013??y}", "\xE9x??y"},
      {"{\\rtf1\\ansi{\\uc0 \\u233}\\u233\\'3fz\\u-3913?}", "\xE9\xE9z?"},
      // The stand-ins end with their group.
      {"{\\rtf1\\ansi{\\u233}ab}", "\xE9"
       "ab"},
      {"{\\rtf1\\ansi a\\emdash b\\endash c\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
       "a\x97"
       "b\x96"
       "c\x95\x91\x92\x93\x94"},
      {"{\\rtf1\\ansi A{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt shown}}B}", "AshownB"},
      {"{\\rtf1\\ansi{\\object\\objemb{\\*\\objclass P}{\\*\\objdata 0102}{\\result{R}}}x"
       "{\\listtable{\\list{\\listlevel{\\leveltext 1;}}}}y{\\revtbl{Unknown;}}z}",
       "xyz"},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(0, LoadRtf(&s, c.rtf)) << c.rtf;
    EXPECT_EQ(c.text, Text(&s)) << c.rtf;
  }
  // A tab definition ends at a line break as at a paragraph end.
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s, "{\\rtf1\\ansi\\pard\\tqr\\line\\tx720 a}"));
  RulerRecord r{};
  ruGetRuler(esRulerAt(&s, 2), &r);
  ASSERT_NE(nullptr, r.tabs);
  ASSERT_EQ(1, r.tabs->count);
  EXPECT_EQ(TAB_LEFT, r.tabs->stops[0].kind);
  EXPECT_EQ(720, r.tabs->stops[0].position);
}

TEST_F(Rtf, ColoursUnderlinesAndParagraphSettings) {
  ASSERT_EQ(0, LoadRtf(&s,
                       "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1 r\\cf0 k\\cf9 z\\cf1\\ul u\\ulw w"
                       "\\ulnone\\uldb d}"));
  EXPECT_EQ("rkzuwd", Text(&s));
  EXPECT_EQ(RGB(255, 0, 0), esColourAt(&s, 0));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), esColourAt(&s, 1));
  EXPECT_EQ(0u, esColourAt(&s, 2));
  for (int p : {3, 4, 5}) EXPECT_TRUE(fonGetAttributes(esFontAt(&s, p)) & FONATTR_UNDERLINE) << p;

  struct Spacing {
    const char* word;
    int code;
  } spacing[] = {{"\\sl360", 1}, {"\\sl-480", 2}, {"\\sl240", 0}, {"\\sl2000", 7}};
  for (const Spacing& c : spacing) {
    Fresh();
    ASSERT_EQ(0, LoadRtf(&s, std::string("{\\rtf1\\ansi\\pard") + c.word + " x\\par}"));
    RulerRecord r{};
    ruGetRuler(esRulerAt(&s, 0), &r);
    EXPECT_EQ(c.code, r.para.spacing) << c.word;
  }
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s,
                       "{\\rtf1\\ansi\\pard\\qc\\li720\\fi-360\\ri144\\tqr\\tldot\\tx2880 a\\tab b\\par"
                       "\\pard\\tqr\\par c}"));
  EXPECT_EQ("a\tb\r\n\r\nc", Text(&s));
  RulerRecord r{};
  ruGetRuler(esRulerAt(&s, 0), &r);
  EXPECT_EQ(1, r.para.alignment);
  EXPECT_EQ(720, r.para.leftIndent);
  EXPECT_EQ(360, r.para.firstLine);
  EXPECT_EQ(144, r.para.rightIndent);
  ASSERT_NE(nullptr, r.tabs);
  ASSERT_EQ(1, r.tabs->count);
  EXPECT_EQ(TAB_RIGHT | (2 << 5), r.tabs->stops[0].kind);
  EXPECT_EQ(2880, r.tabs->stops[0].position);
  ruGetRuler(esRulerAt(&s, 5), &r);
  EXPECT_EQ(nullptr, r.tabs);  // tqr followed by par adds no stop
}

int Alignment(RichTextStore* s, int32_t p) {
  RulerRecord r{};
  ruGetRuler(esRulerAt(s, p), &r);
  return r.para.alignment;
}

// The words of a text, split at white space.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Paragraphs centred, left and right, with bold runs inside one paragraph and across the end
// of another, come back from a save with their alignment and runs; another reader of RTF
// finds the same words in the file.
TEST_F(Rtf, AlignmentAndRunsComeBackFromASave) {
  const std::string text = "Centred bold words\r\nLeft plain words\r\nRight words here";
  ASSERT_EQ(0, esInsertText(&s, text.data(), int32_t(text.size()), 0));
  esSetSelecting(&s, 0);
  const int32_t second = int32_t(text.find("Left")), third = int32_t(text.find("Right"));
  struct Para {
    int32_t at;
    int alignment;
  } paras[] = {{0, 1}, {second, 0}, {third, 2}};
  for (const Para& p : paras) {
    RulerRecord r{};
    uint32_t h = 0;
    ruDefaultRuler(&h);
    ruGetRuler(h, &r);
    r.tabs = nullptr;
    r.para.alignment = uint8_t(p.alignment);
    ASSERT_EQ(0, ruInsert(&r, &h));
    esMoveCaretTo(&s, 0, p.at);
    ASSERT_EQ(0, esSetRuler(&s, h, 0));
  }
  FontId bold = fonPutAttributes(esFontAt(&s, 0), FONATTR_BOLD | FONATTR_ADD);
  const int32_t runs[][2] = {{8, 12}, {int32_t(text.find("words", second)), third + 5}};
  for (const auto& run : runs) {
    esMoveCaretTo(&s, 0, run[0]);
    esMoveCaretTo(&s, 1, run[1]);
    ASSERT_EQ(0, esSetFont(&s, bold, 0));
    esSetSelecting(&s, 0);
  }
  ASSERT_EQ(1, Alignment(&s, 0));
  ASSERT_EQ(2, Alignment(&s, third));
  ASSERT_TRUE(Bold(&s, third));
  std::string rtf = SaveRtf(&s);

  RichTextStore back{};
  ASSERT_EQ(0, esInitStore(&back, nullptr));
  ASSERT_EQ(0, LoadRtf(&back, rtf));
  ASSERT_EQ(text, Text(&back));
  for (int32_t p = 0; p < int32_t(text.size()); ++p) {
    EXPECT_EQ(Alignment(&s, p), Alignment(&back, p)) << p << "\n" << rtf;
    EXPECT_EQ(Bold(&s, p), Bold(&back, p)) << p << "\n" << rtf;
  }
  esFreeStore(&back);

  if (std::system("command -v pandoc > /dev/null 2>&1") != 0) GTEST_SKIP() << "pandoc is not installed";
  const std::string file = ::testing::TempDir() + "rtf_roundtrip.rtf", plain = file + ".txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << rtf;
  }
  ASSERT_EQ(0, std::system(("pandoc -f rtf -t plain '" + file + "' -o '" + plain + "'").c_str()));
  std::ifstream in(plain);
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(Words(text), Words(read.str())) << read.str();
}

TEST_F(Rtf, UserBreakAnswersItsCodeAndLeavesTheStore) {
  std::string big = "{\\rtf1\\ansi ";
  while (big.size() < 20000) big += "some words \\b bold\\b0 ";
  big += "}";
  esTypeChar(&s, 0, 'k');
  RichTextBreakHooks hooks{BreakHit, ClearBreak};
  esSetBreakHooks(&hooks);
  gBreakAfter = 2;
  EXPECT_EQ(ESERR_BREAK, LoadRtf(&s, big));
  EXPECT_EQ("k", Text(&s));
  EXPECT_EQ(1, esRunCount(&s, RL_FONT));
  esSetBreakHooks(nullptr);
}

TEST_F(Rtf, AFileWrittenByAWordProcessorReadsWithItsFontsColoursAndTabs) {
  std::ifstream in(RT_TEST_DATA "/wordproc.rtf", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream buf;
  buf << in.rdbuf();
  ASSERT_EQ(0, LoadRtf(&s, buf.str()));
  std::string t = Text(&s);
  size_t code = t.find("code");
  size_t red = t.find("red"), blue = t.find("blue"), item = t.find("Item");
  ASSERT_NE(std::string::npos, code);
  ASSERT_NE(std::string::npos, red);
  ASSERT_NE(std::string::npos, item);
  // The font services give the standard faces their usual names.
  EXPECT_STREQ("Arial", fonGetFaceName(esFontAt(&s, 0)));
  EXPECT_STREQ("Courier New", fonGetFaceName(esFontAt(&s, int32_t(code))));
  EXPECT_TRUE(fonGetAttributes(esFontAt(&s, int32_t(t.find("strong")))) & FONATTR_BOLD);
  EXPECT_TRUE(fonGetAttributes(esFontAt(&s, int32_t(t.find("emphasis")))) & FONATTR_ITALIC);
  EXPECT_EQ(RGB(255, 0, 0), esColourAt(&s, int32_t(red)));
  EXPECT_EQ(RGB(0, 0, 255), esColourAt(&s, int32_t(blue)));
  EXPECT_NE(RGB(255, 0, 0), esColourAt(&s, int32_t(red) + 4));
  // Table cells come in as tabs after their paragraphs.
  EXPECT_EQ("Item\r\n\tCount\r\n\t", t.substr(item, 15));
  EXPECT_NE(std::string::npos, t.find("pens\r\n\t12"));
}

TEST_F(Rtf, WriterLinesEscapesAndRoundTrips) {
  std::string letters(200, 'a');
  std::string text = "caf\xE9 {x}\\ " + letters + "\r\nsecond\tcol";
  ASSERT_EQ(0, esInsertText(&s, text.data(), int32_t(text.size()), 0));
  FontId bold = fonPutAttributes(esFontAt(&s, 0), FONATTR_BOLD | FONATTR_ADD);
  esMoveCaretTo(&s, 0, 0);
  esMoveCaretTo(&s, 1, 4);
  ASSERT_EQ(0, esSetFont(&s, bold, 0));
  esSetSelecting(&s, 0);
  std::string rtf = SaveRtf(&s);
  EXPECT_EQ(int32_t(rtf.size()), esSavedSize(&s, 6));
  size_t start = 0;
  while (start < rtf.size()) {
    size_t end = rtf.find("\r\n", start);
    if (end == std::string::npos) end = rtf.size();
    EXPECT_LE(end - start, 80u);
    start = end + 2;
  }
  EXPECT_NE(std::string::npos, rtf.find("\\'E9"));
  EXPECT_NE(std::string::npos, rtf.find("\\{x\\}\\\\"));
  EXPECT_EQ(0u, rtf.find("{\\rtf1\\ansi\\deff0{\\fonttbl"));
  RichTextStore back{};
  ASSERT_EQ(0, esInitStore(&back, nullptr));
  ASSERT_EQ(0, LoadRtf(&back, rtf));
  EXPECT_EQ(text, Text(&back));
  EXPECT_TRUE(Bold(&back, 0));
  EXPECT_FALSE(Bold(&back, 5));
  EXPECT_EQ(esFontAt(&s, 10) == esFontAt(&s, 0), esFontAt(&back, 10) == esFontAt(&back, 0));
  esFreeStore(&back);
  // A text that ends with a tab writes it as its last control word; text after a control
  // word that starts with a space gets a second one.
  Fresh();
  ASSERT_EQ(0, esInsertText(&s, "x\t", 2, 0));
  std::string tab = SaveRtf(&s);
  EXPECT_NE(std::string::npos, tab.find("x\\tab}"));
  Fresh();
  ASSERT_EQ(0, esInsertText(&s, " lead", 5, 0));
  EXPECT_NE(std::string::npos, SaveRtf(&s).find("  lead"));
  // Texts whose first byte a reader would take into the control word before it, or swallow
  // after a line break, read back unchanged.
  std::string longWords;
  for (int i = 0; i < 30; ++i) longWords += "ab,  ";
  for (const std::string& t : {std::string("x\t-1 and -y"), std::string("x\t 1"), "\xE9" + longWords}) {
    Fresh();
    ASSERT_EQ(0, esInsertText(&s, t.data(), int32_t(t.size()), 0));
    esMoveCaretTo(&s, 0, 1);
    esMoveCaretTo(&s, 1, 2);
    esSetColour(&s, RGB(1, 2, 3));
    std::string out = SaveRtf(&s);
    RichTextStore r{};
    ASSERT_EQ(0, esInitStore(&r, nullptr));
    ASSERT_EQ(0, LoadRtf(&r, out));
    EXPECT_EQ(t, Text(&r)) << out;
    esFreeStore(&r);
  }
  // An empty store: header, tables and the closing brace only.
  Fresh();
  std::string empty = SaveRtf(&s);
  EXPECT_EQ(std::string::npos, empty.find("\\pard"));
  EXPECT_EQ('}', empty.back());
}

}  // namespace rtf_test

namespace rtf_test {

// The header and font table as word processors since 2007 write them: the theme fonts
// (31500 and up) after the document's own, runs in theme fonts, a list bullet of the Symbol
// font as its private Unicode character.
const char kThemeDocument[] =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505\\stshfloch31506"
    "\\stshfhich31506\\stshfbi31507\\deflang1033{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2 Times New Roman;}"
    "{\\f3\\fbidi \\froman\\fcharset2\\fprq2 Symbol;}"
    "{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2 Times New Roman;}"
    "{\\fhimajor\\f31502\\fbidi \\fmodern\\fcharset0\\fprq1 Courier New;}"
    "{\\flominor\\f31504\\fbidi \\froman\\fcharset0\\fprq2 Times New Roman;}"
    "{\\fhiminor\\f31506\\fbidi \\fswiss\\fcharset0\\fprq2 Arial;}}"
    "\\pard\\plain \\ltrch\\fcs0 \\f31506\\fs22 {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 Body}"
    "{\\f31502 Head}{\\f3 \\u-3913\\'3f}{\\f0 \\u-3913\\'3f}}";

TEST_F(Rtf, ThemeFontsAndSymbolCharactersAsTheirWritersMeanThem) {
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s, kThemeDocument));
  // A Symbol bullet is its Symbol character; the same character in a text font has none and
  // keeps its stand-in.
  EXPECT_EQ("BodyHead\xB7?", Text(&s));
  EXPECT_STREQ("Arial", fonGetFaceName(esFontAt(&s, 0)));
  EXPECT_STREQ("Courier New", fonGetFaceName(esFontAt(&s, 4)));
  EXPECT_STREQ("Times New Roman", fonGetFaceName(esFontAt(&s, 9)));
}

}  // namespace rtf_test

namespace rtf_test {

// The text as it shows: each byte read in the character set of its font, as UTF-8.
std::string Shown(RichTextStore* s) {
  const std::string bytes = Text(s);
  std::u16string wide;
  for (int32_t p = 0; p < int32_t(bytes.size()); ++p) {
    unsigned page = vrplat::CodePageOfCharSet(fonGetCharSet(esFontAt(s, p)));
    wide += vrplat::CodePageCharToUnicode(page ? page : 1252, static_cast<unsigned char>(bytes[p]));
  }
  return vrplat::Utf16ToUtf8(wide.data(), int(wide.size()));
}

// Characters outside the system's set, written by pandoc as \u with "?" stand-ins in a font
// of no named set: Cyrillic, Greek and Central European letters are held in the font's
// Cyrillic, Greek and Central European sets, a bullet and the euro sign in the system's own;
// Chinese, which no single-byte set holds, keeps its stand-ins. A round trip through the
// writer keeps every character and its set.
TEST_F(Rtf, CharactersOfOtherSetsKeepTheirSetThroughReadAndWrite) {
  std::ifstream in(RT_TEST_DATA "/intl.rtf", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s, file.str()));
  const std::string expected =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\r\n"  // Привет, мир
      "\xE2\x80\xA2\t\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1\r\n"              // • Ελλάδα
      "\xE2\x80\xA2\t\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"                                 // • Łódź
      "\xE2\x80\xA2\t??\r\n"                                                          // • 中文
      "End \xE2\x82\xAC \xC5\x92\r\n";                                                // End € Œ
  EXPECT_EQ(expected, Shown(&s));
  EXPECT_EQ(RUSSIAN_CHARSET, fonGetCharSet(esFontAt(&s, 0)));
  EXPECT_EQ(ANSI_CHARSET, fonGetCharSet(esFontAt(&s, 6)));  // the comma
  EXPECT_STREQ(fonGetFaceName(esFontAt(&s, 6)), fonGetFaceName(esFontAt(&s, 0)));

  const std::string written = SaveRtf(&s);
  EXPECT_NE(std::string::npos, written.find("\\fcharset204")) << written;
  EXPECT_NE(std::string::npos, written.find("\\'CF\\'F0\\'E8\\'E2\\'E5\\'F2")) << written;  // Привет in 1251
  Fresh();
  ASSERT_EQ(0, LoadRtf(&s, written));
  EXPECT_EQ(expected, Shown(&s));
}

// \u in fonts of a named set: a character of the font's own set is its byte there, whatever
// set the document's header names; one outside it is held in another set and the text after
// it goes on in the font's own; in a font of a double-byte set, whose characters the text
// cannot hold, each character shows as "?" and its stand-in bytes are dropped.
TEST_F(Rtf, UnicodeCharactersInFontsOfNamedSets) {
  const char* header = "{\\rtf1\\ansi\\ansicpg1252\\uc1{\\fonttbl{\\f0\\fswiss Arial;}"
                       "{\\f1\\fswiss\\fcharset204 Arial;}{\\f2\\fnil\\fcharset134 SimSun;}"
                       "{\\f3\\froman\\fcharset161 Times New Roman;}}";
  struct Case {
    const char* body;
    const char* shown;  // UTF-8
    std::vector<std::pair<int, int>> sets;  // position, character set
  } cases[] = {
      // A Cyrillic font's bytes and \u, the stand-ins of the latter dropped.
      {"\\f1 \\'cf\\'f0\\u1080\\'e8}", "\xD0\x9F\xD1\x80\xD0\xB8", {{0, RUSSIAN_CHARSET}, {2, RUSSIAN_CHARSET}}},
      // A Latin letter in the Cyrillic font is held in the system's set.
      {"\\f1 \\u1103?\\u233?}", "\xD1\x8F\xC3\xA9", {{0, RUSSIAN_CHARSET}, {1, ANSI_CHARSET}}},
      // Greek in a font of no set, and the font's set again after it.
      {"\\f0 a\\u945?\\u946?b}", "a\xCE\xB1\xCE\xB2" "b", {{0, ANSI_CHARSET}, {1, GREEK_CHARSET}, {3, ANSI_CHARSET}}},
      {"\\f3 \\'e1{\\f0 x}\\u960?}", "\xCE\xB1x\xCF\x80", {{0, GREEK_CHARSET}, {1, ANSI_CHARSET}, {2, GREEK_CHARSET}}},
      // Chinese: two-byte stand-ins in a GB2312 font, bytes of that set without \u, and the
      // same characters in a font of no set keeping a one-byte stand-in.
      {"\\f2\\uc2 \\u20013\\'d6\\'d0\\u25991\\'ce\\'c4.}", "??.", {}},
      {"\\f2 \\'d6\\'d0A\\'ce\\'c4}", "?A?", {}},
      {"\\f0 \\u20013?z}", "?z", {}},
      // ASCII stays in the font's own set, a double-byte one too.
      {"\\f2 \\u65?\\u20013?}", "A?", {{0, GB2312_CHARSET}, {1, GB2312_CHARSET}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Fresh();
    ASSERT_EQ(0, LoadRtf(&s, std::string(header) + c.body));
    EXPECT_EQ(c.shown, Shown(&s));
    for (const auto& [at, set] : c.sets) EXPECT_EQ(set, fonGetCharSet(esFontAt(&s, at))) << at;
  }
}

}  // namespace rtf_test
