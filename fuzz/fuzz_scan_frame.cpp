// The frame checks of the scanner sources over what a scanner library says: the input's first
// 16 bytes are the frame (format, last frame, bytes per line, pixels per line, depth, lines), the
// rest the bytes its reads give, in blocks whose sizes the bytes themselves choose (and which
// may claim more than they were given). A page read is then made into its DIB, which must hold
// exactly its rows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/gdi.h"
#include "win32/twain.h"

namespace {
struct Feed {
  const std::uint8_t* data;
  std::size_t size, at;
};
int Read(void* context, std::uint8_t* buffer, int size, int* got) {
  auto* f = static_cast<Feed*>(context);
  if (f->at >= f->size) return 1;
  const std::uint8_t choice = f->data[f->at++];
  if (choice == 0xFF) return 2;  // a failing read
  const std::size_t n = std::min<std::size_t>({std::size_t(choice) * 16 + 1, std::size_t(size), f->size - f->at});
  std::memcpy(buffer, f->data + f->at, n);
  f->at += n;
  *got = int(n) + (choice == 0xFE ? 64 : 0);  // a read that claims more than it gave
  return 0;
}
std::int32_t Word(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  vrplat::ScanFrame frame{data[0] % 3, (data[1] & 1) != 0, Word(data + 2) % 70000, Word(data + 6) % 70000,
                          data[10] % 17, Word(data + 11) % 70000};
  Feed feed{data, size, 16};
  std::vector<std::uint8_t> raw, dib;
  const std::size_t cap = 1 << 20;
  if (!vrplat::ReadFrame(frame, Read, &feed, &raw, cap)) return 0;
  if (raw.size() > cap || !vrplat::FrameFits(frame)) std::abort();
  if (frame.lines > 0 && raw.size() != std::size_t(frame.lines) * std::size_t(frame.bytesPerLine)) std::abort();
  if (!vrplat::PageFromFrame(frame, raw.data(), raw.size(), &dib)) return 0;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  const std::size_t stride = (std::size_t(h->biWidth) * h->biBitCount + 31) / 32 * 4;
  if (dib.size() != h->biSize + h->biClrUsed * 4 + stride * std::size_t(h->biHeight)) std::abort();
  return 0;
}
