// The job font table: fonts kept by number, realised once, and the character maps built from
// the font library's tables: widths, glyphs, presence bytes and plain single-byte maps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "maker/skpi110.h"
#include "printhost/queuecode.h"
#include "printhost/translator.h"
#include "qcwriter.h"
#include "win32/gdi.h"

namespace jobfonts_test {

using namespace printhost;
using qcwriter::Bytes;

TEST(JobFonts, KeptSortedAndASecondWithOneNumberSitsBehind) {
  JobFontTable table;
  for (uint32_t n : {5u, 2u, 9u, 5u}) {
    JobFont f;
    f.number = n;
    f.size = table.Fonts().size();  // the order of definition
    table.Add(f);
  }
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (const JobFont& f : table.Fonts()) got.push_back({f.number, f.size});
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}, {5, 0}, {5, 3}, {9, 2}}));
  EXPECT_EQ(table.Find(5)->size, 0u) << "the first of a number is the one found";
  EXPECT_EQ(table.Find(4), nullptr);
  Bytes def = qcwriter::FontDefinition(3, 120, "Arial", 0x41);
  JobFont f;
  ASSERT_TRUE(ParseFontDefinition(def.b.data(), def.b.size(), &f));
  EXPECT_EQ(f.number, 3u);
  EXPECT_EQ(f.size, 120u);
  EXPECT_EQ(f.style, 8 | 4) << "0x01 is bold (8), 0x40 italic (4)";
  EXPECT_EQ(f.face, u"Arial");
}

TEST(JobFonts, GlyphOfADocumentCharacterGoesByItsSet) {
  struct Case {
    uint16_t character;
    uint8_t glyph;
  } cases[] = {
      {0x0041, 'A'},  {0x00E9, 0xE9}, {0x001F, 0},  // set 0 from its index 32 on
      {0x0C41, 0x41},                               // set 12: its index
      {0x0F41, 0},    {0x2341, 0},                  // sets 15 to 35: none
      {0x2441, 0},    {0x2655, 0},  // sets above 35: their ANSI form, which the file library has none of
      {0x0141, 0},                  // a set without a glyph table
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphOf(c.character), c.glyph) << std::hex << c.character;
  EXPECT_EQ(AnsiOf(u"Caf\u00E9 \u0141"), "Caf\xE9 ?");
}

TEST(JobFonts, FontAskedForAgainTheSameWayIsNotRealisedAgain) {
  HDC dc = CreateCompatibleDC(nullptr);
  GdiGraphics g(dc);
  g.BeginBlock(300, 300, 0, 0, 0);
  JobFont sans{1, 200, 0, u"DejaVu Sans"}, bold{2, 200, 8, u"DejaVu Sans"};
  GfxMatrix identity;
  for (const JobFont* f : {&sans, &bold, &sans, &bold, &sans}) g.TextRun(*f, 0, 100, identity, u"Text", {50, 50, 50, 50});
  EXPECT_EQ(g.fontsRealised, 2);
  GfxMatrix twice = ClassifiedMatrix(1, 0, 0, 2, 0, 0);
  g.TextRun(sans, 0, 100, twice, u"Text", {50, 50, 50, 50});
  EXPECT_EQ(g.fontsRealised, 3) << "another size is another font";
  g.EndBlock();
  DeleteDC(dc);
}

TEST(JobFonts, CharactersAreMeasuredByTheRealisedFontsTables) {
  HDC dc = CreateCompatibleDC(nullptr);
  GdiGraphics g(dc);
  JobFont sans{1, 200, 0, u"DejaVu Sans"};
  auto map = g.CharactersOf(sans, 50);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(g.CharactersOf(sans, 50), map) << "read once a realised font";
  HGDIOBJ old = SelectObject(dc, g.FontFor(sans, 50));
  auto device = [&](UINT c) {
    INT w = 0;
    GetCharWidth32A(dc, c, c, &w);
    return int32_t(w);
  };
  const int32_t space = device(' '), wide = device('W'), narrow = device('i');
  SelectObject(dc, old);
  ASSERT_GT(wide, narrow);
  EXPECT_EQ(map->DefaultWidth(), space) << "the set-0 space";
  EXPECT_EQ(map->Count(0), 224) << "set 0 from index 32";
  struct Case {
    uint16_t character;
    int32_t width;
    uint8_t glyph;
  } cases[] = {
      {0x0057, wide, 'W'},      {0x0069, narrow, 'i'}, {0x0020, space, ' '},
      {0x001F, 0, 0},           // set 0 below its index 32
      {0x0C57, wide, 0x57},     // set 12: its own table, its index as the glyph
      {0x0141, 0, 0},           // a counted set the font holds nothing of
      {0x2605, 0, 0},           // set 38 within its 86, none held
      {0x2656, 0, 0},           // set 38 past its end
      {0x1441, space, 0},       // a set not counted: the default width
      {0x5041, space, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map->Width(c.character), c.width) << std::hex << c.character;
    EXPECT_EQ(map->Glyph(c.character), c.glyph) << std::hex << c.character;
  }
  DeleteDC(dc);
}

// DejaVu Sans realised by the font library in the Vietnamese page (character set 163), whose
// tone marks combine: they take no room.
class VietnameseFont : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    document = sktNewDocument(dc);
    ASSERT_NE(document, nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -50;
    lf.lfCharSet = 163;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "DejaVu Sans");
    font = document->GetActualFont(&lf, FALSE);
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    if (document) sktDeleteDocument(document);
    DeleteDC(dc);
  }
  HDC dc = nullptr;
  CSKTDocument* document = nullptr;
  CActualFont* font = nullptr;
};

// The presence bytes: a character that takes no room is in the font when it has ink, as the
// device's ABC widths tell (the tone marks);
// one with room, one the map does not hold and one beyond its set's count are not marked.
TEST_F(VietnameseFont, APresenceByteMarksACharacterWithInkAndNoAdvance) {
  FontCharacterMap map;
  ASSERT_TRUE(map.Build(document, font));
  HGDIOBJ old = SelectObject(dc, font->Handle());
  ABC abc[256] = {};
  INT widths[256] = {};
  ASSERT_TRUE(GetCharABCWidthsA(dc, 0, 255, abc));
  ASSERT_TRUE(GetCharWidth32A(dc, 0, 255, widths));
  SelectObject(dc, old);
  std::vector<int> marked;
  for (int c = 32; c < 256; ++c) {
    const bool ink = abc[c].abcA != 0 || abc[c].abcB != 0 || abc[c].abcC != 0;
    if (widths[c] == 0 && ink) marked.push_back(c);
    EXPECT_EQ(map.Present(uint16_t(c)), widths[c] == 0 && ink) << c;
    EXPECT_EQ(map.Width(uint16_t(c)), widths[c]) << c;
  }
  EXPECT_EQ(marked, (std::vector<int>{0xCC, 0xD2, 0xDE, 0xEC, 0xF2}));
  for (uint16_t c : {uint16_t(0x001F), uint16_t(0x0141), uint16_t(0x2656), uint16_t(0x5041)})
    EXPECT_FALSE(map.Present(c)) << std::hex << c;
}

// A font whose map is the ANSI codes as they are (one the library stood in with) is a plain
// single-byte map: every character has the default width (the space's), in a job of extended
// characters the sets below 36 the width of '?'; nothing is marked present; glyphs still go by
// the table.
TEST_F(VietnameseFont, APlainSingleByteMapMeasuresEveryCharacterByItsDefaultWidth) {
  FontCharacterMap mapped;
  ASSERT_TRUE(mapped.Build(document, font));
  EXPECT_FALSE(mapped.PlainSingleByte());
  ASSERT_TRUE(document->SetNWCtoNormal(font));
  FontCharacterMap plain;
  ASSERT_TRUE(plain.Build(document, font));
  EXPECT_TRUE(plain.PlainSingleByte());
  const int32_t space = mapped.Width(' '), question = mapped.Width('?');
  ASSERT_NE(space, question);
  EXPECT_EQ(plain.DefaultWidth(), space);
  EXPECT_EQ(plain.ReplacementWidth(), question);
  struct Case {
    uint16_t character;
    int32_t width, extended;
  } cases[] = {
      {'W', space, question},    {'i', space, question},    {0x001F, space, question},
      {0x0C57, space, question}, {0x0141, space, question}, {0x1441, space, question},
      {0x2441, space, space},    {0x5041, space, space},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain.Width(c.character), c.width) << std::hex << c.character;
    EXPECT_EQ(plain.Width(c.character, true), c.extended) << std::hex << c.character;
  }
  EXPECT_TRUE(mapped.Present(0xCC));
  EXPECT_FALSE(plain.Present(0xCC));
  EXPECT_EQ(plain.Glyph('W'), 'W');
  EXPECT_EQ(mapped.Width('W', true), mapped.Width('W')) << "a mapped font keeps its widths";
}

}  // namespace jobfonts_test
