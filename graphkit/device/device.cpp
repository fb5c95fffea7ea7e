// The chart engine's drawing device over GDI: pens, brushes and fonts made from the chart's
// attribute records and kept while the same attributes come again, text measuring with its
// rotated box, and the box styles.
#include <cmath>
#include <cstring>

#include "engine.h"

namespace {

// 8 x 8 fill patterns of fill codes 2-29, top row first, leftmost pixel in the high bit.
const uint8_t kPatterns[28][8] = {
    {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, {0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF},
    {0xF7, 0xFB, 0xFD, 0xFE, 0x7F, 0xBF, 0xDF, 0xEF}, {0xEF, 0xDF, 0xBF, 0x7F, 0xFE, 0xFD, 0xFB, 0xF7},
    {0xEF, 0xEF, 0xEF, 0x00, 0xEF, 0xEF, 0xEF, 0xEF}, {0xE7, 0xDB, 0xBD, 0x7E, 0x7E, 0xBD, 0xDB, 0xE7},
    {0xFF, 0xF7, 0xEB, 0xDD, 0xBE, 0x7F, 0xFF, 0xFF}, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF},
    {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}, {0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F},
    {0x0F, 0x87, 0xC3, 0xE1, 0xF0, 0x78, 0x3C, 0x1E}, {0x5A, 0x2D, 0x96, 0x4B, 0xA5, 0xD2, 0x69, 0xB4},
    {0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x77}, {0x66, 0x99, 0x99, 0x66, 0x66, 0x99, 0x99, 0x66},
    {0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC}, {0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF},
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}, {0x22, 0x74, 0xF8, 0x71, 0x22, 0x17, 0x8F, 0x47},
    {0xDF, 0xDF, 0xDF, 0x00, 0xFB, 0xFB, 0xFB, 0x00}, {0xF7, 0xE3, 0xDD, 0x3E, 0x7F, 0xFE, 0xFD, 0xFB},
    {0xFF, 0xFE, 0xFD, 0xFB, 0xFF, 0xBF, 0xDF, 0xEF}, {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, {0x77, 0xFF, 0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF},
    {0x77, 0xFF, 0xDF, 0xFF, 0x77, 0xFF, 0xFD, 0xFF}, {0x55, 0xFF, 0xDD, 0xFF, 0x55, 0xFF, 0xDD, 0xFF},
    {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF}, {0x55, 0xBF, 0x55, 0xFF, 0x55, 0xFB, 0x55, 0xFF},
};

// a * b / c rounded half away from zero; 0 when c is not positive.
int scaleRound(int a, int b, int c) {
  // Doubling the product allows half of c to be added without a fraction: 5 * 1 / 2 gives (10 + 2)
  // / 4 = 3, and -5 gives -3. The 64-bit product keeps large coordinates from overflowing.
  if (c <= 0) return 0;
  int64_t p = 2 * int64_t(a) * b;
  return int((a >= 0 ? p + c : p - c) / (2 * int64_t(c)));
}

// The code must be 2 to 29, since it indexes the table as code - 2. Header, colours and rows lie
// together in one struct because GDI expects the colour table and the bits straight after the
// header. The caller owns the brush.
HBRUSH patternBrush(int code, uint32_t fg, uint32_t bg) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
    uint32_t rows[8];
  } dib{};
  dib.h.biSize = sizeof(BITMAPINFOHEADER);
  dib.h.biWidth = 8;
  dib.h.biHeight = 8;
  dib.h.biPlanes = 1;
  dib.h.biBitCount = 1;
  // A COLORREF has red in its low byte while RGBQUAD starts with blue, hence the shifts. Colour 0
  // is the foreground, so the clear bits of a pattern paint fg and the set bits bg.
  dib.colors[0] = {BYTE(fg >> 16), BYTE(fg >> 8), BYTE(fg), 0};
  dib.colors[1] = {BYTE(bg >> 16), BYTE(bg >> 8), BYTE(bg), 0};
  // Rows of a bottom-up packed DIB run last first, each padded to 32 bits.
  for (int r = 0; r < 8; r++) dib.rows[7 - r] = kPatterns[code - 2][r];
  return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

}  // namespace

// A value with the top bit set and bits 28 and 29 clear names a system colour by its low 24 bits:
// 0x80000005 becomes GetSysColor(5). For other values only the low 24 bits are kept, as a plain
// RGB colour.
uint32_t gkResolveColor(uint32_t c) {
  if ((c & 0xB0000000u) == 0x80000000u) return GetSysColor(int(c & 0x00FFFFFF));
  return c & 0x00FFFFFF;
}

// Each channel is scaled by k / 256 and truncated, and the high byte is kept: 0x00FF8040 with k =
// 128 becomes 0x007F4020.
uint32_t gkShade(uint32_t c, int k) {
  uint32_t r = (c & 0xFF) * uint32_t(k) / 256, g = ((c >> 8) & 0xFF) * uint32_t(k) / 256,
           b = ((c >> 16) & 0xFF) * uint32_t(k) / 256;
  return (c & 0xFF000000u) | ((b & 0xFF) << 16) | ((g & 0xFF) << 8) | (r & 0xFF);
}

// Pattern 155 is a solid fill in the background colour, as qcSetArea shows, so that is the colour
// to shade.
uint32_t gkShadeArea(const SD_ATTRAREA* a, int k) { return gkShade(a->pattern == 155 ? a->bkColor : a->color, k); }

uint16_t OVDriverForQC::contextFlags(HDC dc, bool drawing) {
  int tech = GetDeviceCaps(dc, TECHNOLOGY);
  // A metafile being drawn to reports this bit alone; the capability queries below are skipped for
  // it.
  if (drawing && tech == DT_METAFILE) return 0x0008;
  uint16_t f = 0;
  if (tech == DT_RASDISPLAY)
    f |= 0x0001;
  else if (tech == DT_RASPRINTER || tech == DT_RASCAMERA)
    f |= 0x0002;
  else if (tech == DT_PLOTTER)
    f |= 0x0004;
  else
    f |= 0x0010;
  // Bit 0x0020 needs all three escapes; a single unsupported one clears it.
  bool paths = true;
  for (int esc : {4097, 4096, 4098}) {
    int query = esc;
    if (Escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), nullptr) <= 0) paths = false;
  }
  if (paths) f |= 0x0020;
  if (GetDeviceCaps(dc, NUMCOLORS) == 2) f |= 0x0040;
  if (GetDeviceCaps(dc, TEXTCAPS) & (TC_CR_90 | TC_CR_ANY)) f |= 0x0080;
  if (GetVersion() == 0x00000A03 && (GetDeviceCaps(dc, POLYGONALCAPS) & PC_RECTANGLE) && (f & 1)) f |= 0x0100;
  if (GetDeviceCaps(dc, BITSPIXEL) == 24) f |= 0x0200;
  return f;
}

// The values are chosen so that the next request cannot match: no pattern, pen style or width is
// -1, and 0xFFFF is the size that qcSetText never looks up in its cache. No GDI object is deleted
// here.
void OVDriverForQC::resetCaches() {
  areaCode = -1;
  areaFg = areaBg = 0;
  lineStyle = lineWidth = -1;
  lineColor = 0;
  textSize = 0xFFFF;
  textStyle = 0;
  memset(textFace, 0, sizeof textFace);
  textAngle = 0;
}

void OVDriverForQC::InitOVDriver(HDC draw, void* data, GKFontOpenProc open, GKFontTypeProc typeProc, HDC measure,
                                 const RECT*) {
  drawDC = draw;
  // Without a measuring context the drawing context serves for both, and the other methods compare
  // the two handles to avoid selecting twice.
  measureDC = measure ? measure : draw;
  drawFlags = contextFlags(drawDC, true);
  measureFlags = contextFlags(measureDC, false);
  fontOpen = open;
  fontType = typeProc;
  hostData = data;
  // Forgetting the initial font makes the next selectFont record the one found in the new context.
  gkEngine().haveInitialFont = false;
  gkEngine().initialFont = nullptr;
  font = nullptr;
  aspectViewport = {640, 480};
  aspectWindow = {2000, 2000};
  aspectDpi = {96, 96};
  zoom = fontZoom = 0x00010001;
  resetCaches();
}

void OVDriverForQC::qcResetHDCs(HDC draw, HDC measure) {
  drawDC = draw;
  measureDC = measure ? measure : draw;
}

void OVDriverForQC::qcSelectObject(HGDIOBJ o) {
  SelectObject(drawDC, o);
  if (measureDC && measureDC != drawDC) SelectObject(measureDC, o);
}

// The first font replaced belongs to the context, so it is remembered and not deleted. Later ones
// are deleted once the new font is selected in both contexts, as GDI objects must not be deleted
// while selected. After qcDeleteObject has put the initial font back, there is nothing to delete
// here.
void OVDriverForQC::selectFont(HFONT f) {
  GKEngine& e = gkEngine();
  HGDIOBJ old = SelectObject(drawDC, f);
  if (measureDC && measureDC != drawDC) SelectObject(measureDC, f);
  if (!e.haveInitialFont) {
    e.haveInitialFont = true;
    e.initialFont = static_cast<HFONT>(old);
  } else if (old && old != e.initialFont && old != f) {
    DeleteObject(old);
  }
  font = f;
}

// The initial font is forgotten only after the fonts are deleted, because qcDeleteObject selects
// it back. The handles are cleared here as well, since qcDeleteObject returns early without a
// drawing context.
void OVDriverForQC::qcResetFilters() {
  resetCaches();
  if (brush) qcDeleteObject(brush);
  if (pen) qcDeleteObject(pen);
  if (font) qcDeleteObject(font);
  brush = nullptr;
  pen = nullptr;
  font = nullptr;
  gkEngine().haveInitialFont = false;
  gkEngine().initialFont = nullptr;
}

// Handles only the brush, pen or font that the device holds at present; any other object is left
// alone. A stock object, or the initial font, is selected first so that the old one is free to be
// deleted.
void OVDriverForQC::qcDeleteObject(HGDIOBJ o) {
  if (!o || !drawDC) return;
  if (o == brush) {
    qcSelectObject(GetStockObject(WHITE_BRUSH));
    // Stock brushes belong to the system and are only deselected.
    if (!stockBrush) DeleteObject(o);
    brush = nullptr;
    stockBrush = 1;
  } else if (o == pen) {
    qcSelectObject(GetStockObject(BLACK_PEN));
    DeleteObject(o);
    pen = nullptr;
  } else if (o == font) {
    GKEngine& e = gkEngine();
    if (e.haveInitialFont && e.initialFont)
      qcSelectObject(e.initialFont);
    else
      qcSelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(o);
    font = nullptr;
  }
}

// A brush is made only when the pattern or a resolved colour differs from the last one, and a pen
// only when the border differs. Resolving before comparing means that a changed system colour is
// noticed.
void OVDriverForQC::qcSetArea(const SD_ATTRAREA* a) {
  if (drawMode) return;
  uint32_t fg = gkResolveColor(a->color), bg = gkResolveColor(a->bkColor);
  if (!(a->pattern == areaCode && fg == areaFg && bg == areaBg)) {
    HBRUSH made = nullptr;
    int stock = 0;
    int code = a->pattern;
    if (code == 0) {
      made = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
      stock = 1;
    } else if (code == 1 || code == 155) {
      uint32_t c = code == 1 ? a->color : a->bkColor;
      if (c == 0) {
        made = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        stock = 1;
      } else if (c == 0xFFFFFF) {
        made = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        stock = 1;
      } else {
        made = CreateSolidBrush(gkResolveColor(c));
      }
    } else if (code >= 2 && code <= 29) {
      made = patternBrush(code, a->color & 0xFFFFFF, a->bkColor & 0xFFFFFF);
    } else if (code >= 156 && code <= 183) {
      // Codes 156 to 183 are patterns 2 to 29 with the two colours exchanged: 156 - 154 = 2 and
      // 183 - 154 = 29.
      made = patternBrush(code - 154, a->bkColor & 0xFFFFFF, a->color & 0xFFFFFF);
    }
    // An unknown code, or a brush GDI could not create, falls back to stock white, so there is
    // always a brush to select.
    if (!made) {
      made = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      stock = 1;
    }
    areaCode = code;
    areaFg = fg;
    areaBg = bg;
    HGDIOBJ old = SelectObject(drawDC, made);
    if (measureDC != drawDC) SelectObject(measureDC, made);
    // Only a brush the device made itself is deleted; one that was in the context before, or a
    // stock brush, stays.
    if (old == brush && brush && !stockBrush) DeleteObject(old);
    brush = made;
    stockBrush = stock;
  }
  uint32_t border = gkResolveColor(a->borderColor);
  if (!(a->borderStyle == lineStyle && a->borderWidth == lineWidth && border == lineColor)) {
    qcSetPen(a->borderColor, a->borderStyle, a->borderWidth);
    lineStyle = a->borderStyle;
    lineWidth = a->borderWidth;
    lineColor = border;
  }
  // Set on each call, even when brush and pen are reused, because other methods change the
  // background colour without touching the cache.
  SetBkColor(drawDC, bg);
}

// The brush made is solid whatever the code; code and colour are stored as the key for the next
// comparison.
void OVDriverForQC::qcSetBrush(uint32_t color, int code) {
  if (drawMode) return;
  uint32_t c = gkResolveColor(color);
  if (code == areaCode && c == gkResolveColor(areaFg)) return;
  HBRUSH made = CreateSolidBrush(c);
  areaCode = code;
  areaFg = color;
  HGDIOBJ old = SelectObject(drawDC, made);
  if (measureDC != drawDC) SelectObject(measureDC, made);
  if (old == brush && brush && !stockBrush) DeleteObject(old);
  brush = made;
  stockBrush = 0;
}

// Leaves the cached line attributes alone, so callers store them after the call. If GDI refuses
// the requested pen, a solid one of width 1 takes its place.
void OVDriverForQC::qcSetPen(uint32_t color, int style, int width) {
  if (drawMode) return;
  HPEN made = CreatePen(style, width, gkResolveColor(color));
  if (!made) made = CreatePen(PS_SOLID, 1, gkResolveColor(color));
  HGDIOBJ old = SelectObject(drawDC, made);
  if (measureDC != drawDC) SelectObject(measureDC, made);
  if (old == pen && pen) DeleteObject(old);
  pen = made;
}

void OVDriverForQC::qcSetLine(const SD_ATTRLINE* l) {
  if (drawMode) return;
  if (l->style == lineStyle && l->width == lineWidth && l->color == lineColor) return;
  int w = l->width;
  int tech = GetDeviceCaps(measureDC, TECHNOLOGY);
  // On printers a width in screen pixels is converted through 1440ths of an inch. At 96 dpi on
  // screen and 600 on the printer, width 2 gives sd = 4369, md = 27306, t = 30 and w = 12. Width 1
  // is left as it is, so thin lines stay thin.
  if (w != 1 && (tech == DT_RASPRINTER || tech == DT_RASCAMERA)) {
    HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    int screen = display ? GetDeviceCaps(display, LOGPIXELSX) : 96;
    if (display) DeleteDC(display);
    int64_t sd = int64_t(screen) * 65536 / 1440;
    int64_t md = int64_t(GetDeviceCaps(measureDC, LOGPIXELSX)) * 65536 / 1440;
    if (sd > 0) {
      int64_t t = int64_t(w) * 65536 / sd;
      w = int((t * md + 32768) / 65536);
    }
  }
  qcSetPen(l->color, l->style, w);
  lineStyle = l->style;
  // The requested width is cached, not the converted one, so that the same record matches next
  // time.
  lineWidth = l->width;
  lineColor = l->color;
}

// A point is 1/72 inch. In a plain mode at 96 dpi, 12 points give 16. In anisotropic mode the
// stored aspect is used: with window 2000, viewport 640 by 480 and 96 dpi, 12 points give 50
// across and 67 down.
POINT OVDriverForQC::qcPointsToLogical(int x, int y) {
  if (GetMapMode(measureDC) == MM_ANISOTROPIC)
    return {scaleRound(x, aspectWindow.x * aspectDpi.x, aspectViewport.x * 72),
            scaleRound(y, aspectWindow.y * aspectDpi.y, aspectViewport.y * 72)};
  return {scaleRound(x, GetDeviceCaps(measureDC, LOGPIXELSX), 72),
          scaleRound(y, GetDeviceCaps(measureDC, LOGPIXELSY), 72)};
}

// A size other than 0xFFFF describes a font made and cached here; 0xFFFF asks the host's
// call-backs for one on each call. Colour, alignment, widening and rotation are set in both cases,
// since they are not part of the font cache.
HFONT OVDriverForQC::qcSetText(const SD_ATTRTEXT* t) {
  uint16_t size = uint16_t(t->pointSize);
  if (size != 0xFFFF) {
    // Mask 0x27 holds the bits that shape the font: bold, italic, underline and strike-out. Bit
    // 0x100 only affects measuring and must not force a new font.
    bool same = font && size == textSize && t->angle == textAngle && (t->style & 0x27) == (textStyle & 0x27) &&
                strncmp(t->face, textFace, 32) == 0 && zoom == fontZoom;
    if (!same) {
      if (font) qcDeleteObject(font);
      textSize = size;
      textStyle = t->style;
      memcpy(textFace, t->face, 32);
      textFace[31] = 0;
      textAngle = t->angle;
      fontFlags = 0x0008 | 0x0020;  // the platform's fonts are outline fonts
      LOGFONTA lf{};
      // A negative height asks GDI for the character height without internal leading. Zero would
      // select a default height, so very small sizes become -1.
      lf.lfHeight = -qcPointsToLogical(0, size).y;
      if (lf.lfHeight == 0) lf.lfHeight = -1;
      if ((fontFlags & 0x20) && t->angle) lf.lfEscapement = lf.lfOrientation = t->angle;
      lf.lfWeight = (t->style & 1) ? 700 : 400;
      lf.lfItalic = (t->style & 2) ? 1 : 0;
      lf.lfUnderline = (t->style & 4) ? 1 : 0;
      lf.lfStrikeOut = (t->style & 0x20) ? 1 : 0;
      memcpy(lf.lfFaceName, textFace, sizeof textFace);
      HFONT f = CreateFontIndirectA(&lf);
      // If creation fails, `font` is still null after the deletion above, so the next call tries
      // again.
      if (f) {
        selectFont(f);
        fontZoom = zoom;
      }
      GetTextMetricsA(measureDC, &gkEngine().metrics);
    }
  } else if (fontOpen && fontType) {
    uint16_t ft = fontType(hostData, int(t->style));
    uint16_t ff = 0;
    if ((ft & 7) == 1) ff |= 1;
    if ((ft & 6) == 2) ff |= 2;
    if ((ft & 7) == 0) ff |= 4;
    if (ft & 4) ff |= 8;
    // Bit 0x20 says that the font can be turned: types with bit 4 set or the low three bits clear
    // always get it, the 2 and 3 types only when the drawing context reported 0x80. Without it the
    // host is asked for an upright font.
    if ((ff & 8) || (ff & 4) || ((ff & 2) && (drawFlags & 0x80))) ff |= 0x20;
    if (((ff & 1) && (drawFlags & 3)) || ((ff & 2) && (measureFlags & 0x82) == 0x82) ||
        ((ff & 2) && (drawFlags & 1) && !(drawFlags & 0x80) && !(measureFlags & 0x13)))
      ff |= 0x10;
    fontFlags = ff;
    HFONT f = fontOpen(hostData, int(t->style), (ff & 0x20) ? t->angle : 0);
    if (f) {
      // A font from the host becomes the device's to delete: selectFont or qcDeleteObject destroys
      // it when it is replaced.
      selectFont(f);
      GetTextMetricsA(measureDC, &gkEngine().metrics);
      // Storing 0xFFFF makes a later request with a real size miss the cache and build its own
      // font.
      textSize = size;
      textStyle = t->style;
      textAngle = t->angle;
    }
  }
  // If either context has only two colours, text is forced to black.
  qcSetTextColor(((drawFlags | measureFlags) & 0x40) ? 0 : t->color);
  qcSetTextAlign(TA_LEFT | TA_TOP);
  widen = (t->style & 0x100) ? 1 : 0;
  rotation = t->angle;
  return font;
}

void OVDriverForQC::qcSetTextColor(uint32_t c) {
  if (drawMode) return;
  textColor = c;
  SetTextColor(drawDC, gkResolveColor(c));
}

// The alignment is kept in hit-testing too, where nothing is drawn, so that a text is hit where
// it would be drawn.
UINT OVDriverForQC::qcSetTextAlign(UINT align) {
  UINT old = textAlign;
  textAlign = align & 0xFFFF;
  if (!drawMode) SetTextAlign(drawDC, textAlign);
  return old;
}

void OVDriverForQC::qcSetBkColor(uint32_t c) {
  if (drawMode) return;
  SetBkColor(drawDC, gkResolveColor(c));
}

// In hit-testing nothing is set, and the answer is 1, the value of TRANSPARENT.
int OVDriverForQC::qcSetBkMode(int mode) {
  if (drawMode) return 1;
  return SetBkMode(drawDC, mode);
}

// Answers 0 in hit-testing, unlike qcGetTextExtent, which measures in either mode.
int OVDriverForQC::qcStrWd(const char* text, int length) {
  if (drawMode) return 0;
  SIZE s{};
  GetTextExtentPoint32A(measureDC, text, length, &s);
  return s.cx;
}

POINT OVDriverForQC::qcGetTextExtent(const char* text) { return qcGetTextExtent(text, int(strlen(text))); }

// Works with the font, widening and rotation left by the last qcSetText, so that call must come
// first.
POINT OVDriverForQC::qcGetTextExtent(const char* text, int length) {
  SIZE s{};
  GetTextExtentPoint32A(measureDC, text, length, &s);
  int x = s.cx, y = s.cy;
  if (widen) {
    POINT w = qcPointsToLogical(2, 2);
    x += w.x;
    y += w.y;
  }
  int r = rotation;
  if (r && ((fontFlags & 0x10) || ((fontFlags & 0x20) && !(fontFlags & 4)))) {
    SIZE vp{}, win{};
    GetViewportExtEx(measureDC, &vp);
    GetWindowExtEx(measureDC, &win);
    // Eight times the size keeps three fraction bits through the rounding; the shifts by 3 below
    // remove them. The turn is worked out in device pixels, because logical units may differ in
    // scale across and down.
    int dx = x * 8, dy = y * 8;
    bool sx = vp.cx != win.cx && win.cx != 0, sy = vp.cy != win.cy && win.cy != 0;
    if (sx) dx = scaleRound(dx, vp.cx, win.cx);
    if (sy) dy = scaleRound(dy, vp.cy, win.cy);
    int rx = dx, ry = dy;
    if (r == 900 || r == 2700) {
      rx = dy;
      ry = dx;
    } else if (r != 1800) {
      double a = r * 2 * 3.14159 / 3600;
      // The box of turned text is |w cos| + |h sin| by |h cos| + |w sin|, in 15-bit fixed point.
      // For 100 by 20 at 450 tenths, C = S = 23169 and (960 * 23169 + 16384) >> 15 = 679, which is
      // 84 after the shift, both ways.
      int C = std::abs(int(std::cos(a) * 32767)), S = std::abs(int(std::sin(a) * 32767));
      rx = int(((int64_t(dx) * C + int64_t(dy) * S + 16384) >> 15) & 0xFFFF);
      ry = int(((int64_t(dy) * C + int64_t(dx) * S + 16384) >> 15) & 0xFFFF);
    }
    if (sx && vp.cx) rx = scaleRound(rx, win.cx, vp.cx);
    if (sy && vp.cy) ry = scaleRound(ry, win.cy, vp.cy);
    rx >>= 3;
    ry >>= 3;
    // Apart from right angles, the turned box is taken only if it is narrower: 100 by 20 at 100
    // tenths comes out 102 wide, so 100 by 20 is kept.
    if (std::abs(rx) < std::abs(x) || r == 900 || r == 2700) {
      x = rx;
      y = ry;
    }
  }
  return {x, y};
}

// The pointer leads to the engine's single metrics record, which the next call or a font change
// overwrites.
const TEXTMETRICA* OVDriverForQC::qcGetTextMetrics() {
  GetTextMetricsA(measureDC, &gkEngine().metrics);
  return &gkEngine().metrics;
}

// The size of one device pixel in logical units, at least 1, so that insets built from it never
// vanish. Window 2000 over viewport 640 gives 3; window 100 over 640 rounds to 0 and becomes 1.
POINT OVDriverForQC::qcGetPixelSize() {
  SIZE vp{}, win{};
  GetViewportExtEx(measureDC, &vp);
  GetWindowExtEx(measureDC, &win);
  POINT p{1, 1};
  if (vp.cx && vp.cx != win.cx) p.x = scaleRound(1, win.cx, vp.cx);
  if (vp.cy && vp.cy != win.cy) p.y = scaleRound(1, win.cy, vp.cy);
  if (p.x == 0) p.x = 1;
  if (p.y == 0) p.y = 1;
  return p;
}

int OVDriverForQC::qcMonochrome() { return GetDeviceCaps(measureDC, NUMCOLORS) == 2 ? 1 : 0; }

// The answer is fixed and does not depend on the first argument.
int OVDriverForQC::qcGetNumPts(void*, int* series, int* points, int* skip) {
  *series = 1;
  *points = 10;
  *skip = 0;
  return 1;
}

void OVDriverForQC::qcGetAspect(POINT* vp, POINT* win, POINT* dpi) const {
  *vp = aspectViewport;
  *win = aspectWindow;
  *dpi = aspectDpi;
}

// These values count only in anisotropic mode, for converting points and corner sizes.
void OVDriverForQC::qcSetAspect(const POINT* vp, const POINT* win, const POINT* dpi) {
  if (drawMode) return;
  aspectViewport = *vp;
  aspectWindow = *win;
  aspectDpi = *dpi;
}

// Corner sizes come in pixels and are converted to logical units: in anisotropic mode with window
// 2000 and viewport 640, 16 becomes 50. In MM_TEXT the two are equal.
void OVDriverForQC::qcRoundRect(int l, int t, int r, int b, int cw, int ch) {
  int mode = GetMapMode(measureDC);
  if (mode == MM_ANISOTROPIC) {
    cw = scaleRound(cw, aspectWindow.x, aspectViewport.x);
    ch = scaleRound(ch, aspectWindow.y, aspectViewport.y);
  } else if (mode != MM_TEXT) {
    POINT px = qcGetPixelSize();
    cw *= px.x;
    ch *= px.y;
  }
  RoundRect(drawDC, l, t, r, b, cw, ch);
}

// Outline and fill come from the pen and brush already selected, normally by qcSetArea. GDI leaves
// out a rectangle's right and bottom edge and a polyline's last point, which explains the many
// offsets of one pixel.
void OVDriverForQC::qcDrawBox(const RECT* rc, int style) {
  POINT u = qcGetPixelSize();
  int ux = u.x, uy = u.y;
  int L = rc->left, T = rc->top, R = rc->right, B = rc->bottom;
  uint32_t lc = lineColor;
  // Takes over the pen it is given and deletes it after restoring the previous one, so the
  // device's own pen and its cached attributes stay valid.
  auto withPen = [&](HPEN p, auto draw) {
    HGDIOBJ old = SelectObject(drawDC, p);
    draw();
    SelectObject(drawDC, old);
    DeleteObject(p);
  };
  // After resetCaches the style is -1, which is no pen style, so a solid pen is used.
  auto linePen = [&](int w) { return CreatePen(lineStyle < 0 ? PS_SOLID : lineStyle, w, gkResolveColor(lc)); };
  auto shadePen = [&]() { return CreatePen(PS_SOLID, 1, gkResolveColor(gkShade(lc, 128))); };
  auto poly = [&](std::initializer_list<POINT> pts) { Polygon(drawDC, pts.begin(), int(pts.size())); };
  auto lines = [&](std::initializer_list<POINT> pts) { Polyline(drawDC, pts.begin(), int(pts.size())); };
  // With a null pen, Rectangle fills one pixel less at the right and bottom. For L = 0, R = 100
  // and one-unit pixels it covers columns 2 to 97, just between the double lines in 0, 1, 98 and
  // 99.
  auto sunkenRaisedFill = [&]() {
    withPen(CreatePen(PS_NULL, 1, 0), [&] { Rectangle(drawDC, L + 2 * ux, T + 2 * uy, R - ux, B - uy); });
  };
  switch (style) {
    case 1: Rectangle(drawDC, L, T, R, B); break;
    case 2: {
      Rectangle(drawDC, L, T, R, B);
      POINT two = qcPointsToLogical(2, 2);
      // The gap between the two frames is 2 points but at least 2 pixels, so that they do not
      // merge at low resolution.
      int ix = std::max(int(two.x), 2 * ux), iy = std::max(int(two.y), 2 * uy);
      qcSetBrush(0xFFFFFF, 0);
      Rectangle(drawDC, L + ix, T + iy, R - ix, B - iy);
      break;
    }
    case 3: qcRoundRect(L, T, R, B, 16, 16); break;
    case 4:
    case 10:
    case 11: {
      int w = style == 4 ? 3 : style == 10 ? 5 : 7;
      // A wide pen is centred on its path, so the path moves in by half the width: with one-unit
      // pixels, width 5 moves it by 2 and the line covers pixels 0 to 4.
      withPen(linePen(w), [&] { Rectangle(drawDC, L + w * ux / 2, T + w * uy / 2, R - w * ux / 2, B - w * uy / 2); });
      break;
    }
    case 5: {
      POINT d = qcPointsToLogical(4, 4);
      int dx = d.x, dy = d.y;
      // The front face gives up dx at the right and dy at the top, where the two polygons then
      // draw the side and the top of the block.
      Rectangle(drawDC, L, T + dy, R - dx, B);
      poly({{R - dx - ux, T + dy}, {R - dx - ux, B - uy}, {R - ux, B - dy - uy}, {R - ux, T}});
      poly({{L + dx, T}, {L, T + dy}, {R - dx - ux, T + dy}, {R - ux, T}});
      break;
    }
    case 6: {
      POINT d = qcPointsToLogical(2, 2);
      int dx = d.x, dy = d.y;
      // The box shrinks first so that its shadow, filled in the line colour, still ends inside the
      // given rectangle.
      R -= dx;
      B -= dy;
      Rectangle(drawDC, L, T, R, B);
      qcSetBrush(lc, 1);
      poly(
          {{R, T + dy}, {R, B}, {L + dx, B}, {L + dx, B + dy - uy}, {R + dx - ux, B + dy - uy}, {R + dx - ux, T + dy}});
      break;
    }
    case 7:
      // Here the line colour lies at the bottom and right and its half-bright shade at the top and
      // left; style 8 exchanges the two.
      lines({{L + ux, B - uy}, {R - ux, B - uy}, {R - ux, T}});
      lines({{L + 2 * ux, B - 2 * uy}, {R - 2 * ux, B - 2 * uy}, {R - 2 * ux, T + uy}});
      withPen(shadePen(), [&] {
        lines({{L, B - uy}, {L, T}, {R, T}});
        lines({{L + ux, B - 2 * uy}, {L + ux, T + uy}, {R - ux, T + uy}});
      });
      sunkenRaisedFill();
      break;
    case 8:
      lines({{L, B - uy}, {L, T}, {R, T}});
      lines({{L + ux, B - 2 * uy}, {L + ux, T + uy}, {R - ux, T + uy}});
      withPen(shadePen(), [&] {
        lines({{L + ux, B - uy}, {R - ux, B - uy}, {R - ux, T}});
        lines({{L + 2 * ux, B - 2 * uy}, {R - 2 * ux, B - 2 * uy}, {R - 2 * ux, T + uy}});
      });
      sunkenRaisedFill();
      break;
    case 9:
      withPen(linePen(3), [&] { qcRoundRect(L + 3 * ux / 2, T + 3 * uy / 2, R - 3 * ux / 2, B - 3 * uy / 2, 16, 16); });
      break;
    case 12:
      lines({{L + ux, B - uy}, {R - ux, B - uy}, {R - ux, T}});
      withPen(shadePen(), [&] { lines({{L, B - uy}, {L, T}, {R, T}}); });
      // PatBlt fills with the current brush and draws no outline, so it covers just the inside of
      // the single-pixel frame.
      PatBlt(drawDC, L + ux, T + uy, R - L - 2 * ux, B - T - 2 * uy, PATCOPY);
      break;
    // The extra pixel at the right and bottom makes up for the one that a null pen leaves out, so
    // the whole rectangle is filled.
    default: withPen(CreatePen(PS_NULL, 1, 0), [&] { Rectangle(drawDC, L, T, R + ux, B + uy); }); break;
  }
}
