// Whole jobs on the "PDF File" printer read back from their PDFs: each kind of drawing record
// by pixel (pdftoppm), and the words of a text block by their places (pdftotext).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "printhost/translator.h"
#include "queuecodetest.h"
#include "win32/gdi.h"

namespace queuecode_test {

// The words of a PDF's first page with their left edges (points), as pdftotext finds them.
std::vector<std::pair<std::string, double>> PdfWords(const std::string& pdf) {
  std::vector<std::pair<std::string, double>> words;
  std::string html = pdf + ".html";
  if (std::system(("pdftotext -bbox -f 1 -l 1 '" + pdf + "' '" + html + "'").c_str()) != 0) return words;
  std::ifstream in(html);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = s.find("<word "); at != std::string::npos; at = s.find("<word ", at + 1)) {
    size_t x = s.find("xMin=\"", at), open = s.find('>', at), close = s.find("</word>", at);
    if (x == std::string::npos || open == std::string::npos || close == std::string::npos) break;
    words.emplace_back(s.substr(open + 1, close - open - 1), std::atof(s.c_str() + x + 6));
  }
  return words;
}

// A text block printed on the 300 dpi PDF File printer: each word starts where the widths of
// the realised font's tables put it; characters the font does not hold take no room.
TEST_F(QueueCode, PrintedWordsStandWhereTheFontTablesPutThem) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::vector<uint16_t> text = {'i', 'i', 'i', ' ', 0x001F, 'l', 'l', 'l', ' ', 0x0C57, 0x0C57, ' ',
                                      'm', 'm', 'm', 0x0141, ' ', 'W', 'W', 'W', 'W', ' ', 'e', 'n', 'd'};
  Bytes run;
  run.u8(1);
  for (uint16_t c : text) run.u16(c);
  Writer w;
  w.Setup("Widths");
  w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
  w.Record(148, Bytes().u16(600).zeros(2).u16(600).zeros(2));
  w.Record(146, Bytes().u32(1));
  w.Record(139, Header(0, 0, 8000)).Record(169, run).Record(142);
  w.Record(71);
  w.Record(69);
  RunJob(w);
  ASSERT_TRUE(processor->errors.empty()) << processor->errors.front();
  std::vector<std::pair<std::string, double>> words = PdfWords(out.path + "/job.pdf");

  // The same widths from the font library for the printer.
  HDC printer = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  const int dpi = GetDeviceCaps(printer, LOGPIXELSX);
  std::vector<std::pair<std::string, double>> expected;
  int32_t unheld[2] = {-1, -1};
  {
    // The graphics object goes before the context it draws on.
    GdiGraphics g(printer);
    auto map = g.CharactersOf(JobFont{1, 200, 0, u"DejaVu Sans"}, 200 * dpi / 1200);
    std::string word;
    int32_t pen = 0, start = 0;
    for (uint16_t c : map ? text : std::vector<uint16_t>()) {
      if (c == ' ') {
        if (!word.empty()) expected.emplace_back(word, start);
        word.clear();
      } else if (map->Glyph(c)) {
        if (word.empty()) start = pen;
        word += char(map->Glyph(c));
      }
      pen += map->Width(c);
    }
    if (map) expected.emplace_back(word, start), unheld[0] = map->Width(0x001F), unheld[1] = map->Width(0x0141);
  }
  DeleteDC(printer);
  ASSERT_FALSE(expected.empty()) << "the font's characters";
  EXPECT_EQ(unheld[0], 0);
  EXPECT_EQ(unheld[1], 0);
  ASSERT_EQ(words.size(), expected.size());
  // The PDF's text keeps the faces' own advances where the device's differ by less than the
  // writer's tolerance: a word is within half a pixel of its place after the word before it,
  // and within a pixel of its place on the line.
  const double pixel = 72.0 / dpi;
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].first, expected[i].first);
    double at = words[i].second - words[0].second, want = double(expected[i].second - expected[0].second) * pixel;
    EXPECT_NEAR(at, want, pixel) << expected[i].first;
    if (i == 0) continue;
    double step = words[i].second - words[i - 1].second;
    EXPECT_NEAR(step, double(expected[i].second - expected[i - 1].second) * pixel, pixel / 2) << expected[i].first;
  }
}

// ---- each kind of drawing record on the PDF File printer ------------------------------------

// A page of drawing records in cells (objects at device pixels of the page), printed on the
// 300 dpi PDF File printer and rendered back by pdftoppm at that resolution: four spool units
// a pixel.
struct DrawnPage {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  // The pixel at (x, y) of the page, and whether it is within `tolerance` of `rgb`.
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }
  bool Near(int x, int y, uint32_t rgb, int tolerance = 60) const {
    uint32_t p = At(x, y);
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((p >> shift) & 255) - int((rgb >> shift) & 255));
    return d <= tolerance;
  }
};

class DrawingRecordsOnPdf : public QueueCode {
 protected:
  struct Cell {
    int x, y;
    std::vector<std::pair<uint8_t, Bytes>> body;
  };
  DrawnPage Print(const std::vector<Cell>& cells) {
    Writer w;
    w.Setup("Drawing");
    for (const Cell& c : cells) w.Object(c.x, c.y, c.body, 400, 400);
    w.Record(71);
    RunJob(w.Record(69));
    DrawnPage page;
    std::string pdf = out.path + "/job.pdf", ppm = out.path + "/page";
    if (std::system(("pdftoppm -r 300 -singlefile '" + pdf + "' '" + ppm + "'").c_str()) != 0) return page;
    std::ifstream in(ppm + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> page.width >> page.height >> maxval;
    in.get();
    page.pixels.resize(size_t(page.width) * page.height);
    for (uint32_t& px : page.pixels) {
      unsigned char rgb[3] = {};
      in.read(reinterpret_cast<char*>(rgb), 3);
      px = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return page;
  }
};

Bytes Points(std::initializer_list<std::pair<int, int>> points) {
  Bytes b = Bytes().u16(0).u32(uint32_t(points.size()));
  for (auto [x, y] : points) b.u32(uint32_t(x)).u32(uint32_t(y));
  return b;
}

using qcwriter::Point;
using qcwriter::Rect;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kBlue = 0x0000FF, kYellow = 0xFFFF00;

TEST_F(DrawingRecordsOnPdf, LineStylesEndsAndJoins) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const Bytes black = qcwriter::Colour(0, 0, 0, 0);
  DrawnPage page = Print({
      // Dashes of 40 units (10 pixels) on and off along a line 4 pixels wide.
      {100, 100, {{14, black}, {32, Bytes().u8(0).u16(16).u16(16)}, {28, Bytes().u8(0).u16(2).u8(0).u8(0).u16(40).u16(40)},
                  {23, Point(0, 40)}, {21, Point(400, 40)}}},
      // An arrowhead at the end of a line 2 pixels wide.
      {300, 100, {{14, black}, {32, Bytes().u8(0).u16(8).u16(8)}, {26, Bytes().u8(0).u8(0).u8(10)}, {25, Bytes().f32(3)},
                  {23, Point(0, 200)}, {21, Point(400, 200)}}},
      // A mitred corner of a line 10 pixels wide, and a bevelled one.
      {500, 100, {{14, black}, {32, Bytes().u8(0).u16(40).u16(40)}, {27, Bytes().u8(0).u8(2)},
                  {35, Points({{40, 40}, {200, 40}, {200, 200}})}}},
      {700, 100, {{14, black}, {32, Bytes().u8(0).u16(40).u16(40)}, {27, Bytes().u8(0).u8(1)},
                  {35, Points({{40, 40}, {200, 40}, {200, 200}})}}},
  });
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  for (int x : {105, 125, 145}) EXPECT_TRUE(page.Near(x, 109, kBlack)) << "a dash at " << x;
  for (int x : {115, 135, 155}) EXPECT_TRUE(page.Near(x, 109, kWhite)) << "a gap at " << x;
  EXPECT_TRUE(page.Near(390, 146, kBlack)) << "the arrowhead, wider than the line";
  EXPECT_TRUE(page.Near(340, 146, kWhite)) << "the line itself";
  EXPECT_TRUE(page.Near(553, 107, kBlack)) << "the mitre's point";
  EXPECT_TRUE(page.Near(754, 106, kWhite)) << "cut off by the bevel";
  EXPECT_TRUE(page.Near(745, 110, kBlack));
}

TEST_F(DrawingRecordsOnPdf, FillModesMixesGradientsPatternsAndTextures) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const Bytes blue = qcwriter::Colour(1, 0, 0, 255);
  auto star = [](int mode) {
    return std::vector<std::pair<uint8_t, Bytes>>{
        {14, qcwriter::Colour(1, 0, 0, 255)}, {19, Bytes().u8(0).u8(uint8_t(mode))}, {39, Bytes()},
        {35, Points({{200, 0}, {320, 380}, {10, 140}, {390, 140}, {80, 380}, {200, 0}})}, {40, Bytes().u16(0x2000)}};
  };
  Bytes gradient = Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0).u16(2);
  gradient.u16(255).u16(0).u16(0).u16(0).u16(0).u16(0).u16(255).u16(0).u16(100);
  Bytes stripes = Bytes().u8(0).u32(8).u32(8).u8(0).u8(0);
  for (int i = 0; i < 8; ++i) stripes.u8(0xAA);
  // A texture of two pixels, red and blue (rows of blue, green, red bytes, padded to four).
  Bytes texture = Bytes().u8(0).u8(1).u8(0).u8(24).u32(2).u32(1).u8(0).u8(0).u32(0).u32(8);
  texture.u8(0).u8(0).u8(255).u8(255).u8(0).u8(0).u8(0).u8(0);
  DrawnPage page = Print({
      {100, 300, star(ALTERNATE)},
      {300, 300, star(WINDING)},
      // A box exclusive-or'd once turns white to yellow; twice gives the paper back.
      {500, 300, {{14, blue}, {22, Bytes().u8(0).u8(R2_XORPEN)}, {36, Rect(0, 0, 199, 199)},
                  {36, Rect(200, 0, 399, 199)}, {36, Rect(200, 0, 399, 199)}}},
      {100, 500, {{12, gradient}, {36, Rect(0, 0, 399, 199)}}},
      {300, 500, {{14, blue}, {29, stripes}, {36, Rect(0, 0, 399, 199)}}},
      {500, 500, {{50, texture}, {38, Point(0, 0)}, {36, Rect(0, 0, 399, 199)}}},
  });
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  EXPECT_TRUE(page.Near(150, 345, kWhite)) << "the star's middle, alternate";
  EXPECT_TRUE(page.Near(350, 345, kBlue)) << "the star's middle, winding";
  EXPECT_TRUE(page.Near(150, 320, kBlue)) << "a point of the star";
  EXPECT_TRUE(page.Near(525, 325, kYellow));
  EXPECT_TRUE(page.Near(575, 325, kWhite));
  EXPECT_TRUE(page.Near(102, 525, kRed, 90)) << "the gradient's start";
  EXPECT_TRUE(page.Near(198, 525, kBlue, 90)) << "its end";
  EXPECT_TRUE(page.Near(150, 525, 0x800080, 90)) << "half way";
  // The pattern's columns and the texture's pixels in turn: along a row, each channel half
  // way on average, and neighbouring pixels apart.
  auto channel = [&](int x, int shift) { return int((page.At(x, 525) >> shift) & 255); };
  auto mean = [&](int from, int shift) {
    int sum = 0;
    for (int x = from; x < from + 80; ++x) sum += channel(x, shift);
    return sum / 80;
  };
  EXPECT_NEAR(mean(310, 16), 128, 24) << "the pattern: blue and white columns";
  EXPECT_EQ(mean(310, 0), 255);
  EXPECT_GT(std::abs(channel(330, 16) - channel(331, 16)) + std::abs(channel(331, 16) - channel(332, 16)), 100);
  // The pattern at the device's resolution: a column a pixel, so that every other pixel
  // has the same colour and some neighbours are far apart (the renderer blends neighbours
  // where a picture's place is not a whole pixel, by a little more from one to the next).
  int unlike = 0, sharpest = 0;
  for (int x = 310; x < 390; ++x) {
    unlike += std::abs(channel(x + 2, 16) - channel(x, 16)) > 40;
    sharpest = std::max(sharpest, std::abs(channel(x + 1, 16) - channel(x, 16)));
  }
  EXPECT_EQ(unlike, 0) << "columns of the pattern wider than a pixel";
  EXPECT_GT(sharpest, 200);
  EXPECT_NEAR(mean(510, 16), 128, 24) << "the texture: red and blue pixels";
  EXPECT_NEAR(mean(510, 0), 128, 24);
  EXPECT_LT(mean(510, 8), 10);
  EXPECT_GT(std::abs(channel(530, 16) - channel(531, 16)) + std::abs(channel(531, 16) - channel(532, 16)), 100);
}

TEST_F(DrawingRecordsOnPdf, PalettesTurnsSkewsAndPicturesInChunks) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const Bytes blue = qcwriter::Colour(1, 0, 0, 255);
  // A 1-bit picture of 8 x 1 pixels, its bits alternating, through a palette of red and blue.
  Bytes palette = Bytes().u8(0).u16(2).u8(255).u8(0).u8(0).u8(0).u8(0).u8(0).u8(255).u8(0);
  Bytes picture = Bytes().u8(0).u8(0).f32(40).u32(8).u32(1).u8(1).u8(0).u8(0).u8(0).u16(0).u32(4);
  picture.u8(0x55).u8(0).u8(0).u8(0);
  // A picture of 1 x 2 pixels in two chunks of a row: the bottom row (red) first.
  Bytes first = Bytes().u32(0).u32(0).u32(199).u32(199).u32(1).u32(2).u32(24).u8(0).u32(0).u16(0).u8(0);
  first.u32(4).u16(0).u32(0).u8(0).u8(0).u8(255).u8(0);
  Bytes second = Bytes().u32(1).u32(1).u8(1).u8(0).u32(4).u32(0).u8(0).u8(255).u8(0).u8(0);
  DrawnPage page = Print({
      {100, 700, {{13, palette}, {23, Point(0, 0)}, {52, picture}}},
      // A quarter turn: the wide box stands up above the origin, moved down by 300 units.
      {300, 700, {{14, blue}, {47, Bytes().u8(0).u8(0).f64(0).f64(300)}, {44, Bytes().u8(0).u8(0).f32(0).f32(1)},
                  {36, Rect(0, 0, 199, 39)}}},
      // The y axis leaning 45 degrees towards x: a tall box slants right as it goes down.
      {500, 700, {{14, blue}, {46, Bytes().u8(0).u8(0).f32(1).f32(0).f32(1).f32(1)}, {36, Rect(0, 0, 39, 199)}}},
      {700, 700, {{6, first}, {5, second}}},
  });
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(page.Near(100 + 10 * i + 5, 702, i % 2 ? kBlue : kRed)) << "picture pixel " << i;
  EXPECT_TRUE(page.Near(305, 750, kBlue)) << "the turned box";
  EXPECT_TRUE(page.Near(340, 705, kWhite)) << "where the box was before the turn";
  EXPECT_TRUE(page.Near(550, 745, kBlue)) << "the slanted box, far down";
  EXPECT_TRUE(page.Near(505, 745, kWhite));
  EXPECT_TRUE(page.Near(509, 704, kBlue));
  EXPECT_TRUE(page.Near(725, 737, kRed)) << "the first chunk, the picture's bottom";
  EXPECT_TRUE(page.Near(725, 712, 0x00FF00)) << "the second chunk";
}

TEST_F(DrawingRecordsOnPdf, RecordsTheOutputCannotDrawAreReportedOnceAJob) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const Bytes blue = qcwriter::Colour(1, 0, 0, 255);
  Bytes see = Bytes().u8(0).u8(0).u16(128);
  Bytes seeThrough = Bytes().u8(1).u8(0).u16(0).u16(0).u16(255).u16(100);
  DrawnPage page = Print({
      {100, 100, {{14, blue}, {15, see}, {36, Rect(0, 0, 199, 199)}, {15, see},
                  {33, Bytes().u8(0).u8(5).u32(0)}, {15, Bytes().u8(0).u8(0).u16(0)}}},
      {300, 100, {{14, seeThrough}, {36, Rect(0, 0, 199, 199)}, {14, seeThrough}}},
  });
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_EQ(processor->errors, (std::vector<std::string>{"32865 record 15", "32865 record 33", "32865 record 14"}));
  EXPECT_TRUE(page.Near(325, 125, kBlue)) << "a colour with a transparency is drawn opaque";
  EXPECT_TRUE(page.Near(125, 125, kBlue)) << "what can be drawn still is";
}

}  // namespace queuecode_test
