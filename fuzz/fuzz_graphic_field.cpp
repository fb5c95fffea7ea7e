// The stored bytes of a graphic and a binary field as the database objects turn them into
// values: a graphic field's bytes become a Graphic's picture only through the drawing layer's
// reader of packed DIBs (as the cursor's field read does), a binary field's bytes a Binary.
// The picture is then used as a Graphic uses it: its size, a copy, a BMP file written, the
// clipboard's DIB and device-dependent bitmap, and back.
//
// Input: the field's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/bitmap.h"
#include "win32/gdisurface.h"

namespace {
const std::string& scratch() {
  static const std::string path = [] {
    const char* home = std::getenv("VANDREL_HOME");
    return std::string(home && *home ? home : "/tmp") + "/fuzz_graphic_field.bmp";
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The binary field: its bytes as they are, in global memory.
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1)) {
    if (void* p = GlobalLock(h)) {
      std::memcpy(p, data, size);
      GlobalUnlock(h);
    }
    GlobalFree(h);
  }
  // The graphic field.
  BitmapRec* r = Bitmap_new();
  if (!r) return 0;
  if (Bitmap_fromPacked(r, data, size)) {
    const BITMAPINFOHEADER* h = Bitmap_lock(r);
    vrplat::gdi::PackedDib layout;
    // What was taken is a picture that the reader takes again, whole.
    if (!h || !vrplat::gdi::ReadPackedDib(h, GlobalSize(r->dib), &layout) || layout.totalBytes != Bitmap_packedSize(h))
      std::abort();
    Bitmap_unlock(r);
    if (BitmapRec* c = Bitmap_new()) {
      Bitmap_clone(c, r, 1, GMEM_MOVEABLE);
      Bitmap_free(c);
    }
    Bitmap_writeBmpFile(r, scratch().c_str());
    if (BitmapRec* back = Bitmap_new()) {
      Bitmap_readBmpFile(back, scratch().c_str());
      Bitmap_free(back);
    }
    if (Bitmap_copy(r, nullptr, TRUE))
      if (BitmapRec* pasted = Bitmap_new()) {
        Bitmap_paste(pasted, nullptr);
        Bitmap_free(pasted);
      }
  }
  Bitmap_free(r);
  return 0;
}
