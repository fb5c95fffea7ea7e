// Pixel access, brushes, context state and pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "draw.h"
#include "emfrecord.h"

namespace vrgdi {
namespace {

// RGBQUAD stores blue first, so the red-first arguments are swapped here and the colour tables
// below can be written in red, green, blue order.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The screen that display contexts and the screen's window context draw into.
std::vector<uint32_t>& Screen() {
  // Allocated white on first use and never deleted, so pointers into it stay valid even while
  // static destructors run at exit. The size is fixed by what Display() reports at that first
  // call.
  static auto* pixels = new std::vector<uint32_t>(
      size_t(vrplat::gdi::Display().width) * size_t(vrplat::gdi::Display().height), 0x00FFFFFFu);
  return *pixels;
}

}  // namespace

// Sets `count` on every path, to 0 with a null result for depths that have no table. The tables
// are static, so a raster may keep the pointer for as long as it likes.
const RGBQUAD* DefaultColours(int bpp, int& count) {
  static const RGBQUAD mono[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
  static const RGBQUAD vga[16] = {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
                                  Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
                                  Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
                                  Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
  // 8 bits: the first ten static colours at the start, the last ten at the end.
  static const RGBQUAD* eight = [] {
    // Entries 10 to 245 are never filled in and stay black. Since FromColour keeps the first of
    // equal matches, black still maps to index 0 and not to one of these.
    static RGBQUAD table[256] = {};
    static const BYTE statics[20][3] = {{0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
                                        {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
                                        {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0}, {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4},
                                        {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
                                        {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    for (int i = 0; i < 10; ++i) {
      table[i] = Quad(statics[i][0], statics[i][1], statics[i][2]);
      // The second half of the list lands at the top of the table: statics[10] goes to entry 246
      // and statics[19], white, to entry 255.
      table[246 + i] = Quad(statics[10 + i][0], statics[10 + i][1], statics[10 + i][2]);
    }
    return table;
  }();
  switch (bpp) {
    case 1: count = 2; return mono;
    case 4: count = 16; return vga;
    case 8: count = 256; return eight;
    default: count = 0; return nullptr;
  }
}

// There is no bounds check here or in Put: callers test Inside first, or loop within the bitmap's
// size as MakeBrushFill does.
uint32_t Raster::Get(int x, int y) const {
  // `bits` is null while a page is kept as drawings, so this must come before the row address is
  // worked out.
  if (Drawings(*this)) Pixels(*this);
  int px = x + originX;
  int py = y + originY;
  // A surface's stride counts pixels, not bytes, and its top byte is masked off so that the value
  // compares equal to what FromColour gives.
  if (surface != nullptr) return surface[size_t(py) * size_t(stride) + size_t(px)] & 0x00FFFFFFu;
  // Bottom-up bitmaps store their last row first: with a height of 10, y = 0 is read from stored
  // row 9.
  const BYTE* row = bits + size_t(topDown ? py : height - 1 - py) * size_t(stride);
  switch (bpp) {
    // The leftmost pixel is in the top bit of its byte: px = 10 is in byte 1, shifted down by 5.
    case 1: return (row[px >> 3] >> (7 - (px & 7))) & 1u;
    // Two pixels share a byte, the even one in the high half and the odd one in the low half.
    case 4: return (px & 1) ? (row[px >> 1] & 0x0Fu) : (row[px >> 1] >> 4);
    case 8: return row[px];
    case 16: return uint32_t(row[px * 2]) | uint32_t(row[px * 2 + 1]) << 8;
    case 24: return uint32_t(row[px * 3]) | uint32_t(row[px * 3 + 1]) << 8 | uint32_t(row[px * 3 + 2]) << 16;
    // The fourth byte is left out of the value; GetWord is the way to read it along with the
    // colour.
    default: return (uint32_t(row[px * 4]) | uint32_t(row[px * 4 + 1]) << 8 | uint32_t(row[px * 4 + 2]) << 16);
  }
}

void Raster::Put(int x, int y, uint32_t value) {
  if (Drawings(*this)) Pixels(*this);
  int px = x + originX;
  int py = y + originY;
  // Drops bits beyond the depth. At 4 bits this keeps an oversized value from spilling into the
  // neighbouring pixel that shares the byte, and at 1 bit only the lowest bit counts.
  value &= Mask();
  if (surface != nullptr) {
    surface[size_t(py) * size_t(stride) + size_t(px)] = value;
    return;
  }
  BYTE* row = bits + size_t(topDown ? py : height - 1 - py) * size_t(stride);
  switch (bpp) {
    case 1: {
      BYTE bit = BYTE(0x80 >> (px & 7));
      // Rewrites one bit and keeps the other seven pixels of the byte.
      row[px >> 3] = BYTE(value ? (row[px >> 3] | bit) : (row[px >> 3] & ~bit));
      break;
    }
    case 4:
      if (px & 1)
        row[px >> 1] = BYTE((row[px >> 1] & 0xF0) | value);
      else
        row[px >> 1] = BYTE((row[px >> 1] & 0x0F) | (value << 4));
      break;
    case 8: row[px] = BYTE(value); break;
    case 16:
      row[px * 2] = BYTE(value);
      row[px * 2 + 1] = BYTE(value >> 8);
      break;
    case 24:
      row[px * 3] = BYTE(value);
      row[px * 3 + 1] = BYTE(value >> 8);
      row[px * 3 + 2] = BYTE(value >> 16);
      break;
    default:
      row[px * 4] = BYTE(value);
      row[px * 4 + 1] = BYTE(value >> 8);
      row[px * 4 + 2] = BYTE(value >> 16);
      // A drawn pixel gets a zero fourth byte, whatever was there before; PutWord is used where
      // that byte must be kept.
      row[px * 4 + 3] = 0;
      break;
  }
}

// Indexed rasters take the nearest colour of their table (the first of equals). A
// DIBINDEX colour is that entry of the table (the first when past its end); black where
// there is no table.
uint32_t Raster::FromColour(COLORREF colour) const {
  // DIBINDEX colours carry 0x10FF in their high word and the table index in their low word.
  if ((colour >> 16) == 0x10FFu) {
    uint32_t index = colour & 0xFFFFu;
    if (bpp > 8 || colourCount == 0) return 0;
    return index < uint32_t(colourCount) ? index : 0;
  }
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (bpp >= 24) return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  // Keeps the top five bits of each part: RGB(255, 128, 0) gives 31, 16 and 0, packed as 0x7E00.
  if (bpp == 16) return uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
  uint32_t best = 0;
  // A negative distance means nothing has been compared yet, so the first entry is always taken.
  // With an empty table the loop does not run and the result is 0.
  int bestDistance = -1;
  for (int i = 0; i < colourCount; ++i) {
    int dr = r - colours[i].rgbRed, dg = g - colours[i].rgbGreen, db = b - colours[i].rgbBlue;
    int distance = dr * dr + dg * dg + db * db;
    // The strict comparison is what keeps the first of equally near entries. The largest squared
    // distance is 3 * 255 * 255 = 195075, well within an int.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = uint32_t(i);
    }
  }
  return best;
}

// Example with a black and white table: light grey RGB(200, 200, 200) on a white background is
// nearest to white and would vanish. Here the background gives 1, flipped to 0, so it draws black.
uint32_t Raster::InkValue(COLORREF colour, COLORREF bk) const {
  // Both table entries are read below, so a shorter table goes to FromColour, as does a DIBINDEX
  // colour, which already names its entry.
  if (bpp != 1 || colourCount < 2 || (colour >> 16) == 0x10FFu) return FromColour(colour);
  // ToColour returns a zero top byte, so any flag in the top byte of `colour` is masked off before
  // comparing.
  for (uint32_t i = 0; i < 2; ++i)
    if (ToColour(i) == (colour & 0x00FFFFFFu)) return i;
  return FromColour(bk) ^ 1u;
}

COLORREF Raster::ToColour(uint32_t value) const {
  if (bpp >= 24) return RGB(value >> 16, value >> 8, value);
  if (bpp == 16) {
    // Repeats the top three bits in the low ones so that the full range is reached: 31 becomes 255
    // and 16 becomes 132. Shifting right by 3 gives the five bits back, so a value survives the
    // round trip through FromColour.
    auto expand = [](uint32_t v) { return BYTE((v << 3) | (v >> 2)); };
    return RGB(expand((value >> 10) & 31), expand((value >> 5) & 31), expand(value & 31));
  }
  // A raster without a table has a count of 0, so each of its values reads as black.
  if (int(value) >= colourCount) return RGB(0, 0, 0);
  return RGB(colours[value].rgbRed, colours[value].rgbGreen, colours[value].rgbBlue);
}

// The raster only borrows the image's pixels and colour table: it must not outlive the image or be
// used after either vector is resized.
Raster RasterOf(BitmapImage& image) {
  Raster raster;
  raster.bits = image.bits.data();
  raster.width = image.width;
  raster.height = image.height;
  raster.stride = image.widthBytes;
  raster.bpp = image.bitsPixel;
  // Only a DIB can be bottom-up; other bitmaps are always read from the top row down, whatever
  // their `topDown` says.
  raster.topDown = !image.dib || image.topDown;
  raster.dib = image.dib;
  if (image.bitsPixel <= 8) {
    // A DIB's own table is used where it has one; a DIB with an empty table falls back to the
    // standard colours like a device-dependent bitmap.
    if (image.dib && !image.colours.empty()) {
      raster.colours = image.colours.data();
      raster.colourCount = int(image.colours.size());
    } else {
      raster.colours = DefaultColours(image.bitsPixel, raster.colourCount);
    }
  }
  // Starts as the whole bitmap; for a context, ApplyClip narrows it afterwards.
  raster.clip = RECT{0, 0, image.width, image.height};
  return raster;
}

namespace {

bool SameBox(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The area kept with the context, made again when what it was made from changed.
const std::shared_ptr<const Rects>& KeptClipArea(DcObject* dc, const RECT& drawable) {
  DcObject::ClipArea& kept = dc->clipArea;
  // The regions are compared by content with the copies kept below, so code that changes dc->clip
  // or dc->visible need not tell this cache. A region whose flag is off is not compared.
  if (kept.made && SameBox(kept.drawable, drawable) && kept.hasClip == dc->hasClip &&
      kept.hasVisible == dc->hasVisible && (!dc->hasClip || SameRects(kept.clip, dc->clip)) &&
      (!dc->hasVisible || SameRects(kept.visible, dc->visible)))
    return kept.area;
  // The list kept is made again in place when nothing else holds it (a saved state or a
  // raster being drawn may).
  std::shared_ptr<Rects> own = kept.area.use_count() == 1 ? std::const_pointer_cast<Rects>(kept.area) : nullptr;
  // Used when there is no list yet or somebody else holds the old one, whose rectangles must not
  // change under them.
  Rects local;
  Rects& area = own ? *own : local;
  AssignRectRegion(area, drawable.left, drawable.top, drawable.right, drawable.bottom);
  // Combine runs only when IntersectSimple returns false, and it reads `area` again, so this
  // relies on a failed attempt leaving `area` as it was.
  if (dc->hasClip && !IntersectSimple(area, dc->clip, area)) area = Combine(area, dc->clip, RGN_AND);
  if (dc->hasVisible && !IntersectSimple(area, dc->visible, area)) area = Combine(area, dc->visible, RGN_AND);
  kept.made = true;
  kept.drawable = drawable;
  kept.hasClip = dc->hasClip;
  kept.hasVisible = dc->hasVisible;
  if (dc->hasClip)
    kept.clip = dc->clip;
  else
    kept.clip.clear();
  if (dc->hasVisible)
    kept.visible = dc->visible;
  else
    kept.visible.clear();
  // A list that was reused has already been rewritten through `area`; only a new one has to be
  // stored.
  if (!own) kept.area = std::make_shared<Rects>(std::move(local));
  return kept.area;
}

// Narrows a raster to the context's clip region and visible region.
void ApplyClip(DcObject* dc, Raster& raster) {
  // With neither region set, the clip stays the full drawable box and `region` stays null.
  if (!dc->hasClip && !dc->hasVisible) return;
  // At this point raster.clip is still the whole drawable box, which is what the kept area is made
  // from, so it must be read before the next line narrows it.
  const std::shared_ptr<const Rects>& area = KeptClipArea(dc, raster.clip);
  raster.clip = BoxOf(*area);
  // One rectangle is fully described by its box, so Inside can skip the region test. For more, the
  // raster shares the list, and that share stops KeptClipArea from rewriting it in place.
  if (area->size() > 1) raster.region = area;
}

bool UnclippedRasterOf(DcObject* dc, Raster& raster);

}  // namespace

// The reference points into the context's kept area. A later call with another box or a changed
// region may rewrite or replace it, so use it before then.
const Rects& ClipAreaOf(DcObject* dc, const RECT& drawable) { return *KeptClipArea(dc, drawable); }

bool RasterOf(DcObject* dc, Raster& raster, bool clipped) {
  if (!UnclippedRasterOf(dc, raster)) return false;
  if (clipped) ApplyClip(dc, raster);
  return true;
}

namespace {

// The order of the tests matters: memory bitmaps first, then a printer inside a page, then the
// kinds that cannot draw, and what is left draws on a surface or the screen.
bool UnclippedRasterOf(DcObject* dc, Raster& raster) {
  if (dc->kind == DcKind::Memory) {
    auto* bitmap = FindAs<BitmapObject>(dc->bitmap, OBJ_BITMAP);
    if (bitmap == nullptr) return false;
    raster = RasterOf(bitmap->image);
    return true;
  }
  if (dc->kind == DcKind::Printer && dc->print && dc->print->inPage) {
    PrintJob& job = *dc->print;
    // Must run before the bits are tested, since settling may turn a page that has pixels back
    // into drawings.
    Settle(job);
    if (!job.page.bits.empty()) {
      raster = RasterOf(job.page);
      return true;
    }
    raster = Raster{};  // the page's drawings: no pixels until something needs them
    raster.page = &job;
    raster.width = job.pageWidth;
    raster.height = job.pageHeight;
    // Bytes per row for 32-bit pixels, the raster's default depth, so colours are already
    // converted to 0x00RRGGBB while the page has no pixels.
    raster.stride = job.pageWidth * 4;
    raster.clip = RECT{0, 0, job.pageWidth, job.pageHeight};
    return true;
  }
  if (dc->kind == DcKind::Information || dc->kind == DcKind::Printer) {
    SetLastError(ERROR_INVALID_HANDLE);  // an information context never draws, a printer only on a page
    return false;
  }
  raster = Raster{};
  raster.bpp = 32;
  if (dc->surface != nullptr) {
    raster.surface = dc->surface;
    raster.width = dc->surfaceWidth;
    raster.height = dc->surfaceHeight;
    raster.stride = dc->surfaceStride;
    raster.originX = dc->originX;
    raster.originY = dc->originY;
    // The clip is in context coordinates, so the surface's edges are shifted by the origin. With
    // originX = -20 the first 20 columns lie off the surface and left is 20; with originX = 750, a
    // width of 100 and a surface 800 wide, right is 50.
    raster.clip.left = std::max(0, -dc->originX);
    raster.clip.top = std::max(0, -dc->originY);
    raster.clip.right = std::min(dc->width, dc->surfaceWidth - dc->originX);
    raster.clip.bottom = std::min(dc->height, dc->surfaceHeight - dc->originY);
    // A context wholly off the surface gives right below left, for example -100 against 0; it is
    // made an empty box so that width arithmetic on the clip cannot go negative.
    if (raster.clip.right < raster.clip.left) raster.clip.right = raster.clip.left;
    if (raster.clip.bottom < raster.clip.top) raster.clip.bottom = raster.clip.top;
    return true;
  }
  // A window context with no window set does not stop here and draws on the screen below.
  if (dc->kind == DcKind::Window && dc->window != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);  // the window has not been given a surface
    return false;
  }
  raster.surface = Screen().data();
  raster.width = raster.stride = vrplat::gdi::Display().width;
  raster.height = vrplat::gdi::Display().height;
  raster.clip = RECT{0, 0, raster.width, raster.height};
  return true;
}

// The 8 by 8 hatch patterns: true where the hatch line runs.
bool HatchBit(int style, int x, int y) {
  // Expects x and y from 0 to 7, with y running downwards, so x == y is the line falling to the
  // right. An unknown style gets the diagonal cross.
  switch (style) {
    case HS_HORIZONTAL: return y == 3;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return y == 3 || x == 4;
    default: return x == y || x == 7 - y;  // HS_DIAGCROSS
  }
}

}  // namespace

// False means the pixel is to be left alone, and `value` is then not written.
bool BrushFill::At(int x, int y, uint32_t& value) const {
  if (none) return false;
  // The remainder of a negative number is negative in C++, so the size is added and the remainder
  // taken again: 3 pixels left of the origin with w = 8 gives -3, then 5.
  int px = ((x - orgX) % w + w) % w;
  int py = ((y - orgY) % h + h) % h;
  size_t index = size_t(py) * size_t(w) + size_t(px);
  // `skip` is empty for solid and pattern brushes, so its size is tested before it is indexed.
  if (!skip.empty() && skip[index]) return false;
  value = values[index];
  return true;
}

// A monochrome pattern takes the context's text colour for its 0 bits and its background
// colour for its 1 bits; hatch gaps take the background colour only in OPAQUE mode.
bool MakeBrushFill(DcObject* dc, HGDIOBJ handle, const Raster& raster, BrushFill& fill) {
  // The values are converted for the depth and colour table of `raster` and the context's present
  // colours and origin, so a fill has to be made again when these change. False means the handle
  // is no brush; a brush that paints nothing succeeds with `none` left true.
  auto* brush = FindAs<BrushObject>(handle, OBJ_BRUSH);
  if (brush == nullptr) return false;
  fill = BrushFill{};
  fill.orgX = dc->brushOrg.x;
  fill.orgY = dc->brushOrg.y;
  switch (brush->log.lbStyle) {
    case BS_SOLID:
      fill.none = false;
      // A solid brush is a 1 by 1 tile, so At maps every position to this one value.
      fill.values.assign(1, raster.InkValue(ResolveColour(dc, brush->log.lbColor), ResolveColour(dc, dc->bkColor)));
      return true;
    case BS_HATCHED: {
      fill.none = false;
      fill.w = fill.h = 8;
      // InkValue keeps the lines distinct from the background on 1-bit rasters, where the nearest
      // colour could be the background itself.
      uint32_t line = raster.InkValue(ResolveColour(dc, brush->log.lbColor), ResolveColour(dc, dc->bkColor));
      uint32_t gap = raster.FromColour(dc->bkColor);
      bool transparent = dc->bkMode == TRANSPARENT;
      fill.values.resize(64);
      fill.skip.assign(64, 0);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool on = HatchBit(int(brush->log.lbHatch), x, y);
          fill.values[size_t(y * 8 + x)] = on ? line : gap;
          // Gaps keep a background value in either mode; this flag alone decides whether At hands
          // it out.
          fill.skip[size_t(y * 8 + x)] = !on && transparent;
        }
      }
      return true;
    }
    case BS_PATTERN: {
      BitmapImage& image = brush->pattern;
      // Returning with `none` still true also keeps a zero size out of the remainders in At.
      if (image.width <= 0 || image.height <= 0) return true;
      Raster source = RasterOf(image);
      fill.none = false;
      fill.w = image.width;
      fill.h = image.height;
      fill.values.resize(size_t(fill.w) * size_t(fill.h));
      for (int y = 0; y < fill.h; ++y) {
        for (int x = 0; x < fill.w; ++x) {
          // Read in the bitmap's own coordinates, since a raster over an image has its origin at
          // 0; the brush origin is applied later, in At.
          uint32_t v = source.Get(x, y);
          COLORREF bk = ResolveColour(dc, dc->bkColor);
          uint32_t value;
          if (source.bpp == 1 && !source.dib)  // a monochrome pattern: 0 the text colour, 1 the background
            value = v ? raster.FromColour(bk) : raster.InkValue(ResolveColour(dc, dc->textColor), bk);
          else
            value = raster.InkValue(source.ToColour(v), bk);
          fill.values[size_t(y * fill.w + x)] = value;
        }
      }
      return true;
    }
    default: return true;  // BS_NULL and the rest paint nothing
  }
}

}  // namespace vrgdi

using namespace vrgdi;

namespace {

template <class T>
T SwapState(HDC dc, T DcObject::*member, T value, T failure, DWORD record = 0) {
  // The old value is read and the new one stored under one lock, so two threads setting the same
  // state each get a consistent previous value.
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return failure;
  T previous = context->*member;
  context->*member = value;
  // The state is changed for a metafile context too, so the matching Get call returns the new
  // value. A `record` of 0 stores nothing.
  if (record) EmfValue(context, record, DWORD(value));  // a metafile context keeps the call
  return previous;
}

template <class T>
T ReadState(HDC dc, T DcObject::*member, T failure) {
  // For the modes below the failure value is 0, which their setters refuse, so a caller can tell
  // it from a real mode.
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  return context ? context->*member : failure;
}

}  // namespace

// Palette indexes are taken as the colour of the entry in the context's palette.
WINBASEAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  // Held from the palette lookup to the store, so the context cannot change in between. SwapState
  // takes the same lock again, which needs a lock that one thread may enter twice.
  Guard guard(TableLock());
  return SwapState<COLORREF>(dc, &DcObject::bkColor, ResolveColour(FindDc(dc), color), CLR_INVALID, EMR_SETBKCOLOR);
}
WINBASEAPI COLORREF WINAPI GetBkColor(HDC dc) { return ReadState<COLORREF>(dc, &DcObject::bkColor, CLR_INVALID); }
WINBASEAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  Guard guard(TableLock());
  return SwapState<COLORREF>(dc, &DcObject::textColor, ResolveColour(FindDc(dc), color), CLR_INVALID,
                            EMR_SETTEXTCOLOR);
}
WINBASEAPI COLORREF WINAPI GetTextColor(HDC dc) { return ReadState<COLORREF>(dc, &DcObject::textColor, CLR_INVALID); }

WINBASEAPI int WINAPI SetBkMode(HDC dc, int mode) {
  // Checked before the context is looked up, so a bad mode changes nothing and is reported even
  // for a bad handle.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::bkMode, mode, 0, EMR_SETBKMODE);
}
WINBASEAPI int WINAPI GetBkMode(HDC dc) { return ReadState<int>(dc, &DcObject::bkMode, 0); }

WINBASEAPI int WINAPI SetROP2(HDC dc, int rop) {
  // The codes run from 1 to 16 and Rop2 uses the code less one as a 4-bit truth table: R2_COPYPEN,
  // 13, gives binary 1100, the pen bits alone.
  if (rop < R2_BLACK || rop > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::rop2, rop, 0, EMR_SETROP2);
}
WINBASEAPI int WINAPI GetROP2(HDC dc) { return ReadState<int>(dc, &DcObject::rop2, 0); }

WINBASEAPI int WINAPI SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::polyFillMode, mode, 0, EMR_SETPOLYFILLMODE);
}
WINBASEAPI int WINAPI GetPolyFillMode(HDC dc) { return ReadState<int>(dc, &DcObject::polyFillMode, 0); }

WINBASEAPI int WINAPI SetStretchBltMode(HDC dc, int mode) {
  // The four modes have consecutive values, so a range test covers them.
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return SwapState<int>(dc, &DcObject::stretchMode, mode, 0, EMR_SETSTRETCHBLTMODE);
}
WINBASEAPI int WINAPI GetStretchBltMode(HDC dc) { return ReadState<int>(dc, &DcObject::stretchMode, 0); }

WINBASEAPI BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  // Copied out before the origin is overwritten; the caller may pass null when it does not want
  // it.
  if (previous != nullptr) *previous = context->brushOrg;
  // Brush fills copy the origin when they are made, so this affects only those made afterwards.
  context->brushOrg = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetBrushOrgEx(HDC dc, LPPOINT origin) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr || origin == nullptr) return FALSE;
  *origin = context->brushOrg;
  return TRUE;
}

// The colour actually set (the nearest the surface holds), or CLR_INVALID outside the clip.
WINBASEAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return CLR_INVALID;
  // Converts x and y in place; the clip test and the pixel access below both need device
  // coordinates.
  LogicalToDevice(context, x, y);
  // Put does no range check, so this test is what keeps the write within the pixels.
  if (!raster.Inside(x, y)) return CLR_INVALID;
  uint32_t value = raster.FromColour(ResolveColour(context, color));
  raster.Put(x, y, value);
  // Converted back from the stored value, so the caller sees the loss: at 16 bits RGB(255, 128, 0)
  // is returned as RGB(255, 132, 0).
  return raster.ToColour(value);
}

WINBASEAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  Raster raster;
  if (context == nullptr || !RasterOf(context, raster)) return CLR_INVALID;
  LogicalToDevice(context, x, y);
  if (!raster.Inside(x, y)) return CLR_INVALID;
  uint32_t value;
  // On a page kept as drawings one pixel can be worked out without giving the whole page a
  // picture. When PagePixel declines, Get below makes that picture first.
  if (Drawings(raster) && PagePixel(raster, x, y, value)) return raster.ToColour(value);
  return raster.ToColour(raster.Get(x, y));
}

WINBASEAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return FALSE;
  if (previous != nullptr) *previous = context->position;
  // EmfMoveTo handles the move for a metafile context and supplies the result; the assignment
  // below is not reached.
  if (context->emf) return EmfMoveTo(context, x, y);
  // Kept in logical coordinates, just as given, and not converted to device pixels here.
  context->position = POINT{x, y};
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr || position == nullptr) return FALSE;
  *position = context->position;
  return TRUE;
}
