// Drawing records: their fields decoded and checked, the calls they make, and those calls
// drawn on a device context through the system's drawing functions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "printhost/records.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/user.h"

namespace printhost {

GfxMatrix ClassifiedMatrix(double a, double b, double c, double d, double e, double f) {
  auto near = [](double v, double to) { return v > to - 0.000001 && v < to + 0.000001; };
  GfxMatrix m{4, a, b, c, d, e, f};
  if (near(e, 0) && near(f, 0)) {
    m.e = m.f = 0;
    m.kind = 6;
    if (near(a, 1) && near(d, 1) && near(b, 0) && near(c, 0)) m = GfxMatrix{};
  }
  return m;
}

// ---- the operations an output does not draw yet ---------------------------------------------

int GraphicsLibrary::Arc(uint16_t, int32_t, int32_t, uint32_t, uint32_t, float, float, float, uint16_t) {
  return kGfxNotBuilt;
}
int GraphicsLibrary::BitmapContinueChunk(uint32_t, uint32_t, uint8_t, const uint8_t*, size_t, const uint8_t*, size_t) {
  return kGfxNotBuilt;
}
int GraphicsLibrary::BitmapCreateChunk(const uint8_t*, const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*,
                                       size_t) {
  return kGfxNotBuilt;
}
int GraphicsLibrary::BitmapSet(uint8_t, float, uint32_t, uint32_t, uint8_t, uint8_t, const uint8_t*, size_t, uint8_t,
                               uint8_t) {
  return kGfxNotBuilt;
}
int GraphicsLibrary::ColorSetRgbt(uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, int) { return 0; }
int GraphicsLibrary::LineTo(int32_t, int32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::MoveTo(int32_t, int32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::LineRect(int32_t, int32_t, int32_t, int32_t, uint8_t) { return kGfxNotBuilt; }
int GraphicsLibrary::RectSqr(uint16_t, int32_t, int32_t, int32_t, int32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::RectRnd(uint16_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::Polyline(uint16_t, const GfxPoint*, uint32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::Curve(uint16_t, const GfxPoint*, uint32_t) { return kGfxNotBuilt; }
int GraphicsLibrary::PenSetSize(uint16_t, uint16_t, uint8_t) { return 0; }
int GraphicsLibrary::TfmPush() { return 0; }
int GraphicsLibrary::TfmPop() { return 0; }
int GraphicsLibrary::TfmTranslate(uint8_t, uint8_t, double, double) { return kGfxNotBuilt; }
int GraphicsLibrary::TfmScale(uint8_t, uint8_t, double, double) { return kGfxNotBuilt; }
int GraphicsLibrary::TfmRotateAngle(uint8_t, uint8_t, double) { return kGfxNotBuilt; }
int GraphicsLibrary::TfmSet(uint8_t, uint8_t, const GfxMatrix&) { return kGfxNotBuilt; }

// ---- the record decoder ----------------------------------------------------------------------

namespace {

float GetFloat(const uint8_t* p) {
  uint32_t bits = Get32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return std::isfinite(f) ? f : 0.0f;
}
double GetDouble(const uint8_t* p) {
  uint64_t bits = uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, 8);
  return std::isfinite(d) ? d : 0.0;
}
int32_t GetLong(const uint8_t* p) { return int32_t(Get32(p)); }
// A value held in the low half of a dword, as a signed 16-bit value.
int32_t Low16(const uint8_t* p) { return int16_t(Get16(p)); }

}  // namespace

int DrawRecord(GraphicsLibrary& gfx, uint8_t code, const uint8_t* payload, size_t length) {
  // Offsets below are the record's (the payload starts at 6); `need` is the end of the
  // fixed fields.
  auto at = [&](size_t offset) { return payload + offset - kRecordHead; };
  auto has = [&](size_t end) { return length + kRecordHead >= end; };
  auto points = [&](std::vector<GfxPoint>* out) {
    if (!has(12)) return false;
    uint64_t n = Get32(at(8));
    if (n > (length + kRecordHead - 12) / 8) return false;
    out->resize(size_t(n));
    for (size_t i = 0; i < n; ++i) (*out)[i] = {GetLong(at(12 + 8 * i)), GetLong(at(16 + 8 * i))};
    return true;
  };
  std::vector<GfxPoint> list;
  switch (code) {
    case kQcArc:
      if (!has(38)) return int(kErrRead);
      return gfx.Arc(Get16(at(6)), GetLong(at(8)), GetLong(at(12)), Get32(at(16)), Get32(at(20)), GetFloat(at(24)),
                     GetFloat(at(28)), GetFloat(at(32)), Get16(at(36)));
    case kQcAttrsPop: return gfx.AttrsPop();
    case kQcAttrsPush: return gfx.AttrsPush();
    case kQcAttrsSetCur:
      if (!has(8)) return int(kErrRead);
      return gfx.AttrsSetCur(*at(6), *at(7));
    case kQcBitmapContinueChunk: {
      if (!has(24)) return int(kErrRead);
      uint64_t a = Get32(at(16)), b = Get32(at(20));
      if (length - 18 < a + b) return int(kErrRead);
      return gfx.BitmapContinueChunk(Get32(at(6)), Get32(at(10)), *at(14), at(24), size_t(a), b ? at(24) + a : nullptr,
                                     size_t(b));
    }
    case kQcBitmapCreateChunk: {
      if (!has(52)) return int(kErrRead);
      uint64_t a = Get32(at(42)), b = Get16(at(46)), c = Get32(at(48));
      if (length - 46 < a + b + c) return int(kErrRead);
      const uint8_t* data = at(52);
      return gfx.BitmapCreateChunk(at(6), data, size_t(a), b ? data + a : nullptr, size_t(b),
                                   c ? data + a + b : nullptr, size_t(c));
    }
    case kQcCurve:
    case kQcPolyline:
      if (!points(&list)) return int(kErrRead);
      return code == kQcCurve ? gfx.Curve(Get16(at(6)) | 1, list.data(), uint32_t(list.size()))
                        : gfx.Polyline(Get16(at(6)) | 1, list.data(), uint32_t(list.size()));
    case kQcBSpline:
      if (!points(&list)) return int(kErrRead);
      return gfx.BSpline(Get16(at(6)) | 1, list.data(), uint32_t(list.size()));
    case kQcPoints:
      if (!points(&list)) return int(kErrRead);
      return gfx.Other(code);
    case kQcClipPush: return gfx.ClipPush();
    case kQcClipPop: return gfx.ClipPop();
    case kQcRgnOpen: return gfx.RgnOpen();
    case kQcRgnDraw:
      if (!has(8)) return int(kErrRead);
      return gfx.RgnDraw(Get16(at(6)));
    case kQcRgnSetClip: return gfx.RgnSetClip();
    case kQcColorSetRgbt:
      if (!has(16)) return int(kErrRead);
      return gfx.ColorSetRgbt(Get16(at(8)), Get16(at(10)), Get16(at(12)), Get16(at(14)), *at(7), *at(6), 0);
    case kQcLineTo:
    case kQcMoveTo:
      if (!has(14)) return int(kErrRead);
      return code == kQcLineTo ? gfx.LineTo(GetLong(at(6)), GetLong(at(10))) : gfx.MoveTo(GetLong(at(6)), GetLong(at(10)));
    case kQcLineRect:
      if (!has(23)) return int(kErrRead);
      return gfx.LineRect(GetLong(at(6)), GetLong(at(10)), GetLong(at(14)), GetLong(at(18)), *at(22));
    case kQcPenSetSize:
      if (!has(11)) return int(kErrRead);
      return gfx.PenSetSize(Get16(at(7)), Get16(at(9)), *at(6));
    case kQcRectSqr:
      if (!has(24)) return int(kErrRead);
      return gfx.RectSqr(Get16(at(6)), GetLong(at(8)), GetLong(at(12)), GetLong(at(16)), GetLong(at(20)));
    case kQcRectRnd:
      if (!has(32)) return int(kErrRead);
      return gfx.RectRnd(Get16(at(6)), GetLong(at(8)), GetLong(at(12)), GetLong(at(16)), GetLong(at(20)),
                         Get32(at(24)), Get32(at(28)));
    case kQcTfmPop: return gfx.TfmPop();
    case kQcTfmPush: return gfx.TfmPush();
    case kQcTfmScale:
      if (!has(16)) return int(kErrRead);
      return gfx.TfmScale(*at(6), *at(7), GetFloat(at(8)), GetFloat(at(12)));
    case kQcTfmTranslate:
      if (!has(24)) return int(kErrRead);
      return gfx.TfmTranslate(*at(6), *at(7), GetDouble(at(8)), GetDouble(at(16)));
    case kQcTfmSet: {
      if (!has(56)) return int(kErrRead);
      GfxMatrix m = ClassifiedMatrix(GetFloat(at(8)), GetFloat(at(12)), GetFloat(at(20)), GetFloat(at(24)),
                                     GetDouble(at(40)), GetDouble(at(48)));
      return gfx.TfmSet(*at(6), *at(7), m);
    }
    case kQcBitmapSet: {
      if (!has(30)) return int(kErrRead);
      uint64_t s = Get32(at(26));
      if (length - 24 < s) return int(kErrRead);
      return gfx.BitmapSet(*at(7), GetFloat(at(8)), Get32(at(12)), Get32(at(16)), *at(20), *at(21), at(30), size_t(s),
                           *at(22), *at(6));
    }
    case kQcFillRect: {
      if (!has(26)) return int(kErrRead);
      int32_t left = Low16(at(6)), top = Low16(at(10)), width = Low16(at(14)), height = Low16(at(18));
      int32_t right = left + width - 1, bottom = top + height - 1;
      return Get32(at(22)) ? gfx.RectSqr(8192, left, top, right, bottom) : gfx.LineRect(left, top, right, bottom, 0);
    }
    default:
      // The other calls of codes 1 to 52 and 98 are taken by their code.
      return gfx.Other(code);
  }
}

// ---- fonts -----------------------------------------------------------------------------------

bool ParseFontDefinition(const uint8_t* payload, size_t length, JobFont* font) {
  auto at = [&](size_t offset) { return payload + offset - kRecordHead; };
  if (length + kRecordHead < 33) return false;
  JobFont f;
  f.number = Get32(at(6));
  f.size = Get16(at(10)) / 3;
  uint8_t s = *at(28);
  f.style = uint8_t((s & 0x01 ? 8 : 0) | (s & 0x40 ? 4 : 0) | (s & 0x10 ? 2 : 0) | (s & 0x04 ? 1 : 0));
  // The face name: two-byte characters from 33, within the record and its 256-byte slot.
  for (size_t o = 33; o + 2 <= 289 && o + 2 <= length + kRecordHead; o += 2) {
    char16_t c = char16_t(Get16(at(o)));
    if (c == 0) break;
    f.face += c;
  }
  *font = std::move(f);
  return true;
}

void JobFontTable::Add(const JobFont& font) {
  auto behind = std::upper_bound(fonts_.begin(), fonts_.end(), font.number,
                                 [](uint32_t n, const JobFont& f) { return n < f.number; });
  fonts_.insert(behind, font);
}

const JobFont* JobFontTable::Find(uint32_t number) const {
  auto it = std::lower_bound(fonts_.begin(), fonts_.end(), number,
                             [](const JobFont& f, uint32_t n) { return f.number < n; });
  return it != fonts_.end() && it->number == number ? &*it : nullptr;
}

bool KerningTable::Load(HDC printer, HFONT font) {
  pairs_.clear();
  if (!font) return false;
  HDC display = GetDC(nullptr);
  if (!display) return false;
  // The display context measures as the printer does: its mapping mode and the font.
  if (printer) SetMapMode(display, GetMapMode(printer));
  HGDIOBJ old = SelectObject(display, font);
  std::vector<KERNINGPAIR> got(GetKerningPairsA(display, 0, nullptr));
  if (!got.empty()) got.resize(GetKerningPairsA(display, DWORD(got.size()), got.data()));
  SelectObject(display, old);
  SetMapMode(display, MM_TEXT);
  ReleaseDC(nullptr, display);
  for (const KERNINGPAIR& k : got)
    if (k.wFirst < 256 && k.wSecond < 256) pairs_.push_back({k.wSecond, k.wFirst, k.iKernAmount});
  std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  if (pairs_.size() > kMost) pairs_.resize(kMost);
  return !pairs_.empty();
}

int32_t KerningTable::Amount(uint16_t first, uint16_t second) const {
  if (first > 255 || second > 255) return 0;
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), Pair{second, first, 0}, [](const Pair& a, const Pair& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return it != pairs_.end() && it->second == second && it->first == first ? it->amount : 0;
}

// ---- drawing on a device context -------------------------------------------------------------

GdiGraphics::GdiGraphics(HDC dc) : CGIWINPRINTER(0) { DCSet(dc); }
GdiGraphics::~GdiGraphics() {
  for (const RealisedFont& f : realised_) DeleteObject(f.font);
}

HFONT GdiGraphics::Realise(const JobFont& font, long height, int escapement) {
  for (const RealisedFont& f : realised_)
    if (f.height == height && f.style == font.style && f.face == font.face && f.escapement == escapement) return f.font;
  LOGFONTA lf{};
  lf.lfHeight = -height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = (font.style & 8) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font.style & 4) ? 1 : 0;
  lf.lfUnderline = (font.style & 2) ? 1 : 0;
  lf.lfStrikeOut = (font.style & 1) ? 1 : 0;
  std::string face = AnsiOf(font.face);
  std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", face.c_str());
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return nullptr;
  // A job's fonts at a few sizes each: the oldest goes past a bound.
  if (realised_.size() >= 64) {
    DeleteObject(realised_.front().font);
    realised_.erase(realised_.begin());
  }
  realised_.push_back({font.face, font.style, height, escapement, f});
  ++fontsRealised;
  return f;
}

void GdiGraphics::BeginBlock(int dpiX, int dpiY, double x, double y, double angle) {
  blocks_.push_back({current_, tfmStack_.size(), attrs_});
  PageSetUnits(dpiX, dpiY);
  CGIBASE::TfmTranslate(1, x, y);
  if (angle != 0) CGIBASE::TfmRotateAngle(1, angle);
  // The block's base is kept on the stack: a record's pop stops at it and a set is over it.
  tfmStack_.push_back(current_);
  base_ = tfmStack_.size();
}

void GdiGraphics::EndBlock() {
  if (blocks_.empty()) return;
  // The block's clips and an open region end with it.
  RgnClose();
  ClipReset();
  Block b = blocks_.back();
  blocks_.pop_back();
  current_ = b.current;
  tfmStack_.resize(b.depth);
  attrs_ = b.attrs;
  base_ = blocks_.empty() ? 0 : blocks_.back().depth + 1;
}

int GdiGraphics::TfmPop() {
  // A block's own base is not popped by its records.
  if (tfmStack_.size() <= base_) return kGfxBadArgument;
  return CGIBASE::TfmPop(1);
}

int GdiGraphics::ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t t, uint8_t flag, uint8_t target, int) {
  // Targets beyond text set nothing.
  return target > 3 ? 0 : CGIBASE::ColorSetRgbt(r, g, b, t, flag, target);
}

int GdiGraphics::Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end, float,
                     uint16_t) {
  int result = CGIWINPRINTER::Arc(flags, cx, cy, rx, ry, start, end);
  return result == GIERR_CURVE ? kGfxBadArgument : result;
}

int GdiGraphics::Polyline(uint16_t flags, const GfxPoint* points, uint32_t n) {
  static_assert(sizeof(GfxPoint) == sizeof(WTFMPOINT));
  return CGIWINPRINTER::Polyline(flags, reinterpret_cast<const WTFMPOINT*>(points), n);
}

int GdiGraphics::Curve(uint16_t flags, const GfxPoint* points, uint32_t n) {
  return CGIWINPRINTER::Curve(flags, reinterpret_cast<const WTFMPOINT*>(points), n);
}

int GdiGraphics::BSpline(uint16_t flags, const GfxPoint* points, uint32_t n) {
  return CGIWINPRINTER::BSpline(flags, reinterpret_cast<const WTFMPOINT*>(points), n);
}

int GdiGraphics::BitmapSet(uint8_t, float scale, uint32_t width, uint32_t height, uint8_t kind, uint8_t topDown,
                           const uint8_t* data, size_t size, uint8_t, uint8_t) {
  int bits = kind == 1 ? 1 : kind == 3 ? 4 : kind == 4 ? 8 : (kind == 8 || kind == 12) ? 24 : 0;
  if (bits == 0 || width == 0 || height == 0 || width > 65535 || height > 65535) return kGfxBadArgument;
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  if (stride * height > size) return int(kErrRead);
  return CGIWINPRINTER::BitmapSet(scale, width, height, bits, topDown != 0, data, size);
}

int GdiGraphics::TextRun(const JobFont& font, int32_t x, int32_t y, const GfxMatrix& m, const std::u16string& text,
                         const std::vector<int32_t>& advances) {
  if (text.empty()) return 0;
  // The font at the device's size under the run's vertical scale; faces come by name.
  double scale = current_.Scale() * (m.kind == 7 ? 1.0 : std::fabs(m.d));
  HFONT f = Realise(font, std::max(1L, std::lround(font.size * scale)));
  if (!f) return kGfxBadArgument;
  HGDIOBJ old = SelectObject(dc_, f);
  std::string bytes;
  for (char16_t c : text) bytes += char(GlyphOf(c) ? GlyphOf(c) : '?');
  std::vector<INT> dx(bytes.size());
  double sum = 0;
  GfxPoint start = DeviceOf(x, y);
  int placed = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    sum += i < advances.size() ? advances[i] * (m.kind == 7 ? 1.0 : m.a) : 0;
    GfxPoint next = DeviceOf(x + sum, y);
    int at = next.x - start.x;
    dx[i] = at - placed;
    placed = at;
  }
  COLORREF oldColour = SetTextColor(dc_, attrs_.text);
  UINT oldAlign = SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
  int oldMode = SetBkMode(dc_, TRANSPARENT);
  BOOL ok = ExtTextOutA(dc_, start.x, start.y, 0, nullptr, bytes.data(), UINT(bytes.size()), dx.data());
  SetBkMode(dc_, oldMode);
  SetTextAlign(dc_, oldAlign);
  SetTextColor(dc_, oldColour);
  SelectObject(dc_, old);
  return ok ? 0 : kGfxBadArgument;
}

}  // namespace printhost
