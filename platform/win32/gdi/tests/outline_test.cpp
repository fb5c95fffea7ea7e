// Glyph outlines, kerning pairs and outline text metrics of the selected font, read from the
// face's own tables.
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include "win32/gdisurface.h"
#include "win32/testhooks.h"

namespace outline_test {

// The outline of a character: its polygons walked record by record, each within its header's
// size, with the on-contour points counted.
struct Walked {
  int polygons = 0, records = 0, splines = 0;
  bool fits = true;
  long minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
};
Walked Walk(const std::vector<BYTE>& bytes) {
  Walked w;
  size_t at = 0;
  auto see = [&](const POINTFX& p) {
    long x = p.x.value, y = p.y.value;
    w.minX = std::min(w.minX, x), w.maxX = std::max(w.maxX, x), w.minY = std::min(w.minY, y), w.maxY = std::max(w.maxY, y);
  };
  while (at + sizeof(TTPOLYGONHEADER) <= bytes.size()) {
    TTPOLYGONHEADER h;
    std::memcpy(&h, &bytes[at], sizeof h);
    if (h.dwType != TT_POLYGON_TYPE || h.cb < sizeof h || h.cb > bytes.size() - at) {
      w.fits = false;
      break;
    }
    ++w.polygons;
    see(h.pfxStart);
    size_t c = at + sizeof h;
    while (c + 4 <= at + h.cb) {
      WORD head[2];
      std::memcpy(head, &bytes[c], 4);
      if (c + 4 + head[1] * sizeof(POINTFX) > at + h.cb || head[1] == 0) {
        w.fits = false;
        break;
      }
      ++w.records;
      w.splines += head[0] == TT_PRIM_QSPLINE || head[0] == TT_PRIM_CSPLINE;
      for (WORD i = 0; i < head[1]; ++i) {
        POINTFX p;
        std::memcpy(&p, &bytes[c + 4 + i * sizeof(POINTFX)], sizeof p);
        see(p);
      }
      c += 4 + head[1] * sizeof(POINTFX);
    }
    at += h.cb;
  }
  return w;
}

TEST(GlyphOutline, NativeOutlineOfTheSelectedFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  HGDIOBJ old = SelectObject(dc, font);
  MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  DWORD need = GetGlyphOutlineA(dc, 'O', GGO_NATIVE, &gm, 0, nullptr, &identity);
  ASSERT_NE(need, GDI_ERROR);
  ASSERT_GT(need, 0u);
  std::vector<BYTE> bytes(need);
  ASSERT_EQ(GetGlyphOutlineA(dc, 'O', GGO_NATIVE, &gm, need, bytes.data(), &identity), need);
  Walked o = Walk(bytes);
  EXPECT_TRUE(o.fits);
  EXPECT_EQ(o.polygons, 2) << "an O has its outer and inner contour";
  EXPECT_GT(o.splines, 0);
  // The box of the points is the black box, from the origin on the baseline, y up.
  EXPECT_NEAR(o.minX, gm.gmptGlyphOrigin.x, 1);
  EXPECT_NEAR(o.maxY, gm.gmptGlyphOrigin.y, 1);
  EXPECT_NEAR(o.maxX - o.minX, long(gm.gmBlackBoxX), 2);
  EXPECT_GT(gm.gmptGlyphOrigin.y, 50);
  EXPECT_LT(o.minY, 2);
  int width = 0;
  GetCharWidth32A(dc, 'O', 'O', &width);
  EXPECT_NEAR(gm.gmCellIncX, width, 1);

  // A matrix that doubles the width doubles the box across only.
  MAT2 wide{{0, 2}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gw{};
  ASSERT_EQ(GetGlyphOutlineA(dc, 'O', GGO_METRICS, &gw, 0, nullptr, &wide), 1u);
  EXPECT_NEAR(double(gw.gmBlackBoxX), 2.0 * gm.gmBlackBoxX, 3);
  EXPECT_EQ(gw.gmBlackBoxY, gm.gmBlackBoxY);

  // A buffer too small, no metrics, and the forms not built.
  EXPECT_EQ(GetGlyphOutlineA(dc, 'O', GGO_NATIVE, &gm, need - 1, bytes.data(), &identity), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(dc, 'O', GGO_NATIVE, nullptr, 0, nullptr, &identity), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(dc, 'O', GGO_BITMAP, &gm, 0, nullptr, &identity), GDI_ERROR);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

// A memory context with a font of the face at a pixel height selected.
struct FontContext {
  FontContext(const char* face, int height, int weight = FW_NORMAL, bool italic = false) {
    dc = CreateCompatibleDC(nullptr);
    font = CreateFontA(-height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    old = SelectObject(dc, font);
  }
  ~FontContext() {
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  std::vector<KERNINGPAIR> Pairs() const {
    std::vector<KERNINGPAIR> pairs(GetKerningPairsA(dc, 0, nullptr));
    if (!pairs.empty()) pairs.resize(GetKerningPairsA(dc, DWORD(pairs.size()), pairs.data()));
    return pairs;
  }
  HDC dc;
  HFONT font;
  HGDIOBJ old;
};

int AmountOf(const std::vector<KERNINGPAIR>& pairs, char first, char second) {
  for (const KERNINGPAIR& p : pairs)
    if (p.wFirst == BYTE(first) && p.wSecond == BYTE(second)) return p.iKernAmount;
  return 0;
}

TEST(KerningPairs, ComeFromTheFacesKerningTableAtTheFontsSize) {
  FontContext small("DejaVu Sans", 400), large("DejaVu Sans", 800);
  std::vector<KERNINGPAIR> a = small.Pairs(), b = large.Pairs();
  ASSERT_GT(a.size(), 100u);
  EXPECT_EQ(a.size(), b.size()) << "one table at every size";
  // "AV" closes up, figures (of one width) are not kerned; twice the size kerns twice as much.
  int av = AmountOf(a, 'A', 'V');
  EXPECT_LT(av, 0);
  EXPECT_EQ(AmountOf(a, '1', '1'), 0);
  EXPECT_NEAR(AmountOf(b, 'A', 'V'), 2 * av, 1);
  for (size_t i = 1; i < a.size(); ++i) {
    bool ordered = a[i - 1].wFirst < a[i].wFirst || (a[i - 1].wFirst == a[i].wFirst && a[i - 1].wSecond < a[i].wSecond);
    ASSERT_TRUE(ordered) << "pair " << i;
    ASSERT_NE(a[i].iKernAmount, 0);
  }
  // A buffer of three takes the first three.
  KERNINGPAIR three[3] = {};
  ASSERT_EQ(GetKerningPairsA(small.dc, 3, three), 3u);
  EXPECT_EQ(three[2].wSecond, a[2].wSecond);
  EXPECT_EQ(three[2].iKernAmount, a[2].iKernAmount);
  // Amounts are logical units: under a mapping of two device pixels a unit the font is
  // realised twice as large and kerns as much as before in logical units.
  SetMapMode(small.dc, MM_ANISOTROPIC);
  SetWindowExtEx(small.dc, 1, 1, nullptr);
  SetViewportExtEx(small.dc, 2, 2, nullptr);
  EXPECT_NEAR(AmountOf(small.Pairs(), 'A', 'V'), av, 1);

  // A face without a kerning table has no pairs; a context that is not one, none either.
  FontContext mono("DejaVu Sans Mono", 1024);
  EXPECT_EQ(GetKerningPairsA(mono.dc, 0, nullptr), 0u);
  EXPECT_EQ(GetKerningPairsA(nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetKerningPairsA(small.dc, 0, three), 0u) << "a buffer of no pairs";
}

TEST(OutlineTextMetrics, FiguresOfTheFacesTablesAndItsNames) {
  FontContext regular("DejaVu Sans", 400), bold("DejaVu Sans", 400, FW_BOLD),
      oblique("DejaVu Sans", 400, FW_NORMAL, true);
  UINT need = GetOutlineTextMetricsA(regular.dc, 0, nullptr);
  ASSERT_GT(need, sizeof(OUTLINETEXTMETRICA));
  std::vector<BYTE> buffer(need);
  auto* m = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
  ASSERT_EQ(GetOutlineTextMetricsA(regular.dc, need, m), need);
  EXPECT_EQ(m->otmSize, need);
  EXPECT_EQ(m->otmEMSquare, 2048u) << "the em square in font units";
  auto text = [&](PSTR offset) { return std::string(reinterpret_cast<const char*>(buffer.data() + size_t(offset))); };
  EXPECT_EQ(text(m->otmpFamilyName), "DejaVu Sans");
  EXPECT_EQ(text(m->otmpStyleName), "Regular");
  EXPECT_EQ(text(m->otmpFaceName), "DejaVu Sans");
  // The text metrics are the context's; the figures follow the size.
  TEXTMETRICA tm{};
  GetTextMetricsA(regular.dc, &tm);
  EXPECT_EQ(m->otmTextMetrics.tmHeight, tm.tmHeight);
  EXPECT_EQ(m->otmTextMetrics.tmAscent, tm.tmAscent);
  EXPECT_GT(m->otmAscent, 0);
  EXPECT_LT(m->otmDescent, 0);
  EXPECT_LT(m->otmsUnderscorePosition, 0) << "below the baseline";
  EXPECT_GT(m->otmsUnderscoreSize, 0);
  EXPECT_GT(m->otmsStrikeoutPosition, 0);
  EXPECT_LT(m->otmrcFontBox.left, m->otmrcFontBox.right);
  EXPECT_GT(m->otmrcFontBox.top, m->otmrcFontBox.bottom) << "y up";
  EXPECT_EQ(m->otmItalicAngle, 0);
  EXPECT_EQ(m->otmsCharSlopeRun, 0);
  FontContext twice("DejaVu Sans", 800);
  OUTLINETEXTMETRICA t{};
  ASSERT_EQ(GetOutlineTextMetricsA(twice.dc, sizeof t, &t), sizeof t);
  EXPECT_NEAR(t.otmAscent, 2 * m->otmAscent, 1);
  EXPECT_NEAR(t.otmsUnderscoreSize, 2 * m->otmsUnderscoreSize, 1);
  EXPECT_EQ(t.otmEMSquare, 2048u);
  // A buffer for the record alone gets no names.
  EXPECT_EQ(t.otmpFamilyName, nullptr);
  EXPECT_EQ(t.otmSize, need);

  std::vector<BYTE> boldBuffer(GetOutlineTextMetricsA(bold.dc, 0, nullptr));
  auto* b = reinterpret_cast<OUTLINETEXTMETRICA*>(boldBuffer.data());
  ASSERT_GT(GetOutlineTextMetricsA(bold.dc, UINT(boldBuffer.size()), b), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(boldBuffer.data() + size_t(b->otmpStyleName))), "Bold");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(boldBuffer.data() + size_t(b->otmpFaceName))),
            "DejaVu Sans Bold");
  OUTLINETEXTMETRICA o{};
  ASSERT_GT(GetOutlineTextMetricsA(oblique.dc, sizeof o, &o), 0u);
  EXPECT_LT(o.otmItalicAngle, -50) << "an oblique face leans right";
  EXPECT_NE(o.otmsCharSlopeRun, 0);
  // Cap and x heights come with the later forms of the face's OS/2 table (Liberation's).
  FontContext arial("Arial", 400);
  OUTLINETEXTMETRICA a{};
  ASSERT_GT(GetOutlineTextMetricsA(arial.dc, sizeof a, &a), 0u);
  EXPECT_GT(a.otmsCapEmHeight, a.otmsXHeight);
  EXPECT_GT(a.otmsXHeight, 100u);
  EXPECT_EQ(GetOutlineTextMetricsA(nullptr, 0, nullptr), 0u);
}

}  // namespace outline_test
