// Device-dependent bitmaps, brushes and pens. The pixels of a bitmap are kept exactly as
// the caller gave them: rows top-down, each padded to a 16-bit boundary.
#include <cstring>
#include "gdiobj.h"

namespace vrgdi {
namespace {

// Larger bitmaps are refused as out of memory instead of being attempted.
constexpr unsigned long long kMaxBitmapBytes = 256ull << 20;

// Depths other than the supported ones are raised to the next supported one.
UINT SupportedDepth(UINT bits) {
  // For example 5 bits become 8, and 25 bits become 32.
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Takes over the pixels without copying them and puts the object into the table. The callers hold
// the table lock.
HBITMAP AddBitmap(BitmapImage&& image) {
  auto bitmap = std::make_unique<BitmapObject>();
  bitmap->image = std::move(image);
  return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

}  // namespace

// Fills the image only after the checks have passed, so a failed call leaves it as it was. The
// caller's pixels must cover the full size computed here, with rows padded to 16 bits.
bool MakeImage(BitmapImage& image, int width, int height, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || bitsPerPixel == 0 || bitsPerPixel > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  UINT depth = SupportedDepth(bitsPerPixel);
  // Bits are rounded up to whole 16-bit words: 3 pixels of 24 bits are 72 bits, thus 5 words or 10
  // bytes. The widening comes before the multiplication, which could overflow in 32 bits.
  unsigned long long rowBytes = ((static_cast<unsigned long long>(width) * depth + 15) / 16) * 2;
  unsigned long long total = rowBytes * static_cast<unsigned long long>(height);
  // Even the largest width and height at 32 bits give a product that fits into 64 bits, so the
  // comparison holds. It also keeps the row size within a LONG.
  if (total > kMaxBitmapBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  image.width = width;
  image.height = height;
  image.widthBytes = static_cast<LONG>(rowBytes);
  image.bitsPixel = static_cast<WORD>(depth);
  // Without pixels from the caller the bitmap starts as zeros.
  image.bits.assign(static_cast<size_t>(total), 0);
  if (bits != nullptr) std::memcpy(image.bits.data(), bits, static_cast<size_t>(total));
  return true;
}

}  // namespace vrgdi

using namespace vrgdi;

// planes x bitsPerPixel gives the depth. A zero width or height gives the stock 1 by 1
// monochrome bitmap.
WINBASEAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  // Each factor is at most 32, so their product cannot overflow. MakeImage then refuses a product
  // of 0 or above 32; 4 planes of 1 bit give depth 4.
  if (width < 0 || height < 0 || planes == 0 || planes > 32 || bitsPerPixel > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // This is the shared stock object and not a new bitmap; the pixels passed in are ignored.
  if (width == 0 || height == 0) return DefaultBitmap();
  BitmapImage image;
  if (!MakeImage(image, width, height, planes * bitsPerPixel, bits)) return nullptr;
  return AddBitmap(std::move(image));
}

WINBASEAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap) {
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The record's row size is not passed on, so its rows must have the 16-bit padding that
  // CreateBitmap expects.
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

// The depth of the context's device: a memory context gives the depth of the bitmap
// selected into it (monochrome while it holds its default bitmap), any other the display's.
WINBASEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return nullptr;
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return DefaultBitmap();
  UINT depth = static_cast<UINT>(vrplat::gdi::Display().bitsPerPixel);
  if (context->kind == DcKind::Memory) {
    // If the selected bitmap is not found, the display's depth stays in force.
    if (auto* selected = FindAs<BitmapObject>(context->bitmap, OBJ_BITMAP)) depth = selected->image.bitsPixel;
  }
  BitmapImage image;
  if (!MakeImage(image, width, height, depth, nullptr)) return nullptr;
  return AddBitmap(std::move(image));
}

// With no buffer the answer is the size of the pixels; otherwise at most `size` bytes are
// copied and their number returned.
WINBASEAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto* found = FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
  if (found == nullptr) return 0;
  const std::vector<BYTE>& pixels = found->image.bits;
  // Answered before the size is looked at, so a query may pass any size.
  if (bits == nullptr) return static_cast<LONG>(pixels.size());
  if (size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A buffer larger than the bitmap gets just the pixels there are.
  size_t count = static_cast<size_t>(size) < pixels.size() ? static_cast<size_t>(size) : pixels.size();
  std::memcpy(bits, pixels.data(), count);
  return static_cast<LONG>(count);
}

WINBASEAPI LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto* found = FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
  if (found == nullptr) return 0;
  if (bits == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Selecting code shares this one object, so a write through one handle would show up everywhere
  // it is used.
  if (found->stock) {
    SetLastError(ERROR_ACCESS_DENIED);  // the shared default bitmap stays as it is
    return 0;
  }
  std::vector<BYTE>& pixels = found->image.bits;
  // Extra bytes are ignored, and with fewer bytes the remaining pixels keep their values: 10 bytes
  // for a 64-byte bitmap change the first 10.
  size_t count = size < pixels.size() ? size : pixels.size();
  std::memcpy(pixels.data(), bits, count);
  return static_cast<LONG>(count);
}

WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto brush = std::make_unique<BrushObject>();
  brush->log.lbStyle = BS_SOLID;
  brush->log.lbColor = color;
  return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

// The brush keeps its own copy of the pixels, so the bitmap may be deleted afterwards;
// GetObjectA still reports the bitmap's handle, as Windows does.
WINBASEAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* source = FindAs<BitmapObject>(bitmap, OBJ_BITMAP);
  if (source == nullptr) return nullptr;
  auto brush = std::make_unique<BrushObject>();
  brush->log.lbStyle = BS_PATTERN;
  brush->log.lbColor = 0;
  brush->log.lbHatch = reinterpret_cast<ULONG_PTR>(bitmap);
  // A full copy, which is what allows CreateDIBPatternBrushPt to delete its bitmap straight after
  // making the brush.
  brush->pattern = source->image;
  return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

// The pattern is expanded through its colour table into a 32-bit image, which the brush
// copies like any pattern bitmap.
WINBASEAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  // The pointer comes without a length, so the caller must supply the header, colour table and
  // rows in full. Colour tables of palette indices are refused.
  if (packed == nullptr || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* header = static_cast<const BITMAPINFOHEADER*>(packed);
  // A negative height marks rows stored top-down; the sign is used again when rows are picked.
  int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  int bits = header->biBitCount;
  if (header->biSize < sizeof(BITMAPINFOHEADER) || width <= 0 || height <= 0 || width > 256 || height > 256 ||
      header->biCompression != BI_RGB || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A count of 0 stands for the full table, 16 colours at 4 bits. Depths above 8 have no table
  // here.
  int colors = bits <= 8 ? (header->biClrUsed ? int(header->biClrUsed) : 1 << bits) : 0;
  if (colors > (1 << (bits <= 8 ? bits : 0))) colors = 1 << bits;
  // The table starts after the size the header states, so longer header forms work too.
  const auto* table = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(packed) + header->biSize);
  const BYTE* rows = reinterpret_cast<const BYTE*>(table + colors);
  // Rows of this format are padded to 32 bits, unlike the 16 bits of plain bitmaps: 10 pixels of 1
  // bit take 4 bytes.
  size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  std::vector<uint32_t> pixels(size_t(width) * height);
  for (int y = 0; y < height; y++) {
    // Bottom-up rows are turned over: with height 8, output row 0 comes from stored row 7.
    const BYTE* row = rows + stride * (header->biHeight < 0 ? y : height - 1 - y);
    for (int x = 0; x < width; x++) {
      RGBQUAD c{};
      if (bits <= 8) {
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 is in byte 1 shifted by
        // 4, and pixel 3 is in the same byte shifted by 0.
        int index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
        // An index past the table leaves the pixel black.
        if (index < colors) c = table[index];
      } else {
        // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is dropped.
        const BYTE* p = row + x * (bits / 8);
        c = RGBQUAD{p[0], p[1], p[2], 0};
      }
      pixels[size_t(y) * width + x] = uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // Negative for top-down, the order in which the pixels were gathered above. At 32 bits rows need
  // no padding, so one copy moves them all.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* target = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &target, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  std::memcpy(target, pixels.data(), pixels.size() * 4);
  HBRUSH brush = CreatePatternBrush(bitmap);
  // Done whether or not the brush was made; a null brush is passed on to the caller.
  DeleteObject(bitmap);
  return brush;
}

// Only the record is kept; lines are drawn by the drawing code.
WINBASEAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_unique<PenObject>();
  pen->log.lopnStyle = static_cast<UINT>(style);
  // A negative width counts by its size, so -3 gives 3. The second number of the point is not used
  // for pens.
  pen->log.lopnWidth = POINT{width < 0 ? -width : width, 0};
  pen->log.lopnColor = color;
  return static_cast<HPEN>(AddObject(std::move(pen)));
}

WINBASEAPI HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  DWORD type = style & PS_TYPE_MASK, kind = style & PS_STYLE_MASK;
  // A cosmetic pen must have width 1 and a geometric one at most 1048576. Styles beyond
  // PS_INSIDEFRAME, such as user-defined dashes, are refused, and the dash arguments are not read.
  if (brush == nullptr || (type != PS_COSMETIC && type != PS_GEOMETRIC) || kind > PS_INSIDEFRAME ||
      (type == PS_COSMETIC && width != 1) || width > (1u << 20)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_unique<PenObject>();
  pen->log.lopnStyle = kind;
  pen->log.lopnWidth = POINT{LONG(type == PS_GEOMETRIC ? width : 1), 0};
  // Of the brush, the colour alone is kept. A null brush turns the pen into a null pen, whatever
  // line style was asked for.
  pen->log.lopnColor = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
  if (brush->lbStyle == BS_NULL) pen->log.lopnStyle = PS_NULL;
  // Flat and square caps both count. Round is the default value of the cap bits, so a geometric
  // pen without a cap flag has round ends.
  pen->squareEnds = type == PS_GEOMETRIC && (style & PS_ENDCAP_MASK) != PS_ENDCAP_ROUND;
  return static_cast<HPEN>(AddObject(std::move(pen)));
}

WINBASEAPI HBRUSH WINAPI CreateHatchBrush(int style, COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_unique<BrushObject>();
  brush->log.lbStyle = BS_HATCHED;
  brush->log.lbColor = color;
  // This field holds the hatch number here but a bitmap handle in a pattern brush, so read it only
  // after looking at the style.
  brush->log.lbHatch = static_cast<ULONG_PTR>(style);
  return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

WINBASEAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* log) {
  if (log == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The style decides how lbHatch is read: as a hatch number, as a bitmap handle, or not at all.
  switch (log->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(log->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(log->lbHatch), log->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(log->lbHatch));
    case BS_NULL: {
      // The other cases take the lock in the functions they call; this one builds its object here
      // and needs its own.
      std::lock_guard<std::recursive_mutex> guard(TableLock());
      auto brush = std::make_unique<BrushObject>();
      brush->log.lbStyle = BS_NULL;
      return static_cast<HBRUSH>(AddObject(std::move(brush)));
    }
    default:
      // Not built: brushes from packed device-independent patterns.
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

WINBASEAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* log) {
  if (log == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x part of the width is used. A style too large for an int turns negative and is
  // refused by the range check in CreatePen.
  return CreatePen(int(log->lopnStyle), log->lopnWidth.x, log->lopnColor);
}
