// What the drawing primitives share: pens and brushes as the pixel code uses them, lines,
// filled boxes and regions, all clipped per pixel by the raster. Drawing layer only.
#pragma once
#include <mutex>
#include "raster.h"
#include "xform.h"

namespace vrgdi {

using Guard = std::lock_guard<std::recursive_mutex>;

// Coordinates are kept to 27 bits, so that no sum of them overflows; shapes beyond are
// refused (BoxInRange sets ERROR_INVALID_PARAMETER).
bool CoordInRange(long long v);
bool BoxInRange(int left, int top, int right, int bottom);

// A pen in device pixels: its width is the logical width through the context's mapping
// (0 and 1 are one pixel); wide pens draw a round brush of that diameter.
struct PenDraw {
  bool none = true;
  uint32_t value = 0;
  uint32_t gap = 0;
  bool opaqueGaps = false;
  int width = 1;
  int style = PS_SOLID;
  bool inside = false;
  Rects disc;  // the pixels of the round brush around (0, 0), for width > 1
  bool squareEnds = false;
};
bool MakePen(DcObject* dc, const Raster& raster, PenDraw& pen);
// The round (or square) brush of a wide pen around (0, 0).
Rects PenDisc(int width, bool squareEnds);
// A printer page kept as drawings: a solid line recorded as a line, and painted again from
// the record into the raster of the page's picture, pixel for pixel as it was drawn.
void RecordLine(const Raster& raster, const PenDraw& pen, uint32_t value, int x0, int y0, int x1, int y1);
// `scale` raster pixels to a picture pixel of the page (1: the page picture's own).
void PaintPrintedLine(Raster& raster, const vrplat::gdi::PrintedDrawing& d, int scale = 1);
// A pen `width` picture pixels wide for a raster of `scale` pixels a picture pixel, and the
// offset to add to its scaled points.
PenDraw ScaledPen(PenDraw pen, int width, bool squareEnds, int scale, int& offset);
// The same for polygons filled with one colour.
void RecordPolygons(const Raster& raster, const std::vector<POINT>& points, const std::vector<int>& counts, int mode,
                    uint32_t value);

void Plot(Raster& raster, int rop2, int x, int y, uint32_t value);
// Bresenham from (x0,y0) towards (x1,y1) in device pixels, leaving out the last pixel;
// `step` carries the dash pattern on from one segment to the next.
void Line(Raster& raster, int rop2, const PenDraw& pen, int x0, int y0, int x1, int y1, int& step);
void FillBox(Raster& raster, int rop2, int left, int top, int right, int bottom, uint32_t value);
void BrushPixel(Raster& raster, int rop2, const BrushFill& fill, int x, int y);
void BrushBox(Raster& raster, int rop2, const BrushFill& fill, int left, int top, int right, int bottom);
// A region (device pixels) in the brush or in one value.
void BrushRects(Raster& raster, int rop2, const BrushFill& fill, const Rects& region);
void ValueRects(Raster& raster, int rop2, uint32_t value, const Rects& region);

// Everything a shape needs from its context.
struct Shape {
  DcObject* dc = nullptr;
  Raster raster;
  PenDraw pen;
  BrushFill fill;
};
bool Begin(HDC handle, Shape& shape);

// The brush of a FillRect-like call: a brush handle, or a system colour given as
// COLOR_* + 1 in its place.
bool MakeAnyBrushFill(DcObject* dc, HBRUSH brush, const Raster& raster, BrushFill& fill);

}  // namespace vrgdi
