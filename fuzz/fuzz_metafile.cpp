// Fuzz target: metafile bytes from outside. The first byte chooses the kind (odd: enhanced);
// the rest is made into a metafile and played onto a small memory context; an enhanced one is
// also made into a Windows metafile, which is played too.
#include <cstdint>
#include <cstddef>

#include "win32/gdi.h"
#include "win32/metafile.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool enhanced = data[0] & 1;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 64);
  HGDIOBJ old = SelectObject(dc, bitmap);
  if (enhanced) {
    if (HENHMETAFILE m = SetEnhMetaFileBits(UINT(size - 1), data + 1)) {
      RECT r{0, 0, 64, 64};
      PlayEnhMetaFile(dc, m, &r);
      if (UINT n = GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr); n > 0 && n < (1u << 24)) {
        BYTE* bits = new BYTE[n];
        if (GetWinMetaFileBits(m, n, bits, MM_ANISOTROPIC, nullptr) == n) {
          if (HMETAFILE w = SetMetaFileBitsEx(n, bits)) {
            PlayMetaFile(dc, w);
            DeleteMetaFile(w);
          }
        }
        delete[] bits;
      }
      DeleteEnhMetaFile(m);
    }
  } else if (HMETAFILE m = SetMetaFileBitsEx(UINT(size - 1), data + 1)) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 64, 64, nullptr);
    PlayMetaFile(dc, m);
    DeleteMetaFile(m);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
