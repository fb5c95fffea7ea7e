// The picture record: owned and borrowed packed DIBs (borrowed ones counted, so the block
// outlives whichever record lets it go first), copies with the full colour table, header
// queries and zoom arithmetic, drawing at a zoom with cropping, palettes, and conversions
// between the record and device-dependent bitmaps.
#include <algorithm>
#include <cstring>
#include <map>
#include "bitmapint.h"
#include "coresvc/bitmap.h"
#include "coresvc/fastmem.h"
#include "win32/gdisurface.h"

namespace coresvc::bmp {

// Keeps a picture as one movable global block holding header, colour table and pixel rows, reached
// through a record that either owns the block or borrows it. A record starts blank through
// Bitmap_init, gains a block from a copy, a packed DIB or a device bitmap, and gives it up through
// Bitmap_unbind. Cloning can share a block, and a table keyed by the block's handle then decides
// which release frees it. Queries, drawing and conversion to a device bitmap lock the block, find
// the rows past the table and unlock it again. The size helpers at the top fix the layout that the
// rest relies on.
DWORD FullCount(int bits) { return bits <= 15 ? DWORD(1) << bits : 0; }

// A biClrUsed of 0 stands for the depth's full count: an 8-bit header with 0 gives 256 entries, a
// 24-bit one gives none. A nonzero biClrUsed counts at 24 bits too, so the rows start after that
// table.
DWORD TableLength(const BITMAPINFOHEADER* h) { return h->biClrUsed ? h->biClrUsed : FullCount(h->biBitCount); }

// Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// units, so 12 bytes. The product is taken in 64 bits so that it cannot wrap before the division.
DWORD RowBytes(LONG width, int bits) { return DWORD((uint64_t(DWORD(width)) * DWORD(bits) + 31) / 32 * 4); }

// Size 0 yields null, which Bitmap_dupDIB uses to refuse a copy. The size comes in as 64 bits so
// that callers' sums reach the limit test without wrapping. A request for 0x10000 bytes becomes
// 0x10001.
HGLOBAL AllocPacked(UINT flags, uint64_t size) {
  if (size == 0 || size > 0x7FFF0000u) return nullptr;
  // A block whose size has its low 16 bits all zero is made one byte larger.
  if ((size & 0xFFFF) == 0) ++size;
  return GlobalAlloc(flags, SIZE_T(size));
}

// Rounds a device depth up to one a plain DIB is stored in here; 16 and 32 bits both become 24,
// which has no colour table.
int DdbDepth(int planesTimesBits) {
  if (planesTimesBits <= 1) return 1;
  if (planesTimesBits <= 4) return 4;
  if (planesTimesBits <= 8) return 8;
  return 24;
}

// The reference counts of borrowed blocks: how many borrowers hold a block, and whether its
// owner has let it go.
struct Lending {
  // Counts the records with borrowed set that point at the block; the owner is not included.
  int borrowers = 0;
  bool ownerGone = false;
};
// The map is allocated once and never destroyed, so records released during static destruction can
// still reach it.
std::map<HGLOBAL, Lending>& Lent() {
  static auto* lent = new std::map<HGLOBAL, Lending>;
  return *lent;
}

}  // namespace coresvc::bmp

using namespace coresvc::bmp;

SRVAPI BitmapRec* Bitmap_new(void) {
  auto* r = static_cast<BitmapRec*>(fastmalloc(sizeof(BitmapRec)));
  Bitmap_init(r);
  return r;
}

// Overwrites the fields without releasing anything, so it suits raw memory or a record whose block
// is already dealt with. A record that still holds a block goes through Bitmap_unbind instead.
SRVAPI void Bitmap_init(BitmapRec* r) {
  if (!r) return;
  r->kind = -1;
  r->borrowed = 0;
  r->dib = nullptr;
}

// The block is freed by whichever holder leaves last. If A owns it and B borrows it, A leaving
// first sets ownerGone and keeps the block, and B then brings the count to 0 and frees it. If B
// leaves first, its entry is erased, and A later finds none and frees the block itself.
SRVAPI BitmapRec* Bitmap_unbind(BitmapRec* r) {
  if (!r || r->kind == -1) return r;
  if (r->dib) {
    auto& lent = Lent();
    auto found = lent.find(r->dib);
    if (r->borrowed) {
      if (found != lent.end() && --found->second.borrowers <= 0) {
        if (found->second.ownerGone) GlobalFree(r->dib);
        lent.erase(found);
      }
    } else if (found != lent.end() && found->second.borrowers > 0) {
      found->second.ownerGone = true;  // the last borrower frees it
    } else {
      if (found != lent.end()) lent.erase(found);
      GlobalFree(r->dib);
    }
  }
  // Blanking the record makes a second unbind do nothing.
  Bitmap_init(r);
  return r;
}

SRVAPI void Bitmap_free(BitmapRec* r) {
  if (!r) return;
  Bitmap_unbind(r);
  fastfree(r);
}

SRVAPI int Bitmap_blank(const BitmapRec* r) { return !r || r->kind == -1 ? 1 : 0; }

// Returns a new block that the caller owns, or null; the source is only read. The flags go to
// GlobalAlloc for the copy.
SRVAPI HGLOBAL Bitmap_dupDIB(HGLOBAL dib, UINT flags) {
  if (!dib) return nullptr;
  SIZE_T have = GlobalSize(dib);
  auto* src = static_cast<const BYTE*>(GlobalLock(dib));
  if (!src) return nullptr;
  if (have < sizeof(BITMAPINFOHEADER)) {
    GlobalUnlock(dib);
    return nullptr;
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, src, sizeof(h));
  DWORD full = FullCount(h.biBitCount);
  HGLOBAL copy = nullptr;
  bool plain = h.biSize == sizeof(BITMAPINFOHEADER) && h.biCompression != BI_BITFIELDS;
  // With 8 bits, 16 colours used and 1000 image bytes, the source rows start at 40 + 64 = 104. The
  // copy takes 40 + 1024 + 1000 = 2064 bytes and its rows start at 1064.
  if (plain && h.biClrUsed != 0 && h.biClrUsed < full) {
    // Widen the table to the full count: the missing entries are zero.
    uint64_t rowsAt = 40 + 4 * uint64_t(h.biClrUsed);
    uint64_t size = 40 + 4 * uint64_t(full) + h.biSizeImage;
    // The source block must really hold the table and rows its header claims, otherwise the copy
    // stays null and nothing is read past its end.
    if (rowsAt + h.biSizeImage <= have && (copy = AllocPacked(flags, size))) {
      if (auto* out = static_cast<BYTE*>(GlobalLock(copy))) {
        std::memset(out, 0, SIZE_T(size));
        std::memcpy(out, src, SIZE_T(rowsAt));
        std::memcpy(out + 40 + 4 * full, src + rowsAt, h.biSizeImage);
        auto* oh = reinterpret_cast<BITMAPINFOHEADER*>(out);
        // Zero now means the full table, which matches where the rows were just placed; the old
        // count would make TableLength point into the table.
        oh->biClrUsed = 0;
        oh->biClrImportant = 0;
        GlobalUnlock(copy);
      } else {
        GlobalFree(copy);
        copy = nullptr;
      }
    }
  } else {
    // The table is whole already, or longer than the depth's count (or the header is not
    // the 40-byte one): the whole picture is copied as it stands.
    uint64_t size = plain && h.biClrUsed <= full ? 40 + 4 * uint64_t(full) + h.biSizeImage : uint64_t(have);
    if (size > have) size = 0;  // a block shorter than its header says: no copy
    if ((copy = AllocPacked(flags, size))) {
      if (auto* out = static_cast<BYTE*>(GlobalLock(copy))) {
        std::memcpy(out, src, SIZE_T(size));
        GlobalUnlock(copy);
      } else {
        GlobalFree(copy);
        copy = nullptr;
      }
    }
  }
  GlobalUnlock(dib);
  return copy;
}

// A private copy gives d its own block; otherwise d shares the block of s and is counted as a
// borrower. A blank s leaves d blank and still returns 1. Releasing d first is sound even if d
// owns the block that s borrows, since the count of s keeps the block alive.
SRVAPI int Bitmap_clone(BitmapRec* d, const BitmapRec* s, int privateCopy, UINT flags) {
  if (!d || !s) return 0;
  if (d == s) return 1;
  Bitmap_unbind(d);
  if (s->kind == -1 || !s->dib) return 1;
  if (privateCopy) {
    d->kind = s->kind;
    d->borrowed = 0;
    d->dib = Bitmap_dupDIB(s->dib, flags);
    if (!d->dib) {
      Bitmap_init(d);
      return 0;
    }
    return 1;
  }
  *d = *s;
  // The struct copy brought over the flag of s, which is 0 for an owner. Without this line two
  // records would each free the block as owner.
  d->borrowed = 1;
  // Indexing the map creates an entry with 0 borrowers on the first loan, so the count starts at
  // 1. A borrower may be cloned in turn, as the count belongs to the block and not to a record.
  ++Lent()[s->dib].borrowers;
  return 1;
}

// The record gets its own copy and the caller keeps dib. If the copy fails, the record is left
// blank, since its old picture was released first.
SRVAPI int Bitmap_fromDIB(BitmapRec* r, HGLOBAL dib) {
  if (!r) return 0;
  Bitmap_unbind(r);
  r->dib = Bitmap_dupDIB(dib, GMEM_MOVEABLE);
  if (!r->dib) return 0;
  r->kind = 0;
  return 1;
}

SRVAPI int Bitmap_fromPacked(BitmapRec* r, const void* data, size_t size) {
  if (!r || !data) return 0;
  // The new block is made before the old one is released, so bad data leaves the record's present
  // picture in place.
  HGLOBAL dib = PackedBlock(data, size);
  if (!dib) return 0;
  Bitmap_unbind(r);
  r->dib = dib;
  r->kind = 0;
  return 1;
}

namespace coresvc::bmp {

// A checked copy of a packed DIB from outside, within the sizes a picture holds.
HGLOBAL PackedBlock(const void* data, size_t size) {
  vrplat::gdi::PackedDib layout;
  if (!vrplat::gdi::ReadPackedDib(data, size, &layout)) return nullptr;
  const BITMAPINFOHEADER& h = layout.header;
  // Height may be negative, for rows stored top down, so it is bounded on both sides.
  if (h.biWidth > kMaxSide || h.biHeight > kMaxSide || h.biHeight < -kMaxSide) return nullptr;
  HGLOBAL g = AllocPacked(GMEM_MOVEABLE, layout.totalBytes);
  if (!g) return nullptr;
  void* p = GlobalLock(g);
  if (!p) {
    GlobalFree(g);
    return nullptr;
  }
  std::memcpy(p, data, layout.totalBytes);
  GlobalUnlock(g);
  return g;
}

}  // namespace coresvc::bmp

// A non-null result must be paired with Bitmap_unlock, and the pointer holds good only until then.
// Global locks are counted, so a caller may hold one while calling a query that locks again.
SRVAPI const BITMAPINFOHEADER* Bitmap_lock(const BitmapRec* r) {
  if (!r || r->kind != 0 || !r->dib) return nullptr;
  return static_cast<const BITMAPINFOHEADER*>(GlobalLock(r->dib));
}

SRVAPI void Bitmap_unlock(const BitmapRec* r) {
  if (r && r->kind == 0 && r->dib) GlobalUnlock(r->dib);
}

// For uncompressed pictures the image size is worked out from the sides, because biSizeImage may
// be 0 there; run-length data has to rely on the field. A 10 by 10 picture at 8 bits takes 40 +
// 1024 + 12 * 10 = 1184 bytes.
SRVAPI DWORD Bitmap_packedSize(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  // Three colour masks follow a 40-byte header; headers of 52 bytes and more contain them already.
  DWORD masks = h->biCompression == BI_BITFIELDS && h->biSize < 52 ? 3 : 0;
  DWORD colours = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? DWORD(1) << h->biBitCount : 0);
  DWORD image = h->biSizeImage;
  if (h->biCompression == BI_RGB || h->biCompression == BI_BITFIELDS) {
    LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    image = RowBytes(h->biWidth, h->biBitCount) * DWORD(height);
  }
  return h->biSize + (masks + colours) * 4 + image;
}

namespace {

// The value is copied out before the unlock, and a blank record reads as 0. Callers name T
// explicitly, which lets their lambdas convert to the function pointer.
template <class T>
T HeaderField(const BitmapRec* r, T (*field)(const BITMAPINFOHEADER&)) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h) return 0;
  T v = field(*h);
  Bitmap_unlock(r);
  return v;
}

}  // namespace

SRVAPI LONG Bitmap_width(const BitmapRec* r) {
  return HeaderField<LONG>(r, [](const BITMAPINFOHEADER& h) { return h.biWidth; });
}
SRVAPI LONG Bitmap_height(const BitmapRec* r) {
  return HeaderField<LONG>(r, [](const BITMAPINFOHEADER& h) { return h.biHeight; });
}
SRVAPI WORD Bitmap_planes(const BitmapRec* r) {
  return HeaderField<WORD>(r, [](const BITMAPINFOHEADER& h) { return h.biPlanes; });
}
// This is the header's own length, not that of the picture; Bitmap_packedSize gives the latter.
SRVAPI DWORD Bitmap_size(const BitmapRec* r) {
  return HeaderField<DWORD>(r, [](const BITMAPINFOHEADER& h) { return h.biSize; });
}
SRVAPI DWORD Bitmap_Imagesize(const BitmapRec* r) {
  return HeaderField<DWORD>(r, [](const BITMAPINFOHEADER& h) { return h.biSizeImage; });
}

// Zooms are percentages, with the height in the high word and the width in the low one. A 200 by
// 100 picture at 50 and 150 gives 100 by 150, or 0x00960064. Each side keeps its low 16 bits.
SRVAPI DWORD Bitmap_dimensions(const BitmapRec* r, int xZoom, int yZoom) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h) return 0;
  LONG w = LONG(int64_t(h->biWidth) * xZoom / 100);
  LONG ht = LONG(int64_t(h->biHeight) * yZoom / 100);
  Bitmap_unlock(r);
  return DWORD(WORD(ht)) << 16 | WORD(w);
}

// Takes the smaller of the two percentages, rounded down: a 400 by 200 picture in a 100 by 100
// space gives min(25, 50) = 25.
SRVAPI int Bitmap_bestFit(const BitmapRec* r, int width, int height) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h) return 0;
  LONG bw = h->biWidth, bh = h->biHeight;
  Bitmap_unlock(r);
  if (bw == 0 || bh == 0) return 100;
  return int(std::min(int64_t(width) * 100 / bw, int64_t(height) * 100 / bh));
}

// Null also means that the picture has no table, as at 24 bits, so callers treat it as nothing to
// select. The header must have its table right behind it, and the caller deletes the palette.
SRVAPI HPALETTE Bitmap_makePalette(const BITMAPINFOHEADER* h) {
  if (!h) return nullptr;
  DWORD n = TableLength(h);
  if (n == 0 || n > 256) return nullptr;
  auto* log = static_cast<LOGPALETTE*>(fastmalloc(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY)));
  if (!log) return nullptr;
  log->palVersion = 0x300;
  log->palNumEntries = WORD(n);
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(h) + h->biSize);
  for (DWORD i = 0; i < n; ++i) {
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the fields are copied by name and
    // not as a block.
    log->palPalEntry[i].peRed = table[i].rgbRed;
    log->palPalEntry[i].peGreen = table[i].rgbGreen;
    log->palPalEntry[i].peBlue = table[i].rgbBlue;
    log->palPalEntry[i].peFlags = 0;
  }
  HPALETTE palette = CreatePalette(log);
  fastfree(log);
  return palette;
}

namespace {

bool PaletteDevice(HDC dc) { return (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0; }

}  // namespace

SRVAPI UINT Bitmap_palette(const BitmapRec* r, HDC dc) {
  if (!dc || !PaletteDevice(dc)) return 0;
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h) return 0;
  HPALETTE palette = Bitmap_makePalette(h);
  Bitmap_unlock(r);
  if (!palette) return 0;
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  UINT n = RealizePalette(dc);
  // The old palette goes back before the delete, so the device context is not left holding a dead
  // handle.
  SelectPalette(dc, old, FALSE);
  DeleteObject(palette);
  return n;
}

// The offset places the zoomed picture inside the box, and a negative one scrolls its left or top
// part out of view. A blank record, or a picture lying wholly outside the box, draws nothing and
// still returns 1.
SRVAPI int Bitmap_draw(const BitmapRec* r, HDC dc, const RECT* box, POINT offset, int xZoom, int yZoom, DWORD rop) {
  if (!r) return 0;
  if (r->kind == -1) return 1;
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h || !box) {
    Bitmap_unlock(r);
    return 0;
  }
  const BYTE* rows = reinterpret_cast<const BYTE*>(h) + h->biSize + 4 * TableLength(h);
  LONG W = box->right - box->left, H = box->bottom - box->top;
  DWORD dims = Bitmap_dimensions(r, xZoom, yZoom);
  LONG zw = SHORT(LOWORD(dims)), zh = SHORT(HIWORD(dims));
  // Works on one axis in zoomed pixels. With offset -20, zoomed size 200 and room 100, it skips
  // 20, starts at 0 and shows min(180, 100) = 100. An offset of 120 in the same room gives -20,
  // which the test below rejects.
  auto axis = [](LONG off, LONG zoomed, LONG room, LONG& skip, LONG& at, LONG& visible) {
    if (off < 0) {
      skip = -off;
      at = 0;
      visible = std::min(zoomed - skip, room);
    } else {
      skip = 0;
      at = off;
      visible = std::min(zoomed, room - off);
    }
  };
  LONG skipX, atX, w, skipY, atY, hh;
  axis(offset.x, zw, W, skipX, atX, w);
  axis(offset.y, zh, H, skipY, atY, hh);
  if (w > 0 && hh > 0) {
    // Converts the visible part back to source pixels: if those 200 zoomed pixels come from 100, a
    // skip of 20 becomes 10 and a width of 100 becomes 50.
    LONG sx = zw ? LONG(int64_t(skipX) * h->biWidth / zw) : 0;
    LONG sw = zw ? LONG(int64_t(w) * h->biWidth / zw) : 0;
    LONG sy = zh ? LONG(int64_t(skipY) * h->biHeight / zh) : 0;
    LONG sh = zh ? LONG(int64_t(hh) * h->biHeight / zh) : 0;
    HPALETTE palette = nullptr, old = nullptr;
    if (PaletteDevice(dc) && (palette = Bitmap_makePalette(h))) {
      old = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
    // The source y is measured from the bottom row. For a height of 100 at 100 percent, skipping
    // 10 rows and showing 30 starts at 100 - 10 - 30 = 60.
    StretchDIBits(dc, box->left + atX, box->top + atY, w, hh, sx, h->biHeight - sy - sh, sw, sh, rows,
                  reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS, rop);
    if (palette) {
      SelectPalette(dc, old, FALSE);
      DeleteObject(palette);
    }
  }
  Bitmap_unlock(r);
  return 1;
}

// On success the caller owns what it asked for, and an object whose pointer is null is deleted
// here. On failure neither output is written.
SRVAPI int Bitmap_toDDB(const BitmapRec* r, HBITMAP* bitmap, HPALETTE* palette, HDC dc) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h) return 0;
  HPALETTE made = Bitmap_makePalette(h);
  HDC use = dc ? dc : GetDC(nullptr);
  HPALETTE old = nullptr;
  if (made && PaletteDevice(use)) {
    old = SelectPalette(use, made, FALSE);
    RealizePalette(use);
  }
  const BYTE* rows = reinterpret_cast<const BYTE*>(h) + h->biSize + 4 * TableLength(h);
  HBITMAP ddb = CreateDIBitmap(use, h, CBM_INIT, rows, reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS);
  if (old) SelectPalette(use, old, FALSE);
  if (!dc) ReleaseDC(nullptr, use);
  Bitmap_unlock(r);
  if (!ddb) {
    if (made) DeleteObject(made);
    return 0;
  }
  if (palette)
    *palette = made;
  else if (made)
    DeleteObject(made);
  if (bitmap)
    *bitmap = ddb;
  else
    DeleteObject(ddb);
  return 1;
}

// The old picture is released at the start, so a failure leaves the record blank. A 5 by 2 bitmap
// at 16 bits becomes 24-bit with rows of 16 bytes, so its block has 40 + 32 = 72 bytes.
SRVAPI int Bitmap_fromDDB(BitmapRec* r, HBITMAP bitmap, HPALETTE palette, HDC dc) {
  if (!r) return 0;
  Bitmap_unbind(r);
  BITMAP b{};
  if (!bitmap || !GetObjectA(bitmap, sizeof(b), &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return 0;
  int depth = DdbDepth(b.bmPlanes * b.bmBitsPixel);
  DWORD full = FullCount(depth);
  uint64_t image = uint64_t(RowBytes(b.bmWidth, depth)) * DWORD(b.bmHeight);
  HGLOBAL block = AllocPacked(GMEM_MOVEABLE, 40 + 4 * uint64_t(full) + image);
  if (!block) return 0;
  r->dib = block;
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  if (!h) {
    GlobalFree(block);
    r->dib = nullptr;
    return 0;
  }
  *h = BITMAPINFOHEADER{};
  h->biSize = 40;
  h->biWidth = b.bmWidth;
  h->biHeight = b.bmHeight;
  h->biPlanes = 1;
  h->biBitCount = WORD(depth);
  h->biCompression = BI_RGB;
  h->biSizeImage = DWORD(image);
  HDC use = dc ? dc : GetDC(nullptr);
  HPALETTE old = nullptr;
  if (palette && PaletteDevice(use)) {
    old = SelectPalette(use, palette, FALSE);
    RealizePalette(use);
  }
  // The header leaves biClrUsed at 0, so GetDIBits fills a full colour table after it; the rows
  // therefore go past that full count.
  int lines = GetDIBits(use, bitmap, 0, UINT(b.bmHeight), reinterpret_cast<BYTE*>(h) + 40 + 4 * full,
                        reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS);
  if (old) SelectPalette(use, old, FALSE);
  if (!dc) ReleaseDC(nullptr, use);
  GlobalUnlock(block);
  if (lines == 0) {
    GlobalFree(block);
    // The block is already freed, so the record is just blanked. Until kind becomes 0 below,
    // Bitmap_unbind would take it for blank.
    Bitmap_init(r);
    return 0;
  }
  r->kind = 0;
  return 1;
}

// Gives the byte count for the layout that Bitmap_EasyDIB_fromDDB writes, with the same extra byte
// as AllocPacked. A 100 by 50 bitmap at 8 bits needs 40 + 1024 + 5000 = 6064.
SRVAPI DWORD Bitmap_GetDDBEquivalentDIBSize(HBITMAP bitmap) {
  BITMAP b{};
  if (!bitmap || !GetObjectA(bitmap, sizeof(b), &b)) return 0;
  int depth = DdbDepth(b.bmPlanes * b.bmBitsPixel);
  DWORD size = 40 + WORD(4 * FullCount(depth)) + RowBytes(b.bmWidth, depth) * DWORD(b.bmHeight);
  if ((size & 0xFFFF) == 0) ++size;
  return size;
}

// No buffer length is passed, so destination must have room for Bitmap_GetDDBEquivalentDIBSize
// bytes. Returns the number of rows copied, 0 on failure.
SRVAPI int Bitmap_EasyDIB_fromDDB(HBITMAP bitmap, void* destination) {
  BITMAP b{};
  if (!bitmap || !destination || !GetObjectA(bitmap, sizeof(b), &b)) return 0;
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  int depth = DdbDepth(b.bmPlanes * b.bmBitsPixel);
  auto* h = static_cast<BITMAPINFOHEADER*>(destination);
  *h = BITMAPINFOHEADER{};
  h->biSize = 40;
  h->biWidth = b.bmWidth;
  h->biHeight = b.bmHeight;
  h->biPlanes = 1;
  h->biBitCount = WORD(depth);
  h->biSizeImage = RowBytes(b.bmWidth, depth) * DWORD(b.bmHeight);
  int lines =
      GetDIBits(screen, bitmap, 0, UINT(b.bmHeight), static_cast<BYTE*>(destination) + 40 + 4 * FullCount(depth),
                reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return lines;
}

SRVAPI HBITMAP Bitmap_DDB_from_PackedDIB(const BITMAPINFOHEADER* h) {
  if (!h) return nullptr;
  HDC screen = GetDC(nullptr);
  // A bitmap's height must be positive, so the sign that marks top-down rows is dropped here;
  // SetDIBits still sees it in the header.
  HBITMAP ddb = CreateCompatibleBitmap(screen, h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight);
  const BYTE* rows = reinterpret_cast<const BYTE*>(h) + h->biSize + 4 * TableLength(h);
  if (ddb && SetDIBits(screen, ddb, 0, UINT(h->biHeight < 0 ? -h->biHeight : h->biHeight), rows,
                       reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS) == 0) {
    DeleteObject(ddb);
    ddb = nullptr;
  }
  ReleaseDC(nullptr, screen);
  return ddb;
}

// The copy takes the screen's format, which may differ from the source's, and belongs to the
// caller. The source must not be selected into another device context, or it cannot be selected
// here.
SRVAPI HBITMAP Bitmap_Clone(HBITMAP bitmap) {
  BITMAP b{};
  if (!bitmap || !GetObjectA(bitmap, sizeof(b), &b)) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HBITMAP copy = (from && to) ? CreateCompatibleBitmap(screen, b.bmWidth, b.bmHeight) : nullptr;
  if (copy) {
    HGDIOBJ a = SelectObject(from, bitmap), c = SelectObject(to, copy);
    BOOL ok = BitBlt(to, 0, 0, b.bmWidth, b.bmHeight, from, 0, 0, SRCCOPY);
    // Both bitmaps are taken out of the memory contexts first, since a bitmap cannot be deleted
    // while selected.
    SelectObject(from, a);
    SelectObject(to, c);
    if (!ok) {
      DeleteObject(copy);
      copy = nullptr;
    }
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return copy;
}
