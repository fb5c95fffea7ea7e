// Pixel access for the drawing code: a view over a bitmap's or a window surface's pixels
// in native values (colour-table indexes up to 8 bits, 5-5-5 at 16 bits, 0x00RRGGBB above),
// with the conversions between native values and colours. Drawing layer only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "gdiobj.h"
#include "region.h"

namespace vrgdi {

struct Raster {
  BYTE* bits = nullptr;         // bitmap rows (null for a surface)
  uint32_t* surface = nullptr;  // surface pixel (0,0) of the whole surface
  int width = 0;                // pixels of the bitmap or of the whole surface
  int height = 0;
  int stride = 0;  // bytes per row (bitmap) or pixels per row (surface)
  int bpp = 32;
  bool topDown = true;
  bool dib = false;  // colours of 1-bit pixels come from the table, not the context
  const RGBQUAD* colours = nullptr;
  int colourCount = 0;
  int originX = 0;  // context point (0,0) within the pixels
  int originY = 0;
  RECT clip{0, 0, 0, 0};  // drawable part in context coordinates (its box)
  // The drawable part when it is not one rectangle: the clip and visible regions of the
  // context within `clip` (null: all of `clip`).
  std::shared_ptr<const Rects> region;
  // A printer's page kept as its drawings: its job, and no pixels until something needs
  // them (see Drawings).
  PrintJob* page = nullptr;

  // The per-pixel clip test (device coordinates of the context).
  bool Inside(int x, int y) const {
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom &&
           (!region || RegionContains(*region, x, y));
  }
  // Native value of a pixel given in context coordinates that lie inside the clip.
  uint32_t Get(int x, int y) const;
  void Put(int x, int y, uint32_t value);
  uint32_t Mask() const { return bpp >= 24 ? 0x00FFFFFFu : (1u << bpp) - 1u; }
  // A 32-bit bitmap's whole pixel, its fourth (alpha) byte with it: what a copy between two
  // such bitmaps moves. Bitmaps of 32 bits only (not surfaces).
  bool WholeWords() const { return bpp == 32 && bits != nullptr; }
  // Where such a pixel is; the pixels to its right on its row follow it.
  BYTE* WordAt(int x, int y) const {
    return bits + size_t(topDown ? y + originY : height - 1 - (y + originY)) * size_t(stride) + size_t(x + originX) * 4;
  }
  uint32_t GetWord(int x, int y) const {
    uint32_t word;
    std::memcpy(&word, WordAt(x, y), 4);
    return word;
  }
  void PutWord(int x, int y, uint32_t word) { std::memcpy(WordAt(x, y), &word, 4); }
  uint32_t FromColour(COLORREF colour) const;
  COLORREF ToColour(uint32_t value) const;
  // The value a pen, brush or pattern colour draws with, the context's background colour
  // being `bk`. On 1-bit pixels a colour that is one of the two table colours draws that
  // one; any other colour draws the one the background colour is not nearest to, so that
  // what is not background shows. Other depths: FromColour.
  uint32_t InkValue(COLORREF colour, COLORREF bk) const;
};

// A printer's page is kept as what is drawn on it for as long as each drawing is a fill or
// a picture that does not depend on the pixels beneath (printer.cpp). Drawings(raster): the
// raster is such a page, with no pixels; the primitives then record what they would draw.
// Pixels(raster): the page gets its picture, the drawings so far painted in, and the raster
// draws on it for the rest of the call; every access to pixels does this first.
inline bool Drawings(const Raster& raster) { return raster.page != nullptr && raster.bits == nullptr; }
void Pixels(const Raster& raster);
// Once the call that needed them has drawn: the page back to its drawings, what the call
// changed a picture over them. Each new raster of the page and the page's end do this first.
void Settle(PrintJob& job);
// One pixel of such a page, painted from its drawings alone (false: the page is to become its
// picture instead, for tests' reference pages).
bool PagePixel(const Raster& page, int x, int y, uint32_t& value);
// Whether a binary or ternary raster operation gives the same result over any destination.
inline bool IgnoresDestination2(int rop2) {
  int index = (rop2 - 1) & 15;
  return (index & 5) == ((index >> 1) & 5);
}
inline bool IgnoresDestination3(BYTE code) { return (code & 0x55) == ((code >> 1) & 0x55); }
// The text just added to the page's texts, its glyphs within `box`: it lies over all drawn
// so far until a drawing over it comes.
void PlaceText(PrintJob& job, const RECT& box);
// Records the box, through the raster's clip, filled with a native value.
void RecordFill(const Raster& raster, int left, int top, int right, int bottom, uint32_t value);
// Records a picture of `width` x `height` pixels (0x00RRGGBB, rows top down) stretched over
// `box`, through the raster's clip, combining pixels as `stretchMode` does where it shrinks.
// The pixels are taken (left empty) unless they equal the last picture recorded, which the
// drawing then shares.
void RecordPicture(const Raster& raster, const RECT& box, std::vector<uint32_t>& pixels, int width, int height,
                   int stretchMode);
// Records what `draw` draws within `box` as a picture of the box, the pixels it leaves alone
// left out; `draw` gets a raster over that picture with the page raster's clip.
template <class Draw>
void RecordDrawn(const Raster& raster, RECT box, Draw draw);

// A raster over a bitmap's pixels.
Raster RasterOf(BitmapImage& image);
// The raster a context draws into, clipped by its clip and visible regions unless
// `clipped` is false; false (with the last error set) when it has none.
bool RasterOf(DcObject* dc, Raster& raster, bool clipped = true);
// The drawable box `drawable` (device pixels) within the context's clip and visible regions,
// kept with the context until the box or a region changes.
const Rects& ClipAreaOf(DcObject* dc, const RECT& drawable);
// A colour as red, green and blue: PALETTEINDEX colours through the context's palette,
// PALETTERGB ones as their colour; DIBINDEX ones stay as they are, for Raster::FromColour.
COLORREF ResolveColour(const DcObject* dc, COLORREF colour);
// The standard colour table of a device-dependent bitmap of 1, 4 or 8 bits.
const RGBQUAD* DefaultColours(int bpp, int& count);

// The ternary raster operation `code` (bits 16..23 of a ROP3) on pattern, source and
// destination bits; the binary one (R2_*) on pen and destination bits.
inline uint32_t Rop3(BYTE code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int i = 0; i < 8; ++i) {
    if ((code >> i) & 1) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result;
}
inline uint32_t Rop2(int code, uint32_t p, uint32_t d) {
  int index = (code - 1) & 15;
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    if ((index >> i) & 1) result |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  }
  return result;
}

// A list of values kept in place up to the size of a hatch (8 by 8), on the heap above: a
// solid or hatched brush is made for every fill without an allocation.
template <class T>
class BrushValues {
 public:
  void assign(size_t n, T value) {
    resize(n);
    std::fill(data(), data() + n, value);
  }
  void resize(size_t n) {
    if (n > kInPlace) heap_.resize(n);
    size_ = n;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return size_ > kInPlace ? heap_.data() : inPlace_; }
  const T* data() const { return size_ > kInPlace ? heap_.data() : inPlace_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }

 private:
  static constexpr size_t kInPlace = 64;
  size_t size_ = 0;
  T inPlace_[kInPlace] = {};
  std::vector<T> heap_;
};

// The brush of a context as native values of its raster, with the brush origin applied.
struct BrushFill {
  bool none = true;
  int w = 1;
  int h = 1;
  BrushValues<uint32_t> values;  // w*h native values
  BrushValues<BYTE> skip;        // 1: leave the pixel alone (transparent hatch gaps)
  int orgX = 0;
  int orgY = 0;
  bool At(int x, int y, uint32_t& value) const;
};
bool MakeBrushFill(DcObject* dc, HGDIOBJ brush, const Raster& raster, BrushFill& fill);

// Records what `draw` draws within `box` over what the page's drawings show there, as a
// picture of the box that replaces it: for drawing that depends on the pixels beneath. The
// picture has up to `maxScale` pixels each way for a pixel of the page's picture (fewer when
// it would be too large); `draw` gets a raster over it and the scale, and draws in its pixels
// (the page's coordinates times the scale). False (nothing drawn) when even the page's own
// resolution makes too large a picture: the caller then draws on the page's pixels.
template <class Draw>
bool RecordOver(const Raster& raster, RECT box, int maxScale, Draw draw);
// A page's device pixels to one of its picture's, each way: the scale of a picture of a box
// at the device's resolution.
int DeviceScale(const Raster& page);
// The picture of `box` (within the raster's clip) with the page's drawings painted in, at
// `scale` (lowered where needed), and a raster over it; then that picture recorded.
bool BeginOver(const Raster& page, RECT& box, int& scale, BitmapImage& image, Raster& part);
void EndOver(const Raster& page, const RECT& box, int scale, const BitmapImage& image);

// The picture of a box of a page kept as drawings: set up (two fillings, to tell drawn
// pixels from those left alone) and recorded.
// A picture of what a drawing draws in `box`, at `scale` pixels each way for a page pixel (at
// most that, within the document's budget for pictures finer than the page's). The raster a
// drawing gets works in those pixels.
struct DrawnBox {
  DrawnBox(const Raster& page, const RECT& box, int scale = 1);
  int Scale() const { return scale_; }
  Raster Begin(uint32_t fill);  // a raster over the box's picture filled with `fill`
  void Keep();                  // after the first drawing: whether a second is needed
  bool NeedsSecond() const { return second_; }
  void Record();

 private:
  const Raster& page_;
  RECT box_;
  int scale_ = 1;
  BitmapImage first_, image_;
  bool second_ = false;
};

// `draw(raster, scale)` draws in the box's picture at `scale` (see DrawnBox); what it leaves
// alone is left out of the picture, a page pixel at a time.
template <class Draw>
void RecordDrawnAt(const Raster& raster, RECT box, int maxScale, Draw draw) {
  box.left = std::max(box.left, raster.clip.left);
  box.top = std::max(box.top, raster.clip.top);
  box.right = std::min(box.right, raster.clip.right);
  box.bottom = std::min(box.bottom, raster.clip.bottom);
  if (box.left >= box.right || box.top >= box.bottom) return;
  DrawnBox drawn(raster, box, maxScale);
  Raster first = drawn.Begin(0);
  draw(first, drawn.Scale());
  drawn.Keep();
  if (drawn.NeedsSecond()) {
    Raster second = drawn.Begin(0xFFFFFFFFu);
    draw(second, drawn.Scale());
  }
  drawn.Record();
}

template <class Draw>
void RecordDrawn(const Raster& raster, RECT box, Draw draw) {
  RecordDrawnAt(raster, box, 1, [&](Raster& part, int) { draw(part); });
}

template <class Draw>
bool RecordOver(const Raster& raster, RECT box, int maxScale, Draw draw) {
  BitmapImage image;
  Raster part;
  int scale = maxScale;
  if (!BeginOver(raster, box, scale, image, part)) return false;
  if (box.left < box.right && box.top < box.bottom) {
    draw(part, scale);
    EndOver(raster, box, scale, image);
  }
  return true;
}

}  // namespace vrgdi
