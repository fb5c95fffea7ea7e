// Measuring and drawing runs of text: extents, character widths, text alignment and
// character extra, TextOutA, ExtTextOutA (clipping, opaque rectangle, spacing array) and
// tabbed text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "rowpaths.h"
#include "textrun.h"
#include "xform.h"

namespace vrgdi {
namespace {

int Sign(int v) { return v < 0 ? -1 : 1; }

// Runs are kept to 27 bits of width so that no sum of offsets overflows.
constexpr long long kMaxOffset = 1 << 27;

long long Clamped(long long v) { return std::clamp(v, -kMaxOffset, kMaxOffset); }

}  // namespace

static bool InTextRange(long long v) { return v >= -kMaxOffset && v <= kMaxOffset; }

int FontHeightToDevice(DcObject* dc, LONG height) {
  if (height == 0) return 0;
  long long magnitude = std::llabs(static_cast<long long>(height));
  magnitude = std::min<long long>(magnitude, kMaxOffset);
  int device = std::abs(ScaleY(dc, int(magnitude)));
  if (device == 0) device = 1;
  return height < 0 ? -device : device;
}

// Lengths are held to 27 bits before they are mapped, so that no sign change or sum
// overflows.
int LengthToDeviceX(DcObject* dc, int length) {
  int v = int(Clamped(length));
  return Sign(v) * std::abs(ScaleX(dc, std::abs(v)));
}
int LengthToLogicalX(DcObject* dc, int length) {
  int v = int(Clamped(length));
  return Sign(v) * std::abs(UnscaleX(dc, std::abs(v)));
}
int LengthToLogicalY(DcObject* dc, int length) {
  int v = int(Clamped(length));
  return Sign(v) * std::abs(UnscaleY(dc, std::abs(v)));
}
POINT PointToDevice(DcObject* dc, POINT point) { return ToDevice(dc, point); }
POINT PointToLogical(DcObject* dc, POINT point) {
  int x = point.x, y = point.y;
  DeviceToLogical(dc, x, y);
  return POINT{x, y};
}
RECT RectToDevice(DcObject* dc, const RECT& rect) { return ToDeviceRect(dc, rect); }

void LayoutRun(DcObject* dc, FontRealization& font, const unsigned char* text, int count, const INT* dx,
               std::vector<int>& offsets) {
  offsets.assign(size_t(count) + 1, 0);
  if (dx != nullptr) {
    // The spacing array is summed in logical units and each sum mapped, so that rounding
    // does not pile up along the run.
    long long logical = 0;
    for (int i = 0; i < count; ++i) {
      logical = Clamped(logical + dx[i]);
      offsets[size_t(i) + 1] = LengthToDeviceX(dc, int(logical));
    }
    return;
  }
  RunAdvance(dc, font, text, count, offsets.data() + 1);
}

// The pen's advance over the run in device units, with the context's character extra and
// justification; each character's end through `ends` when given.
int RunAdvance(DcObject* dc, FontRealization& font, const unsigned char* text, int count, int* ends) {
  int extra = dc->text.charExtra == 0 ? 0 : LengthToDeviceX(dc, dc->text.charExtra);
  // Justification spreads its pixels over the break characters, the remainder over the first.
  int breaks = dc->text.justifyBreaks, share = 0, remainder = 0, seen = 0;
  if (breaks > 0) {
    share = dc->text.justifyExtra / breaks;
    remainder = dc->text.justifyExtra % breaks;
  }
  long long at = 0;
  for (int i = 0; i < count; ++i) {
    at = Clamped(at + font.advance[text[i]] + extra);
    if (breaks > 0 && text[i] == font.metrics.tmBreakChar) {
      at = Clamped(at + share + (seen < std::abs(remainder) ? (remainder < 0 ? -1 : 1) : 0));
      ++seen;
    }
    if (ends) ends[i] = int(at);
  }
  return int(at);
}

int TabStops::Next(int position, int following) const {
  int relative = position - origin;
  if (stops.empty()) {
    if (interval <= 0) return position;
    return origin + (relative / interval + 1) * interval;
  }
  // The first stop that moves the text on: past a left stop, or ending at a right-aligned
  // one and starting past the tab.
  for (size_t i = 0; i < stops.size(); ++i) {
    bool alignRight = i < right.size() && right[i];
    long long start = alignRight ? (long long)stops[i] - following : stops[i];
    if (start > relative) return int(origin + start);
  }
  return -1;  // beyond the last stop
}

void LayoutTabbedRun(DcObject* dc, FontRealization& font, const unsigned char* text, int count, const TabStops& tabs,
                     std::vector<int>& offsets) {
  offsets.assign(size_t(count) + 1, 0);
  int extra = dc->text.charExtra == 0 ? 0 : LengthToDeviceX(dc, dc->text.charExtra);
  long long at = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] == '\t') {
      // The width of the text up to the next tab, for a right-aligned stop.
      long long following = 0;
      if (!tabs.right.empty()) {
        for (int j = i + 1; j < count && text[j] != '\t'; ++j) {
          following = Clamped(following + font.advance[text[j]] + extra);
        }
      }
      int next = tabs.Next(int(at), int(following));
      at = next < 0 ? at + font.advance[' '] + extra : std::max<long long>(next, at);
    } else {
      at += font.advance[text[i]] + extra;
    }
    at = Clamped(at);
    offsets[size_t(i) + 1] = int(at);
  }
}

namespace {

void FillDevice(Raster& raster, const RECT& box, const RECT* clip, uint32_t value) {
  int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  if (clip != nullptr) {
    left = std::max<int>(left, clip->left);
    top = std::max<int>(top, clip->top);
    right = std::min<int>(right, clip->right);
    bottom = std::min<int>(bottom, clip->bottom);
  }
  left = std::max<int>(left, raster.clip.left);
  top = std::max<int>(top, raster.clip.top);
  right = std::min<int>(right, raster.clip.right);
  bottom = std::min<int>(bottom, raster.clip.bottom);
  if (Drawings(raster)) {
    RecordFill(raster, left, top, right, bottom, value);
    return;
  }
  if (gFastPaths) {
    FastFillBox(raster, R2_COPYPEN, left, top, right, bottom, value);
    return;
  }
  bool exact = !raster.region;  // the box is the whole drawable part: no test per pixel
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (exact || raster.Inside(x, y)) raster.Put(x, y, value);
    }
  }
}

// The frame of a turned run: device point of (u, v) and back, u along the baseline.
struct TurnedFrame {
  double cs, sn, rx, ry;
  TurnedFrame(int tenths, int refX, int refY)
      : cs(std::cos(tenths * M_PI / 1800.0)), sn(std::sin(tenths * M_PI / 1800.0)), rx(refX), ry(refY) {}
  POINT At(double u, double v) const {
    return POINT{LONG(std::lround(rx + u * cs + v * sn)), LONG(std::lround(ry - u * sn + v * cs))};
  }
};

// The device box that holds the turned rectangle [u0, u1) x [v0, v1), a pixel more each way.
RECT TurnedBox(const TurnedFrame& f, double u0, double v0, double u1, double v1) {
  POINT c[4] = {f.At(u0, v0), f.At(u1, v0), f.At(u0, v1), f.At(u1, v1)};
  RECT r{c[0].x - 1, c[0].y - 1, c[0].x + 1, c[0].y + 1};
  for (const POINT& p : c) {
    r.left = std::min(r.left, p.x - 1);
    r.top = std::min(r.top, p.y - 1);
    r.right = std::max(r.right, p.x + 1);
    r.bottom = std::max(r.bottom, p.y + 1);
  }
  return r;
}

// Fills the part of the turned rectangle [u0, u1) x [v0, v1) inside box, pixel by pixel
// (a pixel belongs when its centre does); on a printer's page kept as its drawings, as a
// picture of what it fills.
void FillTurned(Raster& raster, const TurnedFrame& f, double u0, double v0, double u1, double v1, const RECT& box,
                uint32_t value) {
  if (u0 >= u1 || v0 >= v1) return;
  RECT turned = TurnedBox(f, u0, v0, u1, v1);
  LONG left = std::max(turned.left, box.left), top = std::max(turned.top, box.top);
  LONG right = std::min(turned.right, box.right), bottom = std::min(turned.bottom, box.bottom);
  if (Drawings(raster)) {
    RecordDrawn(raster, RECT{left, top, right, bottom},
                [&](Raster& part) { FillTurned(part, f, u0, v0, u1, v1, RECT{left, top, right, bottom}, value); });
    return;
  }
  bool exact = !raster.region;
  for (LONG y = top; y < bottom; ++y) {
    for (LONG x = left; x < right; ++x) {
      double dx = x + 0.5 - f.rx, dy = y + 0.5 - f.ry;
      double u = dx * f.cs - dy * f.sn, v = dx * f.sn + dy * f.cs;
      if (u >= u0 && u < u1 && v >= v0 && v < v1 && (exact || raster.Inside(int(x), int(y))))
        raster.Put(int(x), int(y), value);
    }
  }
}

// On a printer's page the glyphs of a run are kept as text for the print path, not drawn: the
// text the run's glyphs go into (null when they are drawn).
vrplat::gdi::PrintedText* BeginPrinted(DcObject* dc, FontRealization& font, const RunDraw& run, const RECT& box,
                                       uint32_t ink) {
  if (!run.glyphs || dc->kind != DcKind::Printer || !dc->print || !dc->print->inPage) return nullptr;
  vrplat::gdi::PrintedText text;
  if (!font.FaceFile(text.facePath, text.faceIndex)) return nullptr;
  text.ppemX = font.ppemX;
  text.ppemY = font.ppemY;
  if (auto* selected = FindAs<FontObject>(dc->font, OBJ_FONT)) {
    text.face.assign(selected->log.lfFaceName, strnlen(selected->log.lfFaceName, LF_FACESIZE));
    text.weight = int(selected->log.lfWeight);
    text.italic = selected->log.lfItalic != 0;
  }
  text.embolden = font.embolden;
  text.oblique = font.oblique;
  text.escapement = run.turned ? font.escapement : 0;
  text.colour = ink & 0xFFFFFF;
  text.clip = box;
  text.glyphs.reserve(size_t(run.count));
  dc->print->pageTexts.push_back(std::move(text));
  return &dc->print->pageTexts.back();
}

// A glyph of the run kept as text at its pen; the spaces too, so that the words of the printed
// text stand apart for whoever reads it back.
void KeepGlyph(vrplat::gdi::PrintedText& printed, FontRealization& font, unsigned char c, POINT pen) {
  unsigned index = font.GlyphIndexOf(c);
  if (index != 0 && font.unicode[c] >= 32) printed.glyphs.push_back({index, font.unicode[c], int(pen.x), int(pen.y), c});
}

// The run's kept text placed among the page's drawings (dropped when it kept no glyph), in a
// box sure to hold the glyphs' ink: the run's advances, and half an em (more when slanted)
// beyond them for what overhangs, the cell's height and a little more; turned with the run.
void PlacePrinted(DcObject* dc, FontRealization& font, const RunDraw& run, int u0, int v0) {
  if (dc->print->pageTexts.back().glyphs.empty()) {
    dc->print->pageTexts.pop_back();
    return;
  }
  const TEXTMETRICA& tm = font.metrics;
  int from = 0, to = 0;
  for (int i = 0; i <= run.count; ++i) {
    from = std::min(from, run.offsets[i]);
    to = std::max(to, run.offsets[i]);
  }
  int across = font.ppemX / 2 + (font.oblique || tm.tmItalic ? font.ppemY / 4 : 0) + 2;
  int margin = font.ppemY / 4 + 2;
  RECT cell{u0 + from - across, v0 - margin, u0 + to + across, v0 + int(tm.tmHeight) + margin};
  if (run.turned)
    cell = TurnedBox(TurnedFrame(font.escapement, run.refX, run.refY), cell.left, cell.top, cell.right, cell.bottom);
  PlaceText(*dc->print, cell);
}

// A run along the font's escapement: the cell, the glyphs rendered turned, placed at their
// pens on the turned baseline (on a printer's page kept as text turned with them), and the
// underline and strike-out as turned bars.
void DrawTurnedRun(DcObject* dc, Raster& raster, FontRealization& font, const RunDraw& run, const RECT& box,
                   uint32_t ink, uint32_t background) {
  const TEXTMETRICA& tm = font.metrics;
  TurnedFrame f(font.escapement, run.refX, run.refY);
  int width = run.offsets[run.count];
  double u0 = run.u0 + std::min(0, width), u1 = run.u0 + std::max(0, width);
  if (run.opaqueCell) FillTurned(raster, f, u0, run.v0, u1, run.v0 + tm.tmHeight, box, background);
  double baseline = run.v0 + tm.tmAscent;
  bool exact = !raster.region;
  if (run.glyphs) {
    vrplat::gdi::PrintedText* printed = BeginPrinted(dc, font, run, box, ink);
    for (int i = 0; i < run.count; ++i) {
      if (run.hidden != nullptr && run.hidden[i]) continue;
      if (printed != nullptr) {
        KeepGlyph(*printed, font, run.chars[i], f.At(run.u0 + run.offsets[i], baseline));
        continue;
      }
      const Glyph& glyph = font.DrawnGlyphOf(run.chars[i]);
      if (glyph.width == 0 || glyph.rows == 0) continue;
      POINT pen = f.At(run.u0 + run.offsets[i], baseline);
      int gx = pen.x + glyph.left, gy = pen.y - glyph.top;
      int fromY = std::max(0, int(box.top) - gy), toY = std::min(glyph.rows, int(box.bottom) - gy);
      int fromX = std::max(0, int(box.left) - gx), toX = std::min(glyph.width, int(box.right) - gx);
      for (int y = fromY; y < toY; ++y) {
        const uint8_t* row = glyph.ink.data() + size_t(y) * size_t(glyph.width);
        for (int x = fromX; x < toX; ++x)
          if (row[x] && (exact || raster.Inside(gx + x, gy + y))) raster.Put(gx + x, gy + y, ink);
      }
    }
    if (printed != nullptr) PlacePrinted(dc, font, run, run.u0, run.v0);
    if (font.underline) {
      double top = baseline + font.underlineOffset;
      FillTurned(raster, f, u0, top, u1, top + font.underlineSize, box, ink);
    }
    if (font.strikeOut) {
      double top = baseline - font.strikeOffset;
      FillTurned(raster, f, u0, top, u1, top + font.strikeSize, box, ink);
    }
  }
  if (run.marked != nullptr) {
    double top = baseline + font.underlineOffset;
    for (int i = 0; i < run.count; ++i)
      if (run.marked[i])
        FillTurned(raster, f, run.u0 + run.offsets[i], top, run.u0 + run.offsets[i] + font.advance[run.chars[i]],
                   top + font.underlineSize, box, ink);
  }
}

}  // namespace

void DrawRunOn(DcObject* dc, Raster& raster, FontRealization& font, const RunDraw& run) {
  const TEXTMETRICA& tm = font.metrics;
  uint32_t background = raster.FromColour(dc->bkColor);
  uint32_t ink = raster.FromColour(dc->textColor);
  if (run.opaqueRect != nullptr) FillDevice(raster, *run.opaqueRect, nullptr, background);
  int width = run.offsets[run.count];
  int left = std::min(run.x, run.x + width), right = std::max(run.x, run.x + width);
  if (run.opaqueCell && !run.turned)
    FillDevice(raster, RECT{left, run.y, right, run.y + tm.tmHeight}, run.clip, background);
  int baseline = run.y + tm.tmAscent;
  RECT box = raster.clip;
  if (run.clip != nullptr) {
    box.left = std::max(box.left, run.clip->left);
    box.top = std::max(box.top, run.clip->top);
    box.right = std::min(box.right, run.clip->right);
    box.bottom = std::min(box.bottom, run.clip->bottom);
  }
  if (box.left >= box.right || box.top >= box.bottom) return;
  if (run.turned) {
    DrawTurnedRun(dc, raster, font, run, box, ink, background);
    return;
  }
  bool exact = !raster.region;
  vrplat::gdi::PrintedText* printed = BeginPrinted(dc, font, run, box, ink);
  // Without a region to test, the glyphs' ink goes straight into the rows of a 32-bit raster.
  const bool rows32 = gFastPaths && exact && !Drawings(raster) &&
                      (raster.surface != nullptr || (raster.bpp == 32 && raster.bits != nullptr));
  const uint32_t inkValue = ink & raster.Mask();
  if (run.glyphs) {
    for (int i = 0; i < run.count; ++i) {
      if (printed != nullptr) {
        if (run.hidden != nullptr && run.hidden[i]) continue;
        KeepGlyph(*printed, font, run.chars[i], POINT{run.x + run.offsets[i], baseline});
        continue;
      }
      if (run.hidden != nullptr && run.hidden[i]) continue;
      const Glyph& glyph = font.GlyphOf(run.chars[i]);
      if (glyph.width == 0 || glyph.rows == 0) continue;
      int gx = run.x + run.offsets[i] + glyph.left;
      int gy = baseline - glyph.top;
      // Only the part of the glyph inside the clip box is visited.
      int fromY = std::max(0, int(box.top) - gy), toY = std::min(glyph.rows, int(box.bottom) - gy);
      int fromX = std::max(0, int(box.left) - gx), toX = std::min(glyph.width, int(box.right) - gx);
      for (int y = fromY; y < toY; ++y) {
        const uint8_t* row = glyph.ink.data() + size_t(y) * size_t(glyph.width);
        if (rows32) {
          const int px = gx + raster.originX, py = gy + y + raster.originY;
          // The glyph may start left of the raster (px < 0): each pixel's column px + x is inside
          // the clip box, so the row is indexed by it rather than by an offset start.
          if (raster.surface != nullptr) {
            uint32_t* d = raster.surface + size_t(py) * size_t(raster.stride);
            for (int x = fromX; x < toX; ++x)
              if (row[x]) d[px + x] = inkValue;
          } else {
            BYTE* d = raster.bits + size_t(raster.topDown ? py : raster.height - 1 - py) * size_t(raster.stride);
            for (int x = fromX; x < toX; ++x)
              if (row[x]) std::memcpy(d + size_t(px + x) * 4, &inkValue, 4);
          }
          continue;
        }
        if (gFastPaths && !exact) {  // runs of ink as spans through the clip's rectangles
          for (int x = fromX; x < toX;) {
            if (!row[x]) {
              ++x;
              continue;
            }
            int end = x + 1;
            while (end < toX && row[end]) ++end;
            FastSpan(raster, gy + y, gx + x, gx + end, ink);
            x = end;
          }
          continue;
        }
        for (int x = fromX; x < toX; ++x) {
          if (row[x] && (exact || raster.Inside(gx + x, gy + y))) raster.Put(gx + x, gy + y, ink);
        }
      }
    }
    if (printed != nullptr) PlacePrinted(dc, font, run, run.x, run.y);
    if (font.underline) {
      int top = baseline + font.underlineOffset;
      FillDevice(raster, RECT{left, top, right, top + font.underlineSize}, &box, ink);
    }
    if (font.strikeOut) {
      int top = baseline - font.strikeOffset;
      FillDevice(raster, RECT{left, top, right, top + font.strikeSize}, &box, ink);
    }
  }
  if (run.marked != nullptr) {
    int top = baseline + font.underlineOffset;
    for (int i = 0; i < run.count; ++i) {
      if (!run.marked[i]) continue;
      int from = run.x + run.offsets[i];
      int to = from + font.advance[run.chars[i]];
      FillDevice(raster, RECT{from, top, to, top + font.underlineSize}, &box, ink);
    }
  }
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

bool ValidText(LPCSTR text, long long count) {
  if (count < 0 || (count > 0 && text == nullptr) || count > kMaxOffset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// The context and its realized font, or null with the last error set.
FontRealization* Prepare(HDC dc, DcObject*& context) {
  context = FindDc(dc);
  if (context == nullptr) return nullptr;
  return RealizeFont(context);
}

const unsigned char* Bytes(LPCSTR text) { return reinterpret_cast<const unsigned char*>(text); }

// TextOut and ExtTextOut: the run placed by the context's alignment at (x, y) or at the
// current position, drawn, and the current position moved on when it is used.
BOOL Output(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, int count, const INT* dx,
            const TabStops* tabs) {
  Guard guard(TableLock());
  DcObject* context = nullptr;
  FontRealization* font = Prepare(dc, context);
  if (font == nullptr) return FALSE;
  if (!ValidText(text, count)) return FALSE;
  // Positions are kept to 27 bits, as the other primitives keep theirs.
  POINT given = (context->text.align & TA_UPDATECP) ? context->position : POINT{x, y};
  if (!InTextRange(given.x) || !InTextRange(given.y) ||
      (rect != nullptr && (!InTextRange(rect->left) || !InTextRange(rect->top) || !InTextRange(rect->right) ||
                           !InTextRange(rect->bottom)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Raster raster;
  if (!RasterOf(context, raster)) return FALSE;
  std::vector<int> offsets;
  const unsigned char* chars = Bytes(text);
  std::vector<unsigned char> hidden;
  if (tabs != nullptr) {
    LayoutTabbedRun(context, *font, chars, count, *tabs, offsets);
    hidden.resize(size_t(count));
    for (int i = 0; i < count; ++i) hidden[size_t(i)] = chars[i] == '\t';
  } else {
    LayoutRun(context, *font, chars, count, dx, offsets);
  }
  unsigned align = context->text.align;
  POINT device = PointToDevice(context, given);
  int width = offsets[size_t(count)];
  int left = device.x;
  switch (align & TA_CENTER) {
    case TA_RIGHT: left = device.x - width; break;
    case TA_CENTER: left = device.x - width / 2; break;
    default: break;
  }
  int top = device.y;
  switch (align & TA_BASELINE) {
    case TA_BASELINE: top = device.y - font->metrics.tmAscent; break;
    case TA_BOTTOM: top = device.y - font->metrics.tmHeight; break;
    default: break;
  }
  RECT deviceRect{};
  bool haveRect = rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  if (haveRect) deviceRect = RectToDevice(context, *rect);
  RunDraw run;
  run.x = left;
  run.y = top;
  run.chars = chars;
  run.count = count;
  run.offsets = offsets.data();
  run.clip = haveRect && (options & ETO_CLIPPED) ? &deviceRect : nullptr;
  run.opaqueRect = haveRect && (options & ETO_OPAQUE) ? &deviceRect : nullptr;
  run.opaqueCell = context->bkMode == OPAQUE;
  run.hidden = hidden.empty() ? nullptr : hidden.data();
  if (font->escapement != 0) {
    // The alignment places the cell on the turned baseline; the run turns about the
    // reference point.
    run.turned = true;
    run.refX = device.x;
    run.refY = device.y;
    run.u0 = left - device.x;
    run.v0 = top - device.y;
  }
  DrawRunOn(context, raster, *font, run);
  if (align & TA_UPDATECP) {
    int along = 0;
    if ((align & TA_CENTER) == TA_LEFT)
      along = width;
    else if ((align & TA_CENTER) == TA_RIGHT)
      along = -width;
    POINT moved = device;
    if (font->escapement != 0) {
      moved = TurnedFrame(font->escapement, device.x, device.y).At(along, 0);
      POINT logical = PointToLogical(context, moved);
      context->position = logical;
    } else {
      moved.x = device.x + along;
      POINT logical = PointToLogical(context, moved);
      context->position.x = logical.x;  // the vertical position stays
    }
  }
  return TRUE;
}

// Extent of a run in logical units: its width and the font's height.
bool Extent(HDC dc, LPCSTR text, int count, const TabStops* tabs, SIZE& size, std::vector<int>* offsets = nullptr,
            DcObject** contextOut = nullptr) {
  DcObject* context = nullptr;
  FontRealization* font = Prepare(dc, context);
  if (font == nullptr) return false;
  if (!ValidText(text, count)) return false;
  int width = 0;
  if (tabs == nullptr && offsets == nullptr) {
    // A plain run's width needs no offsets kept.
    width = RunAdvance(context, *font, Bytes(text), count, nullptr);
  } else {
    std::vector<int> own;
    std::vector<int>& laid = offsets ? *offsets : own;
    if (tabs != nullptr)
      LayoutTabbedRun(context, *font, Bytes(text), count, *tabs, laid);
    else
      LayoutRun(context, *font, Bytes(text), count, nullptr, laid);
    width = laid[size_t(count)];
  }
  size.cx = LengthToLogicalX(context, width);
  size.cy = LengthToLogicalY(context, font->metrics.tmHeight);
  if (contextOut) *contextOut = context;
  return true;
}

// Tab stops of TabbedTextOut: none means eight average widths apart, one means that far
// apart, more are positions; all are logical units from the tab origin.
TabStops MakeTabs(DcObject* context, FontRealization& font, int count, const INT* stops, int origin) {
  TabStops tabs;
  tabs.origin = origin;
  if (count <= 0 || stops == nullptr) {
    tabs.interval = 8 * font.metrics.tmAveCharWidth;
  } else if (count == 1) {
    tabs.interval = std::abs(LengthToDeviceX(context, int(std::llabs(Clamped(stops[0])))));
    if (tabs.interval == 0) tabs.interval = 8 * font.metrics.tmAveCharWidth;
  } else {
    // A negative stop is right-aligned at its distance.
    std::vector<std::pair<int, bool>> given;
    bool anyRight = false;
    for (int i = 0; i < count; ++i) {
      given.emplace_back(std::abs(LengthToDeviceX(context, int(std::llabs(Clamped(stops[i]))))), stops[i] < 0);
      anyRight = anyRight || stops[i] < 0;
    }
    std::stable_sort(given.begin(), given.end(),
                     [](const std::pair<int, bool>& a, const std::pair<int, bool>& b) { return a.first < b.first; });
    for (const auto& stop : given) {
      tabs.stops.push_back(stop.first);
      if (anyRight) tabs.right.push_back(stop.second);
    }
  }
  return tabs;
}

template <class T>
bool PerCharacter(HDC dc, UINT first, UINT last, T* out, T (*pick)(DcObject*, FontRealization&, unsigned char)) {
  Guard guard(TableLock());
  DcObject* context = nullptr;
  FontRealization* font = Prepare(dc, context);
  if (font == nullptr) return false;
  if (out == nullptr || first > last || last > 0xFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (UINT c = first; c <= last; ++c) out[c - first] = pick(context, *font, static_cast<unsigned char>(c));
  return true;
}

INT WidthOf(DcObject* context, FontRealization& font, unsigned char c) {
  return LengthToLogicalX(context, font.advance[c]);
}

ABC AbcOf(DcObject* context, FontRealization& font, unsigned char c) {
  ABC abc = font.AbcOf(c);
  abc.abcA = LengthToLogicalX(context, abc.abcA);
  abc.abcB = UINT(LengthToLogicalX(context, int(abc.abcB)));
  abc.abcC = LengthToLogicalX(context, abc.abcC);
  return abc;
}

}  // namespace

WINBASEAPI UINT WINAPI SetTextAlign(HDC dc, UINT align) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return GDI_ERROR;
  UINT previous = context->text.align;
  context->text.align = align & TA_MASK;
  return previous;
}

WINBASEAPI UINT WINAPI GetTextAlign(HDC dc) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  return context ? context->text.align : GDI_ERROR;
}

WINBASEAPI int WINAPI SetTextCharacterExtra(HDC dc, int extra) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return int(0x80000000);
  int previous = context->text.charExtra;
  context->text.charExtra = std::clamp(extra, -(1 << 20), 1 << 20);
  return previous;
}

// The extra width (logical units) that the next text spreads over its break characters;
// a break count of 0 ends justification.
WINBASEAPI BOOL WINAPI SetTextJustification(HDC dc, int extra, int breaks) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  if (breaks <= 0) {
    context->text.justifyExtra = context->text.justifyBreaks = 0;
    return TRUE;
  }
  context->text.justifyExtra = std::clamp(LengthToDeviceX(context, extra), -(1 << 20), 1 << 20);
  context->text.justifyBreaks = std::min(breaks, 1 << 20);
  return TRUE;
}

WINBASEAPI int WINAPI GetTextCharacterExtra(HDC dc) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  return context ? context->text.charExtra : int(0x80000000);
}

WINBASEAPI BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  Guard guard(TableLock());
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SIZE result{};
  if (!Extent(dc, text, count, nullptr, result)) return FALSE;
  *size = result;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(dc, text, count, size);
}

// `fit` counts the characters whose run ends within maxExtent (all with no `fit`, or a
// negative maxExtent); `extents` receives the width up to and including each of them.
WINBASEAPI BOOL WINAPI GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT extents,
                                             LPSIZE size) {
  Guard guard(TableLock());
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SIZE result{};
  std::vector<int> offsets;
  DcObject* context = nullptr;
  if (!Extent(dc, text, count, nullptr, result, &offsets, &context)) return FALSE;
  int fitted = count;
  if (fit != nullptr && maxExtent >= 0) {
    fitted = 0;
    while (fitted < count && LengthToLogicalX(context, offsets[size_t(fitted) + 1]) <= maxExtent) ++fitted;
  }
  if (fit != nullptr) *fit = fitted;
  if (extents != nullptr) {
    for (int i = 0; i < fitted; ++i) extents[i] = LengthToLogicalX(context, offsets[size_t(i) + 1]);
  }
  *size = result;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetCharWidth32A(HDC dc, UINT first, UINT last, LPINT widths) {
  return PerCharacter<INT>(dc, first, last, widths, WidthOf);
}

WINBASEAPI BOOL WINAPI GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths) {
  return GetCharWidth32A(dc, first, last, widths);
}

WINBASEAPI BOOL WINAPI GetCharABCWidthsA(HDC dc, UINT first, UINT last, LPABC widths) {
  return PerCharacter<ABC>(dc, first, last, widths, AbcOf);
}

WINBASEAPI BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  return Output(dc, x, y, 0, nullptr, text, count, nullptr, nullptr);
}

WINBASEAPI BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                                   const INT* dx) {
  if (count > UINT(kMaxOffset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Output(dc, x, y, options, rect, text, int(count), dx, nullptr);
}

// The answer is the run's width (low word) and height (high word), 0 on failure.
WINBASEAPI LONG WINAPI TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops,
                                      int tabOrigin) {
  Guard guard(TableLock());
  DcObject* context = nullptr;
  FontRealization* font = Prepare(dc, context);
  if (font == nullptr) return 0;
  // The origin is a logical x; the run's offsets start at the run's own reference x.
  int origin = LengthToDeviceX(context, int(Clamped(static_cast<long long>(tabOrigin) - x)));
  TabStops tabs = MakeTabs(context, *font, tabCount, tabStops, origin);
  SIZE size{};
  if (!Extent(dc, text, count, &tabs, size)) return 0;
  if (!Output(dc, x, y, 0, nullptr, text, count, nullptr, &tabs)) return 0;
  return LONG(MAKELONG(WORD(size.cx), WORD(size.cy)));
}

WINBASEAPI DWORD WINAPI GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabStops) {
  Guard guard(TableLock());
  DcObject* context = nullptr;
  FontRealization* font = Prepare(dc, context);
  if (font == nullptr) return 0;
  TabStops tabs = MakeTabs(context, *font, tabCount, tabStops, 0);
  SIZE size{};
  if (!Extent(dc, text, count, &tabs, size)) return 0;
  return MAKELONG(WORD(size.cx), WORD(size.cy));
}
