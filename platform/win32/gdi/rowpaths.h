// Fast paths of the fills and block transfers: the clip worked out once per operation as
// rectangles, then whole rows at a time (word-wise on 32-bit rasters). They give the same
// pixels as the per-pixel paths; `gFastPaths` switches them off so that tests can compare
// the two. Drawing layer only.
#pragma once
#include "raster.h"

namespace vrgdi {

// True (the default): the fills, pattern brushes, transfers and glyph spans take the row
// paths where they apply. False: everything goes pixel by pixel.
extern VRPLATTESTAPI bool gFastPaths;

// The parts of [left, right) x [top, bottom) that the raster may draw, in banded order,
// each given to `part`; ClipRects lists them.
template <class Part>
void ForClipRects(const Raster& raster, int left, int top, int right, int bottom, Part part) {
  left = std::max<int>(left, raster.clip.left);
  top = std::max<int>(top, raster.clip.top);
  right = std::min<int>(right, raster.clip.right);
  bottom = std::min<int>(bottom, raster.clip.bottom);
  if (left >= right || top >= bottom) return;
  if (!raster.region) {
    part(RECT{left, top, right, bottom});
    return;
  }
  const Rects& area = *raster.region;
  // Bands run top to bottom, so the first one that reaches below `top` is found by halving.
  auto it = std::partition_point(area.begin(), area.end(), [&](const RECT& r) { return r.bottom <= top; });
  for (; it != area.end() && it->top < bottom; ++it) {
    RECT r{std::max<int>(left, it->left), std::max<int>(top, it->top), std::min<int>(right, it->right),
           std::min<int>(bottom, it->bottom)};
    if (r.left < r.right && r.top < r.bottom) part(r);
  }
}
Rects ClipRects(const Raster& raster, int left, int top, int right, int bottom);

// The binary raster operation `rop2` with `value` over the box, through the raster's clip.
void FastFillBox(Raster& raster, int rop2, int left, int top, int right, int bottom, uint32_t value);
// The same with a brush (solid, hatched or pattern); nothing for a null brush.
void FastBrushBox(Raster& raster, int rop2, const BrushFill& fill, int left, int top, int right, int bottom);
// One row [x0, x1) at y in `value` (R2_COPYPEN), through the clip: glyph spans.
void FastSpan(Raster& raster, int y, int x0, int x1, uint32_t value);

// A transfer without stretching, mirroring or conversion of formats: destination box
// (x, y, w, h) with w, h > 0, source pixel (sx, sy) at its corner (null source: pattern and
// destination only). Source pixels outside `source->clip` leave the destination alone.
// The source may be the destination's own pixels. A plain copy (SRCCOPY) from one 32-bit
// bitmap to another keeps each pixel's alpha byte; everything else leaves it 0.
void FastTransfer(Raster& d, int x, int y, int w, int h, const Raster* source, int sx, int sy, BYTE code,
                  const BrushFill& fill);
// Source values worked out beforehand (a stretch): values[j * w + i] for destination pixel
// (x + i, y + j), taken only where valid[j * w + i] is set, through the clip. With
// `wholeWords` the values are whole 32-bit pixels of a bitmap, which a plain copy into a
// 32-bit bitmap keeps with their alpha byte.
void FastApplyValues(Raster& d, int x, int y, int w, int h, const uint32_t* values, const BYTE* valid, BYTE code,
                     const BrushFill& fill, bool wholeWords = false);
// Whether a source raster's values are the destination's without conversion.
bool SameFormat(const Raster& s, const Raster& d);

}  // namespace vrgdi
