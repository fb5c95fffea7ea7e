// Picture files from outside, one target per reader: the input is written as a file of the
// reader's extension (for the TIFF target also behind the header of an EPS file) and read
// into a picture record by its extension. A picture read must be whole: its header, table
// and rows inside its block, of a depth the system draws.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/bitmap.h"

#ifndef PICTURE_EXTENSIONS
#error PICTURE_EXTENSIONS names the extensions the target reads
#endif

namespace {

std::string Path(const char* extension) {
  const char* home = std::getenv("VANDREL_HOME");
  return std::string(home && *home ? home : "/tmp") + "/fuzz_picture." + extension;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  return written;
}

void ReadAndCheck(const std::string& path) {
  BitmapRec r;
  Bitmap_init(&r);
  if (Bitmap_readBmpFile(&r, path.c_str()) == 0) {
    const BITMAPINFOHEADER* h = Bitmap_lock(&r);
    if (!h) std::abort();
    int bits = h->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) std::abort();
    if (h->biCompression != 0 || h->biWidth <= 0 || h->biHeight <= 0) std::abort();
    std::uint64_t rows = (std::uint64_t(h->biWidth) * bits + 31) / 32 * 4 * std::uint64_t(h->biHeight);
    std::uint64_t table = bits <= 8 ? (h->biClrUsed ? h->biClrUsed : 1u << bits) : h->biClrUsed;
    if (h->biSizeImage < rows || 40 + 4 * table + h->biSizeImage > GlobalSize(r.dib)) std::abort();
    Bitmap_unlock(&r);
  }
  Bitmap_unbind(&r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kExtensions[] = {PICTURE_EXTENSIONS};
  for (const char* extension : kExtensions) {
    std::string path = Path(extension);
    if (std::strcmp(extension, "eps") == 0) {
      // The input as the TIFF preview of an EPS file.
      std::uint8_t head[30] = {0xC5, 0xD0, 0xD3, 0xC6};
      head[20] = 30;
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) continue;
      bool written = std::fwrite(head, 1, 30, f) == 30 && std::fwrite(data, 1, size, f) == size;
      std::fclose(f);
      if (written) ReadAndCheck(path);
      continue;
    }
    if (WriteFile(path, data, size)) ReadAndCheck(path);
  }
  return 0;
}
