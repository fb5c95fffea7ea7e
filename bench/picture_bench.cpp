// Speed of reading picture files into picture records through Bitmap_readBmpFile: a
// 4000 x 3000 JPEG, and 2000 x 2000 TIFF (LZW) and GIF pictures, each against the same library
// decoding the file into memory alone (aim: at most 1.3); and a 2000 x 2000 PCX picture against
// Pillow decoding the same file (aim: at most 1). The pictures are written once into a scratch
// folder; each side of each comparison then runs in processes of its own, alternating
// (peer_run.h), each process printing the time of its best of five reads (wall-clock time for
// the three libraries, CPU time for PCX and for Pillow, which times its own decoding).
#include <cstdio>  // before jpeglib.h, which takes FILE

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

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "picture_bench: %s\n", what.c_str());
  std::exit(1);
}

double ReadThrough(const std::string& path, int runs) {
  return Best(runs, [&path] {
    BitmapRec r;
    Bitmap_init(&r);
    if (Bitmap_readBmpFile(&r, path.c_str()) != 0) Fail(path + " did not read");
    Bitmap_unbind(&r);
  });
}

// The read in CPU time, as Pillow times its own.
double ReadThroughCpu(const std::string& path, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double start = benchpeer::cpuSeconds();
    BitmapRec r;
    Bitmap_init(&r);
    if (Bitmap_readBmpFile(&r, path.c_str()) != 0) Fail(path + " did not read");
    Bitmap_unbind(&r);
    best = std::min(best, (benchpeer::cpuSeconds() - start) * 1000);
  }
  return best;
}

double JpegAlone(const std::string& path, int runs) {
  return Best(runs, [&path] {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail(path + " does not open");
    std::fseek(f, 0, SEEK_END);
    std::vector<unsigned char> data(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(data.data(), 1, data.size(), f) != data.size()) Fail(path + " did not read");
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
    if (!t) Fail(path + " does not open");
    std::vector<unsigned char> image(size_t(TIFFStripSize(t)) * TIFFNumberOfStrips(t));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s)
      if (TIFFReadEncodedStrip(t, s, image.data() + size_t(s) * size_t(TIFFStripSize(t)), -1) < 0)
        Fail(path + " did not read");
    TIFFClose(t);
  });
}

double GifAlone(const std::string& path, int runs) {
  return Best(runs, [&path] {
    int error = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &error);
    if (!g) Fail(path + " does not open");
    if (DGifSlurp(g) != GIF_OK) Fail(path + " did not read");
    DGifCloseFile(g, &error);
  });
}

// The parts a process of its own measures: `--run <part> <file>` prints the seconds of the best
// of five reads first on its line.
struct Part {
  const char* name;
  double (*measure)(const std::string&, int);
};
const Part kParts[] = {{"read", ReadThrough},   {"read-cpu", ReadThroughCpu}, {"jpeg", JpegAlone},
                       {"tiff", TiffAlone},     {"gif", GifAlone}};
const int kRuns = 5;  // reads a process, the best kept

// The comparisons: the project's part and the peer's over a file.
struct Comparison {
  const char* title;
  const char* file;
  const char* ours;
  const char* peer;  // a part of ours, or nullptr for Pillow
  const char* peerName;
  double aim;
};
const Comparison kComparisons[] = {
    {"JPEG 4000 x 3000", "picture.jpg", "read", "jpeg", "libjpeg alone", 1.3},
    {"TIFF 2000 x 2000 LZW", "picture.tif", "read", "tiff", "libtiff alone", 1.3},
    {"GIF 2000 x 2000", "picture.gif", "read", "gif", "giflib alone", 1.3},
    {"PCX 2000 x 2000 at 8 bits (CPU)", "picture.pcx", "read-cpu", nullptr, "Pillow", 1.0},
};

}  // namespace

// picture_bench [rounds]: every comparison by the alternating-process method.
// picture_bench --run <part> <file>: one measurement (best of five reads) in this process.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 4) Fail("--run takes a part and a file");
    for (const Part& part : kParts)
      if (std::strcmp(argv[2], part.name) == 0) {
        std::printf("%.6f\n", part.measure(argv[3], kRuns) / 1000);
        return 0;
      }
    Fail(std::string("no part ") + argv[2]);
  }
  int rounds = 15;
  if (argc > 2) Fail("usage: picture_bench [rounds]");
  if (argc > 1) {
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || n < 1 || n > 1000) Fail(std::string("bad rounds: ") + argv[1]);
    rounds = int(n);
  }
  const char* home = std::getenv("TMPDIR");
  std::string tmpl = std::string(home && *home ? home : "/tmp") + "/vr_bench_pictureXXXXXX";
  if (!mkdtemp(tmpl.data())) Fail("no scratch folder in " + tmpl);
  const std::string dir = tmpl;
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      for (const Comparison& c : kComparisons) std::remove((dir + "/" + c.file).c_str());
      if (rmdir(dir.c_str()) != 0) std::fprintf(stderr, "picture_bench: %s is left behind\n", dir.c_str());
    }
  } cleanup{dir};
  WriteJpeg(dir + "/picture.jpg", 4000, 3000);
  WriteTiff(dir + "/picture.tif", 2000, 2000);
  WriteGif(dir + "/picture.gif", 2000, 2000);
  WritePcx(dir + "/picture.pcx", 2000, 2000);
  const std::string self = benchpeer::selfPath(), runs = std::to_string(kRuns);
  std::printf("pictures read through Bitmap_readBmpFile against the decoders alone, best of %d reads a process, %d "
              "alternating rounds\n",
              kRuns, rounds);
  std::fflush(stdout);
  for (const Comparison& c : kComparisons) {
    const std::string file = dir + "/" + c.file;
    // Pillow (the Debian package, for the Debian interpreter) times its own decoding, the best
    // of as many reads, in CPU seconds.
    const std::vector<std::string> peer =
        c.peer ? std::vector<std::string>{self, "--run", c.peer, file}
               : std::vector<std::string>{"/usr/bin/python3", std::string(PICTURE_BENCH_DIR) + "/picture_pcx.py", file,
                                          runs};
    const benchpeer::Alternation a = benchpeer::alternate({{self, "--run", c.ours, file}, peer}, rounds);
    std::printf("%s (aim: ratio at most %.1f)\n", c.title, c.aim);
    benchpeer::printAlternation(a, {"Bitmap_readBmpFile", c.peerName});
    std::fflush(stdout);
  }
  return 0;
}
