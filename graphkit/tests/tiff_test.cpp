// The chart stream's LZW record read back by libtiff's LZW decoder, which keeps the same rules
// (clear 256, end 257, codes of 9 to 12 bits, most significant bit first, early change).
#include <gtest/gtest.h>

#ifdef GK_HAVE_TIFF
#include <tiffio.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "persist.h"

namespace tiff_test {

// Wraps an LZW stream as the one strip of a TIFF image one row high and decodes it.
std::vector<uint8_t> tiffDecode(const std::vector<uint8_t>& stream, size_t width) {
  char path[] = "/tmp/gkstreamXXXXXX";
  int fd = mkstemp(path);
  close(fd);
  TIFF* t = TIFFOpen(path, "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(stream.data()), tmsize_t(stream.size()));
  TIFFClose(t);
  std::vector<uint8_t> out(width);
  t = TIFFOpen(path, "r");
  tmsize_t n = t ? TIFFReadEncodedStrip(t, 0, out.data(), tmsize_t(out.size())) : -1;
  if (t) TIFFClose(t);
  unlink(path);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

TEST(TiffLzw, DecodesOurStreams) {
  TIFFSetWarningHandler(nullptr);
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> inputs;
  inputs.emplace_back(6353, 0);
  std::vector<uint8_t> noise(6353);
  for (auto& c : noise) c = uint8_t(rng() % 7);  // long enough to pass the dictionary's end
  inputs.push_back(noise);
  for (auto& c : noise) c = uint8_t(rng());
  inputs.push_back(noise);
  for (const auto& in : inputs) {
    std::vector<uint8_t> out(in.size() * 3 / 2 + 3);
    out.resize(gkLzwEncode(in.data(), in.size(), out.data()));
    EXPECT_EQ(tiffDecode(out, in.size()), in);
  }
}

}  // namespace tiff_test
#endif
