// The reader of packed device-independent bitmaps from outside the program: every field of the
// header checked against the bytes before anything is taken from them.
#include <cstring>

#include "dibsize.h"
#include "win32/gdisurface.h"

using namespace vrgdi;

bool vrplat::gdi::ReadPackedDib(const void* bytes, size_t size, PackedDib* out, bool rowsFollow) {
  if (!bytes || !out || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  const int bits = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) ||
      h.biPlanes != 1 || !ValidDepth(bits))
    return false;
  const bool packedRows = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !packedRows) return false;
  if (h.biCompression == BI_BITFIELDS && bits != 16 && bits != 32) return false;
  if (packedRows && (bits != (h.biCompression == BI_RLE8 ? 8 : 4) || h.biSizeImage == 0)) return false;
  // The colour table: as the header says, at most the 2^bits that the pixels can name.
  const unsigned long long most = bits <= 8 ? (1ull << bits) : 256ull;
  const unsigned long long colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? most : 0);
  if (colours > most) return false;
  // Bit-field masks follow a plain information header; longer headers hold them.
  const unsigned long long masks = h.biCompression == BI_BITFIELDS && h.biSize < 52 ? 3 : 0;
  const unsigned long long bitsOffset = (unsigned long long)h.biSize + (masks + colours) * sizeof(RGBQUAD);
  const long long height = h.biHeight < 0 ? -(long long)h.biHeight : h.biHeight;
  const unsigned long long image =
      packedRows ? (unsigned long long)h.biSizeImage : (unsigned long long)DibRowBytes(h.biWidth, bits) * height;
  if (image > kMaxDibBytes || bitsOffset > size || (rowsFollow && image > size - bitsOffset)) return false;
  out->header = h;
  out->colours = size_t(colours);
  out->colourOffset = h.biSize;
  out->bitsOffset = size_t(bitsOffset);
  out->imageBytes = size_t(image);
  out->totalBytes = size_t(bitsOffset + image);
  return true;
}
