// Glyph outlines of the selected font, taken from its face file at the font's size under the
// caller's matrix and written in the polygon form: a header per contour, then runs of lines
// and of quadratic (or cubic) splines whose last point is on the contour. And the figures
// that printing takes from the same face file: its kerning pairs and its outline metrics.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fontcore.h"
#include "win32/errors.h"

namespace vrgdi {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Faces opened for outlines, kept for the process (under the drawing lock).
FT_Face OutlineFace(const std::string& path, int index) {
  static FT_Library library = nullptr;
  static auto* faces = new std::map<std::pair<std::string, int>, FT_Face>;
  if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
  auto key = std::make_pair(path, index);
  auto it = faces->find(key);
  if (it != faces->end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) face = nullptr;
  (*faces)[key] = face;
  return face;
}

FT_Pos Floor64(FT_Pos v) { return v & ~FT_Pos(63); }
FT_Pos Ceil64(FT_Pos v) { return (v + 63) & ~FT_Pos(63); }

FT_Fixed Fixed(const FIXED& f) { return FT_Fixed(int32_t(uint32_t(uint16_t(f.value)) << 16 | f.fract)); }

POINTFX PointOf(FT_Vector v) {
  // 26.6 to 16.16.
  int32_t x = int32_t(uint32_t(v.x) << 10), y = int32_t(uint32_t(v.y) << 10);
  POINTFX p;
  p.x.fract = WORD(x & 0xFFFF), p.x.value = short(x >> 16);
  p.y.fract = WORD(y & 0xFFFF), p.y.value = short(y >> 16);
  return p;
}

void Put(std::vector<BYTE>& out, const void* data, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(data);
  out.insert(out.end(), b, b + n);
}

// The outline in the polygon form.
std::vector<BYTE> Polygons(const FT_Outline& o) {
  std::vector<BYTE> out;
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    int last = o.contours[c];
    int n = last - first + 1;
    if (n < 2) {
      first = last + 1;
      continue;
    }
    auto at = [&](int i) { return o.points[first + (i % n)]; };
    auto tag = [&](int i) { return FT_CURVE_TAG(o.tags[first + (i % n)]); };
    // The contour starts at an on point; with none, at the middle of the first two.
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
      if (tag(i) == FT_CURVE_TAG_ON) start = i;
    bool allOff = start < 0;
    FT_Vector begin = !allOff ? at(start) : FT_Vector{(at(0).x + at(1).x) / 2, (at(0).y + at(1).y) / 2};
    if (allOff) start = 0;
    size_t header = out.size();
    TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, PointOf(begin)};
    Put(out, &h, sizeof h);
    // Runs of one kind: lines (on points), quadratic (off points, then an on point), cubic.
    WORD kind = 0;
    std::vector<POINTFX> run;
    auto flush = [&] {
      if (run.empty()) return;
      WORD head[2] = {kind, WORD(run.size())};
      Put(out, head, sizeof head);
      Put(out, run.data(), run.size() * sizeof(POINTFX));
      run.clear();
    };
    auto step = [&](FT_Vector p, char t) {
      WORD want = t == FT_CURVE_TAG_ON ? (kind == TT_PRIM_QSPLINE || kind == TT_PRIM_CSPLINE ? kind : TT_PRIM_LINE)
                                       : (t == FT_CURVE_TAG_CUBIC ? TT_PRIM_CSPLINE : TT_PRIM_QSPLINE);
      if (want != kind) {
        flush();
        kind = want;
      }
      run.push_back(PointOf(p));
      // A spline ends at its on point.
      if (t == FT_CURVE_TAG_ON && kind != TT_PRIM_LINE) {
        flush();
        kind = 0;
      }
    };
    // Round from the start back to it; a contour of off points only closes at its middle point.
    for (int k = 1; k <= n; ++k) step(at(start + k), k == n && !allOff ? char(FT_CURVE_TAG_ON) : tag(start + k));
    if (allOff) step(begin, FT_CURVE_TAG_ON);
    flush();
    DWORD size = DWORD(out.size() - header);
    std::memcpy(&out[header], &size, sizeof size);
    first = last + 1;
  }
  return out;
}

}  // namespace
}  // namespace vrgdi

using namespace vrgdi;

WINBASEAPI DWORD WINAPI GetGlyphOutlineA(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD size,
                                         LPVOID buffer, const MAT2* matrix) {
  Guard guard(TableLock());
  UINT kind = format & ~UINT(GGO_GLYPH_INDEX);
  if (!metrics || !matrix || (kind != GGO_METRICS && kind != GGO_NATIVE && kind != GGO_BITMAP && kind != GGO_BEZIER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  if (kind == GGO_BITMAP || kind == GGO_BEZIER) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);  // Not built: glyph bitmaps and the Bézier form.
    return GDI_ERROR;
  }
  DcObject* context = FindDc(dc);
  FontRealization* font = context ? RealizeFont(context) : nullptr;
  std::string path;
  int index = 0;
  if (!font || !font->FaceFile(path, index)) return GDI_ERROR;
  unsigned glyph = (format & GGO_GLYPH_INDEX) ? character : (character < 256 ? font->GlyphIndexOf((unsigned char)character) : 0);
  FT_Face face = OutlineFace(path, index);
  if (!face || FT_Set_Pixel_Sizes(face, FT_UInt(font->ppemX), FT_UInt(font->ppemY)) != 0 ||
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  FT_Outline& outline = face->glyph->outline;
  FT_Matrix m{Fixed(matrix->eM11), Fixed(matrix->eM21), Fixed(matrix->eM12), Fixed(matrix->eM22)};
  FT_Outline_Transform(&outline, &m);
  FT_Vector advance{face->glyph->advance.x, 0};
  FT_Vector_Transform(&advance, &m);
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  GLYPHMETRICS gm{};
  if (outline.n_points > 0) {
    gm.gmBlackBoxX = UINT((Ceil64(box.xMax) - Floor64(box.xMin)) >> 6);
    gm.gmBlackBoxY = UINT((Ceil64(box.yMax) - Floor64(box.yMin)) >> 6);
    gm.gmptGlyphOrigin = POINT{LONG(Floor64(box.xMin) >> 6), LONG(Ceil64(box.yMax) >> 6)};
  } else {
    gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
  }
  gm.gmCellIncX = short((advance.x + 32) >> 6);
  gm.gmCellIncY = short((advance.y + 32) >> 6);
  *metrics = gm;
  if (kind == GGO_METRICS) return 1;
  std::vector<BYTE> polygons = Polygons(outline);
  if (!buffer || size == 0) return DWORD(polygons.size());
  if (size < polygons.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return GDI_ERROR;
  }
  std::memcpy(buffer, polygons.data(), polygons.size());
  return DWORD(polygons.size());
}

namespace vrgdi {
namespace {

// The face file of the context's font, and the font; none (with the last error) when the
// context, its font or the face is not there.
FT_Face SelectedFace(HDC dc, DcObject** context, FontRealization** font) {
  *context = FindDc(dc);
  *font = *context ? RealizeFont(*context) : nullptr;
  std::string path;
  int index = 0;
  if (!*font || !(*font)->FaceFile(path, index)) return nullptr;
  FT_Face face = OutlineFace(path, index);
  if (!face) SetLastError(ERROR_INVALID_PARAMETER);
  return face;
}

// Font units at the font's size in device pixels, rounded to the nearest.
long Scaled(long units, int ppem, int upem) {
  long long v = (long long)units * ppem;
  return long(v >= 0 ? (v + upem / 2) / upem : -((-v + upem / 2) / upem));
}

}  // namespace
}  // namespace vrgdi

WINBASEAPI DWORD WINAPI GetKerningPairsA(HDC dc, DWORD count, LPKERNINGPAIR pairs) {
  Guard guard(TableLock());
  DcObject* context = nullptr;
  FontRealization* font = nullptr;
  FT_Face face = SelectedFace(dc, &context, &font);
  if (!face) return 0;
  if (pairs && count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The pairs of the face's kerning table between the characters of the code page that the
  // face has, first by first character, then by second.
  std::vector<KERNINGPAIR> found;
  if (FT_HAS_KERNING(face) && face->units_per_EM > 0) {
    for (unsigned first = 0; first < 256; ++first) {
      unsigned a = font->GlyphIndexOf((unsigned char)first);
      if (a == 0) continue;
      for (unsigned second = 0; second < 256; ++second) {
        unsigned b = font->GlyphIndexOf((unsigned char)second);
        FT_Vector k{0, 0};
        if (b == 0 || FT_Get_Kerning(face, a, b, FT_KERNING_UNSCALED, &k) != 0 || k.x == 0) continue;
        int amount = LengthToLogicalX(context, int(Scaled(k.x, font->ppemX, face->units_per_EM)));
        if (amount != 0) found.push_back(KERNINGPAIR{WORD(first), WORD(second), amount});
      }
    }
  }
  if (!pairs) return DWORD(found.size());
  DWORD n = std::min<DWORD>(count, DWORD(found.size()));
  std::copy_n(found.begin(), n, pairs);
  return n;
}

WINBASEAPI UINT WINAPI GetOutlineTextMetricsA(HDC dc, UINT size, LPOUTLINETEXTMETRICA metrics) {
  Guard guard(TableLock());
  DcObject* context = nullptr;
  FontRealization* font = nullptr;
  FT_Face face = SelectedFace(dc, &context, &font);
  if (!face) return 0;
  // A face without outlines (a bitmap face) has no outline metrics.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int upem = face->units_per_EM;
  auto x = [&](long units) { return LengthToLogicalX(context, int(Scaled(units, font->ppemX, upem))); };
  auto y = [&](long units) { return LengthToLogicalY(context, int(Scaled(units, font->ppemY, upem))); };
  OUTLINETEXTMETRICA m{};
  TEXTMETRICA& tm = m.otmTextMetrics;
  GetTextMetricsA(dc, &tm);
  m.otmEMSquare = UINT(upem);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (os2 && os2->version != 0xFFFF) {
    static_assert(sizeof(PANOSE) == sizeof(os2->panose));
    std::memcpy(&m.otmPanoseNumber, os2->panose, sizeof(PANOSE));
    m.otmfsSelection = os2->fsSelection;
    m.otmfsType = os2->fsType;
    m.otmAscent = y(os2->sTypoAscender);
    m.otmDescent = y(os2->sTypoDescender);
    m.otmLineGap = UINT(std::max(0, y(os2->sTypoLineGap)));
    if (os2->version >= 2) {
      m.otmsCapEmHeight = UINT(std::max(0, y(os2->sCapHeight)));
      m.otmsXHeight = UINT(std::max(0, y(os2->sxHeight)));
    }
    m.otmptSubscriptSize = POINT{x(os2->ySubscriptXSize), y(os2->ySubscriptYSize)};
    m.otmptSubscriptOffset = POINT{x(os2->ySubscriptXOffset), y(os2->ySubscriptYOffset)};
    m.otmptSuperscriptSize = POINT{x(os2->ySuperscriptXSize), y(os2->ySuperscriptYSize)};
    m.otmptSuperscriptOffset = POINT{x(os2->ySuperscriptXOffset), y(os2->ySuperscriptYOffset)};
    m.otmsStrikeoutSize = UINT(std::max(0, y(os2->yStrikeoutSize)));
    m.otmsStrikeoutPosition = y(os2->yStrikeoutPosition);
  } else {
    m.otmAscent = y(face->ascender);
    m.otmDescent = y(face->descender);
  }
  if (hhea) {
    m.otmsCharSlopeRise = hhea->caret_Slope_Rise;
    m.otmsCharSlopeRun = hhea->caret_Slope_Run;
    m.otmMacAscent = y(hhea->Ascender);
    m.otmMacDescent = y(hhea->Descender);
    m.otmMacLineGap = UINT(std::max(0, y(hhea->Line_Gap)));
  }
  if (post) {
    // 16.16 degrees to tenths of a degree.
    m.otmItalicAngle = int(std::lround(double(post->italicAngle) * 10 / 65536.0));
    m.otmsUnderscoreSize = y(post->underlineThickness);
    m.otmsUnderscorePosition = y(post->underlinePosition);
  }
  if (head) m.otmusMinimumPPEM = head->Lowest_Rec_PPEM;
  m.otmrcFontBox = RECT{x(face->bbox.xMin), y(face->bbox.yMax), x(face->bbox.xMax), y(face->bbox.yMin)};
  // The names behind the record: the family as the font was asked for, its style, and the two
  // together as the face's full name.
  std::string family = font->faceName;
  std::string style = font->styleName;
  std::string full = style == "Regular" ? family : family + " " + style;
  std::vector<BYTE> out(sizeof m);
  auto name = [&](const std::string& text) {
    size_t at = out.size();
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return reinterpret_cast<PSTR>(at);
  };
  m.otmpFamilyName = name(family);
  m.otmpFaceName = name(full);
  m.otmpStyleName = name(style);
  m.otmpFullName = name(full);
  m.otmSize = UINT(out.size());
  if (!metrics) return m.otmSize;
  if (size < m.otmSize) m.otmpFamilyName = m.otmpFaceName = m.otmpStyleName = m.otmpFullName = nullptr;
  std::memcpy(out.data(), &m, sizeof m);
  UINT copied = std::min<UINT>(size, m.otmSize);
  std::memcpy(metrics, out.data(), copied);
  return copied;
}
