// Text blocks: the justification of a segment, the layout of a block's records, and the line
// drawn on the page with its leaders, decorations, embedded objects and links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "printhost/app.h"
#include "printhost/queuecode.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "qcwriter.h"
#include "pagepasstest.h"
#include "queuecodetest.h"
#include "spooljobs.h"
#include "vrplat/hostpath.h"
#include "win32/file.h"
#include "win32/gdi.h"
#include "win32/commdlg.h"
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace queuecode_test {

using namespace printhost;
using qcwriter::Bytes;
using qcwriter::Writer;

// ---- text blocks -----------------------------------------------------------------------------

// A segment of `text`, each character `advance` wide, between edges 0 and `right`.
TextSegment Segment(const std::string& text, uint8_t justification, int32_t right, int32_t advance = 10,
                    int32_t growth = 50, int32_t shrink = 50) {
  TextSegment s;
  s.justification = justification;
  s.right = right;
  s.growth = growth, s.shrink = shrink;
  // An underscore stands for a placeholder: code 1, flag 1 and no width, as a block's layout makes
  // them for embedded objects and continuations.
  for (char c : text) {
    TextChar t;
    t.code = uint8_t(c == '_' ? 1 : c);
    t.advance = c == '_' ? 0 : advance;
    t.flags = c == '_' ? 1 : 0;
    // The index is taken before the character is added, so it points at the space itself. The two
    // lists run in parallel, one extra for each space.
    if (c == ' ') s.spaces.push_back(uint32_t(s.chars.size())), s.spaceExtra.push_back(0);
    s.chars.push_back(t);
  }
  return s;
}
// Letter spacing alone; what the word spaces gain or lose is kept in spaceExtra and does not show
// here.
std::vector<int32_t> Extras(const TextSegment& s) {
  std::vector<int32_t> out;
  for (const TextChar& c : s.chars) out.push_back(c.extra);
  return out;
}

// Spaces are used first, and which of them gets an odd unit depends on the block's position. With
// x = 3 and y = 4 it is space 7 mod 3 = 1, the second; one unit further down it is the third. Two
// units from place 2 go to spaces 2 and 0, so the count wraps.
TEST(TextJustification, WordSpacesTakeTheUnitsFromThePlaceTheBlockChooses) {
  struct Case {
    const char* what;
    TextSegment segment;
    int32_t x, y;
    std::vector<int32_t> spaceExtra;
  };
  std::vector<Case> cases{
      // "a b c d": 7 characters, 70 wide, three spaces.
      {"one unit short: the space at (x + y) mod spaces", Segment("a b c d", 1, 71), 3, 4, {0, 1, 0}},
      {"the same on another block position", Segment("a b c d", 1, 71), 3, 5, {0, 0, 1}},
      {"two short: two spaces on from there, wrapping", Segment("a b c d", 1, 72), 2, 0, {1, 0, 1}},
      {"many short: each space its share, up to its growth", Segment("a b c d", 1, 85), 0, 0, {5, 5, 5}},
      {"one too wide: one space gives a unit", Segment("a b c d", 4, 69), 1, 0, {0, -1, 0}},
      {"much too wide: each space down to its budget", Segment("a b c d", 1, 58), 0, 0, {-4, -4, -4}},
  };
  for (Case& c : cases) {
    // 85 less 70 leaves 15 units, five for each space, which is the whole growth of 50 percent of
    // a width of 10. At 58 the line is 12 too wide and each space gives up 4.
    JustifySegment(c.segment, c.x, c.y);
    EXPECT_EQ(c.segment.spaceExtra, c.spaceExtra) << c.what;
  }
  // Past what the spaces give, letters take the rest; the last character never does.
  TextSegment s = Segment("a b c d", 1, 100);
  // 30 units are free. The three spaces take 5 each, and the other 15 go between the letters.
  JustifySegment(s, 0, 0);
  EXPECT_EQ(s.Width(), 100);
  EXPECT_EQ(s.spaceExtra, (std::vector<int32_t>{5, 5, 5}));
  // An extra after the last character would count in the width but leave the ink short of the
  // right edge.
  EXPECT_EQ(s.chars.back().extra, 0);
  // 20 too wide: the spaces give 12, so 8 units have to come from the letters.
  TextSegment tight = Segment("a b c d", 1, 50);
  JustifySegment(tight, 0, 0);
  EXPECT_EQ(tight.Width(), 50) << "spaces down by 4 each, then letters a unit at a time";
  EXPECT_EQ(tight.chars.back().extra, 0);
}

TEST(TextJustification, AlignmentMovesTheSegmentAndPlaceholdersNeverShrink) {
  TextSegment right = Segment("abcd", 3, 100);
  JustifySegment(right, 0, 0);
  // The text is 40 wide, so 60 of the 100 lie before it; centred, half of that.
  EXPECT_EQ(right.start, 60);
  TextSegment centred = Segment("abcd", 2, 100);
  JustifySegment(centred, 0, 0);
  EXPECT_EQ(centred.start, 30);
  // A column whose edges are equal: half the text before the position.
  TextSegment column = Segment("abcd", 2, 50);
  column.left = 50;
  JustifySegment(column, 0, 0);
  // The start counts from the segment's left edge, so half of the 40 lies to the left of the
  // position.
  EXPECT_EQ(column.start, -20);
  // No spaces: letter spacing fills a full line, leaving the last character alone.
  TextSegment letters = Segment("abcd", 1, 45);
  JustifySegment(letters, 0, 0);
  EXPECT_EQ(letters.Width(), 45);
  // Five units over the three places between four letters: the earlier places take the odd ones.
  EXPECT_EQ(Extras(letters), (std::vector<int32_t>{2, 2, 1, 0}));
  // Spaces and placeholders only: nothing for letter spacing to shrink.
  TextSegment holders = Segment("_ _ _", 1, 10);
  // The two spaces make 20 in a line of 10, but with a shrink of 0 they may not give any.
  // Placeholders have no width to lose, so the line stays too wide and no extra goes negative.
  holders.shrink = 0;
  JustifySegment(holders, 0, 0);
  EXPECT_EQ(Extras(holders), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  // The last character kept out: the line is fitted as if it were not there.
  TextSegment kept = Segment("a b", 1, 21);
  kept.lastOut = true;
  JustifySegment(kept, 0, 0);
  EXPECT_EQ(kept.spaceExtra, (std::vector<int32_t>{1})) << "20 of 21 without the last character's 10";
  // The width still counts the character that was left out of the fitting: 20, the one unit on the
  // space, and 10.
  EXPECT_EQ(kept.Width(), 31);
}

// The records of a text block's body (payload code pairs) as a page object keeps them.
std::vector<uint8_t> BlockRecords(const std::vector<std::pair<uint8_t, Bytes>>& body) {
  Writer w;
  for (const auto& r : body) w.Record(r.first, r.second);
  // The writer's data starts with 16 bytes that come before its first record; left in, they would
  // be read as a record.
  return std::vector<uint8_t>(w.data.begin() + 16, w.data.end());
}

TEST(TextLayout, RecordsBecomeSegmentsOfMeasuredCharacters) {
  // The width tells both inputs apart: font 1 gives 10, font 2 gives 20, and W is 5 wider, so a
  // wrong font or code shows in the advance.
  auto measure = [](uint32_t font, uint16_t code) { return int32_t(font * 10 + (code == 'W' ? 5 : 0)); };
  uint32_t error = 0;
  // At 600 dpi: spool units halve.
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(1, 100, 2000)},
                                               {146, Bytes().u32(1)},
                                               {167, Bytes().u32(20).u32(4)},
                                               {169, Text("W a")},
                                               {87, Bytes().u32(0x4000)},
                                               {169, Bytes().u8(0).u16('b').u16('c')},
                                               {78, Bytes().u16(1600).zeros(6)},
                                               {146, Bytes().u32(2)},
                                               {169, Text("z")}}),
                                 TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 2u) << "the tab starts a segment of its own";
  const TextSegment& s = l.segments[0];
  // Edges come in units of 1/1200 inch, so 100 and 2000 are 50 and 1000 at 600 dpi. The two
  // spacings below are halved in the same way, 20 to 10 and 4 to 2.
  EXPECT_EQ(s.left, 50);
  EXPECT_EQ(s.right, 1000);
  EXPECT_EQ(s.growth, 50);
  EXPECT_EQ(s.shrink, 50);
  ASSERT_EQ(s.chars.size(), 5u);
  EXPECT_EQ(s.chars[0].advance, 15);
  EXPECT_EQ(s.chars[0].extra, 2) << "letter spacing";
  EXPECT_EQ(s.spaces, (std::vector<uint32_t>{1}));
  EXPECT_EQ(s.spaceExtra, (std::vector<int32_t>{10})) << "word spacing";
  // A character holds an index into the layout's list of styles. The attribute record came after
  // "W a", so the third character has another index than the fourth, while the fourth and fifth
  // share one.
  EXPECT_EQ(l.styles[s.chars[3].style].attributes, 0x4000u);
  EXPECT_EQ(s.chars[3].style, s.chars[4].style);
  EXPECT_NE(s.chars[2].style, s.chars[3].style);
  // The tab at 1600 units becomes the left edge of the new segment, and the font change after it
  // gives z its width of 20.
  EXPECT_EQ(l.segments[1].left, 800);
  EXPECT_EQ(l.segments[1].chars[0].advance, 20);
  // Flag 0x20 marks the first character after the tab.
  EXPECT_EQ(l.segments[1].chars[0].flags & 0x20, 0x20);

  // A fixed pitch of 100 spool units at 150 dpi: 12.5 device units a column, exact on average.
  TextLayout pitched = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {166, Bytes().u16(100)}, {169, Text("iiii")}}),
                                       TextStyle{1}, 150, measure, &error);
  std::vector<int32_t> advances;
  for (const TextChar& c : pitched.segments[0].chars) advances.push_back(c.advance);
  // The column edges lie at 12.5, 25, 37.5 and 50 and are cut to 12, 25, 37 and 50. Widths rounded
  // one by one would drift away from the pitch along the line.
  EXPECT_EQ(advances, (std::vector<int32_t>{12, 13, 12, 13}));
  EXPECT_EQ(pitched.segments[0].chars[0].lead, 1) << "a glyph of 10 in the middle of its column of 12";

  LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {120, Bytes()}}), TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 32851u) << "a code a text block does not have";
  Writer cut;
  cut.Record(139, Header(0, 0, 0)).Record(169, Text("abc"));
  // The last two bytes are taken off, so the final record claims more than is left to read.
  std::vector<uint8_t> records(cut.data.begin() + 16, cut.data.end() - 2);
  LayOutTextBlock(records, TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, kErrRead) << "a record cut short";
}

TEST(TextLayout, ContinuedBlockGoesOnInTheSegmentItContinues) {
  auto measure = [](uint32_t, uint16_t code) { return int32_t(code == 32 ? 6 : 10); };
  uint32_t error = 0;
  // The continuation's header gives the segment its justification, edge and percentages; its
  // text follows a placeholder in the same segment, in the style the block ended with.
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 1000)},
                                               {87, Bytes().u32(0x4000)},
                                               {169, Text("ab cd ")},
                                               {161, Bytes()},
                                               {139, Header(1, 0, 2000, 300, 50)},
                                               {169, Text("ef gh")}}),
                                 TextStyle{1}, 1200, measure, &error);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 1u);
  const TextSegment& s = l.segments[0];
  // Six characters of the first part, the placeholder, and five of the second.
  ASSERT_EQ(s.chars.size(), 12u);
  EXPECT_EQ(s.chars[6].code, 1);
  EXPECT_EQ(s.chars[6].flags & 1, 1) << "a placeholder";
  EXPECT_EQ(s.chars[6].advance, 0);
  EXPECT_EQ(s.chars[7].code, 'e');
  EXPECT_EQ(l.styles[s.chars[7].style].attributes, 0x4000u) << "the style goes on";
  // The two spaces of the first part and the one of the second are in a single list, which is what
  // lets the line be justified as a whole.
  EXPECT_EQ(s.spaces.size(), 3u);
  EXPECT_EQ(s.justification, 1);
  EXPECT_EQ(s.right, 2000);
  // The 300 of the continuation's header arrives as 200, the part by which a space may grow beyond
  // its normal width.
  EXPECT_EQ(s.growth, 200);

  // Justified as one: the spaces of both parts take the line's free room.
  TextSegment justified = s;
  JustifySegment(justified, 0, 0);
  // The text is 98 wide, eight letters of 10 and three spaces of 6. The spaces cannot take the
  // remaining 1902 within their growth, so letter spacing fills the rest.
  EXPECT_EQ(justified.Width(), 2000);
  for (int32_t e : justified.spaceExtra) EXPECT_GT(e, 0);

  // A continuation that adds nothing is taken back, and one with no block after it stays.
  for (const auto& tail : {std::vector<std::pair<uint8_t, Bytes>>{{161, Bytes()}, {139, Header(1, 0, 2000)}},
                           std::vector<std::pair<uint8_t, Bytes>>{{161, Bytes()}}}) {
    std::vector<std::pair<uint8_t, Bytes>> body{{139, Header(0, 0, 1000)}, {169, Text("ab")}};
    body.insert(body.end(), tail.begin(), tail.end());
    TextLayout empty = LayOutTextBlock(BlockRecords(body), TextStyle{1}, 1200, measure, &error);
    ASSERT_EQ(empty.segments.size(), 1u);
    // Two characters mean that no placeholder was left behind where nothing followed the
    // continuation.
    EXPECT_EQ(empty.segments[0].chars.size(), 2u) << tail.size();
  }
}

TEST(TextLayout, KerningShiftsTheSecondOfAPairWithinAFontRun) {
  // The pairs of a real face, as the job font's device font gives them.
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height asks for an em of 200 pixels rather than a cell of that height.
  HFONT face = CreateFontA(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  KerningTable table;
  ASSERT_TRUE(table.Load(dc, face));
  EXPECT_LE(table.Size(), KerningTable::kMost);
  // The same face is asked through GDI directly, so the table is compared with the pairs as the
  // system gives them.
  HGDIOBJ old = SelectObject(dc, face);
  // Called without a buffer the function answers how many pairs there are, which sizes the list
  // for the second call.
  std::vector<KERNINGPAIR> pairs(GetKerningPairsA(dc, 0, nullptr));
  GetKerningPairsA(dc, DWORD(pairs.size()), pairs.data());
  // The old font goes back first, because the face must be out of the device context before it is
  // deleted.
  SelectObject(dc, old);
  ASSERT_FALSE(pairs.empty());
  for (const KERNINGPAIR& k : pairs)
    ASSERT_EQ(table.Amount(k.wFirst, k.wSecond), k.iKernAmount) << k.wFirst << " " << k.wSecond;
  EXPECT_LT(table.Amount('A', 'V'), 0);
  EXPECT_EQ(table.Amount('1', '1'), 0);
  // 'A' + 256 has the low byte of A, so a lookup by low bytes would wrongly find the pair A and V.
  EXPECT_EQ(table.Amount('A' + 256, 'V'), 0) << "codes above 255 are not kerned";
  EXPECT_FALSE(KerningTable().Load(dc, nullptr));
  DeleteObject(face);
  DeleteDC(dc);

  // In a line: each pair of one font run; not across a font change, a tab or an embedded object.
  auto measure = [](uint32_t, uint16_t) { return int32_t(10); };
  // The two fonts kern different pairs, so a shift also shows which font was asked: -3 for A and V
  // in font 1, -5 for V and A in font 2.
  auto kern = [](uint32_t font, uint16_t first, uint16_t second) {
    return font == 1 && first == 'A' && second == 'V' ? -3 : font == 2 && first == 'V' && second == 'A' ? -5 : 0;
  };
  uint32_t error = 0;
  auto records = BlockRecords({{139, Header(0, 0, 2000)},
                               {146, Bytes().u32(1)},
                               {169, Text("AVA")},
                               {146, Bytes().u32(2)},
                               {169, Text("VA")},
                               {78, Bytes().u16(1600).zeros(6)},
                               {169, Text("A")}});
  TextLayout l = LayOutTextBlock(records, TextStyle{}, 1200, measure, &error, kern);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 2u);
  const std::vector<TextChar>& c = l.segments[0].chars;
  ASSERT_EQ(c.size(), 5u);
  std::vector<int32_t> shifts;
  for (const TextChar& ch : c) shifts.push_back(ch.shiftX);
  EXPECT_EQ(shifts, (std::vector<int32_t>{0, -3, 0, 0, -5})) << "A|V in font 1; A|V across the change none; V|A in 2";
  // Flag 0x100 goes with a shift; the V after the font change has neither.
  EXPECT_EQ(c[1].flags & 0x100, 0x100);
  EXPECT_EQ(c[3].flags & 0x100, 0);
  // Five characters of 10 less the shifts of 3 and 5.
  EXPECT_EQ(l.segments[0].Width(), 50 - 8) << "the line's width takes the kerning";
  EXPECT_EQ(l.segments[1].chars[0].shiftX, 0) << "the first character after a tab";
  // Without kerning nothing moves.
  TextLayout plain = LayOutTextBlock(records, TextStyle{}, 1200, measure, &error);
  EXPECT_EQ(plain.segments[0].Width(), 50);
}

// Pages drawn at 1200 dpi with each block at its origin and angle.
struct BlockOutput : RecordingOutput {
  using RecordingOutput::RecordingOutput;
  // The graphics is given 1200 for both of its first arguments, so a unit in the records is a
  // pixel on the surface and the tests can state positions directly. The caller draws on the
  // output's own graphics.
  GdiGraphics* BeginBlock(double x, double y, double angle) override {
    gfx.BeginBlock(1200, 1200, x, y, angle);
    return &gfx;
  }
  void EndBlock() override { gfx.EndBlock(); }
};

// A job's one page collected and drawn on `surface` at 1200 dpi with the job's fonts; `collected`
// looks at the page before it is drawn.
void RenderPage(const Writer& w, Surface& surface, const std::function<void(PagePass&)>& collected = nullptr) {
  // Collect gathers the page's objects into layers and Render then draws them; nothing is on the
  // surface in between. The font table is given to both the pass and the output, so the fonts
  // defined while collecting are found again while drawing.
  PassFixture f(w);
  JobFontTable fonts;
  f.pass.fonts = &fonts;
  BlockOutput out(surface.dc);
  out.fonts = &fonts;
  uint8_t end = 0;
  EXPECT_EQ(f.pass.Collect(&end), 1);
  // The one moment at which the objects are there and the pass can still be changed before its
  // text is drawn.
  if (collected) collected(f.pass);
  f.pass.Render(out);
  EXPECT_TRUE(f.errors.empty());
}

TEST(TextLayout, KernedTextIsDrawnCloserOnThePage) {
  // "AVAVAV" in a 12-point face at 1200 dpi, drawn plain and kerned: the kerned line ends
  // further left.
  auto inkRight = [](int kerning) {
    Writer w;
    // 200 units at 1200 dpi are a sixth of an inch, which is 12 points.
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(600).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(139, Header(0, 0, 3000)).Record(169, Text("AVAVAV")).Record(142);
    w.Record(71);
    Surface surface(1600, 800);
    // -1: as the pass has it.
    RenderPage(w, surface, [kerning](PagePass& pass) {
      // A negative value leaves the setting alone, so the default can be compared with both
      // explicit ones.
      if (kerning >= 0) pass.kerning = kerning != 0;
    });
    // Ends as the rightmost column with ink, or stays -1 on a blank page.
    int last = -1;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1600; ++x)
        if (surface.At(x, y) != 0xFFFFFF) last = std::max(last, x);
    return last;
  };
  int plain = inkRight(0), kerned = inkRight(1);
  EXPECT_EQ(inkRight(-1), kerned) << "a job's text is kerned";
  // The plain line has to end well inside the 1600 columns. Cut off at the edge, both lines would
  // end in the same place and the comparison would tell nothing.
  ASSERT_GT(plain, 600);
  ASSERT_LT(plain, 1500);
  // Five pairs, each about a sixteenth of the em (200 pixels) at this size.
  EXPECT_LT(kerned, plain - 5 * 8);
  // Together the bounds allow 8 to 30 pixels a pair, so a shift that is missing, or added up
  // several times, falls outside.
  EXPECT_GT(kerned, plain - 5 * 30);
}

TEST(TextLayout, BlockOnThePageIsDrawnAtItsTextPointJustified) {
  // Two blocks of "ii ii" at 1200 dpi in a 12-point face: left-aligned and right-aligned
  // between 0 and 1000 from the text point (100, 300).
  auto page = [](uint8_t justification, float angle = 0) {
    Writer w;
    // Written first, so the angle is in force for all that follows. An upright page gets no such
    // record at all.
    if (angle != 0) w.Record(81, Bytes().f32(angle));
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(139, Header(justification, 0, 1000)).Record(169, Text("ii ii")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    RenderPage(w, surface, [](PagePass& pass) {
      EXPECT_EQ(pass.Layers()[0].objects.size(), 1u);
      // A text block is collected as one object of kind 3.
      EXPECT_EQ(pass.Layers()[0].objects[0].kind, 3);
    });
    // The bounds start inside out, so the first pixel with ink replaces all four.
    int first = 1200, last = -1, above = 800, below = -1;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x)
        if (surface.At(x, y) != 0xFFFFFF)
          first = std::min(first, x), last = std::max(last, x), above = std::min(above, y), below = std::max(below, y);
    // The lower bound is returned just for a turned page, as the fourth entry; the upright results
    // have three.
    if (angle != 0) return std::vector<int>{first, last, above, below};
    return std::vector<int>{first, last, above};
  };
  std::vector<int> left = page(0), right = page(3);
  EXPECT_GE(left[0], 100);
  EXPECT_LT(left[0], 200);
  EXPECT_LT(left[2], 300) << "the text stands on its base line";
  EXPECT_GT(left[2], 100);
  EXPECT_GT(right[1], 1000);
  // The right edge is 1000 from the text point at 100.
  EXPECT_LE(right[1], 1100);
  EXPECT_NEAR(right[0] - left[0], right[1] - left[1], 2) << "moved as a whole";
  // On a page turned a quarter the line runs down from the text point, the letters' tops
  // towards the right.
  std::vector<int> turned = page(0, 90);
  EXPECT_GE(turned[0], 100);
  EXPECT_LT(turned[1], 300);
  // The line starts at the text point and goes down, so no ink lies above 300.
  EXPECT_GE(turned[2], 300);
  EXPECT_GT(turned[3] - turned[2], turned[1] - turned[0]) << "taller than wide";
  EXPECT_NEAR(turned[3] - turned[2], left[1] - left[0], 3) << "as long as the line across";
}

TEST(TextLayout, ContinuedBlockOnItsTextPointIsDrawnAsOneLine) {
  // A fully justified line of two blocks, the first continued, at 1200 dpi: on the page it is
  // the line of one block holding both texts; a block on another text point is its own.
  auto page = [](const std::vector<std::vector<std::pair<uint8_t, Bytes>>>& blocks, Surface& surface) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 100, "DejaVu Sans"));
    w.Record(146, Bytes().u32(1));
    for (const auto& block : blocks)
      for (const auto& r : block) w.Record(r.first, r.second);
    w.Record(71);
    size_t objects = 0;
    // Counted before drawing, when a continuation has already been joined to its block or kept
    // apart.
    RenderPage(w, surface, [&objects](PagePass& pass) { objects = pass.Layers()[0].objects.size(); });
    return objects;
  };
  // A coordinate is four bytes, written here as a 16-bit value and two zeros, which suits
  // positions from 0 to 65535.
  auto at = [](int x, int y) { return Bytes().u16(uint32_t(x)).zeros(2).u16(uint32_t(y)).zeros(2); };
  Surface whole(1600, 600), joined(1600, 600), elsewhere(1600, 600);
  // The reference: one block with the whole text, fully justified across 1400 units.
  size_t one = page({{{148, at(100, 300)}, {139, Header(1, 0, 1400)}, {169, Text("ii ii ii ii")}, {142, Bytes()}}}, whole);
  size_t two = page({{{148, at(100, 300)}, {139, Header(0, 0, 1400)}, {169, Text("ii ii ")}, {161, Bytes()}},
                     {{148, at(100, 300)}, {139, Header(1, 0, 1400)}, {169, Text("ii ii")}, {142, Bytes()}}},
                    joined);
  // The same records with the second text point 200 lower, so the continuation has no block to go
  // on in.
  size_t apart = page({{{148, at(100, 300)}, {139, Header(0, 0, 1400)}, {169, Text("ii ii ")}, {161, Bytes()}},
                       {{148, at(100, 500)}, {139, Header(1, 0, 1400)}, {169, Text("ii ii")}, {142, Bytes()}}},
                      elsewhere);
  EXPECT_EQ(one, 1u);
  EXPECT_EQ(two, 1u) << "the continuation went on in the block";
  EXPECT_EQ(apart, 2u);
  int differ = 0, right = -1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1600; ++x) {
      // Compared pixel by pixel, so a placeholder that took any width, or spaces stretched
      // unequally, would be found.
      differ += whole.At(x, y) != joined.At(x, y);
      if (joined.At(x, y) != 0xFFFFFF) right = std::max(right, x);
    }
  EXPECT_EQ(differ, 0);
  // The 40 allow for the blank margin of the last glyph beside its advance.
  EXPECT_GT(right, 100 + 1400 - 40) << "justified to the right edge";
  int elsewhereRight = -1;
  // Rows up to 400 take in the line standing at 300 but not the one at 500.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 1600; ++x)
      if (elsewhere.At(x, y) != 0xFFFFFF) elsewhereRight = std::max(elsewhereRight, x);
  // Its header asks for no justification, and the one that does belongs to the other block, so the
  // text stays short.
  EXPECT_LT(elsewhereRight, 100 + 700) << "the first block left-aligned on its own";
}

TEST(TextLayout, LeaderCellsRunOnTheirGridBetweenTheTexts) {
  // Cells lie on a grid through the origin, each a character and its spaces. Text ending at 23
  // keeps a space of 5 clear, 28, so the next grid place is 30 and seven cells of 10 reach 100. If
  // the text after it stops the leader before its end value, a space is kept there too: 65 units
  // hold six. With cells of 15, four take 60 and a last character fits alone.
  struct Case {
    const char* what;
    int32_t origin, end;
    uint8_t spaces;
    int32_t textEnd, next;
    int32_t start, count;
  };
  // Character 10 wide, space 5.
  const Case cases[] = {
      {"from the first cell a space past the text to the text after it", 0, 100, 0, 23, 100, 30, 7},
      {"before text that is not the end value a space stays clear", 0, 500, 0, 23, 100, 30, 6},
      {"cells of a character and a space; the character alone fits at the end", 0, 100, 1, 23, 100, 30, 5},
      {"the grid keeps its origin", 7, 50, 0, 0, 50, 7, 4},
      {"the text past the origin's first cells", 20, 60, 0, 3, 60, 10, 5},
      {"no room", 0, 100, 0, 90, 95, 0, 0},
  };
  for (const Case& c : cases) {
    TextLeader leader;
    // The grid also runs to the left of its origin: with origin 20 and text ending at 3, cells
    // start at 10.
    leader.origin = c.origin, leader.end = c.end, leader.spacesPerCell = c.spaces;
    leader.charWidth = 10, leader.spaceWidth = 5;
    int32_t start = -1, count = -1;
    leader.Cells(c.textEnd, c.next, &start, &count);
    EXPECT_EQ(count, c.count) << c.what;
    // Without cells the start has no meaning, so it is compared just for a count above zero.
    if (c.count) EXPECT_EQ(start, c.start) << c.what;
  }
  // The widths of a fresh leader are zero, so this also covers a cell width by which nothing can
  // be divided.
  TextLeader none;
  int32_t start = 0, count = -1;
  none.Cells(0, 1000, &start, &count);
  EXPECT_EQ(count, 0) << "a character without width has no cells";

  // In the layout: a leader stands where it comes, takes "." for a character the font lacks,
  // and is left out when "." has no width either; a baseline shift holds for what follows.
  auto measure = [](uint32_t font, uint16_t code) { return code == '-' || (font == 2 && code == '.') ? 0 : 10; };
  // Origin 100, end 2000, the character, and one space to a cell.
  auto leader = [](uint16_t ch) { return Bytes().u16(100).zeros(2).u16(2000).zeros(2).u16(ch).u8(1); };
  uint32_t error = 0;
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                               {169, Text("ab")},
                                               {168, leader('*')},
                                               {168, leader('*')},
                                               {163, Bytes().u16(uint32_t(-40))},
                                               {169, Text("c")},
                                               {168, leader('-')},
                                               {163, Bytes().u16(0)},
                                               {169, Text("d")},
                                               {146, Bytes().u32(2)},
                                               {168, leader('-')}}),
                                 TextStyle{1}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(l.leaders.size(), 2u) << "the same leader again extends it; one without any width is dropped";
  // The position is an index among the segment's characters: the leader stands after "ab", before
  // the third.
  EXPECT_EQ(l.leaders[0].at, 2u);
  EXPECT_EQ(l.leaders[0].code, '*');
  EXPECT_EQ(l.leaders[0].origin, 50);
  EXPECT_EQ(l.leaders[0].end, 1000);
  EXPECT_EQ(l.leaders[0].spacesPerCell, 1);
  EXPECT_EQ(l.leaders[1].at, 3u);
  // The dash was asked for, but in font 1 it has no width, so the full stop is taken in its place.
  EXPECT_EQ(l.leaders[1].code, '.');
  std::vector<int32_t> baselines;
  for (const TextChar& c : l.segments[0].chars) baselines.push_back(c.baseline);
  // -40 units are -20 at 600 dpi, for c alone, because the second record sets the shift back to 0
  // before d.
  EXPECT_EQ(baselines, (std::vector<int32_t>{0, 0, -20, 0}));
}

TEST(TextLayout, LeadersShadowsAndBaselineShiftsReachThePage) {
  // "ab", then the given records, a tab to 800 and "cd", in a 12-point face at 1200 dpi from
  // the text point (100, 300): the ink of each column band and the page's grey pixels.
  struct Drawn {
    // The minimum and maximum fields start past the surface's edges, so any ink replaces them.
    int gapInk = 0, grey = 0, cdTop = 800, ink = 0, left = 1200, right = -1;
  };
  auto draw = [](const std::vector<std::pair<uint8_t, Bytes>>& between, uint32_t attributes) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(87, Bytes().u32(attributes));
    w.Record(139, Header(0, 0, 1000)).Record(169, Text("ab"));
    for (const auto& r : between) w.Record(r.first, r.second);
    w.Record(78, Bytes().u16(800).zeros(6)).Record(169, Text("cd")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    RenderPage(w, surface);
    Drawn d;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x) {
        uint32_t px = surface.At(x, y);
        if (px == 0xFFFFFF) continue;
        ++d.ink;
        d.left = std::min(d.left, x), d.right = std::max(d.right, x);
        // "ab" ends before 350 and "cd" starts at 900, the text point plus the tab's 800, so ink
        // between these columns belongs to a leader.
        if (x > 350 && x < 880) ++d.gapInk;
        // From 900 on there is just "cd", whose highest row shows how far a shift lifted it.
        if (x >= 900) d.cdTop = std::min(d.cdTop, y);
        if (px == 0x7F7F7F) ++d.grey;
      }
    return d;
  };
  Drawn plain = draw({}, 0);
  EXPECT_EQ(plain.gapInk, 0) << "nothing between the texts";
  EXPECT_EQ(plain.grey, 0);
  // The leader may run to 1000, past the tab, and so stops at the text standing at 800.
  Drawn dotted = draw({{168, Bytes().u16(0).zeros(2).u16(1000).zeros(2).u16('.').u8(0)}}, 0);
  EXPECT_GT(dotted.gapInk, 50) << "a row of full stops up to the tab";
  Drawn raised = draw({{163, Bytes().u16(uint32_t(-60))}}, 0);
  // At 1200 dpi a shift of -60 units is exactly 60 rows, upwards.
  EXPECT_EQ(raised.cdTop, plain.cdTop - 60) << "the text after the shift stands 60 higher";
  Drawn shadowed = draw({}, 0x200);
  EXPECT_GT(shadowed.grey, 20) << "a grey shadow beside the text";
  // Outlined: the glyphs' edges alone, where the glyphs stand.
  Drawn outlined = draw({}, 0x80);
  EXPECT_GT(outlined.ink, 100);
  // The outline must have less than two thirds of the filled text's ink.
  EXPECT_LT(outlined.ink * 3, plain.ink * 2) << "edges, not filled strokes";
  EXPECT_NEAR(outlined.left, plain.left, 3);
  // The bounds stay within three pixels, so outlining changes how the glyphs are filled and not
  // where they stand.
  EXPECT_NEAR(outlined.right, plain.right, 3);
  EXPECT_NEAR(outlined.cdTop, plain.cdTop, 3);
}

TEST(TextLayout, DrawingTabsCarryTheDecorationsAcrossTheirGap) {
  // "ab" in the attributes, a tab of the kind to 800, "cd": the ink between the texts, in
  // the band of an underline and of a strike-through.
  struct Case {
    // Bit 0x2000 strikes through, 0x4000 underlines, and 0x20000 together with the underline
    // carries it over the gap. The plain tab, 78, leaves its gap empty whatever the attributes;
    // 170 and 173 let the strike-through run on.
    uint8_t tab;
    uint32_t attributes;
    bool underGap, strikeGap;
  } cases[] = {
      {78, 0x6000, false, false},     // a plain tab moves only
      {170, 0x2000, false, true},     // strike-through runs on
      {173, 0x2000, false, true},
      {170, 0x4000, false, false},    // underlines only with leaders underlined
      {170, 0x24000, true, false},
      {173, 0x26000, true, true},
  };
  // A page for each case, so that ink of one tab does not count for the next.
  for (const Case& c : cases) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(87, Bytes().u32(c.attributes));
    w.Record(139, Header(0, 0, 1000)).Record(169, Text("ab"));
    w.Record(c.tab, Bytes().u16(800).zeros(6)).Record(169, Text("cd")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    RenderPage(w, surface);
    // Rows below 300 belong to the underline, those from 200 to 300 to the strike-through. Columns
    // 400 to 849 keep clear of both texts.
    int under = 0, strike = 0;
    // The baseline at 300; the strike-through a third of the ascent above it, the underline
    // a third of the descent below.
    for (int y = 200; y < 400; ++y)
      for (int x = 400; x < 850; ++x)
        if (surface.At(x, y) != 0xFFFFFF) (y > 300 ? under : strike)++;
    // A line across 450 columns gives far more than 100 pixels, while a few stray ones stay under
    // it.
    EXPECT_EQ(under > 100, c.underGap) << int(c.tab) << " " << std::hex << c.attributes << " " << under;
    EXPECT_EQ(strike > 100, c.strikeGap) << int(c.tab) << " " << std::hex << c.attributes << " " << strike;
  }
}

TEST(TextLayout, EmbeddedObjectsGroupsAndNestedBlocksTakeTheirPlaceInTheLine) {
  auto measure = [](uint32_t, uint16_t) { return int32_t(10); };
  uint32_t error = 0;
  // Position, size and colour: the box starts 100 above the line and is 100 high, so it stands on
  // the base line.
  Bytes box = Bytes().u32(0).u32(uint32_t(-100)).u32(100).u32(100).u32(1);
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                               {169, Text("ab")},
                                               {62, Bytes().zeros(10)},
                                               {82, box},
                                               {62, Bytes().zeros(10)},
                                               {23, qcwriter::Point(0, 0)},
                                               {141, Bytes().zeros(16)},
                                               {141, Bytes().zeros(16)},
                                               {169, Text("c")},
                                               {61, Bytes().u8(1).text("RAW", false)},
                                               {63, Bytes()},
                                               {169, Text("x y")},
                                               {170, Bytes().zeros(8)},
                                               {169, Text("z")},
                                               {68, Bytes()},
                                               {166, Bytes().u16(100)},
                                               {62, Bytes().zeros(10)},
                                               {82, box},
                                               {141, Bytes().zeros(16)},
                                               {169, Text("d")}}),
                                 TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 1u);
  std::u16string codes;
  std::vector<uint16_t> flags;
  std::vector<int32_t> advances;
  for (const TextChar& c : l.segments[0].chars) codes += char16_t(c.code), flags.push_back(c.flags), advances.push_back(c.advance);
  // The literal is split before c and d because a hexadecimal escape takes in any hex digit that
  // follows it.
  EXPECT_EQ(codes, u"ab\x01" u"c\x01\x01" u"d") << "the nested block's text is not in the line";
  // Flag 1 marks a placeholder as such; 0x800 is added for a group and 0x1000 for raw data, so
  // drawing can tell the slots apart.
  EXPECT_EQ(flags, (std::vector<uint16_t>{0, 0, 0x801, 0, 0x1001, 0x801, 0}));
  EXPECT_EQ(advances[2], 0) << "a group's slot without a fixed pitch";
  // The pitch of 100 units set before the second group is 50 at 600 dpi.
  EXPECT_EQ(advances[5], 50) << "a group's slot a column of the pitch wide";
  ASSERT_EQ(l.embedded.size(), 3u);
  EXPECT_TRUE(l.embedded[0].group);
  EXPECT_EQ(l.embedded[0].at, 2u);
  std::vector<uint8_t> inner;
  // Steps from record to record by the head's length and the payload length stored 32 bits wide at
  // byte 2 of the head.
  for (size_t at = 0; at + kRecordHead <= l.embedded[0].records.size(); at += kRecordHead + Get32(&l.embedded[0].records[at + 2]))
    inner.push_back(l.embedded[0].records[at]);
  // The inner start and end are counted to find the outer end but are not kept, so the box and the
  // inner object remain.
  EXPECT_EQ(inner, (std::vector<uint8_t>{82, 23})) << "up to the group's own end, past the object inside it";
  EXPECT_FALSE(l.embedded[1].group);
  // Raw data is kept with its record head, so its code is the first byte.
  EXPECT_EQ(l.embedded[1].records[0], 61);
  // The nested block is kept as text apart from the line: a space follows each piece, and its tab
  // is written as a backslash and a t.
  EXPECT_EQ(l.nested, (std::vector<std::u16string>{u"x y \\tz "}));

  LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {62, Bytes()}, {82, box}}), TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u) << "a group the block ends inside holds what there is";
  Writer cut;
  // The nested block's text loses its last two bytes; an error inside it has to reach the block
  // around it.
  cut.Record(139, Header(0, 0, 0)).Record(63).Record(169, Text("abc"));
  std::vector<uint8_t> records(cut.data.begin() + 16, cut.data.end() - 2);
  LayOutTextBlock(records, TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, kErrRead) << "a nested record cut short";
}

TEST(TextLayout, EmbeddedGroupDrawsFromThePenAndRawDataGoesOutAfterItsCharacter) {
  // "ab", a group of one black box 100 x 100 standing on the line, "cd", raw data, "e" in a
  // 12-point face from the text point (100, 300) at 1200 dpi.
  auto draw = [](bool embedded, std::vector<std::string>* raw) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(139, Header(0, 0, 1000)).Record(169, Text("ab"));
    // The same page with and without the embedded records, so any pixel that differs comes from
    // them.
    if (embedded)
      w.Record(62, Bytes().zeros(10)).Record(82, Bytes().u32(0).u32(uint32_t(-100)).u32(100).u32(100).u32(1)).Record(141, Bytes().zeros(16));
    w.Record(169, Text("cd"));
    if (embedded) w.Record(61, Bytes().u8(1).text("RAW", false));
    w.Record(169, Text("e")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    // Built here rather than through RenderPage because the raw data recorded by the output is
    // read after the drawing.
    PassFixture f(w);
    JobFontTable fonts;
    f.pass.fonts = &fonts;
    BlockOutput out(surface.dc);
    out.fonts = &fonts;
    uint8_t end = 0;
    EXPECT_EQ(f.pass.Collect(&end), 1);
    f.pass.Render(out);
    EXPECT_TRUE(f.errors.empty());
    if (raw) *raw = out.raw;
    // The pixels are copied out since the surface ends with this function.
    std::vector<uint32_t> pixels(1200 * 800);
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x) pixels[size_t(y) * 1200 + size_t(x)] = surface.At(x, y);
    return pixels;
  };
  std::vector<std::string> raw;
  std::vector<uint32_t> plain = draw(false, nullptr), with = draw(true, &raw);
  EXPECT_EQ(raw, (std::vector<std::string>{"RAW"}));
  // Where the pages differ: the box, from the end of "ab" up from the base line.
  int left = 1200, right = -1, top = 800, bottom = -1, filled = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x)
      if (plain[size_t(y) * 1200 + size_t(x)] != with[size_t(y) * 1200 + size_t(x)])
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  // The inner 80 x 80 pixels, ten in from each side, so that an edge off by a pixel or two does
  // not matter to the count.
  for (int y = 210; y < 290; ++y)
    for (int x = left + 10; x < left + 90; ++x) filled += with[size_t(y) * 1200 + size_t(x)] == 0;
  EXPECT_GT(left, 250) << "past the text before it";
  EXPECT_LT(left, 450);
  // Bounds are inclusive, so a box 100 wide spans 99. Had the box pushed "cde" along, the
  // differing area would be wider.
  EXPECT_NEAR(right - left, 99, 2) << "a slot of no width: the text after it is where it was";
  EXPECT_NEAR(top, 200, 2);
  EXPECT_NEAR(bottom, 299, 2);
  EXPECT_EQ(filled, 80 * 80);
}

TEST(TextLayout, LinkRecordsPairUpAndAreReadWithinTheirLength) {
  // Names are stored as 16-bit characters, a byte of the test text giving one of them.
  auto wide = [](Bytes b, const std::string& t) {
    for (char c : t) b.u16(uint8_t(c));
    return b;
  };
  // A target block is 960 bytes long with its address from byte 640; the last count fills up what
  // the 20 characters leave.
  Bytes target = Bytes().zeros(640).text("https://example.com/", false).zeros(960 - 640 - 20);
  // A start has seven fixed bytes, the last two of them the length of its name in characters. A
  // first byte with 0x80 says that a target block of 960 bytes follows the name, so 959 are one
  // too few. A destination has its name length at byte 6, and a reference runs from byte 2 to a
  // zero.
  struct Case {
    const char* what;
    uint8_t code;
    Bytes payload;
    uint32_t error;
    uint8_t kind;
  };
  const Case cases[] = {
      {"a start with its colour", 93, wide(Bytes().u8(1).u8(0).u8(10).u8(20).u8(30).u16(3), "abc"), 0, 1},
      {"a start whose name runs past the record", 93, wide(Bytes().u8(0).zeros(4).u16(4), "abc"), kErrRead, 0},
      {"a start whose target block is cut", 93, wide(Bytes().u8(0x80).zeros(4).u16(1), "a").zeros(959), kErrRead, 0},
      {"a start shorter than its fields", 93, Bytes().u8(0).zeros(3), kErrRead, 0},
      {"a destination without a name is none", 95, Bytes().zeros(6).u16(0), 0, 0},
      {"a destination whose name runs past the record", 95, wide(Bytes().zeros(6).u16(9), "t"), kErrRead, 0},
      {"a reference up to its zero", 96, wide(Bytes().zeros(2), "t").u16(0).u16('x'), 0, 4},
  };
  for (const Case& c : cases) {
    TextLink link;
    EXPECT_EQ(ReadTextLink(c.code, c.payload.b.data(), c.payload.b.size(), &link), c.error) << c.what;
    // A record that fails, or a destination without a name, leaves the kind at 0, so no link is
    // made of it.
    EXPECT_EQ(link.kind, c.kind) << c.what;
  }
  TextLink start;
  Bytes withTarget = wide(Bytes().u8(0x80).zeros(4).u16(2), "ab");
  for (uint8_t byte : target.b) withTarget.u8(byte);
  ASSERT_EQ(ReadTextLink(93, withTarget.b.data(), withTarget.b.size(), &start), 0u);
  EXPECT_EQ(LinkTargetName(start, 0), "https://example.com/") << "the target block names where it leads";
  // Without a target block the link's own name is used, behind a page prefix.
  start.target.clear();
  EXPECT_EQ(LinkTargetName(start, 0), "_PAGE0#ab");
  start.name = std::u16string(50, u'\u00e9');
  std::string cut = LinkTargetName(start, 0);
  // The letter takes two bytes in UTF-8, so 50 of them follow the seven of the prefix as 100.
  EXPECT_EQ(cut.size(), 7u + 100u) << "within 255 bytes, whole characters";

  // In a line: an end closes the open start, a reference finds its destination by name; an
  // end with nothing open and a reference to no destination stand for nothing.
  auto measure = [](uint32_t, uint16_t) { return int32_t(10); };
  uint32_t error = 0;
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                               {94, Bytes()},
                                               {93, wide(Bytes().u8(0).zeros(4).u16(1), "x")},
                                               {169, Text("ab")},
                                               {94, Bytes()},
                                               {95, wide(Bytes().u8(1).u8(2).u32(7).u16(3), "sum")},
                                               {96, wide(Bytes().zeros(2), "other")},
                                               {169, Text("c")},
                                               {96, wide(Bytes().zeros(2), "sum")}}),
                                 TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  std::vector<int> kinds, at, match;
  for (const TextLink& k : l.links) kinds.push_back(k.kind), at.push_back(int(k.at)), match.push_back(k.match);
  // 1 is a start, 2 an end, 3 a destination and 4 a reference. Of the seven link records two give
  // nothing: the end before any start and the reference to "other".
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(at, (std::vector<int>{0, 2, 2, 3}));
  // An end or a reference holds the index of its partner in this list: the end points at the
  // start, 0, and the reference at the destination "sum", 2. The other two have -1.
  EXPECT_EQ(match, (std::vector<int>{-1, 0, -1, 2}));
  EXPECT_EQ(l.links[2].value, 7);
  EXPECT_EQ(l.links[2].bytes[1], 2);
  LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {93, Bytes().u8(0x80).zeros(4).u16(0)}}), TextStyle{}, 600,
                  measure, &error);
  EXPECT_EQ(error, kErrRead) << "a start without room for its target block";

  // A link left open: the block's line ends it, and the next block's line starts with it.
  TextLayout first = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                                   {169, Text("a")},
                                                   {93, wide(Bytes().u8(0).zeros(4).u16(2), "to")},
                                                   {169, Text("bc")}}),
                                     TextStyle{}, 600, measure, &error);
  // The block has one link record but yields two links, as the end is added by the layout.
  ASSERT_EQ(first.links.size(), 2u);
  EXPECT_EQ(first.links[1].kind, 2);
  EXPECT_EQ(first.links[1].at, 3u) << "at the line's end";
  EXPECT_EQ(first.links[1].match, 0);
  ASSERT_TRUE(first.linkOpen);
  // The open link is handed over by the caller; the layout keeps nothing between blocks itself.
  TextLayout second = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)}, {169, Text("de")}, {94, Bytes()}}),
                                      TextStyle{}, 600, measure, &error, nullptr, &first.openLink);
  kinds.clear(), at.clear(), match.clear();
  for (const TextLink& k : second.links) kinds.push_back(k.kind), at.push_back(int(k.at)), match.push_back(k.match);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2}));
  EXPECT_EQ(at, (std::vector<int>{0, 2}));
  EXPECT_EQ(match, (std::vector<int>{-1, 0}));
  // The start repeated at the head of this line carries the name from the block before, so both
  // parts lead to the same place.
  EXPECT_EQ(second.links[0].name, u"to");
  EXPECT_FALSE(second.linkOpen);
}

TEST(TextOutput, RulesAndHighlightBoxesFollowTheTextDirection) {
  // A rule 48 long, 2 thick, 3 below the line from (100, 100), by style and angle: its ink and
  // bounds on the device.
  struct Case {
    // Angles are tenths of a degree, counterclockwise, and the offset below the line turns with
    // them: at 900 the rule runs from row 99 up to 52 and lies to the right, from column 103.
    const char* what;
    uint32_t style;
    int angle;
    int ink, left, top, right, bottom;
  };
  const Case cases[] = {
      {"solid along x", 0, 0, 96, 100, 103, 147, 104},
      {"doubled", 3072, 0, 192, 100, 103, 147, 106},
      {"a segment of four where the pattern's bit is 0", 512, 0, 48, 104, 103, 147, 104},
      {"down the page, below is to the left", 0, 2700, 96, 95, 100, 96, 147},
      {"up the page, below is to the right", 0, 900, 96, 103, 52, 104, 99},
      {"leftwards, below is up", 0, 1800, 96, 52, 95, 99, 96},
  };
  for (const Case& c : cases) {
    Surface surface(200, 200);
    ASSERT_TRUE(DrawTextRule(surface.dc, 100, 100, 48, 3, 2, c.style, c.angle, RGB(0, 0, 0))) << c.what;
    // The bounds are inclusive, so 48 columns from 100 end at 147 and two rows from 103 end at
    // 104. The patterned rule has half the ink, as every second segment of four is blank, the
    // first among them.
    int ink = 0, left = 200, top = 200, right = -1, bottom = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (surface.At(x, y) == 0) ++ink, left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(std::vector<int>({ink, left, top, right, bottom}), std::vector<int>({c.ink, c.left, c.top, c.right, c.bottom})) << c.what;
  }
  Surface wavy(200, 200);
  ASSERT_TRUE(DrawTextRule(wavy.dc, 100, 100, 48, 3, 2, 2560, 0, RGB(0, 0, 0)));
  // The wave moves by its thickness of 2 to either side of the row at 103.
  EXPECT_EQ(wavy.At(101, 103), 0u);
  EXPECT_EQ(wavy.At(103, 101), 0u) << "up a step";
  EXPECT_EQ(wavy.At(107, 105), 0u) << "down a step";
  Surface box(200, 200);
  ASSERT_TRUE(DrawHighlightBox(box.dc, 100, 100, 20, -10, 4, 0, RGB(255, 255, 0)));
  // The box reaches from 10 above the line to 4 below it, rows 90 to 103, and covers columns 100
  // to 119; the two checks after these find the first column and row outside blank.
  EXPECT_EQ(box.At(100, 90), 0xFFFF00u);
  EXPECT_EQ(box.At(119, 103), 0xFFFF00u);
  EXPECT_EQ(box.At(120, 103), 0xFFFFFFu);
  EXPECT_EQ(box.At(100, 104), 0xFFFFFFu);

  // The translator's state holds the origin and angle of the block drawn last.
  Writer w;
  w.Record(81, Bytes().f32(90));
  w.Object(300, 600, {{82, Bytes().u32(0).u32(0).u32(10).u32(10).u32(1)}, {23, qcwriter::Point(0, 0)}});
  w.Record(71);
  Surface page(800, 800);
  RenderPage(w, page);
  double x = 0, y = 0;
  // Asks for the state left by the last drawing, so no other block may be drawn between the page
  // and these calls.
  BlockOrigin(&x, &y);
  EXPECT_EQ(x, -600) << "the object's position turned with the page";
  EXPECT_EQ(y, 300);
  EXPECT_EQ(BlockAngle(), 90);
}

TEST(TextLayout, GlyphCacheLetsGoOfTheFontLookedUpLeastLately) {
  GlyphCache cache;
  // Two keys are the same when the glyph, both resolutions and the last value agree; the font is
  // given beside the key.
  auto key = [](uint16_t glyph) { return GlyphCache::Key{glyph, 600, 600, 0x80}; };
  const std::vector<uint8_t> big(30000, 7);
  // Two fonts past the limit keep their glyphs.
  cache.Add(1, key('a'), big);
  cache.Add(2, key('a'), big);
  EXPECT_EQ(cache.Bytes(), 60000u);
  EXPECT_EQ(cache.Fonts(), 2u);
  // This and the next three lookups are the four of font 1. The two that find nothing count as
  // well.
  ASSERT_NE(cache.Find(1, key('a')), nullptr);
  EXPECT_EQ(*cache.Find(1, key('a')), big);
  EXPECT_EQ(cache.Find(1, key('b')), nullptr);
  EXPECT_EQ(cache.Find(1, GlyphCache::Key{'a', 300, 300, 0x80}), nullptr) << "another resolution";
  // Font 2 has seen four lookups of font 1 since its own last hit: a third font lets its
  // glyphs go, and only them.
  cache.Add(3, key('z'), std::vector<uint8_t>(100, 1));
  EXPECT_FALSE(cache.Holds(2));
  EXPECT_TRUE(cache.Holds(1));
  EXPECT_TRUE(cache.Holds(3));
  // The 30000 of font 1 and the new 100; the bytes of font 2 are gone from the total.
  EXPECT_EQ(cache.Bytes(), 30100u);
  // A glyph added again replaces its outline.
  cache.Add(3, key('z'), std::vector<uint8_t>(10, 2));
  // The 100 bytes of the old outline are taken off before the 10 are added, so the total does not
  // grow with repeated adds.
  EXPECT_EQ(cache.Bytes(), 30000u + 10u);
  cache.Clear();
  EXPECT_EQ(cache.Fonts(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

}  // namespace queuecode_test
