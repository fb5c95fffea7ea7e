// Drawing records: their fields decoded and checked, the calls they make, and those calls
// drawn on a device context through the system's drawing functions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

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
    case 1:
      if (!has(38)) return int(kErrRead);
      return gfx.Arc(Get16(at(6)), GetLong(at(8)), GetLong(at(12)), Get32(at(16)), Get32(at(20)), GetFloat(at(24)),
                     GetFloat(at(28)), GetFloat(at(32)), Get16(at(36)));
    case 2: return gfx.AttrsPop();
    case 3: return gfx.AttrsPush();
    case 4:
      if (!has(8)) return int(kErrRead);
      return gfx.AttrsSetCur(*at(6), *at(7));
    case 5: {
      if (!has(24)) return int(kErrRead);
      uint64_t a = Get32(at(16)), b = Get32(at(20));
      if (length - 18 < a + b) return int(kErrRead);
      return gfx.BitmapContinueChunk(Get32(at(6)), Get32(at(10)), *at(14), at(24), size_t(a), b ? at(24) + a : nullptr,
                                     size_t(b));
    }
    case 6: {
      if (!has(52)) return int(kErrRead);
      uint64_t a = Get32(at(42)), b = Get16(at(46)), c = Get32(at(48));
      if (length - 46 < a + b + c) return int(kErrRead);
      const uint8_t* data = at(52);
      return gfx.BitmapCreateChunk(at(6), data, size_t(a), b ? data + a : nullptr, size_t(b),
                                   c ? data + a + b : nullptr, size_t(c));
    }
    case 16:
    case 35:
      if (!points(&list)) return int(kErrRead);
      return code == 16 ? gfx.Curve(Get16(at(6)) | 1, list.data(), uint32_t(list.size()))
                        : gfx.Polyline(Get16(at(6)) | 1, list.data(), uint32_t(list.size()));
    case 7:
    case 34:
      if (!points(&list)) return int(kErrRead);
      return gfx.Other(code);
    case 8: return gfx.ClipPush();
    case 9: return gfx.ClipPop();
    case 39: return gfx.RgnOpen();
    case 40:
      if (!has(8)) return int(kErrRead);
      return gfx.RgnDraw(Get16(at(6)));
    case 41: return gfx.RgnSetClip();
    case 14:
      if (!has(16)) return int(kErrRead);
      return gfx.ColorSetRgbt(Get16(at(8)), Get16(at(10)), Get16(at(12)), Get16(at(14)), *at(7), *at(6), 0);
    case 21:
    case 23:
      if (!has(14)) return int(kErrRead);
      return code == 21 ? gfx.LineTo(GetLong(at(6)), GetLong(at(10))) : gfx.MoveTo(GetLong(at(6)), GetLong(at(10)));
    case 24:
      if (!has(23)) return int(kErrRead);
      return gfx.LineRect(GetLong(at(6)), GetLong(at(10)), GetLong(at(14)), GetLong(at(18)), *at(22));
    case 32:
      if (!has(11)) return int(kErrRead);
      return gfx.PenSetSize(Get16(at(7)), Get16(at(9)), *at(6));
    case 36:
      if (!has(24)) return int(kErrRead);
      return gfx.RectSqr(Get16(at(6)), GetLong(at(8)), GetLong(at(12)), GetLong(at(16)), GetLong(at(20)));
    case 37:
      if (!has(32)) return int(kErrRead);
      return gfx.RectRnd(Get16(at(6)), GetLong(at(8)), GetLong(at(12)), GetLong(at(16)), GetLong(at(20)),
                         Get32(at(24)), Get32(at(28)));
    case 42: return gfx.TfmPop();
    case 43: return gfx.TfmPush();
    case 45:
      if (!has(16)) return int(kErrRead);
      return gfx.TfmScale(*at(6), *at(7), GetFloat(at(8)), GetFloat(at(12)));
    case 47:
      if (!has(24)) return int(kErrRead);
      return gfx.TfmTranslate(*at(6), *at(7), GetDouble(at(8)), GetDouble(at(16)));
    case 48: {
      if (!has(56)) return int(kErrRead);
      GfxMatrix m = ClassifiedMatrix(GetFloat(at(8)), GetFloat(at(12)), GetFloat(at(20)), GetFloat(at(24)),
                                     GetDouble(at(40)), GetDouble(at(48)));
      return gfx.TfmSet(*at(6), *at(7), m);
    }
    case 52: {
      if (!has(30)) return int(kErrRead);
      uint64_t s = Get32(at(26));
      if (length - 24 < s) return int(kErrRead);
      return gfx.BitmapSet(*at(7), GetFloat(at(8)), Get32(at(12)), Get32(at(16)), *at(20), *at(21), at(30), size_t(s),
                           *at(22), *at(6));
    }
    case 82: {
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
  std::sort(pairs_.begin(), pairs_.end(),
            [](const Pair& a, const Pair& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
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

GdiGraphics::GdiGraphics(HDC dc) : dc_(dc) {}
GdiGraphics::~GdiGraphics() {
  for (const RealisedFont& f : realised_) DeleteObject(f.font);
  for (HRGN r : clips_)
    if (r) DeleteObject(r);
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
  dpiX_ = dpiX > 0 ? dpiX : 1200, dpiY_ = dpiY > 0 ? dpiY : 1200;
  blocks_.push_back({current_, stack_.size(), attrs_});
  current_ = GfxMatrix{4, dpiX_ / 1200.0, 0, 0, dpiY_ / 1200.0, 0, 0};
  TfmTranslate(1, 0, x, y);
  if (angle != 0) TfmRotateAngle(1, 0, angle);
  // The block's base is kept on the stack: a record's pop stops at it and a set is over it.
  stack_.push_back(current_);
  base_ = stack_.size();
}

void GdiGraphics::EndBlock() {
  if (blocks_.empty()) return;
  // The block's clips and an open region end with it.
  CloseRegion();
  for (HRGN r : clips_)
    if (r) DeleteObject(r);
  clips_.clear();
  SelectClipRgn(dc_, nullptr);
  Block b = blocks_.back();
  blocks_.pop_back();
  current_ = b.current;
  stack_.resize(b.depth);
  attrs_ = b.attrs;
  base_ = blocks_.empty() ? 0 : blocks_.back().depth + 1;
}

void GdiGraphics::Concat(const GfxMatrix& m) {
  // The new matrix acts on points first: current × m.
  const GfxMatrix& c = current_;
  GfxMatrix r{4, c.a * m.a + c.c * m.b, c.b * m.a + c.d * m.b, c.a * m.c + c.c * m.d, c.b * m.c + c.d * m.d,
              c.a * m.e + c.c * m.f + c.e, c.b * m.e + c.d * m.f + c.f};
  current_ = r;
}

GfxPoint GdiGraphics::Device(double x, double y) const {
  const GfxMatrix& m = current_;
  double dx = m.a * x + m.c * y + m.e, dy = m.b * x + m.d * y + m.f;
  auto clamp = [](double v) { return int32_t(std::lround(std::clamp(v, -1e9, 1e9))); };
  return {clamp(dx), clamp(dy)};
}

double GdiGraphics::Scale() const { return std::sqrt(std::fabs(current_.a * current_.d - current_.b * current_.c)); }

int GdiGraphics::TfmPush() {
  if (stack_.size() >= 256) return kGfxBadArgument;
  stack_.push_back(current_);
  return 0;
}
int GdiGraphics::TfmPop() {
  // A block's own base is not popped by its records.
  if (stack_.size() <= base_) return kGfxBadArgument;
  current_ = stack_.back();
  stack_.pop_back();
  return 0;
}
int GdiGraphics::TfmTranslate(uint8_t, uint8_t, double dx, double dy) {
  Concat(GfxMatrix{4, 1, 0, 0, 1, dx, dy});
  return 0;
}
int GdiGraphics::TfmScale(uint8_t, uint8_t, double sx, double sy) {
  Concat(GfxMatrix{4, sx, 0, 0, sy, 0, 0});
  return 0;
}
int GdiGraphics::TfmRotateAngle(uint8_t, uint8_t, double degrees) {
  double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  Concat(GfxMatrix{4, c, -s, s, c, 0, 0});
  return 0;
}
int GdiGraphics::TfmSet(uint8_t, uint8_t, const GfxMatrix& m) {
  // Set over the transform of the enclosing push (the block's base at least).
  current_ = stack_.empty() ? GfxMatrix{} : stack_.back();
  Concat(m);
  return 0;
}

int GdiGraphics::AttrsPush() {
  if (attrStack_.size() >= 256) return kGfxBadArgument;
  attrStack_.push_back(attrs_);
  return 0;
}
int GdiGraphics::AttrsPop() {
  if (attrStack_.empty()) return kGfxBadArgument;
  attrs_ = attrStack_.back();
  attrStack_.pop_back();
  return 0;
}

int GdiGraphics::ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t, uint8_t, uint8_t target, int) {
  uint32_t colour = RGB(std::min<int>(r, 255), std::min<int>(g, 255), std::min<int>(b, 255));
  // Targets: 0 lines, 1 fills, 3 text; 2 sets lines and fills together.
  if (target == 0 || target == 2) attrs_.line = colour;
  if (target == 1 || target == 2) attrs_.fill = colour;
  if (target == 3) textColour = colour;
  return 0;
}

int GdiGraphics::PenSetSize(uint16_t w, uint16_t h, uint8_t) {
  attrs_.penWidth = std::max<int>(w, h);
  return 0;
}

int GdiGraphics::MoveTo(int32_t x, int32_t y) {
  at_ = {x, y};
  if (regionOpen_) region_.emplace_back();
  return 0;
}

int GdiGraphics::LineTo(int32_t x, int32_t y) {
  GfxPoint a = Device(at_.x, at_.y), b = Device(x, y);
  if (regionOpen_) {
    if (region_.empty() || region_.back().empty()) Collect({{a.x, a.y}}, true);
    Collect({{b.x, b.y}}, true);
    at_ = {x, y};
    return 0;
  }
  int width = std::max(1, int(std::lround(attrs_.penWidth * Scale())));
  HPEN pen = CreatePen(PS_SOLID, width, attrs_.line);
  HGDIOBJ old = SelectObject(dc_, pen);
  ::MoveToEx(dc_, a.x, a.y, nullptr);
  BOOL ok = ::LineTo(dc_, b.x, b.y);
  SelectObject(dc_, old);
  DeleteObject(pen);
  at_ = {x, y};
  return ok ? 0 : kGfxBadArgument;
}

namespace {

// A box (four corners through the transform) filled in one colour.
int FillBox(HDC dc, const GfxPoint corners[4], uint32_t colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  POINT p[4];
  for (int i = 0; i < 4; ++i) p[i] = {corners[i].x, corners[i].y};
  BOOL ok = Polygon(dc, p, 4);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  return ok ? 0 : kGfxBadArgument;
}

// A path flattened into device points: curves in 16 steps each.
struct FlatPath : PathSink {
  explicit FlatPath(const std::function<GfxPoint(double, double)>& device) : device_(device) {}
  void NewPath() override { points.clear(); }
  void MoveTo(double x, double y) override { Add(x, y); }
  void LineTo(double x, double y) override { Add(x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    for (int i = 1; i <= 16; ++i) {
      double t = i / 16.0, u = 1 - t;
      Add(u * u * u * x0_ + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
          u * u * u * y0_ + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
    }
  }
  void ClosePath() override {}
  void Paint(uint32_t) override {}
  void Add(double x, double y) {
    x0_ = x, y0_ = y;
    GfxPoint d = device_(x, y);
    points.push_back({d.x, d.y});
  }
  std::vector<POINT> points;

 private:
  std::function<GfxPoint(double, double)> device_;
  double x0_ = 0, y0_ = 0;
};

// A closed shape filled (flag 0x2000, or always when `fill`), else its outline drawn.
int DrawShape(HDC dc, const std::vector<POINT>& points, bool closed, bool fill, uint32_t fillColour,
              uint32_t lineColour, int penWidth) {
  if (points.size() < 2) return 0;
  HBRUSH brush = fill ? CreateSolidBrush(fillColour) : HBRUSH(GetStockObject(NULL_BRUSH));
  HPEN pen = fill ? CreatePen(PS_NULL, 0, 0) : CreatePen(PS_SOLID, penWidth, lineColour);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  BOOL ok = closed ? Polygon(dc, points.data(), int(points.size())) : Polyline(dc, points.data(), int(points.size()));
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  if (fill) DeleteObject(brush);
  DeleteObject(pen);
  return ok ? 0 : kGfxBadArgument;
}

}  // namespace

int GdiGraphics::Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end, float,
                     uint16_t) {
  if (rx == 0 || ry == 0 || rx > 0x7FFFFFF || ry > 0x7FFFFFF) return kGfxBadArgument;
  bool closed = start == end;
  double from = closed ? 0 : start, to = closed ? 360 : end;
  std::vector<double> curves;
  if (ArcToCurves(cx, cy, rx, ry, from, to, &curves) != 0 || curves.size() > 6 * 64) return kGfxBadArgument;
  FlatPath path([this](double x, double y) { return Device(x, y); });
  path.MoveTo(cx + rx * std::cos(from * M_PI / 180), cy + ry * std::sin(from * M_PI / 180));
  for (size_t i = 0; i + 5 < curves.size(); i += 6)
    path.CurveTo(curves[i], curves[i + 1], curves[i + 2], curves[i + 3], curves[i + 4], curves[i + 5]);
  int width = std::max(1, int(std::lround(attrs_.penWidth * Scale())));
  if (Collect(path.points)) return 0;
  return DrawShape(dc_, path.points, closed, closed && (flags & 0x2000), attrs_.fill, attrs_.line, width);
}

int GdiGraphics::RectRnd(uint16_t flags, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t rx, uint32_t ry) {
  FlatPath path([this](double x, double y) { return Device(x, y); });
  int32_t cx = int32_t(std::min<uint32_t>(rx, uint32_t(std::abs(int64_t(r) - l) / 2)));
  int32_t cy = int32_t(std::min<uint32_t>(ry, uint32_t(std::abs(int64_t(b) - t) / 2)));
  RoundedRectangleOutline(path, flags, l, t, r, b, cx, cy);
  if (Collect(path.points)) return 0;
  return DrawShape(dc_, path.points, true, true, attrs_.fill, attrs_.line, 1);
}

int GdiGraphics::LineRect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t) {
  // A rule: the box filled with the line colour, its far edges included.
  GfxPoint c[4] = {Device(l, t), Device(double(r) + 1, t), Device(double(r) + 1, double(b) + 1), Device(l, double(b) + 1)};
  if (Collect({{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}})) return 0;
  return FillBox(dc_, c, attrs_.line);
}

int GdiGraphics::RectSqr(uint16_t, int32_t l, int32_t t, int32_t r, int32_t b) {
  GfxPoint c[4] = {Device(l, t), Device(double(r) + 1, t), Device(double(r) + 1, double(b) + 1), Device(l, double(b) + 1)};
  if (Collect({{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}})) return 0;
  return FillBox(dc_, c, attrs_.fill);
}

int GdiGraphics::Polyline(uint16_t, const GfxPoint* points, uint32_t n) {
  if (n == 0) return 0;
  std::vector<POINT> p(n);
  for (uint32_t i = 0; i < n; ++i) {
    GfxPoint d = Device(points[i].x, points[i].y);
    p[i] = {d.x, d.y};
  }
  if (Collect(p)) {
    at_ = points[n - 1];
    return 0;
  }
  int width = std::max(1, int(std::lround(attrs_.penWidth * Scale())));
  HPEN pen = CreatePen(PS_SOLID, width, attrs_.line);
  HGDIOBJ old = SelectObject(dc_, pen);
  BOOL ok = ::Polyline(dc_, p.data(), int(n));
  SelectObject(dc_, old);
  DeleteObject(pen);
  at_ = points[n - 1];
  return ok ? 0 : kGfxBadArgument;
}

int GdiGraphics::Curve(uint16_t, const GfxPoint* points, uint32_t n) {
  // Triplets of in-control, anchor, out-control: one cubic from each anchor to the next.
  if (n < 6 || n % 3 != 0) return n == 3 ? Polyline(0, points + 1, 1) : kGfxBadArgument;
  std::vector<POINT> p;
  auto add = [&](const GfxPoint& g) {
    GfxPoint d = Device(g.x, g.y);
    p.push_back({d.x, d.y});
  };
  add(points[1]);
  for (uint32_t i = 3; i + 2 < n; i += 3) add(points[i - 1]), add(points[i]), add(points[i + 1]);
  if (regionOpen_) {
    // The curve flattened into the region, 16 steps a piece.
    std::vector<POINT> flat{p[0]};
    for (size_t i = 1; i + 2 < p.size(); i += 3)
      for (int k = 1; k <= 16; ++k) {
        double t = k / 16.0, u = 1 - t;
        auto mix = [&](LONG POINT::*c) {
          return LONG(std::lround(u * u * u * (p[i - 1].*c) + 3 * u * u * t * (p[i].*c) + 3 * u * t * t * (p[i + 1].*c) +
                                  t * t * t * (p[i + 2].*c)));
        };
        flat.push_back({mix(&POINT::x), mix(&POINT::y)});
      }
    Collect(flat);
    return 0;
  }
  int width = std::max(1, int(std::lround(attrs_.penWidth * Scale())));
  HPEN pen = CreatePen(PS_SOLID, width, attrs_.line);
  HGDIOBJ old = SelectObject(dc_, pen);
  BOOL ok = PolyBezier(dc_, p.data(), DWORD(p.size()));
  SelectObject(dc_, old);
  DeleteObject(pen);
  return ok ? 0 : kGfxBadArgument;
}

bool GdiGraphics::Collect(const std::vector<POINT>& points, bool extend) {
  if (!regionOpen_) return false;
  // A region of a page's worth of shapes; past that the shapes are left out of it.
  size_t held = 0;
  for (const auto& polygon : region_) held += polygon.size();
  if (held + points.size() > (size_t(1) << 20)) return true;
  if (!extend || region_.empty()) region_.emplace_back();
  region_.back().insert(region_.back().end(), points.begin(), points.end());
  return true;
}

void GdiGraphics::CloseRegion() {
  regionOpen_ = false;
  region_.clear();
}

HRGN GdiGraphics::RegionOf(bool devicePoints) const {
  std::vector<POINT> all;
  std::vector<INT> counts;
  for (const auto& polygon : region_)
    if (polygon.size() >= 3) {
      all.insert(all.end(), polygon.begin(), polygon.end());
      counts.push_back(INT(polygon.size()));
    }
  if (counts.empty()) return nullptr;
  // A clip is given in the device's own pixels, under any mapping the sheet's layout set.
  if (devicePoints) LPtoDP(dc_, all.data(), int(all.size()));
  return CreatePolyPolygonRgn(all.data(), counts.data(), int(counts.size()), ALTERNATE);
}

int GdiGraphics::RgnOpen() {
  CloseRegion();
  regionOpen_ = true;
  return 0;
}

int GdiGraphics::RgnDraw(uint16_t flags) {
  if (!regionOpen_) return 0;
  int result = 0;
  if (flags & 0x2000) {
    if (HRGN shape = RegionOf(false)) {
      HBRUSH brush = CreateSolidBrush(attrs_.fill);
      if (!FillRgn(dc_, shape, brush)) result = kGfxBadArgument;
      DeleteObject(brush);
      DeleteObject(shape);
    }
  }
  if (flags & 0x8000) {
    int width = std::max(1, int(std::lround(attrs_.penWidth * Scale())));
    for (std::vector<POINT> polygon : region_) {
      if (polygon.size() < 2) continue;
      polygon.push_back(polygon.front());
      if (DrawShape(dc_, polygon, false, false, attrs_.fill, attrs_.line, width) != 0) result = kGfxBadArgument;
    }
  }
  CloseRegion();
  return result;
}

int GdiGraphics::RgnSetClip() {
  if (!regionOpen_) return 0;
  HRGN r = RegionOf(true);
  CloseRegion();
  if (!r) return 0;
  int kind = ExtSelectClipRgn(dc_, r, RGN_AND);
  DeleteObject(r);
  return kind == ERROR ? kGfxBadArgument : 0;
}

int GdiGraphics::ClipPush() {
  if (clips_.size() >= 256) return kGfxBadArgument;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc_, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  clips_.push_back(saved);
  return 0;
}

int GdiGraphics::ClipPop() {
  if (clips_.empty()) return kGfxBadArgument;
  HRGN saved = clips_.back();
  clips_.pop_back();
  SelectClipRgn(dc_, saved);
  if (saved) DeleteObject(saved);
  return 0;
}

int GdiGraphics::BitmapSet(uint8_t, float scale, uint32_t width, uint32_t height, uint8_t kind, uint8_t topDown,
                           const uint8_t* data, size_t size, uint8_t, uint8_t) {
  int bits = kind == 1 ? 1 : kind == 3 ? 4 : kind == 4 ? 8 : (kind == 8 || kind == 12) ? 24 : 0;
  if (bits == 0 || width == 0 || height == 0 || width > 65535 || height > 65535) return kGfxBadArgument;
  // Rows are padded to four bytes; grey levels stand in for a palette of 1 to 8 bits.
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  if (stride * height > size) return int(kErrRead);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD palette[256];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = LONG(width);
  info.h.biHeight = topDown ? -LONG(height) : LONG(height);
  info.h.biPlanes = 1;
  info.h.biBitCount = WORD(bits);
  int colours = bits <= 8 ? 1 << bits : 0;
  for (int i = 0; i < colours; ++i) {
    BYTE v = BYTE(i * 255 / (colours - 1));
    info.palette[i] = {v, v, v, 0};
  }
  double s = scale > 0 ? scale : 1;
  GfxPoint a = Device(at_.x, at_.y), b = Device(at_.x + width * s, at_.y + height * s);
  int w = b.x - a.x, h = b.y - a.y;
  if (w == 0 || h == 0) return 0;
  int lines = StretchDIBits(dc_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(w), std::abs(h), 0, 0, int(width),
                            int(height), data, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  return lines > 0 ? 0 : kGfxBadArgument;
}

int GdiGraphics::TextRun(const JobFont& font, int32_t x, int32_t y, const GfxMatrix& m, const std::u16string& text,
                         const std::vector<int32_t>& advances) {
  if (text.empty()) return 0;
  // The font at the device's size under the run's vertical scale; faces come by name.
  double scale = Scale() * (m.kind == 7 ? 1.0 : std::fabs(m.d));
  HFONT f = Realise(font, std::max(1L, std::lround(font.size * scale)));
  if (!f) return kGfxBadArgument;
  HGDIOBJ old = SelectObject(dc_, f);
  std::string bytes = AnsiOf(text);
  std::vector<INT> dx(bytes.size());
  double sum = 0;
  GfxPoint start = Device(x, y);
  int placed = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    sum += i < advances.size() ? advances[i] * (m.kind == 7 ? 1.0 : m.a) : 0;
    GfxPoint next = Device(x + sum, y);
    int at = next.x - start.x;
    dx[i] = at - placed;
    placed = at;
  }
  COLORREF oldColour = SetTextColor(dc_, textColour);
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
