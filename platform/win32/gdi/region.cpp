// Region objects: creation from rectangles, rounded rectangles, ellipses and polygons,
// combination, queries, the RGNDATA form, and painting a region on a context.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "draw.h"

using namespace vrgdi;

namespace {

// Regions larger than this many rectangles are refused as out of memory.
constexpr size_t kMaxRects = 1u << 22;

HRGN NewRegion(Rects rects) {
  auto region = std::make_unique<RegionObject>();
  region->rects = std::move(rects);
  return static_cast<HRGN>(AddObject(std::move(region)));
}

// Curved and polygonal regions are built one pixel row at a time; taller ones are refused.
constexpr long long kMaxRows = 1 << 20;
bool RowsAcceptable(long long top, long long bottom) {
  if (std::llabs(bottom - top) <= kMaxRows) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

RegionObject* FindRegion(HRGN region) { return FindAs<RegionObject>(region, OBJ_REGION); }

// The region calls refuse what they cannot take (a coordinate beyond 27 bits, an unknown
// mode, a missing rectangle) without touching the last error, as Windows does.
bool InRange(int left, int top, int right, int bottom) {
  return CoordInRange(left) && CoordInRange(top) && CoordInRange(right) && CoordInRange(bottom);
}

// A region given in logical units of a context, in device pixels.
Rects ToDeviceRegion(const DcObject* dc, const Rects& logical) {
  if (IsIdentity(dc)) return logical;
  const Mapping& m = dc->mapping;
  if (m.windowExt.cx == m.viewportExt.cx && m.windowExt.cy == m.viewportExt.cy) {
    Rects moved = logical;
    OffsetRects(moved, m.viewportOrg.x - m.windowOrg.x, m.viewportOrg.y - m.windowOrg.y);
    return moved;
  }
  Rects mapped;
  mapped.reserve(logical.size());
  for (const RECT& r : logical) mapped.push_back(ToDeviceRect(dc, r));
  return Banded(mapped);
}

}  // namespace

WINBASEAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  if (!InRange(left, top, right, bottom)) return nullptr;
  return NewRegion(RectRegion(left, top, right, bottom));
}

WINBASEAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

WINBASEAPI HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  Guard guard(TableLock());
  if (!InRange(left, top, right, bottom) || !InRange(width, height, 0, 0)) return nullptr;
  if (!RowsAcceptable(top, bottom)) return nullptr;
  return NewRegion(RoundRegion(left, top, right, bottom, std::abs(width), std::abs(height)));
}

WINBASEAPI HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  if (!InRange(left, top, right, bottom) || !RowsAcceptable(top, bottom)) return nullptr;
  return NewRegion(RoundRegion(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top)));
}

WINBASEAPI HRGN WINAPI CreateEllipticRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return nullptr;
  return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

WINBASEAPI HRGN WINAPI CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int mode) {
  Guard guard(TableLock());
  if (points == nullptr || counts == nullptr || polygons <= 0 || (mode != ALTERNATE && mode != WINDING)) {
    return nullptr;
  }
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2 || counts[i] > (1 << 24)) return nullptr;
    total += size_t(counts[i]);
  }
  long long top = points[0].y, bottom = points[0].y;
  for (size_t i = 0; i < total; ++i) {
    if (!CoordInRange(points[i].x) || !CoordInRange(points[i].y)) return nullptr;
    top = std::min<long long>(top, points[i].y);
    bottom = std::max<long long>(bottom, points[i].y);
  }
  if (!RowsAcceptable(top, bottom)) return nullptr;
  return NewRegion(PolygonRegion(points, counts, polygons, mode));
}

WINBASEAPI HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int mode) {
  return CreatePolyPolygonRgn(points, &count, 1, mode);
}

// The destination may be one of the sources. RGN_COPY takes the first source only.
WINBASEAPI int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  Guard guard(TableLock());
  RegionObject* to = FindRegion(destination);
  RegionObject* a = FindRegion(source1);
  if (to == nullptr || a == nullptr) return ERROR;
  if (mode == RGN_COPY) {
    to->rects = a->rects;
    return KindOf(to->rects);
  }
  if (mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  RegionObject* b = FindRegion(source2);
  if (b == nullptr) return ERROR;
  Rects result = Combine(a->rects, b->rects, mode);
  if (result.size() > kMaxRects) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ERROR;
  }
  to->rects = std::move(result);
  return KindOf(to->rects);
}

WINBASEAPI BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  Guard guard(TableLock());
  RegionObject* found = FindRegion(region);
  if (found == nullptr || !InRange(left, top, right, bottom)) return FALSE;
  found->rects = RectRegion(left, top, right, bottom);
  return TRUE;
}

WINBASEAPI int WINAPI OffsetRgn(HRGN region, int x, int y) {
  Guard guard(TableLock());
  RegionObject* found = FindRegion(region);
  if (found == nullptr) return ERROR;
  RECT box = BoxOf(found->rects);
  if (!CoordInRange((long long)box.left + x) || !CoordInRange((long long)box.right + x) ||
      !CoordInRange((long long)box.top + y) || !CoordInRange((long long)box.bottom + y)) {
    return ERROR;
  }
  OffsetRects(found->rects, x, y);
  return KindOf(found->rects);
}

WINBASEAPI int WINAPI GetRgnBox(HRGN region, LPRECT box) {
  Guard guard(TableLock());
  RegionObject* found = FindRegion(region);
  if (found == nullptr) return ERROR;
  if (box == nullptr) return ERROR;
  *box = BoxOf(found->rects);
  return KindOf(found->rects);
}

WINBASEAPI BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
  Guard guard(TableLock());
  RegionObject* found = FindRegion(region);
  return found != nullptr && RegionContains(found->rects, x, y);
}

WINBASEAPI BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) {
  Guard guard(TableLock());
  RegionObject* found = FindRegion(region);
  if (found == nullptr || rect == nullptr) return FALSE;
  return RegionTouches(found->rects, *rect);
}

WINBASEAPI BOOL WINAPI EqualRgn(HRGN region1, HRGN region2) {
  Guard guard(TableLock());
  RegionObject* a = FindRegion(region1);
  RegionObject* b = FindRegion(region2);
  if (a == nullptr || b == nullptr) return ERROR;
  return SameRects(a->rects, b->rects);
}

// The header and the rectangles, little-endian as in memory. Null data asks for the size;
// a buffer too small gets nothing (0); otherwise the answer is the size given.
WINBASEAPI DWORD WINAPI GetRegionData(HRGN region, DWORD size, LPRGNDATA data) {
  Guard guard(TableLock());
  RegionObject* found = FindRegion(region);
  if (found == nullptr) return 0;
  DWORD rectBytes = DWORD(found->rects.size() * sizeof(RECT));
  DWORD needed = DWORD(sizeof(RGNDATAHEADER)) + rectBytes;
  if (data == nullptr) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  RGNDATAHEADER header{};
  header.dwSize = sizeof(RGNDATAHEADER);
  header.iType = RDH_RECTANGLES;
  header.nCount = DWORD(found->rects.size());
  header.nRgnSize = rectBytes;
  header.rcBound = BoxOf(found->rects);
  std::memcpy(data, &header, sizeof header);
  if (rectBytes != 0) std::memcpy(data->Buffer, found->rects.data(), rectBytes);
  return needed;  // the bytes written, however large the buffer
}

// The rectangles may come in any order and overlap. A transform may only scale and move
// (anything else would not keep rectangles rectangles); others are refused.
WINBASEAPI HRGN WINAPI ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
  Guard guard(TableLock());
  if (data == nullptr || size < sizeof(RGNDATAHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RGNDATAHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES || header.nCount > kMaxRects ||
      (unsigned long long)header.nCount * sizeof(RECT) > size - sizeof(RGNDATAHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (xform != nullptr && (xform->eM12 != 0 || xform->eM21 != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Rects rects(header.nCount);
  if (header.nCount != 0) std::memcpy(rects.data(), data->Buffer, header.nCount * sizeof(RECT));
  for (RECT& r : rects) {
    if (xform != nullptr) {
      double l = r.left * xform->eM11 + xform->eDx, rr = r.right * xform->eM11 + xform->eDx;
      double t = r.top * xform->eM22 + xform->eDy, b = r.bottom * xform->eM22 + xform->eDy;
      for (double v : {l, rr, t, b}) {
        if (!(std::fabs(v) <= double(1 << 27))) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
      }
      r = RECT{LONG(std::lround(l)), LONG(std::lround(t)), LONG(std::lround(rr)), LONG(std::lround(b))};
    }
    if (!BoxInRange(r.left, r.top, r.right, r.bottom)) return nullptr;
  }
  return NewRegion(Banded(rects));
}

namespace {

// A region painted through a context: in a brush (FillRgn, PaintRgn) or inverted.
BOOL PaintRegion(HDC dc, HRGN region, HBRUSH brush, bool invert, bool useContextBrush) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  RegionObject* found = FindRegion(region);
  Raster raster;
  if (context == nullptr || found == nullptr || !RasterOf(context, raster)) return FALSE;
  Rects device = ToDeviceRegion(context, found->rects);
  if (invert) {
    for (const RECT& r : device) {
      for (int y = std::max<int>(r.top, raster.clip.top); y < std::min<int>(r.bottom, raster.clip.bottom); ++y) {
        for (int x = std::max<int>(r.left, raster.clip.left); x < std::min<int>(r.right, raster.clip.right); ++x) {
          if (raster.Inside(x, y)) raster.Put(x, y, ~raster.Get(x, y));
        }
      }
    }
    return TRUE;
  }
  BrushFill fill;
  if (!MakeAnyBrushFill(context, useContextBrush ? static_cast<HBRUSH>(context->brush) : brush, raster, fill)) {
    return FALSE;
  }
  // PaintRgn draws with the context's raster operation, FillRgn copies the brush.
  BrushRects(raster, useContextBrush ? context->rop2 : R2_COPYPEN, fill, device);
  return TRUE;
}

}  // namespace

WINBASEAPI BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  return PaintRegion(dc, region, brush, false, false);
}
WINBASEAPI BOOL WINAPI PaintRgn(HDC dc, HRGN region) { return PaintRegion(dc, region, nullptr, false, true); }
WINBASEAPI BOOL WINAPI InvertRgn(HDC dc, HRGN region) { return PaintRegion(dc, region, nullptr, true, false); }

// A border `width` pixels wide at the left and right of each part of the region and
// `height` high at its top and bottom, inside the region.
WINBASEAPI BOOL WINAPI FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  RegionObject* found = FindRegion(region);
  Raster raster;
  if (context == nullptr || found == nullptr || !RasterOf(context, raster)) return FALSE;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  width = std::max(1, std::abs(ScaleX(context, width)));
  height = std::max(1, std::abs(ScaleY(context, height)));
  Rects device = ToDeviceRegion(context, found->rects);
  Rects inner = device;
  // Eroding by a shift of the whole width at once would skip parts narrower than it, so
  // the region is shifted one pixel at a time.
  for (int k = 1; k <= width; ++k) {
    for (int sign : {-1, 1}) {
      Rects moved = device;
      OffsetRects(moved, sign * k, 0);
      inner = Combine(inner, moved, RGN_AND);
    }
  }
  for (int k = 1; k <= height; ++k) {
    for (int sign : {-1, 1}) {
      Rects moved = device;
      OffsetRects(moved, 0, sign * k);
      inner = Combine(inner, moved, RGN_AND);
    }
  }
  BrushFill fill;
  if (!MakeAnyBrushFill(context, brush, raster, fill)) return FALSE;
  BrushRects(raster, R2_COPYPEN, fill, Combine(device, inner, RGN_DIFF));
  return TRUE;
}
