// The frames of the scanner sources: the pages made of them and the frames refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/memory.h"
#include "win32/gdi.h"
#include "win32/twain.h"

namespace twain_test {

// A frame's bytes become the page's DIB, rows bottom first; a frame whose lines are shorter than
// their pixels (a backend's hostile parameters) is refused rather than read past its bytes.
TEST(ScannerFrames, APageFromAFrameAndTheFramesRefused) {
  using vrplat::ScanFrame;
  std::vector<std::uint8_t> dib;
  const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0, 10, 20, 30, 40, 50, 60, 0};  // 2 lines, 7 bytes
  ASSERT_TRUE(vrplat::PageFromFrame(ScanFrame{vrplat::kScanRgb, true, 7, 2, 8}, rgb.data(), rgb.size(), &dib));
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  EXPECT_EQ(2, h->biWidth);
  EXPECT_EQ(2, h->biHeight);
  EXPECT_EQ(24, h->biBitCount);
  const std::uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER);
  EXPECT_EQ((std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40}), std::vector<std::uint8_t>(bits, bits + 6))
      << "the last line first, blue green red";
  const std::vector<std::uint8_t> ones = {0xA0, 0x50};  // 1 is black
  ASSERT_TRUE(vrplat::PageFromFrame(ScanFrame{vrplat::kScanGrey, true, 1, 4, 1}, ones.data(), ones.size(), &dib));
  const std::uint8_t* grey = dib.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
  EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 255, 0, 0, 255, 0, 255}), std::vector<std::uint8_t>(grey, grey + 8));

  struct Case {
    const char* what;
    ScanFrame frame;
    std::size_t size;
  };
  const Case refused[] = {
      {"colour lines shorter than their pixels", {vrplat::kScanRgb, true, 4, 2, 8}, 8},
      {"grey lines shorter than their pixels", {vrplat::kScanGrey, true, 3, 4, 8}, 9},
      {"bit lines shorter than their pixels", {vrplat::kScanGrey, true, 1, 9, 1}, 4},
      {"no whole line", {vrplat::kScanGrey, true, 8, 8, 8}, 7},
      {"not the last frame", {vrplat::kScanGrey, false, 2, 2, 8}, 4},
      {"16-bit samples", {vrplat::kScanGrey, true, 4, 2, 16}, 8},
      {"another format", {3, true, 2, 2, 8}, 4},
      {"no pixels", {vrplat::kScanGrey, true, 2, 0, 8}, 4},
  };
  for (const Case& c : refused) {
    std::vector<std::uint8_t> raw(c.size, 0x55);
    EXPECT_FALSE(vrplat::PageFromFrame(c.frame, raw.data(), raw.size(), &dib)) << c.what;
  }
}

}  // namespace twain_test

namespace twain_test {

// A reader handing out `bytes` in blocks of at most `block`; endless when `bytes` is huge. It
// may claim more than it was asked for.
struct Feed {
  std::size_t bytes, block, given = 0;
  int overClaim = 0;
};
int FeedRead(void* context, std::uint8_t* buffer, int size, int* got) {
  auto* f = static_cast<Feed*>(context);
  if (f->given >= f->bytes) return 1;
  const std::size_t n = std::min({std::size_t(size), f->block, f->bytes - f->given});
  std::memset(buffer, 0x33, n);
  f->given += n;
  *got = int(n) + f->overClaim;
  return 0;
}

// Reading stops at the lines the frame gives; a page without an end stops at the cap and fails;
// a frame whose lines cannot hold their pixels is not read at all.
TEST(ScannerFrames, ReadingAFrameWithinItsLinesAndTheCap) {
  using vrplat::ScanFrame;
  struct Case {
    const char* what;
    ScanFrame frame;
    Feed feed;
    std::size_t cap;
    bool ok;
    std::size_t kept;  // the bytes read (when ok), or at most read (when not)
  };
  const std::size_t endless = std::size_t(1) << 40;
  const Case cases[] = {
      {"the lines given, no more", {vrplat::kScanGrey, true, 10, 10, 8, 3}, {100, 7}, 1000, true, 30},
      {"lines unknown, up to the end", {vrplat::kScanGrey, true, 10, 10, 8, -1}, {45, 8}, 1000, true, 45},
      {"no end: refused at the cap", {vrplat::kScanGrey, true, 10, 10, 8, -1}, {endless, 64}, 1000, false, 1001},
      {"no end, blocks meeting the cap", {vrplat::kScanGrey, true, 10, 10, 8, -1}, {endless, 100}, 1000, false, 1001},
      {"lines beyond the cap", {vrplat::kScanGrey, true, 10, 10, 8, 101}, {endless, 64}, 1000, false, 0},
      {"fewer lines than promised", {vrplat::kScanGrey, true, 10, 10, 8, 4}, {25, 8}, 1000, false, 25},
      {"4096 RGB pixels in 4-byte lines", {vrplat::kScanRgb, true, 4, 4096, 8, 2}, {endless, 64}, 1000, false, 0},
      {"more given than asked", {vrplat::kScanGrey, true, 10, 10, 8, 3}, {100, 8, 0, 1000}, 1000, false, 8},
  };
  for (const Case& c : cases) {
    Feed feed = c.feed;
    std::vector<std::uint8_t> raw;
    EXPECT_EQ(c.ok, vrplat::ReadFrame(c.frame, FeedRead, &feed, &raw, c.cap)) << c.what;
    if (c.ok) EXPECT_EQ(c.kept, raw.size()) << c.what;
    else EXPECT_LE(feed.given, c.kept + 64) << c.what;
  }
}

}  // namespace twain_test
