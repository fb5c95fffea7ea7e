// The BMP readers over bytes from outside: the input is BMP data, read once as a file and once
// from a tagged-record stream over memory. A picture read is then used as pictures are used:
// its header against its block, a private and a borrowed copy, written out and read back (the
// file and the stream), and through the clipboard.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/bitmap.h"
#include "coresvc/biostream.h"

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

void use(BitmapRec* r) {
  const BITMAPINFOHEADER* h = Bitmap_lock(r);
  if (!h ||
      40 + 4ull * (h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? 1u << h->biBitCount : 0)) + h->biSizeImage >
          GlobalSize(r->dib))
    std::abort();  // the picture is whole
  // A picture of millions of pixels takes the paths a small one takes, only for longer than the
  // fuzzer waits for one input under the sanitizers: it is read and checked, not used.
  const unsigned long long pixels = (unsigned long long)(h->biWidth < 0 ? -(long long)h->biWidth : h->biWidth) *
                                    (unsigned long long)(h->biHeight < 0 ? -(long long)h->biHeight : h->biHeight);
  Bitmap_unlock(r);
  if (pixels > (1ull << 22)) return;
  BitmapRec copy, borrowed;
  Bitmap_init(&copy);
  Bitmap_init(&borrowed);
  Bitmap_clone(&copy, r, 1, GMEM_MOVEABLE);
  Bitmap_clone(&borrowed, r, 0, 0);
  Bitmap_unbind(&borrowed);
  Bitmap_unbind(&copy);
  if (Bitmap_writeBmpFile(r, path("out").c_str()) == 0) {
    BitmapRec back;
    Bitmap_init(&back);
    if (Bitmap_readBmpFile(&back, path("out").c_str()) != 0) std::abort();  // what was written reads
    Bitmap_unbind(&back);
  }
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* w = nullptr;
  if (bioOpen(0, &none, &w, BIO_WRITE | BIO_SRC_MEMORY) == 0) {
    int wrote = Bitmap_writeBmpBio(r, w);
    HGLOBAL memory = nullptr;
    bioClose(w, &memory);
    if (wrote == 0 && memory) {
      BIOMEMSOURCE source{memory};
      BIOSTRUCT* s = nullptr;
      if (bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
        BitmapRec back;
        Bitmap_init(&back);
        if (Bitmap_readBmpBio(&back, s) != 0) std::abort();
        Bitmap_unbind(&back);
        bioClose(s, nullptr);
      }
    }
    if (memory) GlobalFree(memory);
  }
  if (Bitmap_copy(r, nullptr, TRUE)) {
    BitmapRec pasted;
    Bitmap_init(&pasted);
    Bitmap_paste(&pasted, nullptr);
    Bitmap_unbind(&pasted);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path("in").c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  BitmapRec r;
  Bitmap_init(&r);
  if (Bitmap_readBmpFile(&r, path("in").c_str()) == 0) use(&r);
  Bitmap_unbind(&r);
  // The same bytes from a stream.
  if (size > 0 && size < (1u << 24)) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory) {
      std::memcpy(GlobalLock(memory), data, size);
      GlobalUnlock(memory);
      BIOMEMSOURCE source{memory};
      BIOSTRUCT* s = nullptr;
      if (bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
        s->sourceSize = LONG(size);
        BitmapRec b;
        Bitmap_init(&b);
        if (Bitmap_readBmpBio(&b, s) == 0) use(&b);
        Bitmap_unbind(&b);
        bioClose(s, nullptr);
      }
      GlobalFree(memory);
    }
  }
  return 0;
}
