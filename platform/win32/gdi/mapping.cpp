// Mapping modes: the window (logical) origin and extent onto the viewport (device) origin
// and extent. The metric and English modes scale by the display's pixels per inch, so 1440
// twips are exactly 96 pixels at 96 dpi, and their y axis points up.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "xform.h"

namespace vrgdi {
namespace {

// Rounded to the nearest integer, halves away from zero, held inside the coordinate space: a far
// point or a huge extent (a damaged metafile's) saturates there rather than overflowing.
constexpr double kCoordinateLimit = double(1 << 30);
// The clamp must come before the cast: turning a double outside the range of int into an int is
// undefined behaviour. 2.5 gives 3 and -2.5 gives -3.
int Round(double v) {
  v = std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
  return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

}  // namespace

// Only the equality of the extents counts, not their size: 100 onto 100 is as much an identity as
// 1 onto 1. A fixed mode fails here because its y extents differ in sign.
bool IsIdentity(const DcObject* dc) {
  const Mapping& m = dc->mapping;
  return m.pictureDivisor == 1 && m.windowOrg.x == 0 && m.windowOrg.y == 0 && m.viewportOrg.x == 0 &&
         m.viewportOrg.y == 0 && m.windowExt.cx == m.viewportExt.cx && m.windowExt.cy == m.viewportExt.cy;
}

namespace {

// Division rounded down for negative values too, where plain `/` would round towards zero and make
// the pixels on both sides of 0 share one result. With d = 4, -1 gives -1, -4 gives -1 and -5
// gives -2.
int FloorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// The mapping alone, in the pixels the device reports.
void MapToDevice(const Mapping& m, int& x, int& y) {
  // Equal extents on both axes leave only the origins to apply. The sums are made in double, so a
  // far point reaches Round without overflowing an int.
  if (m.windowExt.cx == m.viewportExt.cx && m.windowExt.cy == m.viewportExt.cy) {
    x = Round(double(x) - m.windowOrg.x + m.viewportOrg.x);
    y = Round(double(y) - m.windowOrg.y + m.viewportOrg.y);
    return;
  }
  // Multiplying before dividing keeps exact ratios exact: 1440 twips at 96 dpi are 1440 * 96 /
  // 1440 = 96.
  x = Round((double(x) - m.windowOrg.x) * m.viewportExt.cx / m.windowExt.cx + m.viewportOrg.x);
  y = Round((double(y) - m.windowOrg.y) * m.viewportExt.cy / m.windowExt.cy + m.viewportOrg.y);
}

// The inverse of MapToDevice up to rounding. In MM_LOMETRIC at 96 dpi, logical 254 is pixel 96 and
// comes back as 254, but pixel 1 is 2.65 units and comes back as 3.
void MapToLogical(const Mapping& m, int& x, int& y) {
  if (m.windowExt.cx == m.viewportExt.cx && m.windowExt.cy == m.viewportExt.cy) {
    x = Round(double(x) - m.viewportOrg.x + m.windowOrg.x);
    y = Round(double(y) - m.viewportOrg.y + m.windowOrg.y);
    return;
  }
  // The viewport extent divides here and the window extent in MapToDevice, so neither may be 0;
  // SetPair and ScaleExt refuse a zero extent.
  x = Round((double(x) - m.viewportOrg.x) * m.windowExt.cx / m.viewportExt.cx + m.windowOrg.x);
  y = Round((double(y) - m.viewportOrg.y) * m.windowExt.cy / m.viewportExt.cy + m.windowOrg.y);
}

}  // namespace

// Works in two steps, first to a whole reported pixel and then down to the picture pixel that
// holds it, so it agrees with LogicalToReported followed by ReportedToPicture.
void LogicalToDevice(const DcObject* dc, int& x, int& y) {
  const Mapping& m = dc->mapping;
  MapToDevice(m, x, y);
  if (m.pictureDivisor > 1) {
    x = FloorDiv(x, m.pictureDivisor);
    y = FloorDiv(y, m.pictureDivisor);
  }
}

// Leaves the picture divisor out, so on a printer context the result is in the device's full
// resolution and must not be mixed with LogicalToDevice's.
void LogicalToReported(const DcObject* dc, int& x, int& y) { MapToDevice(dc->mapping, x, y); }

int PictureDivisor(const DcObject* dc) { return std::max(1, dc->mapping.pictureDivisor); }

// The rounding of FloorDiv, done in 64 bits for values that an int may not hold; the quotient
// itself has to fit an int.
int ReportedToPicture(const DcObject* dc, long long v) {
  long long d = PictureDivisor(dc);
  return int(v >= 0 ? v / d : -((-v + d - 1) / d));
}

// A picture pixel stands for the first device pixel of its block: with a divisor of 4, device
// pixel 7 is picture pixel 1, which comes back as device pixel 4.
void DeviceToLogical(const DcObject* dc, int& x, int& y) {
  const Mapping& m = dc->mapping;
  if (m.pictureDivisor > 1) {
    x *= m.pictureDivisor;
    y *= m.pictureDivisor;
  }
  MapToLogical(m, x, y);
}

POINT ToDevice(const DcObject* dc, POINT point) {
  int x = point.x, y = point.y;
  LogicalToDevice(dc, x, y);
  return POINT{x, y};
}

RECT ToDeviceRect(const DcObject* dc, const RECT& logical) {
  int l = logical.left, t = logical.top, r = logical.right, b = logical.bottom;
  LogicalToDevice(dc, l, t);
  LogicalToDevice(dc, r, b);
  // A negative extent turns an axis round, as y does in the metric and English modes, so the
  // mapped corners are put in order again for callers that expect left <= right and top <= bottom.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return RECT{l, t, r, b};
}

namespace {

// Scales a length, without origins. The sign follows the extents: 1440 twips at 96 dpi are 96 on x
// but -96 on y, so a caller that needs a size must take the absolute value.
int ScaleBy(int length, LONG to, LONG from, int divisor) {
  if (to == from && divisor == 1) return length;
  return Round(double(length) * to / from / divisor);
}

}  // namespace

int ScaleX(const DcObject* dc, int length) {
  const Mapping& m = dc->mapping;
  return ScaleBy(length, m.viewportExt.cx, m.windowExt.cx, m.pictureDivisor);
}
int ScaleY(const DcObject* dc, int length) {
  const Mapping& m = dc->mapping;
  return ScaleBy(length, m.viewportExt.cy, m.windowExt.cy, m.pictureDivisor);
}
// The inverse of ScaleX up to rounding: the divisor multiplies here because `length` is in picture
// pixels.
int UnscaleX(const DcObject* dc, int length) {
  const Mapping& m = dc->mapping;
  if (m.windowExt.cx == m.viewportExt.cx && m.pictureDivisor == 1) return length;
  return Round(double(length) * m.pictureDivisor * m.windowExt.cx / m.viewportExt.cx);
}
int UnscaleY(const DcObject* dc, int length) {
  const Mapping& m = dc->mapping;
  if (m.windowExt.cy == m.viewportExt.cy && m.pictureDivisor == 1) return length;
  return Round(double(length) * m.pictureDivisor * m.windowExt.cy / m.viewportExt.cy);
}

void DeviceRegionToPicture(const DcObject* dc, std::vector<RECT>& rects) {
  int d = dc->mapping.pictureDivisor;
  if (d == 1) return;
  for (RECT& r : rects) {
    // Boxes are rounded outwards so that no device pixel of the region is lost. With d = 4, a span
    // from 3 to 9 becomes 0 to 3, which covers device pixels 0 to 12.
    r.left = FloorDiv(r.left, d);
    r.top = FloorDiv(r.top, d);
    r.right = FloorDiv(r.right + d - 1, d);
    r.bottom = FloorDiv(r.bottom + d - 1, d);
  }
}

// Exact, but not an undo of DeviceRegionToPicture: the span 3 to 9 that became 0 to 3 comes back
// as 0 to 12.
void PictureRegionToDevice(const DcObject* dc, std::vector<RECT>& rects) {
  int d = dc->mapping.pictureDivisor;
  if (d == 1) return;
  for (RECT& r : rects) {
    r.left *= d;
    r.top *= d;
    r.right *= d;
    r.bottom *= d;
  }
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Logical units per inch of the fixed modes (0: not a fixed mode).
int UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

// In MM_ISOTROPIC one logical unit is as long on x as on y: the viewport extent that would
// make it longer on one axis is shrunk on that axis (the pixels are square).
void AdjustIsotropic(Mapping& m) {
  if (m.mode != MM_ISOTROPIC) return;
  // Device pixels per logical unit on each axis. With a window of 100 by 100 and a viewport of 200
  // by -100 these are 2 and 1, so the x extent is cut to 100 * 1 = 100.
  double perX = std::fabs(double(m.viewportExt.cx) / m.windowExt.cx);
  double perY = std::fabs(double(m.viewportExt.cy) / m.windowExt.cy);
  if (perX > perY) {
    int value = Round(std::fabs(double(m.windowExt.cx)) * perY);
    // Only the size is shrunk; the sign stays, so the direction of the axis does not change.
    m.viewportExt.cx = m.viewportExt.cx < 0 ? -value : value;
  } else if (perY > perX) {
    int value = Round(std::fabs(double(m.windowExt.cy)) * perX);
    m.viewportExt.cy = m.viewportExt.cy < 0 ? -value : value;
  }
  if (m.viewportExt.cx == 0) m.viewportExt.cx = m.viewportExt.cx < 0 ? -1 : 1;
  // Shrinking a very uneven pair can round to 0, which would then be a divisor in MapToLogical.
  if (m.viewportExt.cy == 0) m.viewportExt.cy = 1;
}

bool FreeExtents(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// The limit leaves headroom: the sum of two values in range fits an int, and an extent in range
// times any int fits 64 bits, which OffsetOrg and ScaleExt rely on.
bool InRange(long long v) { return v >= -(1 << 27) && v <= (1 << 27); }

DcObject* Context(HDC dc) {
  DcObject* context = FindDc(dc);
  return context;
}

}  // namespace

// Entering a fixed mode sets its extents; entering MM_ISOTROPIC starts from the extents of
// MM_LOMETRIC; MM_ANISOTROPIC keeps the extents it finds.
WINBASEAPI int WINAPI SetMapMode(HDC dc, int mode) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  if (context == nullptr) return 0;
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Mapping& m = context->mapping;
  int previous = m.mode;
  // Setting the current mode again changes nothing, so extents set since MM_ISOTROPIC was entered
  // survive a repeated call.
  if (mode == previous) return previous;
  int dpiX = m.dpiX, dpiY = m.dpiY;
  if (mode == MM_TEXT) {
    m.windowExt = SIZE{1, 1};
    m.viewportExt = SIZE{1, 1};
  } else if (int units = UnitsPerInch(mode == MM_ISOTROPIC ? MM_LOMETRIC : mode); mode != MM_ANISOTROPIC) {
    // The negative y extent points the axis up. In MM_TWIPS at 96 dpi, 1440 by 1440 units map onto
    // 96 by -96 pixels, so y = 1440 lands 96 pixels above the origin.
    m.windowExt = SIZE{units, units};
    m.viewportExt = SIZE{dpiX, -dpiY};
  }
  // The origins are left as they are in every mode change.
  m.mode = mode;
  return previous;
}

WINBASEAPI int WINAPI GetMapMode(HDC dc) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  return context ? context->mapping.mode : 0;
}

namespace {

// The common body of the four setters; `member` picks the field and `extent` turns on the rules
// that hold for extents only.
template <class T>
BOOL SetPair(HDC dc, T Mapping::*member, LONG x, LONG y, T* previous, bool extent) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  if (context == nullptr) return FALSE;
  if (!InRange(x) || !InRange(y)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Mapping& m = context->mapping;
  // Stored before the mode is looked at, so a caller in a fixed mode still learns the current
  // extents although nothing is set.
  if (previous != nullptr) *previous = m.*member;
  if (extent) {
    if (!FreeExtents(m.mode)) return TRUE;  // the fixed modes keep their extents
    if (x == 0 || y == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  m.*member = T{x, y};
  // A new window extent can shrink the viewport extent too, so in MM_ISOTROPIC the window extent
  // is best set before the viewport extent.
  if (extent) AdjustIsotropic(m);
  return TRUE;
}

template <class T>
BOOL GetPair(HDC dc, T Mapping::*member, T* out) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  if (context == nullptr) return FALSE;
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = context->mapping.*member;
  return TRUE;
}

BOOL OffsetOrg(HDC dc, POINT Mapping::*member, int x, int y, LPPOINT previous) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  if (context == nullptr) return FALSE;
  POINT& org = context->mapping.*member;
  // The sums are checked in 64 bits before anything is written, so a refused offset leaves both
  // the origin and `previous` untouched.
  if (!InRange(x) || !InRange(y) || !InRange((long long)org.x + x) || !InRange((long long)org.y + y)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (previous != nullptr) *previous = org;
  org.x += x;
  org.y += y;
  return TRUE;
}

BOOL ScaleExt(HDC dc, SIZE Mapping::*member, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  if (context == nullptr) return FALSE;
  Mapping& m = context->mapping;
  SIZE& ext = m.*member;
  if (previous != nullptr) *previous = ext;
  if (!FreeExtents(m.mode)) return TRUE;
  if (xNum == 0 || xDenom == 0 || yNum == 0 || yDenom == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Multiplied first, then cut towards zero: 100 scaled by 1/3 is 33.
  long long x = (long long)ext.cx * xNum / xDenom, y = (long long)ext.cy * yNum / yDenom;
  // An extent of 1 scaled by 1/2 would become 0; it is refused and the old extent stays.
  if (x == 0 || y == 0 || !InRange(x) || !InRange(y)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ext = SIZE{LONG(x), LONG(y)};
  AdjustIsotropic(m);
  return TRUE;
}

// Converts the points in place. A count of 0 succeeds even with null points.
BOOL Convert(HDC dc, LPPOINT points, int count, bool toDevice) {
  Guard guard(TableLock());
  DcObject* context = Context(dc);
  if (context == nullptr) return FALSE;
  if (count < 0 || (points == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // In the device's own pixels (a printer's, not its page picture's).
  for (int i = 0; i < count; ++i) {
    int x = points[i].x, y = points[i].y;
    if (toDevice)
      MapToDevice(context->mapping, x, y);
    else
      MapToLogical(context->mapping, x, y);
    points[i] = POINT{x, y};
  }
  return TRUE;
}

}  // namespace

WINBASEAPI BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetPair<POINT>(dc, &Mapping::windowOrg, x, y, previous, false);
}
WINBASEAPI BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin) {
  return GetPair<POINT>(dc, &Mapping::windowOrg, origin);
}
WINBASEAPI BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) {
  return SetPair<SIZE>(dc, &Mapping::windowExt, x, y, previous, true);
}
WINBASEAPI BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE extent) { return GetPair<SIZE>(dc, &Mapping::windowExt, extent); }
WINBASEAPI BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetPair<POINT>(dc, &Mapping::viewportOrg, x, y, previous, false);
}
WINBASEAPI BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin) {
  return GetPair<POINT>(dc, &Mapping::viewportOrg, origin);
}
WINBASEAPI BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) {
  return SetPair<SIZE>(dc, &Mapping::viewportExt, x, y, previous, true);
}
WINBASEAPI BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE extent) {
  return GetPair<SIZE>(dc, &Mapping::viewportExt, extent);
}
WINBASEAPI BOOL WINAPI OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return OffsetOrg(dc, &Mapping::viewportOrg, x, y, previous);
}
WINBASEAPI BOOL WINAPI OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return OffsetOrg(dc, &Mapping::windowOrg, x, y, previous);
}
WINBASEAPI BOOL WINAPI ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous) {
  return ScaleExt(dc, &Mapping::viewportExt, xNum, xDenom, yNum, yDenom, previous);
}
WINBASEAPI BOOL WINAPI ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous) {
  return ScaleExt(dc, &Mapping::windowExt, xNum, xDenom, yNum, yDenom, previous);
}
// On a printer context this gives the device's own pixels, which differ from those of
// LogicalToDevice by the picture divisor.
WINBASEAPI BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count) { return Convert(dc, points, count, true); }
WINBASEAPI BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count) { return Convert(dc, points, count, false); }
