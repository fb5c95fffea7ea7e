// The Graphic value's BMP reader over files from outside: the input is a whole BMP file. It is
// read into a picture, which is then used as a Graphic uses it: its size, a copy, written out
// again and read back, and through the clipboard.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kelrun/RTL/bitmaprec.h"

namespace {
const std::string& path(const char* name) {
  static std::string paths[2];
  std::string& p = paths[name[0] == 'o'];
  if (p.empty()) {
    const char* home = std::getenv("VANDREL_HOME");
    p = std::string(home && *home ? home : "/tmp") + "/fuzz_graphic_" + name + ".bmp";
  }
  return p;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path("in").c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  BitmapRecord* r = Bitmap_new();
  if (!r) return 0;
  if (Bitmap_readBmpFile(r, path("in").c_str()) == 0) {
    const BITMAPINFOHEADER* h = Bitmap_lock(r);
    if (!h || Bitmap_packedSize(h) > GlobalSize(r->dib)) std::abort();  // the picture is whole
    Bitmap_unlock(r);
    if (BitmapRecord* c = Bitmap_clone(r)) Bitmap_free(c);
    if (Bitmap_writeBmpFile(r, path("out").c_str()) == 0)
      if (BitmapRecord* back = Bitmap_new()) {
        if (Bitmap_readBmpFile(back, path("out").c_str()) != 0) std::abort();  // what was written reads
        Bitmap_free(back);
      }
    if (Bitmap_copy(r, nullptr, TRUE))
      if (BitmapRecord* pasted = Bitmap_new()) {
        Bitmap_paste(pasted, nullptr);
        Bitmap_free(pasted);
      }
  }
  Bitmap_free(r);
  return 0;
}
