// Bitmap records over packed DIBs in global memory: BMP files, the clipboard and conversion from
// device-dependent bitmaps through the drawing services.
#include "kelrun/RTL/bitmaprec.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include "coresvc/ansidrv.h"
#include "vrplat/lebytes.h"
#include "win32/gdisurface.h"

namespace {
// Entries after the header of a record's DIB (checked when it came in): the bit-field masks of
// a 40-byte BI_BITFIELDS header, then the colour table.
DWORD colourCount(const BITMAPINFOHEADER* h) {
  const DWORD masks = h->biCompression == BI_BITFIELDS && h->biSize < 52 ? 3 : 0;
  if (h->biClrUsed) return masks + h->biClrUsed;
  return masks + (h->biBitCount <= 8 ? DWORD(1) << h->biBitCount : 0);
}
DWORD rowBytes(const BITMAPINFOHEADER* h) { return (DWORD(h->biWidth) * h->biBitCount + 31) / 32 * 4; }
// A picture from outside, checked by the drawing layer's reader of packed DIBs, within the
// sizes a Graphic holds (65535 pixels each way).
bool readPacked(const void* data, std::size_t size, vrplat::gdi::PackedDib* layout, bool rowsFollow = true) {
  if (!vrplat::gdi::ReadPackedDib(data, size, layout, rowsFollow)) return false;
  const BITMAPINFOHEADER& h = layout->header;
  return h.biWidth <= 65535 && h.biHeight <= 65535 && h.biHeight >= -65535;
}
HGLOBAL blockOf(const void* data, std::size_t size) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!g) return nullptr;
  void* p = GlobalLock(g);
  if (!p) {
    GlobalFree(g);
    return nullptr;
  }
  std::memcpy(p, data, size);
  GlobalUnlock(g);
  return g;
}
void take(BitmapRecord* r, HGLOBAL dib) {
  if (r->dib && !r->borrowed) GlobalFree(r->dib);
  r->dib = dib;
  r->borrowed = 0;
  r->kind = dib ? 0 : -1;
}
// A packed DIB of the given bytes (checked), as a new global block.
HGLOBAL packedFrom(const void* data, std::size_t size) {
  vrplat::gdi::PackedDib layout;
  if (!readPacked(data, size, &layout)) return nullptr;
  return blockOf(data, layout.totalBytes);
}
std::string lowerExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  const char* fwd = std::strrchr(path, '/');
  if (!dot || (slash && slash > dot) || (fwd && fwd > dot)) return std::string();
  std::string e(dot + 1);
  ansiStrLower(e.data());
  return e;
}

using vrplat::le::Get32;
using vrplat::le::Put16;
using vrplat::le::Put32;

}  // namespace

BitmapRecord* Bitmap_new() {
  auto* r = static_cast<BitmapRecord*>(std::calloc(1, sizeof(BitmapRecord)));
  if (r) r->kind = -1;
  return r;
}

void Bitmap_free(BitmapRecord* r) {
  if (!r) return;
  take(r, nullptr);
  std::free(r);
}

DWORD Bitmap_Imagesize(const BITMAPINFOHEADER* h) {
  if (!h) return 0;
  if (h->biSizeImage && h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) return h->biSizeImage;
  const DWORD height = DWORD(h->biHeight < 0 ? -h->biHeight : h->biHeight);
  return rowBytes(h) * height;
}

DWORD Bitmap_packedSize(const BITMAPINFOHEADER* h) {
  return h->biSize + colourCount(h) * sizeof(RGBQUAD) + Bitmap_Imagesize(h);
}

const BITMAPINFOHEADER* Bitmap_lock(const BitmapRecord* r) {
  if (!r || !r->dib) return nullptr;
  return static_cast<const BITMAPINFOHEADER*>(GlobalLock(r->dib));
}
void Bitmap_unlock(const BitmapRecord* r) {
  if (r && r->dib) GlobalUnlock(r->dib);
}

BitmapRecord* Bitmap_clone(const BitmapRecord* r) {
  BitmapRecord* c = Bitmap_new();
  if (!c || !r || !r->dib) return c;
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  HGLOBAL copy = h ? blockOf(h, Bitmap_packedSize(h)) : nullptr;
  Bitmap_unlock(r);
  if (!copy) {
    Bitmap_free(c);
    return nullptr;
  }
  take(c, copy);
  return c;
}

int Bitmap_readBmpFile(BitmapRecord* r, const char* path) {
  if (!r || !path) return kBitmapBadFile;
  const std::string ext = lowerExtension(path);
  if (ext == "pcx" || ext == "tif" || ext == "gif" || ext == "eps" || ext == "jpg") return kBitmapNotBuilt;
  if (ext != "bmp") return kBitmapUnknownType;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kBitmapBadFile;
  const DWORD size = GetFileSize(file, nullptr);
  std::string bytes;
  bool read = size != INVALID_FILE_SIZE && size >= 14 + sizeof(BITMAPINFOHEADER) && size < 0x7FFFFFFF;
  if (read) {
    bytes.resize(size);
    DWORD got = 0;
    read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  if (!read || bytes[0] != 'B' || bytes[1] != 'M') return kBitmapBadFile;
  // The packed DIB: the header and colours after the file header, the rows from the offset.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  vrplat::gdi::PackedDib layout;
  if (!readPacked(p + 14, size - 14, &layout, false)) return kBitmapBadFile;
  const DWORD head = DWORD(layout.bitsOffset), image = DWORD(layout.imageBytes);
  DWORD offset = Get32(p + 10);
  if (offset == 0) offset = 14 + head;
  if (14 + std::uint64_t(head) > size || offset < 14 + head || std::uint64_t(offset) + image > size)
    return kBitmapBadFile;
  std::string packed(bytes, 14, head);
  packed.append(bytes, offset, image);
  HGLOBAL dib = blockOf(packed.data(), packed.size());
  if (!dib) return kBitmapBadFile;
  take(r, dib);
  return 0;
}

int Bitmap_writeBmpFile(const BitmapRecord* r, const char* path) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h || !path) {
    Bitmap_unlock(r);
    return 1;
  }
  const DWORD packed = Bitmap_packedSize(h);
  unsigned char fileHeader[14] = {'B', 'M'};
  Put32(fileHeader + 2, 14 + packed);
  Put16(fileHeader + 6, 0), Put16(fileHeader + 8, 0);
  Put32(fileHeader + 10, 14 + h->biSize + colourCount(h) * DWORD(sizeof(RGBQUAD)));
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    DWORD wrote = 0;
    ok = WriteFile(file, fileHeader, sizeof fileHeader, &wrote, nullptr) && wrote == sizeof fileHeader;
    ok = ok && WriteFile(file, h, packed, &wrote, nullptr) && wrote == packed;
    ok = CloseHandle(file) && ok;
  }
  Bitmap_unlock(r);
  return ok ? 0 : 1;
}

BitmapRecord* Bitmap_copy(BitmapRecord* r, HWND window, BOOL empty) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h) return nullptr;
  HGLOBAL dib = blockOf(h, Bitmap_packedSize(h));
  HDC screen = GetDC(nullptr);
  HBITMAP ddb =
      screen ? CreateDIBitmap(screen, h, CBM_INIT,
                              reinterpret_cast<const unsigned char*>(h) + h->biSize + colourCount(h) * sizeof(RGBQUAD),
                              reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS)
             : nullptr;
  if (screen) ReleaseDC(nullptr, screen);
  Bitmap_unlock(r);
  bool placed = false;
  if (dib && OpenClipboard(window)) {
    if (empty) EmptyClipboard();
    placed = SetClipboardData(CF_DIB, dib) != nullptr;
    if (placed) dib = nullptr;  // the clipboard owns it now
    if (placed && ddb && SetClipboardData(CF_BITMAP, ddb)) ddb = nullptr;
    CloseClipboard();
  }
  if (dib) GlobalFree(dib);
  if (ddb) DeleteObject(ddb);
  return placed ? r : nullptr;
}

int Bitmap_fromPacked(BitmapRecord* r, const void* data, std::size_t size) {
  if (!r) return 0;
  HGLOBAL dib = packedFrom(data, size);
  if (!dib) return 0;
  take(r, dib);
  return 1;
}

int Bitmap_paste(BitmapRecord* r, HWND window) {
  if (!r || !OpenClipboard(window)) return 0;
  int done = 0;
  if (HANDLE data = IsClipboardFormatAvailable(CF_DIB) ? GetClipboardData(CF_DIB) : nullptr) {
    const void* p = GlobalLock(data);
    HGLOBAL dib = p ? packedFrom(p, GlobalSize(data)) : nullptr;
    if (p) GlobalUnlock(data);
    if (dib) {
      take(r, dib);
      done = 1;
    }
  } else if (HANDLE ddb = IsClipboardFormatAvailable(CF_BITMAP) ? GetClipboardData(CF_BITMAP) : nullptr) {
    HPALETTE palette =
        IsClipboardFormatAvailable(CF_PALETTE) ? static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)) : nullptr;
    done = Bitmap_fromDDB(r, static_cast<HBITMAP>(ddb), palette, 0);
  }
  CloseClipboard();
  return done;
}

int Bitmap_fromDDB(BitmapRecord* r, HBITMAP bitmap, HPALETTE, int) {
  BITMAP b{};
  if (!r || !bitmap || !GetObjectA(bitmap, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return 0;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = b.bmWidth;
  h.biHeight = b.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = Bitmap_Imagesize(&h);
  std::string packed(sizeof h + h.biSizeImage, '\0');
  std::memcpy(packed.data(), &h, sizeof h);
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int lines = GetDIBits(screen, bitmap, 0, UINT(b.bmHeight), packed.data() + sizeof h,
                              reinterpret_cast<BITMAPINFO*>(packed.data()), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != b.bmHeight) return 0;
  HGLOBAL dib = blockOf(packed.data(), packed.size());
  if (!dib) return 0;
  take(r, dib);
  return 1;
}
