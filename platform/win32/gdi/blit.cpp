// Block transfers with the ternary raster operations, and device-independent bitmaps.
#include <algorithm>
#include <cstring>
#include "rowpaths.h"
#include "raster.h"
#include "xform.h"
#include "emfrecord.h"
#include "dibsize.h"

using namespace vrgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Coordinates are kept to 27 bits, so that no sum of them overflows.
bool InRange(long long v) { return v >= -(1 << 27) && v <= (1 << 27); }

bool UsesSource(BYTE code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool UsesPattern(BYTE code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// A source pixel as a destination value. Between monochrome and colour bitmaps the
// contexts' colours decide: monochrome 0 is the destination's text colour and 1 its
// background colour; a colour pixel becomes 1 when it is the source's background colour.
// A 1-bpp device-independent bitmap is a colour bitmap here (its pixels are the colours of
// its table). Device-independent pixels go through their colour tables.
uint32_t Convert(const Raster& s, uint32_t v, COLORREF sourceBk, const Raster& d, const DcObject* dst) {
  bool sourceMono = s.bpp == 1 && !s.dib, destinationMono = d.bpp == 1 && !d.dib;
  if (sourceMono && !destinationMono) return d.FromColour(v ? dst->bkColor : dst->textColor);
  if (destinationMono && !sourceMono) {
    if (s.bpp <= 8) return s.ToColour(v) == (sourceBk & 0x00FFFFFF) ? 1u : 0u;  // a table colour, exactly
    return v == s.FromColour(sourceBk) ? 1u : 0u;
  }
  if (s.bpp == d.bpp && (s.bpp > 8 || s.colours == d.colours)) return v;
  return d.FromColour(s.ToColour(v));
}

struct SourceSide {
  const Raster* raster = nullptr;
  COLORREF bk = RGB(255, 255, 255);
  int x = 0, y = 0, w = 0, h = 0;
};

// Whether a picture copied onto a page kept as drawings keeps its own pixels: copied whole
// from within its source (not another page), unmirrored, of a size the page can hold, and
// combined as the page would combine them.
bool KeepsItsPixels(int x, int y, int w, int h, const SourceSide& src, int stretchMode) {
  if (src.raster == nullptr || src.raster->page != nullptr || w <= 0 || h <= 0 || src.w <= 0 || src.h <= 0) return false;
  const Raster& s = *src.raster;
  if (!InRange(src.x) || !InRange(src.y) || !InRange(src.w) || !InRange(src.h) || src.x < s.clip.left ||
      src.y < s.clip.top || (long long)src.x + src.w > s.clip.right || (long long)src.y + src.h > s.clip.bottom)
    return false;
  if ((long long)src.w * src.h > (1LL << 22) || !InRange(x) || !InRange(y)) return false;
  // Combined values of colour-table or 5-5-5 pixels are not the combined colours.
  bool combines = (stretchMode == BLACKONWHITE || stretchMode == WHITEONBLACK) && (src.w > w || src.h > h);
  return !combines || s.bpp >= 24;
}

bool Transfer(DcObject* dst, Raster& d, int x, int y, int w, int h, SourceSide src, DWORD rop);

// On a page kept as drawings, a transfer that ignores the pixels beneath: a solid fill, the
// source's own pixels, or a picture of the box drawn.
bool TransferOntoDrawings(DcObject* dst, Raster& d, int x, int y, int w, int h, const SourceSide& src, DWORD rop) {
  BYTE code = BYTE(rop >> 16);
  RECT box{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  BrushFill fill;
  if (!UsesSource(code) && UsesPattern(code) && !MakeBrushFill(dst, dst->brush, d, fill)) return false;
  bool solid = !UsesPattern(code) || (!fill.none && fill.w == 1 && fill.h == 1 && fill.skip.empty());
  if (!UsesSource(code) && solid) {
    RecordFill(d, box.left, box.top, box.right, box.bottom, Rop3(code, UsesPattern(code) ? fill.values[0] : 0, 0, 0));
    return true;
  }
  if (code == 0xCC && KeepsItsPixels(x, y, w, h, src, dst->stretchMode)) {
    const Raster& s = *src.raster;
    // Kept from one copy to the next: a picture that recurs on every page then costs no
    // memory of its own (and the heap is not grown and cut back for each page).
    thread_local std::vector<uint32_t> pixels;
    pixels.resize(size_t(src.w) * size_t(src.h));
    for (int j = 0; j < src.h; ++j) {
      uint32_t* row = pixels.data() + size_t(j) * size_t(src.w);
      if (s.WholeWords()) {  // 0x00RRGGBB words already, a row at a time
        std::memcpy(row, s.WordAt(src.x, src.y + j), size_t(src.w) * 4);
        for (int i = 0; i < src.w; ++i) row[i] &= 0x00FFFFFFu;
        continue;
      }
      if (s.bpp == 24 && s.bits != nullptr && s.surface == nullptr && d.bpp >= 24) {
        // Blue, green, red bytes: the same colour in either form, a row at a time.
        const int py = src.y + j + s.originY;
        const BYTE* bytes = s.bits + size_t(s.topDown ? py : s.height - 1 - py) * size_t(s.stride) +
                            size_t(src.x + s.originX) * 3;
        for (int i = 0; i < src.w; ++i, bytes += 3)
          row[i] = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
        continue;
      }
      for (int i = 0; i < src.w; ++i) row[i] = Convert(s, s.Get(src.x + i, src.y + j), src.bk, d, dst) & 0x00FFFFFFu;
    }
    RecordPicture(d, box, pixels, src.w, src.h, dst->stretchMode);
    return true;
  }
  bool done = true;
  // A brush's pattern alone at the device's resolution, as the fills draw it.
  RecordDrawnAt(d, box, UsesSource(code) ? 1 : DeviceScale(d), [&](Raster& part, int s) {
    done = Transfer(dst, part, x * s, y * s, w * s, h * s, src, rop) && done;
  });
  return done;
}

// The destination rectangle (x, y, w, h) from the source rectangle; negative extents
// mirror. Shrinking combines the source pixels of a destination pixel by the stretch
// mode: AND (BLACKONWHITE), OR (WHITEONBLACK), or the first one.
bool Transfer(DcObject* dst, Raster& d, int x, int y, int w, int h, SourceSide src, DWORD rop) {
  BYTE code = BYTE(rop >> 16);
  if (Drawings(d) && IgnoresDestination3(code) && InRange(x) && InRange(y) && InRange(w) && InRange(h))
    return TransferOntoDrawings(dst, d, x, y, w, h, src, rop);
  // Drawing that depends on the pixels beneath: a picture of its box over the page's drawings.
  if (Drawings(d) && InRange(x) && InRange(y) && InRange(w) && InRange(h) && (!UsesSource(code) || src.raster == nullptr || src.raster->page == nullptr)) {
    RECT box{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    bool done = true;
    // At the device's resolution, a brush's pattern too.
    if (RecordOver(d, box, DeviceScale(d), [&](Raster& part, int scale) {
          done = Transfer(dst, part, x * scale, y * scale, w * scale, h * scale, src, rop) && done;
        }))
      return done;
  }
  if (!InRange(x) || !InRange(y) || !InRange(w) || !InRange(h) || !InRange(src.x) || !InRange(src.y) ||
      !InRange(src.w) || !InRange(src.h)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  bool flipX = false, flipY = false;
  if (w < 0) {
    x += w;
    w = -w;
    flipX = !flipX;
  }
  if (h < 0) {
    y += h;
    h = -h;
    flipY = !flipY;
  }
  bool source = UsesSource(code) && src.raster != nullptr;
  if (UsesSource(code) && src.raster == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (source) {
    if (src.w < 0) {
      src.x += src.w;
      src.w = -src.w;
      flipX = !flipX;
    }
    if (src.h < 0) {
      src.y += src.h;
      src.h = -src.h;
      flipY = !flipY;
    }
    if (src.w == 0 || src.h == 0) return true;
  }
  if (w == 0 || h == 0) return true;
  BrushFill fill;
  if (UsesPattern(code) && !MakeBrushFill(dst, dst->brush, d, fill)) return false;
  // One to one between rasters of one format: whole rows at a time.
  if (gFastPaths && (!source || (!flipX && !flipY && src.w == w && src.h == h && SameFormat(*src.raster, d)))) {
    FastTransfer(d, x, y, w, h, source ? src.raster : nullptr, src.x, src.y, code, fill);
    return true;
  }

  // Only the part within the clip is worked on.
  long long i0 = std::max<long long>(0, (long long)d.clip.left - x);
  long long i1 = std::min<long long>(w, (long long)d.clip.right - x);
  long long j0 = std::max<long long>(0, (long long)d.clip.top - y);
  long long j1 = std::min<long long>(h, (long long)d.clip.bottom - y);
  if (i0 >= i1 || j0 >= j1) return true;
  size_t cw = size_t(i1 - i0);
  // Source values first, so that a transfer within one surface reads the old pixels.
  std::vector<uint32_t> values;
  std::vector<BYTE> valid;
  bool combine = dst->stretchMode == BLACKONWHITE || dst->stretchMode == WHITEONBLACK;
  if (source && gFastPaths) {
    // The source columns of the destination columns, worked out once.
    const Raster& s = *src.raster;
    values.assign(cw * size_t(j1 - j0), 0);
    valid.assign(cw * size_t(j1 - j0), 0);
    auto range = [](long long k, long long n, long long sn, long long& from, long long& to) {
      from = k * sn / n;
      to = std::max(from + 1, (k + 1) * sn / n);
    };
    // Between 32-bit pixels a copy keeps the alpha byte, as the one-to-one rows do.
    bool words = s.WholeWords() && d.bpp == 32;
    std::vector<int> colFrom(cw), colTo(cw);
    for (long long i = i0; i < i1; ++i) {
      long long fx, tx;
      range(flipX ? w - 1 - i : i, w, src.w, fx, tx);
      colFrom[size_t(i - i0)] = int(std::max<long long>(src.x + fx, s.clip.left));
      colTo[size_t(i - i0)] = int(std::min<long long>(src.x + tx, s.clip.right));
    }
    for (long long j = j0; j < j1; ++j) {
      long long fy, ty;
      range(flipY ? h - 1 - j : j, h, src.h, fy, ty);
      long long syFrom = std::max<long long>(src.y + fy, s.clip.top),
                syTo = std::min<long long>(src.y + ty, s.clip.bottom);
      if (syFrom >= syTo) continue;
      size_t row = size_t(j - j0) * cw;
      for (size_t c = 0; c < cw; ++c) {
        int sxFrom = colFrom[c], sxTo = colTo[c];
        if (sxFrom >= sxTo) continue;
        uint32_t v = words ? s.GetWord(sxFrom, int(syFrom)) : s.Get(sxFrom, int(syFrom));
        if (combine && (sxTo - sxFrom > 1 || syTo - syFrom > 1)) {
          for (long long sy = syFrom; sy < syTo; ++sy) {
            for (int sx = sxFrom; sx < sxTo; ++sx) {
              uint32_t p = words ? s.GetWord(sx, int(sy)) : s.Get(sx, int(sy));
              v = dst->stretchMode == BLACKONWHITE ? (v & p) : (v | p);
            }
          }
        }
        values[row + c] = Convert(s, v, src.bk, d, dst);
        valid[row + c] = 1;
      }
    }
    FastApplyValues(d, int(x + i0), int(y + j0), int(cw), int(j1 - j0), values.data(), valid.data(), code, fill, words);
    return true;
  }
  // A plain copy between 32-bit bitmaps moves whole pixels, the alpha byte with them.
  bool words = source && src.raster->WholeWords() && d.WholeWords() && code == 0xCC;
  if (source) {
    const Raster& s = *src.raster;
    values.assign(cw * size_t(j1 - j0), 0);
    valid.assign(cw * size_t(j1 - j0), 0);
    auto range = [](long long k, long long n, long long sn, long long& from, long long& to) {
      from = k * sn / n;
      to = std::max(from + 1, (k + 1) * sn / n);
    };
    for (long long j = j0; j < j1; ++j) {
      long long fy, ty;
      range(flipY ? h - 1 - j : j, h, src.h, fy, ty);
      long long syFrom = std::max<long long>(src.y + fy, s.clip.top),
                syTo = std::min<long long>(src.y + ty, s.clip.bottom);
      for (long long i = i0; i < i1; ++i) {
        long long fx, tx;
        range(flipX ? w - 1 - i : i, w, src.w, fx, tx);
        long long sxFrom = std::max<long long>(src.x + fx, s.clip.left),
                  sxTo = std::min<long long>(src.x + tx, s.clip.right);
        if (syFrom >= syTo || sxFrom >= sxTo) continue;
        uint32_t v = words ? s.GetWord(int(sxFrom), int(syFrom)) : s.Get(int(sxFrom), int(syFrom));
        if (combine) {
          for (long long sy = syFrom; sy < syTo; ++sy) {
            for (long long sx = sxFrom; sx < sxTo; ++sx) {
              uint32_t p = words ? s.GetWord(int(sx), int(sy)) : s.Get(int(sx), int(sy));
              v = dst->stretchMode == BLACKONWHITE ? (v & p) : (v | p);
            }
          }
        }
        size_t at = size_t(j - j0) * cw + size_t(i - i0);
        values[at] = Convert(s, v, src.bk, d, dst);
        valid[at] = 1;
      }
    }
  }
  for (long long j = j0; j < j1; ++j) {
    int py = int(y + j);
    for (long long i = i0; i < i1; ++i) {
      int px = int(x + i);
      size_t at = size_t(j - j0) * cw + size_t(i - i0);
      if (source && !valid[at]) continue;
      if (d.region && !d.Inside(px, py)) continue;
      uint32_t p = 0;
      if (!fill.none && !fill.At(px, py, p)) continue;  // a transparent hatch gap
      uint32_t sv = source ? values[at] : 0;
      if (words) {
        d.PutWord(px, py, sv);
        continue;
      }
      d.Put(px, py, Rop3(code, p, sv, d.Get(px, py)));
    }
  }
  return true;
}

// The bit-field masks of the pixels as they are kept: 5-5-5 at 16 bits, 8-8-8 at 32. A
// header's masks are the three DWORDs at its byte 40 (after a plain information header,
// or within a longer one).
bool NativeMasks(int bits, DWORD masks[3]) {
  static const DWORD sixteen[3] = {0x7C00, 0x03E0, 0x001F}, thirtyTwo[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  if (bits != 16 && bits != 32) return false;
  std::memcpy(masks, bits == 16 ? sixteen : thirtyTwo, sizeof sixteen);
  return true;
}
BYTE* MasksOf(BITMAPINFOHEADER& header) { return reinterpret_cast<BYTE*>(&header) + sizeof(BITMAPINFOHEADER); }
const BYTE* MasksOf(const BITMAPINFOHEADER& header) {
  return reinterpret_cast<const BYTE*>(&header) + sizeof(BITMAPINFOHEADER);
}

bool NativeBitFields(const BITMAPINFOHEADER& header) {
  DWORD native[3];
  return NativeMasks(header.biBitCount, native) && std::memcmp(MasksOf(header), native, sizeof native) == 0;
}

// Checks a device-independent header; false with ERROR_INVALID_PARAMETER otherwise. Only
// uncompressed pixels with colour-table entries are taken (BI_RGB, or BI_BITFIELDS with the
// masks of the pixels as they are kept; DIB_RGB_COLORS).
bool ValidHeader(const BITMAPINFOHEADER& header, UINT usage) {
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == LONG(0x80000000) || header.biPlanes != 1 || !ValidDepth(header.biBitCount) ||
      (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && NativeBitFields(header))) ||
      usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  long long height = header.biHeight < 0 ? -(long long)header.biHeight : header.biHeight;
  if (DibRowBytes(header.biWidth, header.biBitCount) * height > (long long)kMaxDibBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

// The colour table that follows the header, filled up to the full 2^bits with black.
std::vector<RGBQUAD> TableOf(const BITMAPINFO* info) {
  std::vector<RGBQUAD> table;
  int bits = info->bmiHeader.biBitCount;
  if (bits > 8) return table;
  size_t full = size_t(1) << bits;
  size_t used = info->bmiHeader.biClrUsed != 0 ? std::min<size_t>(info->bmiHeader.biClrUsed, full) : full;
  const BYTE* at = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
  table.assign(full, RGBQUAD{0, 0, 0, 0});
  std::memcpy(table.data(), at, used * sizeof(RGBQUAD));
  return table;
}

// A raster over the caller's packed pixels (read only unless the caller writes them).
Raster DibRaster(const BITMAPINFOHEADER& header, const void* bits, const std::vector<RGBQUAD>& table) {
  Raster r;
  r.bits = static_cast<BYTE*>(const_cast<void*>(bits));
  r.width = header.biWidth;
  r.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  r.stride = int(DibRowBytes(header.biWidth, header.biBitCount));
  r.bpp = header.biBitCount;
  r.topDown = header.biHeight < 0;
  r.dib = true;
  r.colours = table.empty() ? nullptr : table.data();
  r.colourCount = int(table.size());
  r.clip = RECT{0, 0, r.width, r.height};
  return r;
}

// The buffer of a run of `count` scan lines of a picture described by `header`: it holds
// those lines only, the first scan line of the run first in memory.
Raster ScanLineRaster(const BITMAPINFOHEADER& header, const void* bits, const std::vector<RGBQUAD>& table, UINT count) {
  BITMAPINFOHEADER run = header;
  run.biHeight = header.biHeight < 0 ? -LONG(count) : LONG(count);
  return DibRaster(run, bits, table);
}

// A source row worked out in 64 bits, as an int within the drawing range; false (with
// ERROR_INVALID_PARAMETER) when it is outside.
bool SourceRow(long long row, int& out) {
  if (!InRange(row)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  out = int(row);
  return true;
}

// A logical rectangle given by corner and extent as device corner and (signed) extent.
void MapBox(const DcObject* dc, int& x, int& y, int& w, int& h) {
  if (IsIdentity(dc)) return;
  long long x1 = (long long)x + w, y1 = (long long)y + h;
  if (!InRange(x1) || !InRange(y1)) return;  // refused by the caller's range check
  int ex = int(x1), ey = int(y1);
  LogicalToDevice(dc, x, y);
  LogicalToDevice(dc, ex, ey);
  w = ex - x;
  h = ey - y;
}

}  // namespace

WINBASEAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Guard guard(TableLock());
  if (DcObject* m = MetafileDc(dc)) {
    if (UsesSource(BYTE(rop >> 16))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return EmfPatBlt(m, x, y, width, height, rop);
  }
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return FALSE;
  if (UsesSource(BYTE(rop >> 16))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MapBox(context, x, y, width, height);
  return Transfer(context, raster, x, y, width, height, SourceSide{}, rop);
}

WINBASEAPI BOOL WINAPI StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                                  int sourceWidth, int sourceHeight, DWORD rop) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return FALSE;
  SourceSide side;
  Raster sourceRaster;
  if (UsesSource(BYTE(rop >> 16))) {
    DcObject* from = FindDc(source);
    if (from == nullptr || !RasterOf(from, sourceRaster, false)) return FALSE;
    MapBox(from, sourceX, sourceY, sourceWidth, sourceHeight);
    side.raster = &sourceRaster;
    side.bk = from->bkColor;
    side.x = sourceX;
    side.y = sourceY;
    side.w = sourceWidth;
    side.h = sourceHeight;
  }
  MapBox(context, x, y, width, height);
  return Transfer(context, raster, x, y, width, height, side, rop);
}

WINBASEAPI BOOL WINAPI BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              DWORD rop) {
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StretchBlt(dc, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

WINBASEAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                           DWORD offset) {
  Guard guard(TableLock());
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || !ValidHeader(info->bmiHeader, usage)) {
    if (info == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);  // Not built: sections over file mappings.
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  auto bitmap = std::make_unique<BitmapObject>();
  BitmapImage& image = bitmap->image;
  image.width = header.biWidth;
  image.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  image.widthBytes = LONG(DibRowBytes(header.biWidth, header.biBitCount));
  image.bitsPixel = header.biBitCount;
  image.dib = true;
  image.topDown = header.biHeight < 0;
  image.colours = TableOf(info);
  image.bits.assign(size_t(image.widthBytes) * size_t(image.height), 0);
  BYTE* pixels = image.bits.data();
  HBITMAP handle = static_cast<HBITMAP>(AddObject(std::move(bitmap)));
  if (handle != nullptr && bits != nullptr) *bits = pixels;
  return handle;
}

// Scan lines of a bitmap to the caller in the format its header asks for. A header with a
// zero depth is filled with the bitmap's own format (bit fields, with their masks, for a
// device bitmap of 16 or 32 bits) and no colour table; null bits fill the header only.
WINBASEAPI int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                                UINT usage) {
  Guard guard(TableLock());
  if (FindDc(dc) == nullptr) return 0;
  auto* found = FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
  if (found == nullptr) return 0;
  if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BitmapImage& image = found->image;
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biBitCount == 0) {
    DWORD masks[3];
    bool fields = !image.dib && NativeMasks(image.bitsPixel, masks);
    header.biWidth = image.width;
    header.biHeight = image.height;
    header.biPlanes = 1;
    header.biBitCount = image.bitsPixel;
    header.biCompression = fields ? BI_BITFIELDS : BI_RGB;
    header.biSizeImage = DWORD(DibRowBytes(image.width, image.bitsPixel) * image.height);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    if (fields) std::memcpy(MasksOf(header), masks, sizeof masks);
    return image.height;
  }
  // Bit fields come in the layout of the pixels as they are kept.
  DWORD masks[3];
  if (header.biCompression == BI_BITFIELDS && NativeMasks(header.biBitCount, masks)) {
    std::memcpy(MasksOf(header), masks, sizeof masks);
  }
  bool topDown = header.biHeight < 0;
  header.biWidth = image.width;
  header.biHeight = topDown ? -image.height : image.height;
  header.biPlanes = 1;
  if (!ValidHeader(header, usage)) return 0;
  header.biSizeImage = DWORD(DibRowBytes(image.width, header.biBitCount) * image.height);
  Raster from = RasterOf(image);
  // The table of the output: the bitmap's own at its own depth, else the standard one.
  std::vector<RGBQUAD> table;
  if (header.biBitCount <= 8) {
    if (header.biBitCount == from.bpp) {
      table.assign(from.colours, from.colours + from.colourCount);
    } else {
      int count;
      const RGBQUAD* standard = DefaultColours(header.biBitCount, count);
      table.assign(standard, standard + count);
    }
    std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    header.biClrUsed = 0;
  }
  if (bits == nullptr) return image.height;
  if (start >= UINT(image.height)) return 0;
  UINT count = std::min<UINT>(lines, UINT(image.height) - start);
  // The caller's buffer holds the lines asked for only, scan line `start` first.
  Raster to = ScanLineRaster(header, bits, table, count);
  bool words = from.WholeWords() && to.WholeWords();  // 32 bits to 32 bits keeps the alpha byte
  for (UINT r = 0; r < count; ++r) {
    // Scan lines count from the bottom of a bottom-up picture, from the top otherwise.
    int y = topDown ? int(start + r) : image.height - 1 - int(start + r);
    int line = topDown ? int(r) : int(count - 1 - r);
    for (int x = 0; x < image.width; ++x) {
      if (words) {
        to.PutWord(x, line, from.GetWord(x, y));
        continue;
      }
      uint32_t v = from.Get(x, y);
      uint32_t out = (from.bpp == to.bpp && from.bpp > 8) ? v : to.FromColour(from.ToColour(v));
      if (from.bpp == to.bpp && from.bpp <= 8) out = v;
      to.Put(x, line, out);
    }
  }
  return int(count);
}

WINBASEAPI int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                                const BITMAPINFO* info, UINT usage) {
  Guard guard(TableLock());
  auto* found = FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
  if (found == nullptr) return 0;
  if (info == nullptr || bits == nullptr || !ValidHeader(info->bmiHeader, usage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (found->stock) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::vector<RGBQUAD> table = TableOf(info);
  const BITMAPINFOHEADER& header = info->bmiHeader;
  bool topDown = header.biHeight < 0;
  UINT height = UINT(topDown ? -header.biHeight : header.biHeight);
  Raster to = RasterOf(found->image);
  if (start >= height) return 0;
  UINT count = std::min<UINT>(lines, height - start);
  // The caller's buffer holds the lines it gives only, scan line `start` first.
  Raster from = ScanLineRaster(header, bits, table, count);
  bool words = from.WholeWords() && to.WholeWords();  // 32 bits to 32 bits keeps the alpha byte
  for (UINT r = 0; r < count; ++r) {
    int y = topDown ? int(start + r) : int(height) - 1 - int(start + r);
    int line = topDown ? int(r) : int(count - 1 - r);
    if (y >= to.height) continue;
    for (int x = 0; x < std::min(from.width, to.width); ++x) {
      if (words) {
        to.PutWord(x, y, from.GetWord(x, line));
        continue;
      }
      uint32_t v = from.Get(x, line);
      to.Put(x, y, from.bpp == to.bpp && from.bpp > 8 ? v : to.FromColour(from.ToColour(v)));
    }
  }
  return int(count);
}

WINBASEAPI HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                         const BITMAPINFO* info, UINT usage) {
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (header->biHeight == LONG(0x80000000)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bitmap = dc != nullptr ? CreateCompatibleBitmap(dc, header->biWidth, height)
                                 : CreateBitmap(header->biWidth, height, 1, 1, nullptr);
  if (bitmap == nullptr) return nullptr;
  if ((init & CBM_INIT) != 0 && SetDIBits(dc, bitmap, 0, UINT(height), bits, info, usage) == 0) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

// The caller's picture through its colour table onto the context. sourceY counts from the
// bottom of a bottom-up picture.
WINBASEAPI int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                    int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                                    UINT usage, DWORD rop) {
  Guard guard(TableLock());
  if (DcObject* m = MetafileDc(dc))
    return EmfStretchDIBits(m, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits, info, usage, rop);
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return 0;
  if (info == nullptr || bits == nullptr || !ValidHeader(info->bmiHeader, usage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<RGBQUAD> table = TableOf(info);
  Raster from = DibRaster(info->bmiHeader, bits, table);
  SourceSide side;
  side.raster = &from;
  side.bk = context->bkColor;
  side.x = sourceX;
  side.w = sourceWidth;
  side.h = sourceHeight;
  if (!SourceRow(from.topDown ? sourceY : (long long)from.height - sourceY - sourceHeight, side.y)) return 0;
  MapBox(context, x, y, width, height);
  if (!Transfer(context, raster, x, y, width, height, side, rop)) return 0;
  return from.height;
}

WINBASEAPI int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                                        UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Guard guard(TableLock());
  if (info == nullptr || bits == nullptr || !ValidHeader(info->bmiHeader, usage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The caller's bits hold scan lines start .. start+lines-1 of the whole picture.
  BITMAPINFOHEADER band = info->bmiHeader;
  int full = band.biHeight < 0 ? -band.biHeight : band.biHeight;
  if (start >= UINT(full)) return 0;
  UINT count = std::min<UINT>(lines, UINT(full) - start);
  band.biHeight = band.biHeight < 0 ? -LONG(count) : LONG(count);
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return 0;
  std::vector<RGBQUAD> table = TableOf(info);
  Raster from = DibRaster(band, bits, table);
  SourceSide side;
  side.raster = &from;
  side.bk = context->bkColor;
  side.x = sourceX;
  side.w = int(width);
  side.h = int(height);
  // Band coordinates: bottom-up bands start at scan line `start` from the bottom.
  long long row = (long long)sourceY - start;
  if (!SourceRow(from.topDown ? row : (long long)count - row - (long long)height, side.y)) return 0;
  // The extent is in the device's pixels, one to a picture pixel: a printer's page
  // picture takes them at its own, smaller scale.
  if (!InRange(x) || !InRange(y) || width > DWORD(1 << 27) || height > DWORD(1 << 27)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LogicalToReported(context, x, y);
  int left = ReportedToPicture(context, x), top = ReportedToPicture(context, y);
  int right = ReportedToPicture(context, (long long)x + width),
      bottom = ReportedToPicture(context, (long long)y + height);
  if (!Transfer(context, raster, left, top, right - left, bottom - top, side, SRCCOPY)) return 0;
  return int(count);
}
