// Speed of reading picture files into picture records through Bitmap_readBmpFile: a
// 4000 x 3000 JPEG, and 2000 x 2000 TIFF (LZW) and GIF pictures, each against the same library
// decoding the file into memory alone in the same run (aim: at most 1.3); and a 2000 x 2000
// PCX picture against Pillow decoding the same file (aim: at most 1). Prints the milliseconds
// of each (best of several runs) and their ratio.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "peer_run.h"

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Best(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    double start = Now();
    work();
    best = std::min(best, Now() - start);
  }
  return best;
}

// A picture with smooth areas and edges, as photographs and drawings have.
unsigned char Pixel(int x, int y, int k) {
  return (unsigned char)(((x / 7) * (k + 1) + (y / 5) * (3 - k) + ((x ^ y) & 8)) & 0xFF);
}

void WriteJpeg(const std::string& path, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) row[size_t(3 * x + k)] = Pixel(x, y, k);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void WriteTiff(const std::string& path, int w, int h) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<unsigned char> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = Pixel(x, y, 1);
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
}

void WriteGif(const std::string& path, int w, int h) {
  int error = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = GifColorType{GifByteType(i), GifByteType(255 - i), GifByteType(i / 2)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(g, w, h, 8, 0, map);
  EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = Pixel(x, y, 2);
    EGifPutLine(g, row.data(), w);
  }
  EGifCloseFile(g, &error);
  GifFreeMapObject(map);
}

void WritePcx(const std::string& path, int w, int h) {
  std::vector<unsigned char> b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8, b[65] = 1;
  b[8] = (unsigned char)((w - 1) & 0xFF), b[9] = (unsigned char)((w - 1) >> 8);
  b[10] = (unsigned char)((h - 1) & 0xFF), b[11] = (unsigned char)((h - 1) >> 8);
  b[66] = (unsigned char)(w & 0xFF), b[67] = (unsigned char)(w >> 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      unsigned char v = Pixel(x, y, 0);
      int n = 1;
      while (x + n < w && n < 63 && Pixel(x + n, y, 0) == v) ++n;
      if (n > 1 || v >= 0xC0) b.push_back((unsigned char)(0xC0 | n));
      b.push_back(v);
      x += n;
    }
  }
  b.push_back(12);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {(unsigned char)i, (unsigned char)i, (unsigned char)i});
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

double ReadThrough(const std::string& path, int runs) {
  return Best(runs, [&path] {
    BitmapRec r;
    Bitmap_init(&r);
    if (Bitmap_readBmpFile(&r, path.c_str()) != 0) {
      std::fprintf(stderr, "picture_bench: %s did not read\n", path.c_str());
      std::exit(1);
    }
    Bitmap_unbind(&r);
  });
}

double JpegAlone(const std::string& path, int runs) {
  return Best(runs, [&path] {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    std::vector<unsigned char> data(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(data.data(), 1, data.size(), f) != data.size()) std::exit(1);
    std::fclose(f);
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    std::vector<unsigned char> image(size_t(c.output_width) * 3 * c.output_height);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = image.data() + size_t(c.output_scanline) * c.output_width * 3;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
  });
}

double TiffAlone(const std::string& path, int runs) {
  return Best(runs, [&path] {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    std::vector<unsigned char> image(size_t(TIFFStripSize(t)) * TIFFNumberOfStrips(t));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s)
      TIFFReadEncodedStrip(t, s, image.data() + size_t(s) * size_t(TIFFStripSize(t)), -1);
    TIFFClose(t);
  });
}

double GifAlone(const std::string& path, int runs) {
  return Best(runs, [&path] {
    int error = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &error);
    DGifSlurp(g);
    DGifCloseFile(g, &error);
  });
}

void Report(const char* what, double ours, double peer, double aim) {
  std::printf("%-34s ours %8.1f ms  peer %8.1f ms  ratio %.2f (aim at most %.1f)\n", what, ours, peer,
              peer > 0 ? ours / peer : -1.0, aim);
}

}  // namespace

int main() {
  const char* home = std::getenv("TMPDIR");
  const std::string dir = std::string(home && *home ? home : "/tmp");
  const std::string jpg = dir + "/vr_bench_picture.jpg", tif = dir + "/vr_bench_picture.tif",
                    gif = dir + "/vr_bench_picture.gif", pcx = dir + "/vr_bench_picture.pcx";
  WriteJpeg(jpg, 4000, 3000);
  WriteTiff(tif, 2000, 2000);
  WriteGif(gif, 2000, 2000);
  WritePcx(pcx, 2000, 2000);
  const int runs = 5;
  Report("JPEG 4000 x 3000 / libjpeg", ReadThrough(jpg, runs), JpegAlone(jpg, runs), 1.3);
  Report("TIFF 2000 x 2000 LZW / libtiff", ReadThrough(tif, runs), TiffAlone(tif, runs), 1.3);
  Report("GIF 2000 x 2000 / giflib", ReadThrough(gif, runs), GifAlone(gif, runs), 1.3);
  // Pillow (the Debian package, for the Debian interpreter) times its own decoding of the same
  // file, the best of n runs, in CPU seconds.
  setenv("VR_BENCH_PCX", pcx.c_str(), 1);
  double pillow = benchpeer::peer("/usr/bin/python3", PICTURE_BENCH_DIR, "picture_pcx.py", runs);
  // Ours in CPU time too, the best of as many runs.
  double ours = 1e30;
  for (int i = 0; i < runs; ++i) {
    double start = benchpeer::cpuSeconds();
    BitmapRec r;
    Bitmap_init(&r);
    if (Bitmap_readBmpFile(&r, pcx.c_str()) != 0) return 1;
    Bitmap_unbind(&r);
    ours = std::min(ours, (benchpeer::cpuSeconds() - start) * 1000);
  }
  Report("PCX 2000 x 2000 / Pillow", ours, pillow > 0 ? pillow * 1000 : -1, 1.0);
  for (const std::string& p : {jpg, tif, gif, pcx}) std::remove(p.c_str());
  return 0;
}
