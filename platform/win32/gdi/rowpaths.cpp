// Row-at-a-time fills and transfers (see rowpaths.h).
#include "rowpaths.h"
#include <algorithm>
#include <cstring>

#include "win32/testhooks.h"

namespace vrgdi {

// Paints boxes, spans and block transfers a row at a time. Each entry point first cuts its box to
// the raster's clip through ForClipRects or ClipRects, then prepares one row of brush values and
// gaps at a time where the brush is not solid. Rasters with 32-bit pixels are written straight in
// memory by Row32, with the raster operation picked by WithRop2 or WithRop3; other depths go
// through Get and Put pixel by pixel. The flag here is not read by these functions: FillBox,
// BrushBox and Line test it before they choose a path.
bool gFastPaths = true;

namespace {

constexpr uint32_t kRgb = 0x00FFFFFFu;

// A surface counts as 32-bit whatever `bpp` says, so At32 may be used on it.
bool Is32(const Raster& r) { return r.surface != nullptr || r.bpp == 32; }

// The address of a pixel (context coordinates) of a 32-bit raster.
BYTE* At32(const Raster& r, int x, int y) {
  if (Drawings(r)) Pixels(r);
  int px = x + r.originX, py = y + r.originY;
  // A surface's stride counts 32-bit pixels, while the stride of `bits` below counts bytes, hence
  // the factor of 4 only there.
  if (r.surface != nullptr) return reinterpret_cast<BYTE*>(r.surface + size_t(py) * size_t(r.stride) + size_t(px));
  // Bottom-up bitmaps store the last row first: with height 10, row 0 lies at memory row 9.
  return r.bits + size_t(r.topDown ? py : r.height - 1 - py) * size_t(r.stride) + size_t(px) * 4;
}

// memcpy reads the word without requiring the byte pointer to be aligned or typed as uint32_t.
uint32_t Load(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Pattern values of one row of a brush from x on, and which of them are gaps.
void PatternRow(const BrushFill& fill, int x, int y, int n, uint32_t* values, BYTE* gaps) {
  // In C++ the remainder takes the sign of the dividend, so h is added and the remainder taken
  // again. With origin 0 and h = 8, y = -3 gives -3, then 5, which is the right pattern row above
  // the origin.
  int py = ((y - fill.orgY) % fill.h + fill.h) % fill.h;
  int px = ((x - fill.orgX) % fill.w + fill.w) % fill.w;
  const uint32_t* row = fill.values.data() + size_t(py) * size_t(fill.w);
  const BYTE* skip = fill.skip.empty() ? nullptr : fill.skip.data() + size_t(py) * size_t(fill.w);
  for (int i = 0; i < n; ++i) {
    values[i] = row[px];
    gaps[i] = skip != nullptr ? skip[px] : 0;
    if (++px == fill.w) px = 0;
  }
}

// A 1x1 brush that has a skip entry is not solid, because its gap must still be honoured.
bool Solid(const BrushFill& fill) { return fill.w == 1 && fill.h == 1 && fill.skip.empty(); }

// One row of a 32-bit raster: d = op(p, s, d) where p is `pat` (or the constant `p0`) and
// s the source row (or 0); `gaps` marks pixels to leave.
template <class Op>
void Row32(BYTE* d, const BYTE* s, const uint32_t* pat, uint32_t p0, const BYTE* gaps, int n, Op op) {
  for (int i = 0; i < n; ++i) {
    // A gap leaves the whole word as it was, its fourth byte included.
    if (gaps != nullptr && gaps[i]) continue;
    uint32_t p = pat != nullptr ? pat[i] : p0;
    uint32_t sv = s != nullptr ? Load(s + 4 * i) : 0;
    // The mask is needed after the operation, since ~d or a constant of all ones would otherwise
    // set the fourth byte.
    Store(d + 4 * i, op(p, sv, Load(d + 4 * i)) & kRgb);
  }
}

// Each case hands `f` a lambda of its own type, so the code is examined once per call of WithRop3
// and the row loop is instantiated for that operation. Codes without a case still work through
// Rop3, which gets the code for each pixel.
template <class F>
void WithRop3(BYTE code, F f) {
  switch (code) {
    case 0x00: f([](uint32_t, uint32_t, uint32_t) { return 0u; }); break;                       // BLACKNESS
    case 0xFF: f([](uint32_t, uint32_t, uint32_t) { return ~0u; }); break;                      // WHITENESS
    case 0xCC: f([](uint32_t, uint32_t s, uint32_t) { return s; }); break;                      // SRCCOPY
    case 0xEE: f([](uint32_t, uint32_t s, uint32_t d) { return s | d; }); break;                // SRCPAINT
    case 0x88: f([](uint32_t, uint32_t s, uint32_t d) { return s & d; }); break;                // SRCAND
    case 0x66: f([](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }); break;                // SRCINVERT
    case 0x99: f([](uint32_t, uint32_t s, uint32_t d) { return ~(s ^ d); }); break;             // DSxn
    case 0xF0: f([](uint32_t p, uint32_t, uint32_t) { return p; }); break;                      // PATCOPY
    case 0x5A: f([](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }); break;                // PATINVERT
    case 0x55: f([](uint32_t, uint32_t, uint32_t d) { return ~d; }); break;                     // DSTINVERT
    // Source bits that are 1 keep the destination and bits that are 0 take the pattern: p = 0xFF,
    // d = 0x0F, s = 0xF0 gives 0xFF ^ (0xF0 & 0xF0) = 0x0F.
    case 0xB8: f([](uint32_t p, uint32_t s, uint32_t d) { return p ^ (s & (d ^ p)); }); break;  // PSDPxax
    default: f([code](uint32_t p, uint32_t s, uint32_t d) { return Rop3(code, p, s, d); }); break;
  }
}

// The lambdas take an unused source argument so that Row32 serves both the binary and the ternary
// operations.
template <class F>
void WithRop2(int rop2, F f) {
  switch (rop2) {
    case R2_COPYPEN: f([](uint32_t p, uint32_t, uint32_t) { return p; }); break;
    case R2_NOT: f([](uint32_t, uint32_t, uint32_t d) { return ~d; }); break;
    case R2_XORPEN: f([](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }); break;
    case R2_MASKPEN: f([](uint32_t p, uint32_t, uint32_t d) { return p & d; }); break;
    case R2_MERGEPEN: f([](uint32_t p, uint32_t, uint32_t d) { return p | d; }); break;
    default: f([rop2](uint32_t p, uint32_t, uint32_t d) { return Rop2(rop2, p, d); }); break;
  }
}

// A plain copy of whole 32-bit pixels, their fourth (alpha) byte with them, between bitmaps.
void CopyRow32(BYTE* d, const BYTE* s, const BYTE* gaps, int n) {
  if (gaps == nullptr) {
    std::memmove(d, s, size_t(n) * 4);
    return;
  }
  for (int i = 0; i < n; ++i)
    if (!gaps[i]) std::memcpy(d + 4 * i, s + 4 * i, 4);
}

void FillRow32(BYTE* d, int n, uint32_t value) {
  value &= kRgb;
  for (int i = 0; i < n; ++i) Store(d + 4 * i, value);
}

}  // namespace

Rects ClipRects(const Raster& raster, int left, int top, int right, int bottom) {
  Rects out;
  ForClipRects(raster, left, top, right, bottom, [&](const RECT& r) { out.push_back(r); });
  return out;
}

// A monochrome bitmap and a 1-bpp device-independent one are never the same format: between
// them the contexts' colours decide.
bool SameFormat(const Raster& s, const Raster& d) {
  // Colour tables matter only up to 8 bits per pixel: two 8-bpp rasters with different tables
  // differ, two 32-bpp ones match without comparing them.
  return s.bpp == d.bpp && (s.bpp > 8 || s.colours == d.colours) && (s.bpp != 1 || s.dib == d.dib);
}

void FastBrushBox(Raster& raster, int rop2, const BrushFill& fill, int left, int top, int right, int bottom) {
  if (fill.none) return;
  bool solid = Solid(fill);
  // A part is never wider than the box within the clip's box.
  const int widest = std::min<int>(right, raster.clip.right) - std::max<int>(left, raster.clip.left);
  // Leaving here also keeps a negative width from turning into a huge size_t in the buffer sizes
  // below.
  if (widest <= 0) return;
  std::vector<uint32_t> pat(solid ? 0 : size_t(widest));
  std::vector<BYTE> gaps(solid ? 0 : size_t(widest));
  bool wide = Is32(raster);
  ForClipRects(raster, left, top, right, bottom, [&](const RECT& r) {
    int n = int(r.right - r.left);
    for (int y = int(r.top); y < int(r.bottom); ++y) {
      // The row starts from the part's own left edge but is phased from the brush origin, so the
      // pattern runs on unbroken across neighbouring clip parts.
      if (!solid) PatternRow(fill, int(r.left), y, n, pat.data(), gaps.data());
      if (wide) {
        BYTE* d = At32(raster, int(r.left), y);
        // A solid copy does not depend on the old pixels, so the row is stored without reading it.
        if (solid && rop2 == R2_COPYPEN) {
          FillRow32(d, n, fill.values[0]);
          continue;
        }
        WithRop2(rop2, [&](auto op) {
          Row32(d, nullptr, solid ? nullptr : pat.data(), fill.values[0], solid ? nullptr : gaps.data(), n, op);
        });
        continue;
      }
      for (int i = 0; i < n; ++i) {
        if (!solid && gaps[size_t(i)]) continue;
        int x = int(r.left) + i;
        uint32_t p = solid ? fill.values[0] : pat[size_t(i)];
        raster.Put(x, y, Rop2(rop2, p, raster.Get(x, y)));
      }
    }
  });
}

// Wraps the value in a one-entry brush. Width, height and skip are left at BrushFill's defaults,
// on which the solid path depends.
void FastFillBox(Raster& raster, int rop2, int left, int top, int right, int bottom, uint32_t value) {
  BrushFill fill;
  fill.none = false;
  fill.values.assign(1, value);
  FastBrushBox(raster, rop2, fill, left, top, right, bottom);
}

void FastSpan(Raster& raster, int y, int x0, int x1, uint32_t value) {
  if (y < raster.clip.top || y >= raster.clip.bottom) return;
  auto fill = [&](int from, int to) {
    // Empty or reversed spans stop here, before At32 is asked for an address that may lie outside
    // the clip.
    if (from >= to) return;
    if (Is32(raster)) {
      FillRow32(At32(raster, from, y), to - from, value);
    } else {
      for (int x = from; x < to; ++x) raster.Put(x, y, value);
    }
  };
  if (!raster.region) {
    fill(std::max<int>(x0, raster.clip.left), std::min<int>(x1, raster.clip.right));
    return;
  }
  // A region can cut one row into several pieces, and each is filled separately.
  for (const RECT& r : ClipRects(raster, x0, y, x1, y + 1)) fill(int(r.left), int(r.right));
}

void FastTransfer(Raster& d, int x, int y, int w, int h, const Raster* s, int sx, int sy, BYTE code,
                  const BrushFill& fill) {
  // The sums are made in 64 bits so that x + w and the source offsets below cannot overflow an
  // int.
  long long left = x, top = y, right = (long long)x + w, bottom = (long long)y + h;
  if (s != nullptr) {  // only where the source has pixels
    // Example: x = 100, sx = -5 and a source clip starting at 0 give left = 105, so the first five
    // destination pixels stay untouched.
    left = std::max<long long>(left, (long long)x + s->clip.left - sx);
    top = std::max<long long>(top, (long long)y + s->clip.top - sy);
    right = std::min<long long>(right, (long long)x + s->clip.right - sx);
    bottom = std::min<long long>(bottom, (long long)y + s->clip.bottom - sy);
  }
  if (left >= right || top >= bottom) return;
  Rects parts = ClipRects(d, int(left), int(top), int(right), int(bottom));
  if (parts.empty()) return;
  int dx = sx - x, dy = sy - y;  // source pixel of destination pixel (X, Y): (X + dx, Y + dy)
  // A transfer within one raster reads the old pixels: they are copied out first.
  bool own =
      s != nullptr && ((s->bits != nullptr && s->bits == d.bits) || (s->surface != nullptr && s->surface == d.surface));
  RECT box = BoxOf(parts);
  int boxW = int(box.right - box.left);
  std::vector<uint32_t> copy;
  // The copy must be complete before the first write. Moving an area down by one row would
  // otherwise read rows already overwritten and repeat the first one. It covers the box around all
  // parts, indexed from that box's corner.
  if (own) {
    copy.resize(size_t(boxW) * size_t(box.bottom - box.top));
    for (int Y = int(box.top); Y < int(box.bottom); ++Y) {
      uint32_t* out = copy.data() + size_t(Y - box.top) * size_t(boxW);
      if (Is32(*s))
        std::memcpy(out, At32(*s, int(box.left) + dx, Y + dy), size_t(boxW) * 4);
      else
        for (int i = 0; i < boxW; ++i) out[i] = s->Get(int(box.left) + i + dx, Y + dy);
    }
  }
  // The pattern bit selects the high or the low half of the operation code, so equal halves mean
  // that the pattern has no effect. 0xCC (C and C) ignores the brush and its gaps; 0xF0 (F and 0)
  // needs it.
  bool pattern = ((code >> 4) & 0x0F) != (code & 0x0F) && !fill.none;
  bool solid = pattern && Solid(fill);
  std::vector<uint32_t> pat(pattern && !solid ? size_t(boxW) : 0);
  std::vector<BYTE> gaps(pattern && !solid ? size_t(boxW) : 0);
  uint32_t p0 = solid ? fill.values[0] : 0;
  bool wide = Is32(d);
  for (const RECT& r : parts) {
    int n = int(r.right - r.left);
    for (int Y = int(r.top); Y < int(r.bottom); ++Y) {
      if (pattern && !solid) PatternRow(fill, int(r.left), Y, n, pat.data(), gaps.data());
      const uint32_t* patRow = pattern && !solid ? pat.data() : nullptr;
      const BYTE* gapRow = pattern && !solid ? gaps.data() : nullptr;
      const uint32_t* copied =
          own ? copy.data() + size_t(Y - box.top) * size_t(boxW) + size_t(r.left - box.left) : nullptr;
      if (wide) {
        BYTE* dp = At32(d, int(r.left), Y);
        const BYTE* sp = s == nullptr ? nullptr
                         : own        ? reinterpret_cast<const BYTE*>(copied)
                                      : At32(*s, int(r.left) + dx, Y + dy);
        if (code == 0xF0 && solid) {
          FillRow32(dp, n, p0);
          continue;
        }
        // If either side is a surface the copy falls through to Row32, which clears the fourth
        // byte.
        if (code == 0xCC && sp != nullptr && s->bits != nullptr && d.bits != nullptr) {
          CopyRow32(dp, sp, gapRow, n);  // bitmap to bitmap: the alpha byte goes too
          continue;
        }
        WithRop3(code, [&](auto op) { Row32(dp, sp, patRow, p0, gapRow, n, op); });
        continue;
      }
      for (int i = 0; i < n; ++i) {
        if (gapRow != nullptr && gapRow[i]) continue;
        int X = int(r.left) + i;
        uint32_t p = patRow != nullptr ? patRow[i] : p0;
        // Within one raster the value comes from the copy, since the source pixel itself may
        // already have been painted.
        uint32_t sv = s == nullptr ? 0 : own ? copied[i] : s->Get(X + dx, Y + dy);
        d.Put(X, Y, Rop3(code, p, sv, d.Get(X, Y)));
      }
    }
  }
}

void FastApplyValues(Raster& d, int x, int y, int w, int h, const uint32_t* values, const BYTE* valid, BYTE code,
                     const BrushFill& fill, bool wholeWords) {
  Rects parts = ClipRects(d, x, y, x + w, y + h);
  if (parts.empty()) return;
  bool pattern = ((code >> 4) & 0x0F) != (code & 0x0F) && !fill.none;
  bool solid = pattern && Solid(fill);
  // Sized by the full box width, even for a solid brush, because `gaps` also carries the invalid
  // source pixels.
  std::vector<uint32_t> pat(static_cast<size_t>(w));
  std::vector<BYTE> gaps(static_cast<size_t>(w));
  uint32_t p0 = solid ? fill.values[0] : 0;
  bool wide = Is32(d);
  for (const RECT& r : parts) {
    int n = int(r.right - r.left);
    for (int Y = int(r.top); Y < int(r.bottom); ++Y) {
      // The arrays cover the unclipped box: with x = 10, y = 20, w = 8, a part starting at 12 on
      // row 21 begins at index 1 * 8 + 2 = 10.
      size_t at = size_t(Y - y) * size_t(w) + size_t(r.left - x);
      // The gaps are set afresh for each row in both branches, because the next step only adds
      // marks; those of the row before would otherwise stay.
      if (pattern && !solid)
        PatternRow(fill, int(r.left), Y, n, pat.data(), gaps.data());
      else
        std::fill(gaps.begin(), gaps.begin() + n, BYTE(0));
      // A pixel is left alone if the brush has a gap there or the source value is not valid.
      for (int i = 0; i < n; ++i) gaps[size_t(i)] = BYTE(gaps[size_t(i)] | !valid[at + size_t(i)]);
      const uint32_t* patRow = pattern && !solid ? pat.data() : nullptr;
      if (wide) {
        const BYTE* sp = reinterpret_cast<const BYTE*>(values + at);
        if (wholeWords && code == 0xCC && d.bits != nullptr) {
          CopyRow32(At32(d, int(r.left), Y), sp, gaps.data(), n);
          continue;
        }
        WithRop3(code, [&](auto op) { Row32(At32(d, int(r.left), Y), sp, patRow, p0, gaps.data(), n, op); });
        continue;
      }
      for (int i = 0; i < n; ++i) {
        if (gaps[size_t(i)]) continue;
        int X = int(r.left) + i;
        uint32_t p = patRow != nullptr ? patRow[i] : p0;
        d.Put(X, Y, Rop3(code, p, values[at + size_t(i)], d.Get(X, Y)));
      }
    }
  }
}

}  // namespace vrgdi

// Returns the previous setting so that a caller can restore it afterwards.
bool vrplat::SetRowPaths(bool on) {
  bool was = vrgdi::gFastPaths;
  vrgdi::gFastPaths = on;
  return was;
}
