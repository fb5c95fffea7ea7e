// The graphics library's drawing state and its drawing on a device context: the transform and
// attribute stacks, the device's clip stack, regions, and the shapes, curves and pictures.
#include <algorithm>
#include <cmath>

#include "maker/gfxi110.h"
#include "win32/gdi.h"

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- the transform ------------------------------------------------------------------------------

int CGIBASE::PageSetUnits(int dpiX, int dpiY) {
  // A resolution of zero or less falls back to 1200, which gives that axis a page scale of 1; 600
  // by 300 gives scales of 0.5 and 0.25.
  dpiX_ = dpiX > 0 ? dpiX : 1200, dpiY_ = dpiY > 0 ? dpiY : 1200;
  page_ = CTFMMATRIX(dpiX_ / 1200.0, 0, 0, dpiY_ / 1200.0, 0, 0);
  // The page replaces whatever transform had been built up, while saved transforms stay on their
  // stack, so set the units before pushing or concatenating.
  current_ = page_;
  return 0;
}

int CGIBASE::DpiQuery(int* dpiX, int* dpiY) const {
  if (dpiX) *dpiX = dpiX_;
  if (dpiY) *dpiY = dpiY_;
  return 0;
}

int CGIBASE::TfmPush(int) {
  Guard guard(lock_);
  if (tfmStack_.size() >= kDepth) return GIERR_ARGUMENT;
  tfmStack_.push_back(current_);
  return 0;
}

// On an empty stack the current transform is left as it was and the error is returned.
int CGIBASE::TfmPop(int) {
  Guard guard(lock_);
  if (tfmStack_.empty()) return GIERR_ARGUMENT;
  current_ = tfmStack_.back();
  tfmStack_.pop_back();
  return 0;
}

// The shift is applied ahead of what is already there, so it counts in drawing units: on a 600 dpi
// page a dx of 100 moves the origin 50 device pixels.
int CGIBASE::TfmTranslate(int, double dx, double dy) {
  current_.Concat(CTFMMATRIX(1, 0, 0, 1, dx, dy));
  return 0;
}

int CGIBASE::TfmScale(int, double sx, double sy) {
  current_.Concat(CTFMMATRIX(sx, 0, 0, sy, 0, 0));
  return 0;
}

// The two directions undo each other: at 600 dpi one scales by 0.5 and the other by 2.
int CGIBASE::TfmScaleInt(int which, int toDevice) {
  return toDevice ? TfmScale(which, dpiX_ / 1200.0, dpiY_ / 1200.0) : TfmScale(which, 1200.0 / dpiX_, 1200.0 / dpiY_);
}

int CGIBASE::TfmRotateAngle(int which, double degrees) {
  double r = degrees * M_PI / 180;
  return TfmRotate(which, std::cos(r), std::sin(r));
}

int CGIBASE::TfmRotate(int, double cosine, double sine) {
  // Counter-clockwise on a page whose y runs down.
  current_.Concat(CTFMMATRIX(cosine, -sine, sine, cosine, 0, 0));
  return 0;
}

// The x angle makes x grow with y and the y angle the reverse: 45 degrees in x takes (0, 10) to
// (10, 10). Angles whose tangent is not finite are refused before the transform changes.
int CGIBASE::TfmSkew(int, double degreesX, double degreesY) {
  double tx = std::tan(degreesX * M_PI / 180), ty = std::tan(degreesY * M_PI / 180);
  if (!std::isfinite(tx) || !std::isfinite(ty)) return GIERR_ARGUMENT;
  current_.Concat(CTFMMATRIX(1, ty, tx, 1, 0, 0));
  return 0;
}

// Not absolute: m goes on top of the last saved transform, or of the page when none is saved, and
// whatever was concatenated since that push is dropped. Over a saved scale of 0.25 in y, a shift
// of 10 becomes 2.5.
int CGIBASE::TfmSet(int, const CTFMMATRIX& m) {
  current_ = tfmStack_.empty() ? page_ : tfmStack_.back();
  current_.Concat(m);
  return 0;
}

int CGIBASE::TfmQuery(int, CTFMMATRIX* m) const {
  if (!m) return GIERR_ARGUMENT;
  *m = current_;
  return 0;
}

// The array is both source and result, so the caller's drawing coordinates are overwritten. A null
// array passes only with a count of zero.
int CGIBASE::PointsTransform(int, WTFMPOINT* points, size_t n) const {
  if (!points && n) return GIERR_ARGUMENT;
  current_.TransformPoints(points, points, n);
  return 0;
}

// ---- attributes ---------------------------------------------------------------------------------

int CGIBASE::AttrsPush() {
  Guard guard(lock_);
  if (attrStack_.size() >= kDepth) return GIERR_ARGUMENT;
  attrStack_.push_back(attrs_);
  return 0;
}

int CGIBASE::AttrsPop() {
  Guard guard(lock_);
  if (attrStack_.empty()) return GIERR_ARGUMENT;
  attrs_ = attrStack_.back();
  attrStack_.pop_back();
  return 0;
}

// Target 0 sets the line colour, 1 the fill, 2 both and 3 the text. The check comes first, so a
// refused target changes no colour.
int CGIBASE::ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t, uint8_t, uint8_t target) {
  if (target > 3) return GIERR_ARGUMENT;
  // 65535 is 255 * 257, so this division maps the full 16-bit range onto 0 to 255. Without the
  // flag larger values are cut instead: 300 becomes 255.
  if (attrs_.colour16) r = uint16_t(r / 257), g = uint16_t(g / 257), b = uint16_t(b / 257);
  uint32_t colour = RGB(std::min<int>(r, 255), std::min<int>(g, 255), std::min<int>(b, 255));
  if (target == 0 || target == 2) attrs_.line = colour;
  if (target == 1 || target == 2) attrs_.fill = colour;
  if (target == 3) attrs_.text = colour;
  return 0;
}

int CGIBASE::PenSetSize(uint16_t width, uint16_t height) {
  attrs_.penWidth = width, attrs_.penHeight = height;
  return 0;
}

int CGIBASE::PenQuerySize(uint32_t* width, uint32_t* height) const {
  if (width) *width = attrs_.penWidth;
  if (height) *height = attrs_.penHeight;
  return 0;
}

// The larger pen side is scaled by one factor for both axes, so a 4-unit pen under a uniform scale
// of 0.5 is 2 pixels wide. The cap is applied before rounding to keep the result within an int,
// and a pen of size zero still gives 1.
int CGIBASE::DevicePenWidth() const {
  double w = std::max(attrs_.penWidth, attrs_.penHeight) * current_.Scale();
  return std::max(1, int(std::lround(std::min(w, 1e6))));
}

// ---- the state together -------------------------------------------------------------------------

int CGIBASE::SaveState() {
  // Held over all three pushes, which lock again themselves; that works because the mutex is
  // recursive.
  Guard guard(lock_);
  int result = TfmPush(1);
  if (result) return result;
  if ((result = AttrsPush()) != 0) {
    TfmPop(1);
    return result;
  }
  // ClipPush is virtual and may fail in a derived class. Undoing the two earlier pushes keeps the
  // stacks at equal depth, so that a later RestoreState pops entries that belong together.
  if ((result = ClipPush()) != 0) {
    AttrsPop();
    TfmPop(1);
  }
  return result;
}

int CGIBASE::RestoreState() {
  Guard guard(lock_);
  // Pops run in the reverse order of SaveState, and the first failure leaves the stacks after it
  // untouched.
  int result = ClipPop();
  if (result == 0) result = AttrsPop();
  if (result == 0) result = TfmPop(1);
  return result;
}

// ---- drawing on the device context --------------------------------------------------------------

CGIWINPRINTER::~CGIWINPRINTER() {
  // The saved clips go; the context, which may be gone already, is not touched.
  for (HRGN r : clips_)
    if (r) DeleteObject(r);
}

// Here 1 means success and 0 a missing context, the reverse of the drawing methods, where 0 is
// success.
int CGIWINPRINTER::Initialize(HDC dc, int colours, int value) {
  if (!dc) return 0;
  DCSet(dc);
  colours_ = colours > 0 ? colours : 256;
  value_ = value;
  // This also resets the current transform to the device's page, so a caller wanting other units
  // calls PageSetUnits afterwards.
  PageSetUnits(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
  return 1;
}

WTFMPOINT CGIWINPRINTER::PointToDevice(double x, double y) const {
  double dx, dy;
  current_.Apply(x, y, &dx, &dy);
  // Non-finite values become 0 and the rest are held within 1e9 either way. That keeps the
  // conversion to int32_t in range, and also the difference of two results, at most 2e9.
  auto clamp = [](double v) { return int32_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, -1e9, 1e9))); };
  return {clamp(dx), clamp(dy)};
}

// The position is kept in drawing units and only transformed by LineTo, so a transform changed in
// between moves the start of the line too.
int CGIWINPRINTER::MoveTo(int32_t x, int32_t y) {
  at_ = {x, y};
  if (regionOpen_) region_.emplace_back();
  return 0;
}

int CGIWINPRINTER::LineTo(int32_t x, int32_t y) {
  WTFMPOINT a = PointToDevice(at_.x, at_.y), b = PointToDevice(x, y);
  at_ = {x, y};
  if (regionOpen_) {
    // The start goes in only when the polygon is still empty, so joined lines share their ends: a
    // move and two lines give three points, not four.
    if (region_.empty() || region_.back().empty()) Collect({{a.x, a.y}}, true);
    Collect({{b.x, b.y}}, true);
    return 0;
  }
  return StrokeLine({{a.x, a.y}, {b.x, b.y}}, false);
}

// The box travels as four separate corners rather than a rectangle, so it keeps its shape under
// rotation and skew.
int CGIWINPRINTER::FillBox(const WTFMPOINT corners[4], bool rule) {
  std::vector<POINT> p(4);
  for (int i = 0; i < 4; ++i) p[size_t(i)] = {corners[i].x, corners[i].y};
  if (Collect(p)) return 0;
  // A rule is solid in the line colour; a box takes the fill of the attributes.
  return FillPolygons({p}, rule, Corrected(attrs_.line));
}

// Takes device points. An open region gets the shape whatever closed and fill say; how it is
// painted is then settled by RgnDraw.
int CGIWINPRINTER::DrawShape(const std::vector<POINT>& points, bool closed, bool fill) {
  if (Collect(points)) return 0;
  if (points.size() < 2) return 0;
  if (fill) return FillPolygons({points}, false, 0);
  return StrokeLine(points, closed);
}

int CGIWINPRINTER::LineRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  WTFMPOINT c[4] = {PointToDevice(l, t), PointToDevice(double(r) + 1, t), PointToDevice(double(r) + 1, double(b) + 1),
                    PointToDevice(l, double(b) + 1)};
  return FillBox(c, true);
}

// The far edges are inclusive, so one unit is added before the transform: 10 to 19 becomes 10 to
// 20, ten units wide, and 0 to 9 at twice the size covers 20 pixels. Adding in double avoids
// overflow at the largest int32_t.
int CGIWINPRINTER::RectSqr(int32_t l, int32_t t, int32_t r, int32_t b) {
  WTFMPOINT c[4] = {PointToDevice(l, t), PointToDevice(double(r) + 1, t), PointToDevice(double(r) + 1, double(b) + 1),
                    PointToDevice(l, double(b) + 1)};
  return FillBox(c, false);
}

namespace {

// A path of lines and cubic curves in drawing units, flattened on the device within a
// quarter of a pixel.
struct DevicePath {
  // A reference to the caller's transform, so it must outlive the path and stay unchanged while
  // the path is built.
  const CTFMMATRIX& m;
  std::vector<POINT> points;
  double x = 0, y = 0;  // the last point, drawing units
  // Adds a point to the same outline without starting a new one, so after the first call it serves
  // as a straight line.
  void Move(double px, double py) {
    x = px, y = py;
    double dx, dy;
    m.Apply(px, py, &dx, &dy);
    points.push_back(POINT{LONG(std::lround(std::clamp(dx, -1e9, 1e9))), LONG(std::lround(std::clamp(dy, -1e9, 1e9)))});
  }
  // Takes two controls and an end, six numbers, and starts from the last point. The controls are
  // transformed before flattening, so the tolerance is measured in device pixels whatever the
  // scale.
  void Curve(const double* c) {
    double p[4][2];
    m.Apply(x, y, &p[0][0], &p[0][1]);
    for (int i = 0; i < 3; ++i) m.Apply(c[2 * i], c[2 * i + 1], &p[i + 1][0], &p[i + 1][1]);
    giCurveToPolyline(p[0], p[1], p[2], p[3], 0.25, &points);
    x = c[4], y = c[5];
  }
};

}  // namespace

int CGIWINPRINTER::Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end) {
  if (rx == 0 || ry == 0 || rx > 0x7FFFFFF || ry > 0x7FFFFFF) return GIERR_ARGUMENT;
  // Equal angles mean the whole ellipse. They are turned into 0 to 360 because giArcToCurve
  // refuses an arc with no sweep. Only this closed form can be filled.
  bool closed = start == end;
  double from = closed ? 0 : start, to = closed ? 360 : end;
  std::vector<double> curves;
  if (giArcToCurve(cx, cy, rx, ry, from, to, &curves) != 0) return GIERR_CURVE;
  DevicePath path{current_};
  // The curves hold controls and ends but not the arc's first point, so it is worked out here.
  // Each piece is six numbers; a half circle makes two pieces, twelve numbers.
  path.Move(cx + rx * std::cos(from * M_PI / 180), cy + ry * std::sin(from * M_PI / 180));
  for (size_t i = 0; i + 5 < curves.size(); i += 6) path.Curve(&curves[i]);
  return DrawShape(path.points, closed, closed && (flags & 0x2000));
}

// The sides are measured in 64 bits because r - l can overflow 32. A box 100 wide asked for a
// radius of 80 gets 50.
int CGIWINPRINTER::RectRnd(uint16_t, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t rx, uint32_t ry) {
  // Corners no larger than half the box.
  int32_t cx = int32_t(std::min<uint32_t>(rx, uint32_t(std::abs(int64_t(r) - l) / 2)));
  int32_t cy = int32_t(std::min<uint32_t>(ry, uint32_t(std::abs(int64_t(b) - t) / 2)));
  double from[2];
  std::vector<GIPATHPIECE> pieces;
  int error = giRoundRectToPath(l, t, r, b, cx, cy, from, &pieces);
  if (error) return error;
  DevicePath path{current_};
  path.Move(from[0], from[1]);
  for (const GIPATHPIECE& piece : pieces)
    if (piece.curve)
      path.Curve(piece.p);
    else
      path.Move(piece.p[0], piece.p[1]);
  return DrawShape(path.points, true, true);
}

int CGIWINPRINTER::Polyline(uint16_t, const WTFMPOINT* points, uint32_t n) {
  if (n == 0) return 0;
  if (!points) return GIERR_ARGUMENT;
  std::vector<POINT> p(n);
  for (uint32_t i = 0; i < n; ++i) {
    WTFMPOINT d = PointToDevice(points[i].x, points[i].y);
    p[i] = {d.x, d.y};
  }
  // The position moves to the last point even when the line is only collected into a region; an
  // empty call leaves it alone.
  at_ = points[n - 1];
  if (Collect(p)) return 0;
  return StrokeLine(p, false);
}

// Points come in threes: in-control, anchor, out-control. Six points make one cubic, from point 1
// over 2 and 3 to 4; the first in-control and last out-control are not used. A single triple is
// just its anchor.
int CGIWINPRINTER::Curve(uint16_t, const WTFMPOINT* points, uint32_t n) {
  if (n == 3) return Polyline(0, points + 1, 1);
  if (n < 6 || n % 3 != 0 || !points) return GIERR_ARGUMENT;
  DevicePath path{current_};
  path.Move(points[1].x, points[1].y);
  // From an anchor over its out-control and the next one's in-control to the next anchor.
  for (uint32_t i = 3; i + 2 < n; i += 3) {
    double cubic[6] = {double(points[i - 1].x), double(points[i - 1].y), double(points[i].x),
                       double(points[i].y),     double(points[i + 1].x), double(points[i + 1].y)};
    path.Curve(cubic);
  }
  return DrawShape(path.points, false, false);
}

// The first point is the start, the last the end, and those between are controls. The count passed
// on is of points, not of numbers: three points give four numbers and a count of 2.
int CGIWINPRINTER::BSpline(uint16_t, const WTFMPOINT* points, uint32_t n) {
  if (n < 3 || !points) return GIERR_ARGUMENT;
  std::vector<double> spline, curves;
  for (uint32_t i = 1; i < n; ++i) spline.push_back(points[i].x), spline.push_back(points[i].y);
  if (giBSplineToCurve(points[0].x, points[0].y, spline.data(), n - 1, &curves) != 0) return GIERR_CURVE;
  DevicePath path{current_};
  path.Move(points[0].x, points[0].y);
  for (size_t i = 0; i + 5 < curves.size(); i += 6) path.Curve(&curves[i]);
  at_ = points[n - 1];
  return DrawShape(path.points, false, false);
}

// ---- regions and clips --------------------------------------------------------------------------

bool CGIWINPRINTER::Collect(const std::vector<POINT>& points, bool extend) {
  // True tells the caller the shape is dealt with and must not be drawn. It is returned past the
  // limit too, or the surplus shapes would be painted at once.
  if (!regionOpen_) return false;
  // A region of a page's worth of shapes; past that the shapes are left out of it.
  size_t held = 0;
  for (const auto& polygon : region_) held += polygon.size();
  if (held + points.size() > (size_t(1) << 20)) return true;
  if (!extend || region_.empty()) region_.emplace_back();
  region_.back().insert(region_.back().end(), points.begin(), points.end());
  return true;
}

void CGIWINPRINTER::RgnClose() {
  regionOpen_ = false;
  region_.clear();
  FlagsSet(0, 0x100);
}

// The polygons are laid end to end with a count for each, as CreatePolyPolygonRgn wants them.
// Those under three points enclose nothing and are skipped; with none left the result is null. The
// caller owns the region and must delete it.
HRGN CGIWINPRINTER::RegionOf(bool devicePoints) const {
  std::vector<POINT> all;
  std::vector<INT> counts;
  for (const auto& polygon : region_)
    if (polygon.size() >= 3) {
      all.insert(all.end(), polygon.begin(), polygon.end());
      counts.push_back(INT(polygon.size()));
    }
  if (counts.empty()) return nullptr;
  // A clip is given in the device's own pixels, under any mapping the context has.
  if (devicePoints) LPtoDP(dc_, all.data(), int(all.size()));
  return CreatePolyPolygonRgn(all.data(), counts.data(), int(counts.size()), attrs_.fillMode);
}

int CGIWINPRINTER::RgnOpen() {
  // Closing first throws away the shapes of a region still open, so regions do not nest.
  RgnClose();
  regionOpen_ = true;
  FlagsSet(1, 0x100);
  return 0;
}

int CGIWINPRINTER::RgnDraw(uint16_t flags) {
  if (!regionOpen_) return 0;
  int result = 0;
  std::vector<std::vector<POINT>> polygons;
  // The polygons are taken out and the region closed before painting, because DrawShape would
  // otherwise collect the outlines again instead of drawing them.
  polygons.swap(region_);
  RgnClose();
  // The fill comes before the outline, so the outline stays on top. Colours are those set now, not
  // when the shapes were added.
  if ((flags & 0x2000) && FillPolygons(polygons, false, 0) != 0) result = GIERR_REGION;
  if (flags & 0x8000)
    for (std::vector<POINT>& polygon : polygons) {
      if (polygon.size() < 2) continue;
      // The outline is drawn as an open line, so the first point is repeated to bring it back: a
      // triangle becomes four points.
      polygon.push_back(polygon.front());
      if (DrawShape(polygon, false, false) != 0) result = GIERR_ARGUMENT;
    }
  return result;
}

int CGIWINPRINTER::RgnSetClip() {
  if (!regionOpen_) return 0;
  HRGN r = RegionOf(true);
  RgnClose();
  if (!r) return 0;
  // The intersection can only narrow the clip; widening it again takes ClipPop or ClipReset. GDI
  // works on a copy, so the region is deleted here.
  int kind = ExtSelectClipRgn(dc_, r, RGN_AND);
  DeleteObject(r);
  return kind == ERROR ? GIERR_REGION : 0;
}

int CGIWINPRINTER::ClipPush() {
  Guard guard(lock_);
  if (clips_.size() >= kDepth) return GIERR_ARGUMENT;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn fills an existing region and returns 1 only when the context has a clip. Otherwise
  // null is stored, which ClipPop later selects to mean no clip at all.
  if (GetClipRgn(dc_, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  clips_.push_back(saved);
  return 0;
}

int CGIWINPRINTER::ClipPop() {
  Guard guard(lock_);
  if (clips_.empty()) return GIERR_ARGUMENT;
  HRGN saved = clips_.back();
  clips_.pop_back();
  SelectClipRgn(dc_, saved);
  // SelectClipRgn copies the region, so the saved handle is still owned here and would leak if it
  // were not deleted.
  if (saved) DeleteObject(saved);
  return 0;
}

// Deletes the saves above the given depth, then removes the context's clip entirely rather than
// selecting a saved one.
void CGIWINPRINTER::ClipReset(size_t depth) {
  Guard guard(lock_);
  while (clips_.size() > depth) {
    if (clips_.back()) DeleteObject(clips_.back());
    clips_.pop_back();
  }
  if (dc_) SelectClipRgn(dc_, nullptr);
}

// ---- pictures -----------------------------------------------------------------------------------

int CGIWINPRINTER::BitmapSet(float scale, uint32_t width, uint32_t height, int bits, bool topDown, const uint8_t* data,
                             size_t size) {
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || width == 0 || height == 0 || width > 65535 ||
      height > 65535)
    return GIERR_ARGUMENT;
  // Rows are padded to four bytes; grey levels stand in for a palette of 1 to 8 bits.
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  // Checked before GDI reads the data: 4 pixels at 24 bits are 96 bits, or 12 bytes a row, so four
  // rows need 48 bytes and 47 are refused.
  if (!data || stride * height > size) return GIERR_ARGUMENT;
  // The palette must follow the header directly, as in a BITMAPINFO; 256 entries suit the deepest
  // palette, 8 bits.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD palette[256];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = LONG(width);
  // A negative height is how a DIB says its first row is the top one.
  info.h.biHeight = topDown ? -LONG(height) : LONG(height);
  info.h.biPlanes = 1;
  info.h.biBitCount = WORD(bits);
  int colours = bits <= 8 ? 1 << bits : 0;
  for (int i = 0; i < colours; ++i) {
    // Through the palette when there is one, else grey levels.
    BYTE v = BYTE(i * 255 / (colours - 1));
    // Entries past the end of a short palette fall back to grey one by one. An RGBQUAD stores blue
    // first, hence the swapped order below.
    uint32_t c = size_t(i) < palette_.size() ? palette_[size_t(i)] : RGB(v, v, v);
    info.palette[i] = {BYTE(GetBValue(c)), BYTE(GetGValue(c)), BYTE(GetRValue(c)), 0};
  }
  double s = scale > 0 ? scale : 1;
  // The current position is one corner, and at scale 1 each picture pixel takes one drawing unit.
  WTFMPOINT a = PointToDevice(at_.x, at_.y), b = PointToDevice(at_.x + width * s, at_.y + height * s);
  int w = b.x - a.x, h = b.y - a.y;
  // A picture scaled down to nothing counts as drawn; only a failed StretchDIBits is an error.
  if (w == 0 || h == 0) return 0;
  int lines = StretchDIBits(dc_, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(w), std::abs(h), 0, 0, int(width),
                            int(height), data, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  return lines > 0 ? 0 : GIERR_ARGUMENT;
}
