// Region arithmetic on lists of rectangles in Windows' banded form: y-bands of x-spans,
// bands top to bottom, spans left to right, no empty rectangles, and touching bands with
// the same spans merged. Any two lists of one area are equal. Drawing layer only.
#pragma once
#include <utility>
#include <vector>
#include "win32/gdi.h"

namespace vrgdi {

using Rects = std::vector<RECT>;
using Span = std::pair<int, int>;  // [from, to)

// One rectangle (nothing when it is empty; the corners may come in any order).
Rects RectRegion(int left, int top, int right, int bottom);
// The same into a list, using its memory.
void AssignRectRegion(Rects& out, int left, int top, int right, int bottom);
// Rows of spans, the first at y = top, each one pixel high.
Rects RowsRegion(int top, const std::vector<std::vector<Span>>& rows);
// RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF of two regions.
Rects Combine(const Rects& a, const Rects& b, int mode);
// Combine(a, b, RGN_AND) into `out` (which may be a or b) without new memory where the list has
// room, when neither region has more than one rectangle; false (out untouched) otherwise.
bool IntersectSimple(const Rects& a, const Rects& b, Rects& out);
// The same with RectRegion(box) for b.
bool IntersectSimple(const Rects& a, RECT box, Rects& out);
void OffsetRects(Rects& region, int dx, int dy);
RECT BoxOf(const Rects& region);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int KindOf(const Rects& region);
bool RegionContains(const Rects& region, int x, int y);
bool RegionTouches(const Rects& region, const RECT& rect);
bool SameRects(const Rects& a, const Rects& b);
// Puts any list of rectangles into banded form.
Rects Banded(const Rects& anyRects);

// The pixel rows of a polygon filled by the given mode (ALTERNATE or WINDING): a pixel is
// in when its top-left point is inside, with left and top edges in, right and bottom out.
// `within`, when given, limits the work (and the result) to the rows and columns near it:
// drawing code passes its clip box grown by one pixel.
Rects PolygonRegion(const POINT* points, const int* counts, int polygons, int mode, const RECT* within = nullptr);
// The inside of an ellipse or a rounded rectangle in the box (right and bottom excluded).
Rects RoundRegion(int left, int top, int right, int bottom, int cornerW, int cornerH, const RECT* within = nullptr);

}  // namespace vrgdi
