// The page pass: the drawing records against a recording graphics library and on a context,
// objects and groups, metafiles, the page's placement, and raw device data.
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

// ---- drawing records -------------------------------------------------------------------------

// Records each call it gets, by name and arguments.
struct Recording : GraphicsLibrary {
  // One string for each logged call, in call order, so a test can compare the entire vector and
  // catch a missing, extra or reordered call as well as a wrong argument.
  std::vector<std::string> calls;
  // The last matrix handed to TfmSet, kept whole because the log line for that call holds only its
  // name.
  GfxMatrix matrix;
  void Log(const std::string& s) { calls.push_back(s); }
  int TfmSet(uint8_t, uint8_t, const GfxMatrix& m) override {
    matrix = m;
    Log("TfmSet");
    return 0;
  }
  int RectSqr(uint16_t f, int32_t l, int32_t t, int32_t r, int32_t b) override {
    Log("RectSqr " + std::to_string(f) + " " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) +
        " " + std::to_string(b));
    return 0;
  }
  int LineRect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t h) override {
    Log("LineRect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b));
    return 0;
  }
  // Only the flags and the point count are logged. The coordinates are not, so a wrong point would
  // not show up in a test that compares calls.
  int Polyline(uint16_t f, const GfxPoint*, uint32_t n) override {
    Log("Polyline " + std::to_string(f) + " " + std::to_string(n));
    return 0;
  }
  int BitmapCreateChunk(const uint8_t*, const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*, size_t) override {
    Log("BitmapCreateChunk");
    return 0;
  }
  int BitmapContinueChunk(uint32_t, uint32_t, uint8_t, const uint8_t*, size_t, const uint8_t*, size_t) override {
    Log("BitmapContinueChunk");
    return 0;
  }
  int ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t, uint8_t, uint8_t, int) override {
    Log("Rgbt " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    return 0;
  }
  // Each table is logged by its first byte, and a table that was not passed as -1. No byte can
  // give -1, so an absent table can't be mistaken for one that starts with 0.
  int ColorSetDIX(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t) override {
    Log("DIX " + std::to_string(red ? red[0] : -1) + " " + std::to_string(green ? green[0] : -1) + " " +
        std::to_string(blue ? blue[0] : -1));
    return 0;
  }
  // Stops come as triples and positions with an @ before them. Of the box only elements 0 and 2
  // are written, so a box of 5, 6, 7, 8 reads "box 5..7".
  int ColorSetGradient(uint8_t kind, const std::vector<std::array<uint16_t, 3>>& stops,
                       const std::vector<uint16_t>& positions, float, uint16_t, uint16_t, uint8_t, const int32_t* box,
                       uint8_t) override {
    std::string s = "Gradient " + std::to_string(kind);
    for (const auto& c : stops) s += " " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    for (uint16_t p : positions) s += " @" + std::to_string(p);
    if (box) s += " box " + std::to_string(box[0]) + ".." + std::to_string(box[2]);
    Log(s);
    return 0;
  }
  // Only the top byte of each entry is logged. That is the fourth byte as the record stores it,
  // the one the palette test marks; the three colour bytes before it go unchecked.
  int ColorSetPalette(uint8_t, const std::vector<uint32_t>& entries) override {
    std::string s = "Palette";
    for (uint32_t e : entries) s += " " + std::to_string(e >> 24);
    Log(s);
    return 0;
  }
  int LineSetStyle(const std::vector<uint16_t>& dashes, uint8_t, uint8_t, uint8_t) override {
    Log("Style " + std::to_string(dashes.size()));
    return 0;
  }
};

// The cases pin the rule down from both sides: grey 100 turns black and grey 128 white, so the
// limit for greys lies between them. Pure blue counts as dark and yellow as light, so the channels
// are judged together and not one by one.
TEST(DrawingRecords, BlackAndWhiteOutputTurnsColoursByTheirLightness) {
  DrawRules mono;
  mono.blackAndWhite = true;
  struct Case {
    int r, g, b;
    const char* seen;
  } cases[] = {{128, 128, 128, "Rgbt 255 255 255"}, {0, 0, 0, "Rgbt 0 0 0"}, {255, 255, 255, "Rgbt 255 255 255"},
               {0, 0, 255, "Rgbt 0 0 0"}, {255, 255, 0, "Rgbt 255 255 255"}, {100, 100, 100, "Rgbt 0 0 0"}};
  for (const Case& c : cases) {
    Recording g;
    Bytes colour = qcwriter::Colour(1, c.r, c.g, c.b);
    ASSERT_EQ(DrawRecord(g, 14, colour.b.data(), colour.b.size(), mono), 0);
    EXPECT_EQ(g.calls, std::vector<std::string>{c.seen}) << c.r << " " << c.g << " " << c.b;
  }
  Recording colourful;
  Bytes grey = qcwriter::Colour(1, 128, 128, 128);
  DrawRecord(colourful, 14, grey.b.data(), grey.b.size());
  EXPECT_EQ(colourful.calls, std::vector<std::string>{"Rgbt 128 128 128"}) << "colours kept without the rule";

  // Gradient stops each by the rule, their positions after the first and the box behind them;
  // the tables of record 11 by their first entries.
  Recording g;
  // The 0x80 byte announces a box behind the stops, and the 2 after it counts them. Each stop
  // takes four 16-bit words, of which three reach the log. Two stops bring a single position, 100,
  // because the first stop has none.
  Bytes gradient = Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0x80).u16(2);
  gradient.u16(200).u16(200).u16(200).u16(0).u16(10).u16(20).u16(30).u16(0).u16(100);
  gradient.u32(5).u32(6).u32(7).u32(8);
  ASSERT_EQ(DrawRecord(g, 12, gradient.b.data(), gradient.b.size(), mono), 0);
  // Three tables of 256 bytes that start with 128, 0 and 255. Taken together as one colour that is
  // dark, so all three log 0; the 255 is not turned to white on its own.
  Bytes tables = Bytes().u8(3).u8(0).u8(128).zeros(255).u8(0).zeros(255).u8(255).zeros(255);
  ASSERT_EQ(DrawRecord(g, 11, tables.b.data(), tables.b.size(), mono), 0);
  // With a count of one, just the red table is passed and the other two are null, which the log
  // shows as -1. No rules are given here, so the 40 stays as it is.
  Bytes one = Bytes().u8(1).u8(0).u8(40).zeros(255);
  ASSERT_EQ(DrawRecord(g, 11, one.b.data(), one.b.size()), 0);
  Bytes none = Bytes().u8(0).u8(0);
  ASSERT_EQ(DrawRecord(g, 11, none.b.data(), none.b.size()), 0);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"Gradient 1 255,255,255 0,0,0 @100 box 5..7", "DIX 0 0 0",
                                               "DIX 40 -1 -1", "DIX -1 -1 -1"}));
  // A page that takes gradients without their kind passes kind 0.
  DrawRules plain;
  // The record still says kind 1, but the library must get 0. This rule leaves colours alone, so
  // the first stop arrives as 200,200,200 and not as white.
  plain.plainGradients = true;
  Recording p;
  DrawRecord(p, 12, gradient.b.data(), gradient.b.size(), plain);
  EXPECT_EQ(p.calls.front().rfind("Gradient 0 200,200,200", 0), 0u) << p.calls.front();
}

TEST(DrawingRecords, PaletteMarksGoWhenTheOutputAsksAndRecord20DrawsNothing) {
  // Two entries whose fourth bytes are 0x81 and 0x01. With the rule on, 0x81 becomes 0 and not 1:
  // the high bit marks the entry and the whole byte is cleared with it. The 0x01 has no high bit
  // and stays.
  Bytes palette = Bytes().u8(0).u16(2).u8(1).u8(2).u8(3).u8(0x81).u8(4).u8(5).u8(6).u8(0x01);
  DrawRules unmark;
  unmark.unmarkPalette = true;
  Recording g;
  DrawRecord(g, 13, palette.b.data(), palette.b.size());
  DrawRecord(g, 13, palette.b.data(), palette.b.size(), unmark);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"Palette 129 1", "Palette 0 1"}));

  // Record 20: entries of a picture (kind 1) and a text (kind 2), read to their end.
  Bytes marks = Bytes().u16(2).u32(1).u32(2).u8(1).u8(2).u8(2).zeros(4).u32(3).u32(4).u8(2).wide("ab");
  Recording r;
  EXPECT_EQ(DrawRecord(r, 20, marks.b.data(), marks.b.size()), 0);
  EXPECT_TRUE(r.calls.empty());
  // Dropping the last two bytes takes away the text's 16-bit terminator and leaves its letters.
  // The reader has to notice that the payload ended before the text did.
  Bytes cut(marks);
  cut.b.resize(cut.b.size() - 2);
  EXPECT_EQ(DrawRecord(r, 20, cut.b.data(), cut.b.size()), int(kErrRead)) << "a text without its end";
}

// Payload of record 48: an identity matrix whose four factors are single precision, followed by
// the translation as two doubles. Only the horizontal translation varies, so the caller's value
// alone decides whether the matrix still counts as the identity.
Bytes Matrix48(double e) {
  return Bytes().u8(1).u8(0).f32(1).f32(0).zeros(4).f32(0).f32(1).zeros(12).f64(e).f64(0);
}

// The limit is exclusive: 0.0000005 of either sign is taken as zero and gives kind 7, while
// exactly 0.000001 is already a translation and gives kind 4.
TEST(DrawingRecords, MatrixBecomesTheIdentityOnlyWithinTheTolerance) {
  struct Case {
    double e;
    uint32_t kind;
  } cases[] = {{0.0000005, 7}, {-0.0000005, 7}, {0.000001, 4}, {5.0, 4}};
  for (const Case& c : cases) {
    Recording g;
    Bytes b = Matrix48(c.e);
    ASSERT_EQ(DrawRecord(g, 48, b.b.data(), b.b.size()), 0);
    EXPECT_EQ(g.matrix.kind, c.kind) << c.e;
  }
  // The tolerance is applied to the translation apart from the scale. The tiny offset is set to
  // exactly 0, yet the factor 2 keeps the matrix from becoming kind 7.
  GfxMatrix scaled = ClassifiedMatrix(2, 0, 0, 2, 0.0000001, 0);
  EXPECT_EQ(scaled.kind, 6u) << "no translation, not the identity";
  EXPECT_EQ(scaled.e, 0);
}

TEST(DrawingRecords, Record82TakesSignedHalvesAndChoosesByFill) {
  Recording g;
  // The third and fourth fields are a width and a height, read from their low 16 bits as signed
  // numbers. 65535 is therefore -1, and the right edge is 100 - 1 - 1 = 98; the bottom is 200 + 10
  // - 1 = 209. The last field, 0, picks LineRect.
  Bytes wide = Bytes().u32(100).u32(200).u32(65535).u32(10).u32(0);
  ASSERT_EQ(DrawRecord(g, 82, wide.b.data(), wide.b.size()), 0);
  // The upper half of 0xFFFF0010 is ignored and the lower half is 16, so the bottom is 200 + 16 -
  // 1 = 215. A last field of 1 picks RectSqr, with 0x2000 (8192) as the fill flag.
  Bytes filled = Bytes().u32(100).u32(200).u32(50).u32(0xFFFF0010).u32(1);
  ASSERT_EQ(DrawRecord(g, 82, filled.b.data(), filled.b.size()), 0);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"LineRect 100 200 98 209", "RectSqr 8192 100 200 149 215"}));
}

TEST(DrawingRecords, ShortRecordsAndCountsPastThePayloadDrawNothing) {
  // Each payload is well formed up to a count or length it can't honour. Three colour tables need
  // 768 bytes after the two leading ones, and only 600 follow; a list of three points holds 8
  // bytes, enough for one.
  const RecordCase cases[] = {
      {"bitmap chunk whose blocks pass the payload", 6, Bytes().zeros(36).u32(100).u16(0).u32(0).zeros(10)},
      {"bitmap continuation short of its blocks", 5, Bytes().zeros(10).u32(4).u32(4).zeros(7)},
      {"point list counting more than it holds", 35, Bytes().u16(0).u32(3).u32(1).u32(2)},
      {"point list with a huge count", 35, Bytes().u16(0).u32(0xFFFFFFFF)},
      {"rectangle without its last field", 36, Bytes().u16(0).u32(1).u32(2).u32(3)},
      {"matrix cut short", 48, Bytes().zeros(20)},
      {"gradient of more stops than it holds", 12, Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0).u16(3).zeros(24)},
      {"gradient without its box", 12, Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0x80).u16(1).zeros(8)},
      {"palette of more entries than it holds", 13, Bytes().u8(0).u16(3).zeros(8)},
      {"colour tables cut short", 11, Bytes().u8(3).u8(0).zeros(600)},
      {"dashes counting more than they hold", 28, Bytes().u8(0).u16(3).u8(0).u8(0).u16(10).u16(10)},
      {"pattern longer than its record", 29, Bytes().u8(0).u32(9).u32(8).u8(0).u8(0).zeros(8)},
      {"texture blocks past the payload", 50, Bytes().zeros(14).u32(0).u32(10).zeros(4)},
  };
  for (const RecordCase& c : cases) {
    // A fresh recorder for each case, so that the empty log proves the record was refused before
    // the library was called at all, not half drawn and then given up.
    Recording g;
    EXPECT_EQ(DrawRecord(g, c.code, c.payload.b.data(), c.payload.b.size()), int(kErrRead)) << c.what;
    EXPECT_TRUE(g.calls.empty()) << c.what;
  }
  Recording g;
  Bytes none = Bytes().u16(0).u32(0);
  EXPECT_EQ(DrawRecord(g, 35, none.b.data(), none.b.size()), 0);
  // The other side of the limit: the sizes 2, 1 and 1 add up to the four bytes at the end, so a
  // payload that is used up exactly must be accepted.
  Bytes exact = Bytes().zeros(36).u32(2).u16(1).u32(1).zeros(10).zeros(4);
  EXPECT_EQ(DrawRecord(g, 6, exact.b.data(), exact.b.size()), 0);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"Polyline 1 0", "BitmapCreateChunk"}))
      << "a list of none still calls, with bit 0 of the flags set";
}

TEST(DrawingRecords, ArcsAndRoundedBoxesAreDrawnOnTheContext) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 400, 200};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  GdiGraphics g(dc);
  g.BeginBlock(1200, 1200, 0, 0, 0);  // spool units are pixels
  // The sixth argument picks the colour that is set: 1 the fill, 0 the line. The two differ here
  // so that each pixel below tells which of them painted it.
  g.ColorSetRgbt(255, 0, 0, 0, 0, 1, 0);
  g.ColorSetRgbt(0, 0, 255, 0, 0, 0, 0);
  EXPECT_EQ(g.Arc(0x2000, 100, 100, 50, 50, 0, 0, 0, 0), 0) << "equal angles: the whole ellipse, filled";
  EXPECT_EQ(g.Arc(0, 300, 100, 50, 80, 0, 0, 0, 0), 0) << "its outline only";
  // A horizontal radius of zero leaves no ellipse to draw an arc of, so the call is refused as a
  // bad argument instead of drawing a straight line.
  EXPECT_EQ(g.Arc(0, 300, 100, 0, 80, 0, 90, 0, 0), kGfxBadArgument);
  EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, 0x0000FFu) << "filled red (0x00BBGGRR)";
  // The ellipse reaches up to 100 - 50 = 50, so a pixel at height 45 lies just above it and must
  // stay white.
  EXPECT_EQ(GetPixel(dc, 100, 45) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 300, 100) & 0xFFFFFF, 0xFFFFFFu) << "an outline leaves the inside";
  EXPECT_EQ(GetPixel(dc, 350, 100) & 0xFFFFFF, 0xFF0000u) << "the outline in the line colour";
  // The surface is wiped first, since the filled ellipse has already painted (100, 100) red and
  // would hide a box that was not drawn.
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // Unlike Arc, which with flags 0 draws the outline only, RectRnd fills with flags 0: the middle
  // of the box is expected in the fill colour.
  EXPECT_EQ(g.RectRnd(0, 20, 20, 180, 180, 40, 40), 0);
  EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(GetPixel(dc, 22, 22) & 0xFFFFFF, 0xFFFFFFu) << "the corner is rounded";
  EXPECT_EQ(GetPixel(dc, 100, 22) & 0xFFFFFF, 0x0000FFu);
  g.EndBlock();
  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // before DeleteObject.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// ---- the page pass ---------------------------------------------------------------------------

TEST(PagePass, ObjectOfTwoRecordsIsNotDrawn) {
  Writer w;
  // The object start and one record; and one of three records.
  w.Record(62, Bytes().zeros(10)).Record(23, qcwriter::Point(0, 0));
  // This record closes the hand-written object and carries 10 and 20. That origin must be missing
  // from the output below, where only (30, 40) may appear.
  w.Record(141, Bytes().u16(10).zeros(2).u16(20).zeros(2).zeros(8));
  w.Object(30, 40, {{23, qcwriter::Point(0, 0)}});
  w.Record(71);
  PassFixture f(w);
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  // Collect answers 1 when it has gathered a page, and leaves in its argument the code of the
  // record that ended it.
  EXPECT_EQ(end, 71);
  ASSERT_EQ(f.pass.Layers().size(), 1u);
  // The inactive object is still collected and keeps its place in the layer. Its cleared flag
  // makes Render pass it over, so a count of collected objects is not a count of drawn ones.
  ASSERT_EQ(f.pass.Layers()[0].objects.size(), 2u);
  EXPECT_EQ(f.pass.Layers()[0].objects[0].flags, 0u) << "two records: inactive";
  EXPECT_EQ(f.pass.Layers()[0].objects[1].flags, 1u);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{30, 40}}));
  DeleteDC(dc);
}

TEST(PagePass, GroupReferenceWithFlagBit2ShiftsItsObjectsAndOthersDoNot) {
  // The bytes behind the flags are the group's key, and they match those behind the three leading
  // bytes of record 83. The reference finds its group by this key.
  auto ref = [](uint16_t flags) { return Bytes().u16(flags).u8(1).u16(4).u32(77); };
  Writer w;
  w.Record(78, Bytes().u32(100).u32(100));  // the anchor
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(77));
  w.Object(150, 120, {{23, qcwriter::Point(0, 0)}});
  w.Record(84);
  // Record 78 sets the anchor that holds from there on. The group was defined under (100, 100) and
  // is referred to under (400, 300), so its object at (150, 120) lands at (150 + 300, 120 + 200) =
  // (450, 320).
  w.Record(78, Bytes().u32(400).u32(300)).Record(85, ref(4));
  w.Record(85, ref(0));
  w.Record(71);
  PassFixture f(w);
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  ASSERT_EQ(f.pass.Groups().size(), 1u);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{450, 320}, {150, 120}}))
      << "shifted by (400 - 100, 300 - 100), then the group as it was stored";
  DeleteDC(dc);
}

// Groups belong to the pass and not to the page: they have to survive the next Collect. Defining a
// group draws nothing by itself, so the first page adds no origin and the list ends with one
// entry.
TEST(PagePass, GroupDefinedOnOnePageDrawsOnTheNext) {
  Writer w;
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(9));
  w.Object(20, 30, {{23, qcwriter::Point(0, 0)}});
  w.Record(84).Record(71);
  w.Record(85, Bytes().u16(0).u8(1).u16(4).u32(9)).Record(71);
  PassFixture f(w);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  uint8_t end = 0;
  // Both pages go through the same pass, and each is rendered before the next is collected, as
  // Collect moves on to the next page's records.
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(f.pass.Collect(&end), 1) << page;
    f.pass.Render(out);
  }
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{20, 30}})) << "drawn by the second page's reference";
  DeleteDC(dc);
}

TEST(PagePass, GroupThatDrawsItselfIsBounded) {
  Writer w;
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(5));
  // An object of the group that refers to the group itself.
  w.Object(10, 10, {{23, qcwriter::Point(0, 0)}, {85, Bytes().u16(0).u8(1).u16(4).u32(5)}});
  w.Record(84);
  w.Record(85, Bytes().u16(0).u8(1).u16(4).u32(5));
  w.Record(71);
  PassFixture f(w);
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  // Without a check on groups already being drawn, this call would recurse without end. The inner
  // reference is reported as a read error and skipped, while the object that holds it is still
  // drawn.
  f.pass.Render(out);
  EXPECT_EQ(out.origins.size(), 1u) << "drawn once, the inner reference refused";
  ASSERT_FALSE(f.errors.empty());
  EXPECT_EQ(f.errors[0], kErrRead);
  DeleteDC(dc);
}

// ---- metafiles -------------------------------------------------------------------------------

// Records of every drawing code with payloads of noise, and noise after well-formed heads,
// drawn on a context: each answers 0 or an error code and nothing reads past its payload.
TEST(DrawingRecords, NoisePayloadsOfEveryCodeAreRefusedOrDrawnSafely) {
  Surface s(64, 64);
  GdiGraphics g(s.dc);
  g.BeginBlock(1200, 1200, 0, 0, 0);
  // A fixed seed makes the noise the same in every run, so a failure can be repeated. Changing the
  // seed or the order of the next() calls changes every payload after that point.
  uint32_t seed = 12345;
  // A linear congruential step, relying on unsigned arithmetic that wraps at 32 bits. The result
  // comes from bits 16 to 30, as the low bits of such a generator repeat after few steps, and lies
  // in 0..32767.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::vector<uint8_t> codes;
  for (int c = 1; c <= 52; ++c) codes.push_back(uint8_t(c));
  codes.push_back(82), codes.push_back(98);
  for (uint8_t code : codes)
    for (int round = 0; round < 60; ++round) {
      // Small counts and sizes now and then, so that some records hold what they announce.
      std::vector<uint8_t> payload(size_t(next() % 700));
      // About one byte in eight may take any value and the others lie in 0..3. Fully random bytes
      // would make nearly every count huge, and the records would be refused before their drawing
      // code ran.
      for (uint8_t& b : payload) b = uint8_t(next() % 8 == 0 ? next() : next() % 4);
      // On the heap at its exact size: a read past it is seen.
      auto copy = std::make_unique<uint8_t[]>(payload.size() + 1);
      std::copy(payload.begin(), payload.end(), copy.get());
      // One GdiGraphics serves all the records, so a region left open or a clip set by one record
      // is still in force for the next. This also tries the codes in states no single record would
      // reach.
      int result = DrawRecord(g, code, copy.get(), payload.size());
      EXPECT_TRUE(result == 0 || result == int(kErrRead) || result == kGfxNotBuilt || result == kGfxBadArgument ||
                  (result >= 0x2010000 && result < 0x2010100))
          << int(code) << " answered " << result;
    }
  g.EndBlock();
}

TEST(DrawingRecords, RegionsAreFilledOutlinedOrMadeTheClip) {
  Surface s(40, 40);
  GdiGraphics g(s.dc);
  auto run = [&](uint8_t code, const Bytes& payload) { return DrawRecord(g, code, payload.b.data(), payload.b.size()); };
  auto box = [](int l, int t, int r, int b) { return qcwriter::Rect(l, t, r, b); };
  run(14, qcwriter::Colour(1, 0, 0, 255));  // fills blue
  run(14, qcwriter::Colour(0, 255, 0, 0));  // lines red
  // Two boxes into one region, filled: nothing is drawn until the region is.
  ASSERT_EQ(run(39, Bytes()), 0);
  run(36, box(0, 0, 9, 9));
  run(36, box(20, 0, 29, 9));
  EXPECT_EQ(s.At(5, 5), 0xFFFFFFu) << "a shape of an open region is not drawn";
  // Drawing the region closes it and paints all its shapes in one go. It is the union of the
  // boxes, not their bounding box: the gap between them at x = 15 stays white.
  ASSERT_EQ(run(40, Bytes().u16(0x2000)), 0);
  EXPECT_EQ(s.At(5, 5), 0x0000FFu);
  EXPECT_EQ(s.At(25, 5), 0x0000FFu);
  EXPECT_EQ(s.At(15, 5), 0xFFFFFFu);
  // Outlined only: the line colour on the edge, the inside left alone.
  run(39, Bytes());
  run(36, box(0, 20, 9, 29));
  // 0x8000 asks for the outline where 0x2000 asked for the fill. The colours read here are
  // 0x00RRGGBB, the reverse of what GetPixel returns, so red is 0xFF0000.
  run(40, Bytes().u16(0x8000));
  EXPECT_EQ(s.At(0, 25), 0xFF0000u);
  EXPECT_EQ(s.At(5, 25), 0xFFFFFFu);
  // A region made the clip holds until the clip saved before it comes back.
  run(8, Bytes());
  run(39, Bytes());
  run(36, box(30, 0, 39, 39));
  ASSERT_EQ(run(41, Bytes()), 0);
  // The box spans x 20 to 39 and the clip only 30 to 39, so the pixel at 35 is painted and the one
  // at 25 is not, until the same box is drawn again after the pop.
  run(36, box(20, 30, 39, 39));
  EXPECT_EQ(s.At(35, 35), 0x0000FFu);
  EXPECT_EQ(s.At(25, 35), 0xFFFFFFu) << "outside the clip";
  run(9, Bytes());
  run(36, box(20, 30, 39, 39));
  EXPECT_EQ(s.At(25, 35), 0x0000FFu) << "the clip popped";
  EXPECT_EQ(run(40, Bytes()), int(kErrRead)) << "a draw record without its flags";
  EXPECT_EQ(run(9, Bytes()), kGfxBadArgument) << "no clip left to pop";
  // A B-spline record draws its curve in the line colour, not through its control point.
  ASSERT_EQ(run(7, Bytes().u16(0).u32(3).u32(2).u32(38).u32(20).u32(22).u32(38).u32(38)), 0);
  // The curve starts at (2, 38), bends towards (20, 22) and ends at (38, 38). At its middle the
  // control point counts half and the ends a quarter each: 0.25 * 38 + 0.5 * 22 + 0.25 * 38 = 30,
  // so it passes through (20, 30).
  EXPECT_EQ(s.At(20, 30), 0xFF0000u);
  EXPECT_EQ(s.At(20, 23), 0xFFFFFFu);
  EXPECT_EQ(run(7, Bytes().u16(0).u32(3).u32(2).u32(38)), int(kErrRead)) << "fewer points than it counts";
}

// A job page of one object whose body is `body`, drawn on a white 120 x 120 memory surface at
// one spool unit a pixel; the pixels as '#' where `ink` is and '.' elsewhere, a row a line.
struct MetafilePage {
  explicit MetafilePage(const std::vector<std::pair<uint8_t, Bytes>>& body, uint32_t option = 0) {
    Writer w;
    w.Object(0, 0, body);
    w.Record(71);
    PassFixture f(w);
    // Set before the page is collected and rendered, so that the option holds for the whole pass.
    f.job.printOption = option;
    f.pass.reportCall = [&](const char* call) { calls.push_back(call); };
    Surface surface(120, 120);
    {
      // The output has a scope of its own, so its destructor has run before the mapping mode and
      // the pixels are read.
      RecordingOutput out(surface.dc);
      uint8_t end = 0;
      // If no page is collected, nothing is rendered and the surface stays white. A test that
      // expects ink then fails on its pixels.
      if (f.pass.Collect(&end) == 1) f.pass.Render(out);
    }
    mapMode = GetMapMode(surface.dc);
    // The surface ends with the constructor, so its pixels are copied. The top byte is masked off
    // because it is no part of the colour and would upset the comparisons.
    for (int i = 0; i < 120 * 120; ++i) pixels.push_back(surface.px[i] & 0xFFFFFF);
    errors = f.errors;
  }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * 120 + x]; }
  int Count(uint32_t colour) const { return int(std::count(pixels.begin(), pixels.end(), colour)); }
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> errors;
  std::vector<std::string> calls;
  int mapMode = 0;
};
// It matches the 0, 160, 0 passed to WmfBox: 160 is 0xA0, in the middle byte.
constexpr uint32_t kGreen = 0x00A000;  // the sample box's colour as the surface holds it

TEST(Metafiles, TargetCornersInEitherOrderPlayAlike) {
  MetafilePage straight(qcwriter::MetafileRecords(0, 20, 30, 60, 90, qcwriter::WmfBox(0, 160, 0), 40));
  // The same target with its corners exchanged. Drawn without putting the corners in order, the
  // picture would come out mirrored or empty, and the pixel comparison below would fail.
  MetafilePage swapped(qcwriter::MetafileRecords(0, 60, 90, 20, 30, qcwriter::WmfBox(0, 160, 0)));
  EXPECT_TRUE(straight.errors.empty());
  EXPECT_EQ(straight.At(40, 60), kGreen);
  EXPECT_EQ(straight.At(10, 60), 0xFFFFFFu);
  EXPECT_EQ(straight.At(40, 100), 0xFFFFFFu);
  // The picture's window 0..100 onto the 40 x 60 target, less the pen-less box's last pixels.
  EXPECT_NEAR(straight.Count(kGreen), 40 * 60, 40 + 60);
  EXPECT_EQ(straight.pixels, swapped.pixels);
  EXPECT_EQ(straight.mapMode, MM_TEXT) << "the context's mapping is put back";
}

TEST(Metafiles, PlaceableMetafileUsesItsOwnBox) {
  // A box over picture units 0..25 of a picture whose placeable box is 0..50: the first half
  // of the target each way, whatever window the records would set.
  qcwriter::Wmf w;
  w.objects = 1;
  // The records create a solid brush, select it and draw a rectangle. Metafile records store their
  // parameters last first, so the rectangle reads bottom, right, top, left: 0..25 each way. The
  // colour word 0xA000 is green 160.
  w.Record(0x02FC, {0, 0xA000, 0, 0}).Record(0x012D, {0}).Record(0x041B, {25, 25, 0, 0});
  int box[4] = {0, 0, 50, 50};
  // The target is 80 pixels wide for 50 picture units, so the box of 25 units covers 20 to 60:
  // (40, 40) is inside it and (70, 70) outside.
  MetafilePage page(qcwriter::MetafileRecords(0, 20, 20, 100, 100, w.Done(box)));
  EXPECT_EQ(page.At(40, 40), kGreen);
  EXPECT_EQ(page.At(70, 70), 0xFFFFFFu);
  EXPECT_EQ(page.At(20, 20), 0u) << "the default pen outlines the box at the target's corner";
}

TEST(Metafiles, WhatPlaysNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, Bytes>> body;
    std::vector<uint32_t> errors;
  };
  auto box = qcwriter::WmfBox(0, 160, 0);
  // More data than the start record announced: refused, and its end record finds no picture.
  auto over = qcwriter::MetafileRecords(0, 0, 0, 100, 100, box);
  // Byte 17 of the start record's payload is the low byte of the announced size. Setting it ten
  // too low makes the data that follows overrun the announcement.
  over.front().second.b[17] = uint8_t(box.size() - 10);
  auto bytes = box;
  // A metafile header without a placeable part is 18 bytes long, so byte 18 is the low byte of the
  // first record's size. That size counts 16-bit words, and 0xFF claims 510 bytes.
  bytes[18] = 0xFF;  // the first record runs past the picture
  // Only the data that overruns its announced size is reported; the other cases are dropped
  // without an error, and the empty lists are part of the rule. The wide target spans 4000000000
  // units, more than a signed 32-bit width can hold.
  std::vector<Case> cases{
      {"a target of one row", qcwriter::MetafileRecords(0, 0, 50, 100, 50, box), {}},
      {"a target wider than a coordinate can say",
       qcwriter::MetafileRecords(0, -2000000000, 0, 2000000000, 100, box), {}},
      {"data past the announced size", over, {kErrRead}},
      {"records that do not hold", qcwriter::MetafileRecords(0, 0, 0, 100, 100, bytes), {}},
      {"an enhanced kind over Windows records", qcwriter::MetafileRecords(1, 0, 0, 100, 100, box), {}},
  };
  for (const Case& c : cases) {
    MetafilePage page(c.body);
    EXPECT_EQ(page.Count(0xFFFFFFu), 120 * 120) << c.what;
    EXPECT_EQ(page.errors, c.errors) << c.what;
    // A picture that is given up has to leave the context as it was too, or whatever the page
    // draws next would be scaled wrongly.
    EXPECT_EQ(page.mapMode, MM_TEXT) << c.what;
  }
}

TEST(Metafiles, ViewportRecordsPlayOnlyWhenTheJobAsksForThem) {
  qcwriter::Wmf w;
  w.objects = 1;
  // Both records store y before x. If the viewport origin is obeyed, the box of 0..50 moves to
  // 60..110, which is why (20, 20) and (80, 80) tell the two cases apart.
  w.Record(0x020C, {100, 100}).Record(0x020D, {60, 60});  // window extent; viewport origin (60, 60)
  w.Record(0x02FC, {0, 0xA000, 0, 0}).Record(0x012D, {0}).Record(0x041B, {50, 50, 0, 0});
  auto body = qcwriter::MetafileRecords(0, 0, 0, 100, 100, w.Done());
  // The same records drawn twice: first with no print option, where the viewport record is skipped
  // and the target decides the place, then with 0x4000, where it is played.
  MetafilePage kept(body), played(body, 0x4000);
  EXPECT_EQ(kept.At(20, 20), kGreen);
  EXPECT_EQ(kept.At(80, 80), 0xFFFFFFu);
  EXPECT_EQ(played.At(20, 20), 0xFFFFFFu);
  EXPECT_EQ(played.At(80, 80), kGreen);
}

// ---- the page's placement -------------------------------------------------------------------

TEST(PagePass, BindingOffsetShiftsThePageByItsSideAndParity) {
  struct Case {
    uint32_t flags;
    int page;
    bool landscape;
    std::pair<int, int> shift;
  };
  // Flags 1, 2, 4 and 0 shift right, left, down and up. With 0x10 the side depends on the page:
  // 0x11 gives -7 on page 1 and +7 on page 2. Landscape moves the shift to the other axis: 0x12 on
  // page 1 gives (7, 0) upright and (0, 7) in landscape.
  const Case cases[] = {
      {1, 0, false, {7, 0}},  {2, 0, false, {-7, 0}}, {4, 0, false, {0, 7}},  {0, 0, false, {0, -7}},
      {0x12, 1, false, {7, 0}}, {0x12, 1, true, {0, 7}}, {0x11, 1, false, {-7, 0}}, {0x18, 1, false, {0, 7}},
      {0x18, 1, true, {7, 0}}, {0x10, 1, false, {0, -7}}, {0x11, 2, false, {7, 0}}, {0x12, 2, true, {0, -7}},
      {0x14, 2, false, {0, 7}}, {0x10, 2, true, {-7, 0}},
  };
  for (const Case& c : cases) {
    int32_t dx = 0, dy = 0;
    BindingShift(7, c.flags, c.page, c.landscape, &dx, &dy);
    EXPECT_EQ(std::make_pair(int(dx), int(dy)), c.shift) << "flags " << c.flags << " page " << c.page;
    // The variables still hold the shift from the first call, so the zeros show that BindingShift
    // writes its results even when there is no offset, and does not leave old values behind.
    BindingShift(0, c.flags, c.page, c.landscape, &dx, &dy);
    EXPECT_EQ(std::make_pair(int(dx), int(dy)), std::make_pair(0, 0)) << "no offset, no shift";
  }
  // On the page: objects and a group drawn by reference move alike.
  auto ref = [](uint16_t flags) { return Bytes().u16(flags).u8(1).u16(4).u32(5); };
  Writer w;
  w.Record(78, Bytes().u32(100).u32(100));
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(5));
  w.Object(150, 120, {{23, qcwriter::Point(0, 0)}});
  w.Record(84);
  w.Object(10, 20, {{23, qcwriter::Point(0, 0)}});
  w.Record(78, Bytes().u32(400).u32(300)).Record(85, ref(4)).Record(85, ref(0));
  w.Record(71);
  PassFixture f(w);
  f.job.bindingOffset = 30;
  f.job.bindingFlags = 1;
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  // Flag 1 adds 30 to every x: 10 becomes 40, 450 becomes 480 and 150 becomes 180. The binding
  // shift comes on top of the anchor shift and is applied once to a referenced object, not once
  // for the group and again for the object.
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{40, 20}, {480, 320}, {180, 120}}));
  DeleteDC(dc);
}

// Halfway goes up: 134 gives 90 and 135 gives 180. 450 loses its full turn and gives 90, and -90
// gives 90 too, not 270. The angle is already on the object after Collect, so nothing needs to be
// rendered.
TEST(PagePass, RotateRoundsToQuarterTurns) {
  struct Case {
    float turn;
    int32_t angle;
  } cases[] = {{100, 90}, {135, 180}, {134, 90}, {-90, 90}, {450, 90}};
  for (const Case& c : cases) {
    Writer w;
    w.Record(81, Bytes().f32(c.turn)).Object(0, 0, {{23, qcwriter::Point(0, 0)}}).Record(71);
    PassFixture f(w);
    uint8_t end = 0;
    ASSERT_EQ(f.pass.Collect(&end), 1);
    EXPECT_EQ(f.pass.Layers()[0].objects[0].angle, c.angle) << c.turn;
  }
}

// ---- raw device data ------------------------------------------------------------------------

TEST(RawData, DecimalEscapesStandForBytes) {
  // A number in angle brackets becomes that byte, 66 being B. One above 255 vanishes with its
  // brackets, also when it has too many digits for 32 bits. A bracket that opens no complete
  // number stays as text. The zero byte needs the counted constructor, as a literal would end
  // before it.
  struct Case {
    std::string in, out;
  } cases[] = {{"A<66>C", "ABC"}, {"<300>", ""}, {"<x", "<x"}, {"<0>", std::string(1, '\0')}, {"a<", "a<"},
               {"<99999999999999>z", "z"}};
  for (const Case& c : cases)
    EXPECT_EQ(DecodeRawData(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()), c.out) << c.in;
}

TEST(RawData, NamedFileIsABareNameInTheJobsFolders) {
  Folder first, second;
  std::ofstream(second.path + "/codes.prn") << "ESC";
  std::string folders[2] = {first.path, second.path};
  std::string tried;
  // The folders are tried in order and the name is joined to the folder with a backslash, although
  // the folder's own path uses slashes.
  EXPECT_EQ(FindRawDataFile("codes.prn", folders, &tried), second.path + "\\codes.prn") << "found in the second";
  // A name is refused if it could lead out of the folder: with either kind of slash, with a drive
  // colon, as the parent folder, or empty. The file does exist in the second folder, so a lookup
  // that ignored the directory part would find it.
  for (const char* name : {"../codes.prn", "sub/codes.prn", "C:codes.prn", "..", "", "x\\codes.prn"})
    EXPECT_EQ(FindRawDataFile(name, folders, &tried), "") << name;
  EXPECT_EQ(FindRawDataFile("missing.prn", folders, &tried), "");
  EXPECT_EQ(tried, second.path + "\\missing.prn") << "the last path tried is the one reported";
}

TEST(RawData, RecordsSendTheirBytesAndNamedFiles) {
  Folder folder;
  std::ofstream(folder.path + "/setup.prn") << "FILEDATA";
  Bytes named = Bytes().u8(0).text("setup.prn");
  Writer w;
  // The first byte of record 61 tells the two forms apart: after 1 come the data themselves, with
  // escapes, and after 0 the name of a file to send.
  w.Object(0, 0, {{61, Bytes().u8(1).text("A<66>C", false)}, {61, named}, {61, Bytes().u8(0).text("../setup.prn")}});
  w.Record(71);
  PassFixture f(w);
  f.job.folders[0] = folder.path;
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  // The file is sent after the inline bytes, in record order. The refused third record adds one
  // error and no output, and does not undo what the two before it sent.
  EXPECT_EQ(out.raw, (std::vector<std::string>{"ABC", "FILEDATA"}));
  EXPECT_EQ(f.errors, (std::vector<uint32_t>{kErrPageFile})) << "a name with a directory part is not looked up";
  DeleteDC(dc);
}

TEST(RawData, EpsGoesOnlyToADeviceThatTakesPostScript) {
  Bytes block = Bytes().zeros(32).u16(4).text("%!PS", false);
  Bytes empty = Bytes().zeros(32).u16(0);
  // The two values differ only in 0x20, so that bit alone is the gate. With 0x40 none of the
  // records may send anything, the prologue included.
  for (uint32_t flags : {0x40u, 0x60u}) {
    Writer w;
    w.Object(0, 0, {{17, block}, {17, empty}, {72, Bytes()}, {73, Bytes().u32(3).text("abc", false)}, {74, Bytes()}});
    w.Record(71);
    PassFixture f(w);
    f.job.outputFlags = flags;
    uint8_t end = 0;
    ASSERT_EQ(f.pass.Collect(&end), 1);
    HDC dc = CreateCompatibleDC(nullptr);
    RecordingOutput out(dc);
    f.pass.Render(out);
    // The context is released before the checks, because both the continue and a failing ASSERT
    // leave this round early. The strings in out are copies and don't need it.
    DeleteDC(dc);
    if (!(flags & 0x20)) {
      EXPECT_TRUE(out.raw.empty()) << "the gate is closed";
      continue;
    }
    // The first block sends four pieces and the empty one three, as it has no data. Record 72 then
    // sends the prologue and transform, 73 its three bytes and 74 the epilogue: 4 + 3 + 4 = 11.
    // The indexes below follow from this.
    ASSERT_EQ(out.raw.size(), 11u) << "prologue, transform, data and epilogue; an empty block; then the three records";
    EXPECT_EQ(out.raw[0].rfind("\r\nsave\t\t%get ready", 0), 0u);
    EXPECT_EQ(out.raw[0].substr(out.raw[0].size() - 3), "\r\n\r") << "the last line feed stays behind";
    EXPECT_EQ(out.raw[1].rfind("[", 0), 0u);
    EXPECT_NE(out.raw[1].find("] concat\r\n"), std::string::npos);
    EXPECT_EQ(out.raw[2], "%!PS");
    EXPECT_EQ(out.raw[3].rfind("\r\ncount op_count sub", 0), 0u);
    EXPECT_EQ(out.raw[4].rfind("\r\nsave", 0), 0u) << "an empty block still has its prologue";
    EXPECT_EQ(out.raw[6].rfind("\r\ncount", 0), 0u) << "and its epilogue";
    EXPECT_EQ(out.raw[9], "abc");
    EXPECT_EQ(out.raw[10].rfind("\r\ncount", 0), 0u);
  }
}

}  // namespace queuecode_test
