// BMP data in files and tagged-record streams: the writer, the reader (12- and 40-byte info
// headers, checked before anything is allocated), and the error category of the picture
// services with its message callback.
#include <cstdlib>
#include <cstring>
#include <string>
#include "bitmapint.h"
#include "coresvc/appinfo.h"
#include "coresvc/bitmap.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "vrplat/lebytes.h"

using namespace coresvc::bmp;
using vrplat::le::Get16;
using vrplat::le::Get32;
using vrplat::le::Put16;
using vrplat::le::Put32;

namespace {

// What the reader refuses of an info header: the depth and planes, run-length coding only at
// its own depth, a positive bounded size, a colour count within the depth's.
int HeaderFault(const BITMAPINFOHEADER& h) {
  const int bits = h.biBitCount;
  if (h.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return BMPERR_HEADER;
  if (h.biCompression > 2 || (h.biCompression == 1 && bits != 8) || (h.biCompression == 2 && bits != 4))
    return BMPERR_HEADER;
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxSide || h.biHeight > kMaxSide) return BMPERR_HEADER;
  if (h.biClrUsed > FullCount(bits)) return BMPERR_PALETTE;
  return 0;
}

// The most bytes of pixel rows a picture read here may hold.
constexpr uint64_t kMaxImage = 256u << 20;

}  // namespace

SRVAPI ErrorCallbackRegistration* BitmapInitSubsystem(HWND window) {
  return RegisterErrorCallback(HWNDtoAPInfo(window), 142, BitmapErrorCB);
}

SRVAPI LONG WINAPI BitmapErrorCB(ErrorCallbackInfo* info) {
  if (!info) return 33026;
  DWORD low = info->code & 0xFF;
  if (low < 1 || low > 13) return 33026;
  info->composed = 0;
  info->textModule = (LONG)(LONG_PTR)coresvc::ResourceLibrary();
  info->stringId = LONG(2900 + low);
  info->text = nullptr;
  return 0;
}

SRVAPI int Bitmap_writeBmp(GioChannel* channel, const BitmapRec* r) {
  if (!r) return BMPERR_NO_RECORD;
  if (r->kind == -1) return 0;
  if (!r->dib) return BMPERR_NO_DIB;
  const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(r->dib));
  if (!h) return 33025;
  DWORD n = TableLength(h);
  uint64_t table = 4 * uint64_t(n);
  BITMAPINFOHEADER info = *h;
  // A picture of more than 256 colours may carry a table its pixels do not use; the file is
  // written without it, as the reader takes such pictures.
  const uint64_t tableHeld = table;
  if (info.biBitCount > 8 && table) {
    table = 0;
    info.biClrUsed = info.biClrImportant = 0;
  }
  // An uncompressed picture's rows are its image, whatever size its header gives (0 is allowed).
  if (info.biCompression == BI_RGB && info.biWidth > 0) {
    const uint64_t rows = uint64_t(RowBytes(info.biWidth, info.biBitCount)) * uint64_t(std::abs(info.biHeight));
    if (info.biSizeImage < rows && rows <= 0xFFFFFFFFu) info.biSizeImage = DWORD(rows);
  }
  uint64_t need = 40 + tableHeld + info.biSizeImage;
  int rc = 0;
  if (GlobalSize(r->dib) < need || h->biSize != 40) {
    rc = BMPERR_USING;  // a damaged block is never written out
  } else {
    BYTE head[14];
    Put16(head, 0x4D42);
    Put32(head + 2, DWORD(54 + table + info.biSizeImage));
    Put16(head + 6, 0);
    Put16(head + 8, 0);
    Put32(head + 10, DWORD(54 + table));
    const BYTE* p = reinterpret_cast<const BYTE*>(h);
    // A picture held top down (a negative height) is written bottom up, as the reader takes
    // pictures: its rows last to first under a positive height.
    const bool topDown = info.biHeight < 0 && info.biCompression == BI_RGB;
    const DWORD rowBytes = DWORD(RowBytes(info.biWidth, info.biBitCount));
    if (topDown) {
      info.biHeight = -info.biHeight;
      info.biSizeImage = DWORD(uint64_t(rowBytes) * uint64_t(info.biHeight));
      Put32(head + 2, DWORD(54 + table + info.biSizeImage));
    }
    // What the reader would refuse is not written: the failure shows now, not at the next read.
    if (HeaderFault(info) || info.biSizeImage > kMaxImage) {
      GlobalUnlock(r->dib);
      return BMPERR_USING;
    }
    bool written = gioWrite(channel, head, 14) && gioWrite(channel, &info, 40) &&
                   (!table || gioWriteBlock(channel, p + 40, DWORD(table)));
    if (topDown) {
      for (LONG row = info.biHeight; written && row-- > 0;)
        written = gioWriteBlock(channel, p + 40 + tableHeld + uint64_t(row) * rowBytes, rowBytes);
    } else if (written) {
      written = gioWriteBlock(channel, p + 40 + tableHeld, info.biSizeImage);
    }
    if (!written) rc = BMPERR_WRITE;
  }
  GlobalUnlock(r->dib);
  return rc;
}

SRVAPI int Bitmap_readBmp(GioChannel* channel, BitmapRec* r) {
  if (!r) return BMPERR_NO_RECORD;
  BYTE file[14];
  if (!gioRead(channel, file, 14)) return BMPERR_READ;
  if (Get16(file) != 0x4D42) return BMPERR_HEADER;
  DWORD bitsAt = Get32(file + 10);
  BYTE info[40] = {};
  if (!gioRead(channel, info, 4)) return BMPERR_READ;
  DWORD length = Get32(info);
  bool core = length == 12;
  BITMAPINFOHEADER h{};
  if (core) {
    BYTE rest[8];
    if (!gioRead(channel, rest, 8)) return BMPERR_READ;
    h.biWidth = LONG(Get16(rest));
    h.biHeight = LONG(Get16(rest + 2));
    h.biPlanes = Get16(rest + 4);
    h.biBitCount = Get16(rest + 6);
    h.biCompression = BI_RGB;
  } else if (length == 40) {
    if (!gioRead(channel, info + 4, 36)) return BMPERR_READ;
    h.biWidth = LONG(Get32(info + 4));
    h.biHeight = LONG(Get32(info + 8));
    h.biPlanes = Get16(info + 12);
    h.biBitCount = Get16(info + 14);
    h.biCompression = Get32(info + 16);
    h.biSizeImage = Get32(info + 20);
    h.biXPelsPerMeter = LONG(Get32(info + 24));
    h.biYPelsPerMeter = LONG(Get32(info + 28));
    h.biClrUsed = Get32(info + 32);
    h.biClrImportant = Get32(info + 36);
    if (h.biSizeImage == 0 && h.biCompression != BI_RGB) return BMPERR_HEADER;
  } else {
    return BMPERR_HEADER;
  }
  h.biSize = 40;
  // Everything is checked before a block is made: the depth and planes, a positive bounded
  // size, a colour count within the depth's, run-length coding only at its own depth, and
  // rows that fill the picture.
  int bits = h.biBitCount;
  if (int fault = HeaderFault(h)) return fault;
  DWORD full = FullCount(bits);
  uint64_t rows = uint64_t(RowBytes(h.biWidth, bits)) * uint64_t(h.biHeight);
  if (h.biCompression == BI_RGB) {
    if (h.biSizeImage == 0) {
      if (rows > kMaxImage) return BMPERR_HEADER;
      h.biSizeImage = DWORD(rows);
    } else if (h.biSizeImage < rows) {
      return BMPERR_HEADER;
    }
  }
  if (h.biSizeImage > kMaxImage) return BMPERR_HEADER;
  DWORD n = h.biClrUsed ? h.biClrUsed : full;
  HGLOBAL block = AllocPacked(GMEM_MOVEABLE, 40 + 4 * uint64_t(n) + h.biSizeImage);
  if (!block) return 33025;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return 33025;
  }
  std::memcpy(p, &h, 40);
  int rc = 0;
  if (n > 0) {
    DWORD entry = core ? 3 : 4;
    if (!gioReadBlock(channel, p + 40, entry * n)) {
      rc = BMPERR_READ;
    } else if (core) {
      for (DWORD i = n; i-- > 0;) {  // widen from the last entry back
        BYTE b = p[40 + 3 * i], g = p[40 + 3 * i + 1], red = p[40 + 3 * i + 2];
        p[40 + 4 * i] = b;
        p[40 + 4 * i + 1] = g;
        p[40 + 4 * i + 2] = red;
        p[40 + 4 * i + 3] = 0;
      }
    }
  }
  if (rc == 0 && !gioSeek(channel, LONG(bitsAt), 0)) rc = BMPERR_READ;
  if (rc == 0 && !gioReadBlock(channel, p + 40 + 4 * n, h.biSizeImage)) rc = BMPERR_READ;
  GlobalUnlock(block);
  if (rc != 0) {
    GlobalFree(block);
    return rc;
  }
  Bitmap_unbind(r);
  r->dib = block;
  r->kind = 0;
  return 0;
}

SRVAPI int Bitmap_writeBmpBio(const BitmapRec* r, BIOSTRUCT* stream) {
  GioChannel channel = {GIO_STREAM, stream, 0};
  return Bitmap_writeBmp(&channel, r);
}

SRVAPI int Bitmap_readBmpBio(BitmapRec* r, BIOSTRUCT* stream) {
  GioChannel channel = {GIO_STREAM, stream, 0};
  return Bitmap_readBmp(&channel, r);
}

// The picture goes to a new file beside the old one, which it replaces only when the whole
// picture is written: a failed save keeps the previous picture.
SRVAPI int Bitmap_writeBmpFile(const BitmapRec* r, const char* path) {
  if (!path || !*path) return BMPERR_OPEN;
  std::string scratch = std::string(path) + ".~vr";
  HANDLE file = nullptr;
  if (FileOpenOption(scratch.c_str(), 0x1001, &file, 0) != 0) return BMPERR_OPEN;
  GioChannel channel = {GIO_FILE, file, 0};
  int rc = Bitmap_writeBmp(&channel, r);
  bool closed = CloseHandle(file) != 0;
  if (rc == 0 && !closed) rc = BMPERR_WRITE;
  if (rc == 0 && !MoveFileExA(scratch.c_str(), path, MOVEFILE_REPLACE_EXISTING)) rc = BMPERR_WRITE;
  if (rc != 0) DeleteFileA(scratch.c_str());
  return rc;
}
