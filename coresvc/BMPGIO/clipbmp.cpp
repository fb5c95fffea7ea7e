// Pictures on the clipboard (palette, bitmap and DIB formats) and the DDE data block of a
// picture. A paste decodes into a scratch record first, so a failed paste keeps the picture.
#include <cstring>
#include "bitmapint.h"
#include "coresvc/bitmap.h"
#include "vrplat/lebytes.h"

using namespace coresvc::bmp;

SRVAPI int Bitmap_canPaste(HWND owner) {
  if (!OpenClipboard(owner)) return 0;
  int can = IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
  CloseClipboard();
  return can ? 1 : 0;
}

SRVAPI int Bitmap_paste(BitmapRec* r, HWND owner) {
  if (!r || !OpenClipboard(owner)) return 0;
  BitmapRec scratch;
  Bitmap_init(&scratch);
  int done = 0;
  if (HANDLE data = IsClipboardFormatAvailable(CF_DIB) ? GetClipboardData(CF_DIB) : nullptr) {
    // Another program's DIB is checked against its block before it is copied.
    if (const void* p = GlobalLock(data)) {
      HGLOBAL checked = PackedBlock(p, GlobalSize(data));
      GlobalUnlock(data);
      if (checked) {
        done = Bitmap_fromDIB(&scratch, checked);
        GlobalFree(checked);
      }
    }
  }
  if (!done) {
    HANDLE ddb = IsClipboardFormatAvailable(CF_BITMAP) ? GetClipboardData(CF_BITMAP) : nullptr;
    HANDLE palette = IsClipboardFormatAvailable(CF_PALETTE) ? GetClipboardData(CF_PALETTE) : nullptr;
    if (!palette) palette = GetStockObject(DEFAULT_PALETTE);
    if (ddb && palette)
      done = Bitmap_fromDDB(&scratch, static_cast<HBITMAP>(ddb), static_cast<HPALETTE>(palette), nullptr);
  }
  CloseClipboard();
  if (done) {
    Bitmap_unbind(r);
    *r = scratch;
  }
  return done;
}

SRVAPI int Bitmap_copy(const BitmapRec* r, HWND owner, int emptyFirst) {
  if (!r || r->kind == -1 || !r->dib || !OpenClipboard(owner)) return 0;
  if (emptyFirst) EmptyClipboard();
  HBITMAP ddb = nullptr;
  HPALETTE palette = nullptr;
  if (Bitmap_toDDB(r, &ddb, &palette, nullptr)) {
    if (palette && !SetClipboardData(CF_PALETTE, palette)) DeleteObject(palette);
    if (!SetClipboardData(CF_BITMAP, ddb)) DeleteObject(ddb);
  }
  if (HGLOBAL dib = Bitmap_dupDIB(r->dib, GMEM_MOVEABLE)) {
    if (!SetClipboardData(CF_DIB, dib)) GlobalFree(dib);
  }
  CloseClipboard();
  return 1;
}

SRVAPI HGLOBAL Bitmap_dibForClip(const BitmapRec* r) {
  if (!r || r->kind != 0 || !r->dib) return nullptr;
  return Bitmap_dupDIB(r->dib, GMEM_MOVEABLE);
}

// The DDE data record: the flags word (release bit 13 set, the acknowledge request in bit
// 15), the format (DIB), and the 32-bit handle of a shared copy of the picture.
SRVAPI HGLOBAL Bitmap_dibForDDE(const BitmapRec* r, int ackRequest) {
  if (!r || r->kind != 0 || !r->dib) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 9);
  if (!block) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  WORD flags = WORD(0x2000 | (ackRequest ? 0x8000 : 0));
  vrplat::le::Put16(p, flags);
  vrplat::le::Put16(p + 2, CF_DIB);
  HGLOBAL copy = Bitmap_dupDIB(r->dib, GMEM_DDESHARE | GMEM_MOVEABLE);
  vrplat::le::Put32(p + 4, DWORD(HandleToLong(copy)));
  GlobalUnlock(block);
  return block;
}
