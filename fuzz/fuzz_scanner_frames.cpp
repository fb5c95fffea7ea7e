// Fuzz target: the frames the scanner library hands the scanner link. The input is a frame's
// parameters (its format, whether it is the last, the bytes and pixels of a line and the bits of
// a sample, one little-endian word each after a flag byte) and then its bytes; the page made of
// it must be a DIB of whole rows that its header describes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/gdi.h"
#include "win32/twain.h"
#include "vrplat/lebytes.h"

namespace {
int word(const uint8_t* p) { return int(vrplat::le::Get32(p)); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  vrplat::ScanFrame frame{word(data + 1), (data[0] & 1) != 0, word(data + 5), word(data + 9), word(data + 13)};
  std::vector<uint8_t> dib;
  if (!vrplat::PageFromFrame(frame, data + 17, size - 17, &dib)) return 0;
  if (dib.size() < sizeof(BITMAPINFOHEADER)) std::abort();
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  const size_t stride = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  if (h.biWidth != frame.pixelsPerLine || h.biHeight <= 0 ||
      dib.size() != sizeof h + size_t(h.biClrUsed) * 4 + stride * size_t(h.biHeight))
    std::abort();
  return 0;
}
