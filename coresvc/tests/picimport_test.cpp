// Picture files into picture records: PCX in its four layouts, TIFF (both byte orders, each
// compression, the refused layouts), the TIFF preview of EPS files, GIF (versions, colour
// tables, interlacing, the code sizes), the choice of reader by extension, the outside
// reader of BMP and JPEG files and the import filter list.
#include <gtest/gtest.h>
#include <windows.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/fastmem.h"
#include "importint.h"
#include "vrplat/lebytes.h"
#include "win32/headless.h"

namespace picimport_test {

using Bytes = std::vector<BYTE>;

std::string Scratch(const std::string& name) {
  const char* home = std::getenv("VANDREL_HOME");
  return std::string(home ? home : "/tmp") + "/pic_" + name;
}

std::string Write(const std::string& name, const Bytes& b) {
  std::string path = Scratch(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return path;
}

// A record's picture: its header, colour table and rows counted from the top.
struct Picture {
  BITMAPINFOHEADER h{};
  Bytes table, bits;
  DWORD rowSize = 0;
  explicit Picture(const BitmapRec& r) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(r.dib));
    std::memcpy(&h, p, 40);
    DWORD n = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
    table.assign(p + 40, p + 40 + 4 * n);
    bits.assign(p + 40 + 4 * n, p + 40 + 4 * n + h.biSizeImage);
    rowSize = (DWORD(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    GlobalUnlock(r.dib);
  }
  Bytes Row(LONG y, size_t n) const {
    const BYTE* row = bits.data() + size_t(h.biHeight - 1 - y) * rowSize;
    return Bytes(row, row + n);
  }
  // Table entry i as red, green, blue.
  Bytes Colour(int i) const { return Bytes{table[4 * i + 2], table[4 * i + 1], table[4 * i]}; }
};

// Reads a file into a fresh record: the code, and the record for a look at the picture.
struct Read {
  BitmapRec r;
  int rc;
  explicit Read(const std::string& path) {
    Bitmap_init(&r);
    rc = Bitmap_readBmpFile(&r, path.c_str());
  }
  ~Read() { Bitmap_unbind(&r); }
  Picture Pic() const { return Picture(r); }
};

// ---- PCX ----

Bytes PcxHeader(int version, int bits, int planes, int xmin, int xmax, int height, int bytesPerLine) {
  Bytes h(128, 0);
  h[0] = 10;
  h[1] = BYTE(version);
  h[2] = 1;
  h[3] = BYTE(bits);
  vrplat::le::Put16(&h[4], WORD(xmin));
  vrplat::le::Put16(&h[8], WORD(xmax));
  vrplat::le::Put16(&h[10], WORD(height - 1));
  for (int i = 0; i < 48; ++i) h[16 + i] = BYTE(0x10 + i);  // entry k: 0x10+3k, 0x11+3k, 0x12+3k
  h[65] = BYTE(planes);
  vrplat::le::Put16(&h[66], WORD(bytesPerLine));
  return h;
}

// Run-length data that holds the bytes as they stand.
Bytes PcxRuns(const Bytes& line) {
  Bytes out;
  for (BYTE b : line) {
    if (b >= 0xC0) out.push_back(0xC1);
    out.push_back(b);
  }
  return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PcxFiles, TheFourLayouts) {
  {  // 16 colours in four planes, odd width: pixels 1, 2, 15 -> the last pixel in the high nibble
    Bytes planes = {0b10100000, 0, 0b01100000, 0, 0b00100000, 0, 0b00100000, 0};
    Read f(Write("p16.pcx", Cat(PcxHeader(5, 1, 4, 0, 2, 1, 2), PcxRuns(planes))));
    ASSERT_EQ(0, f.rc);
    Picture p = f.Pic();
    EXPECT_EQ(4, p.h.biBitCount);
    EXPECT_EQ(3, p.h.biWidth);
    EXPECT_EQ((Bytes{0x12, 0xF0}), p.Row(0, 2));
    EXPECT_EQ((Bytes{0x10, 0x11, 0x12}), p.Colour(0));
    EXPECT_EQ((Bytes{0x3D, 0x3E, 0x3F}), p.Colour(15));
  }
  {  // 4 colours, odd width: pixels 1, 2, 3 keep the last one
    Read f(Write("p4.pcx", Cat(PcxHeader(3, 2, 1, 0, 2, 1, 2), PcxRuns({0b01101100, 0}))));
    ASSERT_EQ(0, f.rc);
    Picture p = f.Pic();
    EXPECT_EQ(4, p.h.biBitCount);
    EXPECT_EQ((Bytes{0x12, 0x30}), p.Row(0, 2));
    EXPECT_EQ((Bytes{0, 255, 255}), p.Colour(1));  // version 3: the four-colour default
    EXPECT_EQ((Bytes{0, 0, 0}), p.Colour(4));      // the rest of the table is zero
  }
  {  // monochrome from xmin 10 to xmax 19: width 10
    Bytes data = Cat(PcxRuns({0xAB, 0xC0}), PcxRuns({0x12, 0x40}));
    Read five(Write("m5.pcx", Cat(PcxHeader(5, 1, 1, 10, 19, 2, 2), data)));
    ASSERT_EQ(0, five.rc);
    Picture p = five.Pic();
    EXPECT_EQ(10, p.h.biWidth);
    EXPECT_EQ(1, p.h.biBitCount);
    EXPECT_EQ((Bytes{0xAB, 0xC0}), p.Row(0, 2));
    EXPECT_EQ((Bytes{0x12, 0x40}), p.Row(1, 2));
    EXPECT_EQ((Bytes{0x13, 0x14, 0x15}), p.Colour(1));  // version 5: the header palette
    Read three(Write("m3.pcx", Cat(PcxHeader(3, 1, 1, 10, 19, 2, 2), data)));
    ASSERT_EQ(0, three.rc);
    EXPECT_EQ((Bytes{0, 0, 0}), three.Pic().Colour(0));  // version 3: black and white
    EXPECT_EQ((Bytes{255, 255, 255}), three.Pic().Colour(1));
    // A header palette whose two entries are equal (black or any other colour) is black and white.
    for (BYTE same : {BYTE(0), BYTE(0x80)}) {
      Bytes header = PcxHeader(5, 1, 1, 10, 19, 2, 2);
      std::fill(header.begin() + 16, header.begin() + 22, same);
      Read equal(Write("m5same.pcx", Cat(header, data)));
      ASSERT_EQ(0, equal.rc);
      EXPECT_EQ((Bytes{0, 0, 0}), equal.Pic().Colour(0)) << int(same);
      EXPECT_EQ((Bytes{255, 255, 255}), equal.Pic().Colour(1)) << int(same);
      EXPECT_EQ((Bytes{0xAB, 0xC0}), equal.Pic().Row(0, 2));
    }
  }
  {  // 256 colours with the palette at the end; a run byte 0xC0 takes its byte and writes nothing
    Bytes data = {0xC3, 0x07, 0xC0, 0x99, 0x05};
    Bytes palette(769, 0);
    palette[0] = 12;
    for (int i = 0; i < 256; ++i)
      palette[1 + 3 * i] = BYTE(i), palette[2 + 3 * i] = BYTE(255 - i), palette[3 + 3 * i] = 9;
    Read f(Write("p256.pcx", Cat(Cat(PcxHeader(5, 8, 1, 0, 3, 1, 4), data), palette)));
    ASSERT_EQ(0, f.rc);
    Picture p = f.Pic();
    EXPECT_EQ(8, p.h.biBitCount);
    EXPECT_EQ((Bytes{7, 7, 7, 5}), p.Row(0, 4));
    EXPECT_EQ((Bytes{200, 55, 9}), p.Colour(200));
  }
}

// Monochrome rows of 8000 bytes: the second row has a run whose count byte is the last byte
// of the first 8192-byte read and whose value byte is the first of the next.
TEST(PcxFiles, ARunAcrossTheReadBuffer) {
  const int w = 8000;
  Bytes first(w), second(w);
  for (int i = 0; i < w; ++i) first[size_t(i)] = BYTE(i % 0xC0), second[size_t(i)] = BYTE((i * 7) % 0xC0);
  const size_t split = 8191 - 128 - w;  // where the count byte falls in the second row
  for (size_t i = split; i < split + 5; ++i) second[i] = 0x77;
  Bytes data = first;
  data.insert(data.end(), second.begin(), second.begin() + long(split));
  data.insert(data.end(), {0xC5, 0x77});
  data.insert(data.end(), second.begin() + long(split + 5), second.end());
  Bytes header = PcxHeader(5, 1, 1, -32000, 8 * w - 32001, 2, w);  // 64 000 pixels wide
  Read f(Write("split.pcx", Cat(header, data)));
  ASSERT_EQ(0, f.rc);
  EXPECT_EQ(first, f.Pic().Row(0, w));
  EXPECT_EQ(second, f.Pic().Row(1, w));
  // The file cut just after that count byte is refused.
  Bytes cut(data.begin(), data.begin() + long(w + split + 1));
  EXPECT_EQ(BMPERR_PCX, Read(Write("cut.pcx", Cat(header, cut))).rc);
}

TEST(PcxFiles, RefusedFilesLeaveTheRecord) {
  Bytes line = PcxRuns({0xAB, 0xC0});
  Bytes palette(769, 0);
  palette[0] = 12;
  Bytes wrongMarker = palette;
  wrongMarker[0] = 11;
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"a run past the line's end", Cat(PcxHeader(5, 1, 1, 0, 9, 1, 2), {0xC3, 0x00})},
      {"ends before its last line", Cat(PcxHeader(5, 1, 1, 0, 9, 2, 2), line)},
      {"marker 769 bytes from the end", Cat(Cat(PcxHeader(5, 8, 1, 0, 1, 1, 2), {1, 2}), wrongMarker)},
      {"256 colours of version 3", Cat(Cat(PcxHeader(3, 8, 1, 0, 1, 1, 2), {1, 2}), palette)},
      {"bytes per line 0", Cat(PcxHeader(5, 1, 1, 0, 9, 1, 0), line)},
      {"bytes per line negative", Cat(PcxHeader(5, 1, 1, 0, 9, 1, -2), line)},
      {"bytes per line below the width", Cat(PcxHeader(5, 1, 1, 0, 9, 1, 1), line)},
      {"4 bits in 1 plane", Cat(PcxHeader(5, 4, 1, 0, 3, 1, 2), line)},
      {"not ZSoft",
       [&line] {
         Bytes b = Cat(PcxHeader(5, 1, 1, 0, 9, 1, 2), line);
         b[0] = 9;
         return b;
       }()},
      {"xmax below xmin", Cat(PcxHeader(5, 1, 1, 5, 3, 1, 2), line)},
      {"a short header", Bytes(40, 10)},
  };
  for (const Case& c : cases) {
    BitmapRec r;
    Bitmap_init(&r);
    ASSERT_EQ(0, Bitmap_importPcxFile(
                     &r, Write("refused.pcx", Cat(PcxHeader(5, 1, 1, 0, 7, 1, 2), PcxRuns({1, 2}))).c_str()));
    HGLOBAL before = r.dib;
    EXPECT_EQ(BMPERR_PCX, Bitmap_readBmpFile(&r, Write("refused.pcx", c.file).c_str())) << c.what;
    EXPECT_EQ(before, r.dib) << c.what;
    Bitmap_unbind(&r);
  }
}

// ---- TIFF ----

struct Tag {
  WORD tag, type;
  DWORD count, value;
};

// A TIFF file written by hand: the header, one directory at offset 8, then `data` (strips
// and tables), whose offsets the tags give as 8 + 2 + 12n + 4 + their place in `data`.
struct HandTiff {
  bool big = false;
  std::vector<Tag> tags;
  Bytes data;
  DWORD DataAt() const { return DWORD(8 + 2 + 12 * tags.size() + 4); }
  void Put(Bytes& b, size_t at, DWORD v, int n) const {
    for (int i = 0; i < n; ++i) b[at + i] = BYTE(big ? v >> (8 * (n - 1 - i)) : v >> (8 * i));
  }
  Bytes Make() const {
    Bytes b(DataAt(), 0);
    b[0] = b[1] = big ? 'M' : 'I';
    Put(b, 2, 42, 2);
    Put(b, 4, 8, 4);
    Put(b, 8, DWORD(tags.size()), 2);
    for (size_t i = 0; i < tags.size(); ++i) {
      size_t at = 10 + 12 * i;
      Put(b, at, tags[i].tag, 2);
      Put(b, at + 2, tags[i].type, 2);
      Put(b, at + 4, tags[i].count, 4);
      if (tags[i].type == 3 && tags[i].count == 1)
        Put(b, at + 8, tags[i].value, 2);  // a SHORT in the first two bytes
      else
        Put(b, at + 8, tags[i].value, 4);
    }
    return Cat(b, data);
  }
};

// An 8 x 2 grey picture of 8 bits, uncompressed, in one strip.
HandTiff GreyTiff(bool big) {
  HandTiff t;
  t.big = big;
  t.tags = {{256, 3, 1, 8}, {257, 3, 1, 2}, {258, 3, 1, 8}, {259, 3, 1, 1},
            {262, 3, 1, 1}, {273, 4, 1, 0}, {278, 3, 1, 2}};
  t.tags[5].value = t.DataAt();
  for (int i = 0; i < 16; ++i) t.data.push_back(BYTE(i * 16));
  return t;
}

void SetTag(HandTiff& t, WORD tag, WORD type, DWORD count, DWORD value) {
  for (Tag& g : t.tags)
    if (g.tag == tag) {
      g = Tag{tag, type, count, value};
      return;
    }
  t.tags.push_back(Tag{tag, type, count, value});
  std::sort(t.tags.begin(), t.tags.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });
  for (Tag& g : t.tags)
    if (g.tag == 273) g.value = t.DataAt();
}

// Writes a picture with libtiff's own writer, in the byte order of `mode` ("wl" or "wb").
std::string LibTiff(const std::string& name, int width, int height, int bits, int compression, int photometric,
                    const Bytes& rows, int rowsPerStrip, const char* mode = "wl") {
  std::string path = Scratch(name);
  TIFF* t = TIFFOpen(path.c_str(), mode);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  size_t row = size_t((width * bits + 7) / 8);
  for (int y = 0; y < height; ++y) TIFFWriteScanline(t, const_cast<BYTE*>(rows.data() + y * row), y, 0);
  TIFFClose(t);
  return path;
}

TEST(TiffFiles, EachCompressionReadsItsSourcePixels) {
  // 37 x 9 pixels of 8 bits in strips of 4 rows, with runs for PackBits and repeats for LZW.
  const int w = 37, h = 9;
  Bytes rows(size_t(w * h));
  for (int i = 0; i < w * h; ++i) rows[size_t(i)] = BYTE((i / 5) * 7 % 251);
  // 1-bit rows of runs of every length up to 60 for CCITT modified Huffman, 70 x 5 pixels.
  const int mw = 70, mh = 5, mrow = (mw + 7) / 8;
  Bytes mono(size_t(mrow * mh), 0);
  for (int y = 0, run = 0, colour = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) {
      if (run-- == 0) run = (x * 7 + y * 13) % 61, colour ^= 1;
      if (colour) mono[size_t(y * mrow + x / 8)] |= BYTE(0x80 >> (x % 8));
    }
  for (const char* mode : {"wl", "wb"}) {
    for (int compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW}) {
      Read f(LibTiff(std::string(mode) + std::to_string(compression) + ".tif", w, h, 8, compression, 1, rows, 4, mode));
      ASSERT_EQ(0, f.rc) << mode << compression;
      Picture p = f.Pic();
      EXPECT_EQ(8, p.h.biBitCount);
      EXPECT_EQ(256u, p.h.biClrUsed);
      for (int y = 0; y < h; ++y)
        EXPECT_EQ(Bytes(rows.begin() + y * w, rows.begin() + (y + 1) * w), p.Row(y, w))
            << mode << compression << " row " << y;
    }
    Read fax(LibTiff(std::string(mode) + "ccitt.tif", mw, mh, 1, COMPRESSION_CCITTRLE, 0, mono, 2, mode));
    ASSERT_EQ(0, fax.rc) << mode;
    Picture p = fax.Pic();
    EXPECT_EQ(1, p.h.biBitCount);
    for (int y = 0; y < mh; ++y)
      EXPECT_EQ(Bytes(mono.begin() + y * mrow, mono.begin() + (y + 1) * mrow), p.Row(y, mrow)) << mode << " row " << y;
  }
  // 4-bit grey, black is zero: entries 0, 17, ..., 255.
  Bytes four = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  Read g(LibTiff("g4.tif", 16, 1, 4, COMPRESSION_LZW, 1, four, 1));
  ASSERT_EQ(0, g.rc);
  Picture p = g.Pic();
  EXPECT_EQ(4, p.h.biBitCount);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((Bytes{BYTE(17 * i), BYTE(17 * i), BYTE(17 * i)}), p.Colour(i));
  EXPECT_EQ(four, p.Row(0, 8));
  // Both byte orders, by hand; a SHORT width in a big-endian file.
  for (bool big : {false, true}) {
    Read t(Write(big ? "mm.tif" : "ii.tif", GreyTiff(big).Make()));
    ASSERT_EQ(0, t.rc) << big;
    EXPECT_EQ(8, t.Pic().h.biWidth);
    EXPECT_EQ((Bytes{0, 16, 32, 48}), t.Pic().Row(0, 4));
    EXPECT_EQ((Bytes{128, 144}), t.Pic().Row(1, 2));
  }
  // No RowsPerStrip: one strip holds the rows.
  HandTiff none = GreyTiff(false);
  none.tags.erase(none.tags.begin() + 6);
  none.tags[5].value = none.DataAt();
  Read n(Write("norps.tif", none.Make()));
  ASSERT_EQ(0, n.rc);
  EXPECT_EQ((Bytes{128, 144}), n.Pic().Row(1, 2));
}

// Two rows of 8 pixels in CCITT modified Huffman: 4 white and 4 black, then 0 white and 8 black.
HandTiff CcittTiff(int photometric, int bits) {
  HandTiff t;
  t.tags = {{256, 3, 1, 8}, {257, 3, 1, 2}, {258, 3, 1, DWORD(bits)}, {259, 3, 1, 2}, {262, 3, 1, DWORD(photometric)},
            {273, 4, 1, 0}, {278, 3, 1, 2}};
  t.tags[5].value = t.DataAt();
  t.data = {0b10110110, 0b00110101, 0b00010100};  // 1011 011 | 00110101 000101
  return t;
}

TEST(TiffFiles, CcittRunsAndTheirColours) {
  Read white(Write("wz.tif", CcittTiff(0, 1).Make()));
  ASSERT_EQ(0, white.rc);
  Picture p = white.Pic();
  EXPECT_EQ((Bytes{0x0F}), p.Row(0, 1));
  EXPECT_EQ((Bytes{0xFF}), p.Row(1, 1));
  EXPECT_EQ((Bytes{255, 255, 255}), p.Colour(0));  // white runs show white
  Read black(Write("bz.tif", CcittTiff(1, 1).Make()));
  ASSERT_EQ(0, black.rc);
  EXPECT_EQ((Bytes{0x0F}), black.Pic().Row(0, 1));
  EXPECT_EQ((Bytes{0, 0, 0}), black.Pic().Colour(0));                       // the same runs show black
  EXPECT_EQ(BMPERR_TIF, Read(Write("c4.tif", CcittTiff(1, 4).Make())).rc);  // CCITT at 4 bits
}

TEST(TiffFiles, RefusedLayoutsAndColourMaps) {
  // A colour map of 3 x 16 entries (at offset 100 of the data) for 8-bit pictures.
  auto withMap = [](int photometric, DWORD count) {
    HandTiff t = GreyTiff(false);
    SetTag(t, 262, 3, 1, DWORD(photometric));
    t.data.resize(100 + 2 * 768, 0x40);
    SetTag(t, 320, 3, count, 0);
    for (Tag& g : t.tags)
      if (g.tag == 320) g.value = t.DataAt() + 100;
    return t;
  };
  struct Case {
    const char* what;
    HandTiff t;
  } refused[] = {
      {"RGB",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 258, 3, 3, 0);
         SetTag(t, 277, 3, 1, 3);
         return t;
       }()},
      {"FillOrder 2",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 266, 3, 1, 2);
         return t;
       }()},
      {"Orientation 3",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 274, 3, 1, 3);
         return t;
       }()},
      {"palette without ColorMap",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 262, 3, 1, 3);
         return t;
       }()},
      {"8-bit palette with 3 x 16 entries", withMap(3, 48)},
      {"BitsPerSample 127 before a ColorMap",
       [&withMap] {
         HandTiff t = withMap(3, 48);
         SetTag(t, 258, 3, 1, 127);
         return t;
       }()},
      {"width beyond 65 535",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 256, 4, 1, 70000);
         return t;
       }()},
      {"no strips",
       [] {
         HandTiff t = GreyTiff(false);
         t.tags.erase(t.tags.begin() + 5);
         return t;
       }()},
      {"a strip beyond the file",
       [] {
         HandTiff t = GreyTiff(false);
         t.tags[5].value = 5000;
         return t;
       }()},
      {"JPEG compression",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 259, 3, 1, 7);
         return t;
       }()},
      {"photometric 2",
       [] {
         HandTiff t = GreyTiff(false);
         SetTag(t, 262, 3, 1, 2);
         return t;
       }()},
  };
  for (Case& c : refused) {
    Bytes b = c.t.Make();
    EXPECT_EQ(BMPERR_TIF, Read(Write("refused.tif", b)).rc) << c.what;
  }
  Bytes notTiff = GreyTiff(false).Make();
  notTiff[0] = 'X';
  EXPECT_EQ(BMPERR_TIF, Read(Write("xi.tif", notTiff)).rc);
  // A grey picture with such a map reads as grey.
  Read grey(Write("greymap.tif", withMap(1, 48).Make()));
  ASSERT_EQ(0, grey.rc);
  EXPECT_EQ((Bytes{16, 16, 16}), grey.Pic().Colour(16));
  // A palette picture with a whole map takes the map's colours.
  HandTiff palette = withMap(3, 768);
  for (int i = 0; i < 256; ++i) vrplat::le::Put16(&palette.data[100 + 2 * i], WORD(i * 257));
  Read mapped(Write("palette.tif", palette.Make()));
  ASSERT_EQ(0, mapped.rc);
  EXPECT_EQ((Bytes{200, 0x40, 0x40}), mapped.Pic().Colour(200));
}

// ---- EPS ----

Bytes Eps(DWORD previewAt, const Bytes& tiff) {
  Bytes b(30, 0);
  b[0] = 0xC5, b[1] = 0xD0, b[2] = 0xD3, b[3] = 0xC6;
  vrplat::le::Put32(&b[20], previewAt);
  vrplat::le::Put32(&b[24], DWORD(tiff.size()));
  Bytes ps = {'%', '!', 'P', 'S', '\n'};
  b = Cat(b, ps);
  b.resize(previewAt ? previewAt : b.size(), ' ');
  return Cat(b, tiff);
}

TEST(EpsFiles, TheTiffPreviewReads) {
  Read f(Write("preview.eps", Eps(64, GreyTiff(true).Make())));
  ASSERT_EQ(0, f.rc);
  EXPECT_EQ((Bytes{128, 144}), f.Pic().Row(1, 2));
  EXPECT_EQ(BMPERR_EPS, Read(Write("nopreview.eps", Eps(0, GreyTiff(false).Make()))).rc);
  Bytes unsigned_ = Eps(64, GreyTiff(false).Make());
  unsigned_[0] = '%';
  EXPECT_EQ(BMPERR_EPS, Read(Write("plain.eps", unsigned_)).rc);
  EXPECT_EQ(BMPERR_EPS, Read(Write("beyond.eps", Eps(64, Bytes(4, 'I')))).rc);
}

// ---- GIF ----

// LZW codes of `root`+1 bits, least significant bit first, in sub-blocks. Each pixel is sent
// after a clear code, so the table never grows, unless `clears` is false.
Bytes GifData(int root, const std::vector<int>& pixels, bool clears = true, bool end = true) {
  std::vector<int> codes;
  int clear = 1 << root;
  if (!clears) codes.push_back(clear);
  for (int p : pixels) {
    if (clears) codes.push_back(clear);
    codes.push_back(p);
  }
  if (end) codes.push_back(clear + 1);
  Bytes stream;
  uint32_t acc = 0;
  int have = 0, width = root + 1, next = clear + 2;
  bool first = true;
  for (int c : codes) {
    acc |= uint32_t(c) << have;
    have += width;
    while (have >= 8) stream.push_back(BYTE(acc)), acc >>= 8, have -= 8;
    if (!clears) {  // the table grows after each data code but the first
      if (c == clear) {
        first = true;
        continue;
      }
      if (!first && next < 4096 && ++next == (1 << width) && width < 12) ++width;
      first = false;
    }
  }
  if (have) stream.push_back(BYTE(acc));
  Bytes out = {BYTE(root)};
  for (size_t at = 0; at < stream.size(); at += 255) {
    size_t n = std::min<size_t>(255, stream.size() - at);
    out.push_back(BYTE(n));
    out.insert(out.end(), stream.begin() + at, stream.begin() + at + n);
  }
  out.push_back(0);
  return out;
}

Bytes GifFile(const char* version, int width, int height, int localBits, bool interlaced, const Bytes& data,
              const Bytes& before = {}) {
  Bytes b = {'G', 'I', 'F'};
  b.insert(b.end(), version, version + 3);
  Bytes screen(7, 0);
  vrplat::le::Put16(&screen[0], WORD(width));
  vrplat::le::Put16(&screen[2], WORD(height));
  screen[4] = 0x80 | 0x01;  // a global table of 4 entries: grey levels
  b = Cat(b, screen);
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {BYTE(50 * i), BYTE(50 * i), BYTE(50 * i)});
  b = Cat(b, before);
  Bytes desc(10, 0);
  desc[0] = 0x2C;
  vrplat::le::Put16(&desc[5], WORD(width));
  vrplat::le::Put16(&desc[7], WORD(height));
  desc[9] = BYTE((interlaced ? 0x40 : 0) | (localBits ? 0x80 | (localBits - 1) : 0));
  b = Cat(b, desc);
  for (int i = 0; localBits && i < (1 << localBits); ++i) b.insert(b.end(), {BYTE(10 + i), BYTE(20 + i), BYTE(30 + i)});
  b = Cat(b, data);
  b.push_back(0x3B);
  return b;
}

TEST(GifFiles, TablesDepthsAndRows) {
  // Any version; a 4-entry local table gives a 4-bit DIB with twelve zero entries.
  Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  Read f(Write("local.gif", GifFile("7?z", 3, 2, 2, false, GifData(2, {1, 2, 3, 0, 1, 2}), comment)));
  ASSERT_EQ(0, f.rc);
  Picture p = f.Pic();
  EXPECT_EQ(4, p.h.biBitCount);
  EXPECT_EQ(16u, p.h.biClrUsed);
  EXPECT_EQ((Bytes{10, 20, 30}), p.Colour(0));
  EXPECT_EQ((Bytes{13, 23, 33}), p.Colour(3));
  for (int i = 4; i < 16; ++i) EXPECT_EQ((Bytes{0, 0, 0}), p.Colour(i)) << i;
  EXPECT_EQ((Bytes{0x12, 0x30}), p.Row(0, 2));
  EXPECT_EQ((Bytes{0x01, 0x20}), p.Row(1, 2));
  // Interlaced, height 3: rows 0, 2, 1; height 1: row 0 only.
  Read il(Write("il3.gif", GifFile("89a", 1, 3, 0, true, GifData(2, {1, 2, 3}))));
  ASSERT_EQ(0, il.rc);
  EXPECT_EQ((Bytes{0x10}), il.Pic().Row(0, 1));
  EXPECT_EQ((Bytes{0x30}), il.Pic().Row(1, 1));
  EXPECT_EQ((Bytes{0x20}), il.Pic().Row(2, 1));
  Read one(Write("il1.gif", GifFile("89a", 2, 1, 0, true, GifData(2, {3, 1}))));
  ASSERT_EQ(0, one.rc);
  EXPECT_EQ((Bytes{0x31}), one.Pic().Row(0, 1));
  // One colour bit, 10 pixels: two bytes, the six bits after the tenth pixel zero.
  Read mono(Write("mono.gif", GifFile("87a", 10, 1, 1, false, GifData(2, {1, 0, 1, 1, 0, 0, 1, 1, 1, 1}))));
  ASSERT_EQ(0, mono.rc);
  EXPECT_EQ(1, mono.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{0b10110011, 0b11000000}), mono.Pic().Row(0, 2));
  // A stream without a first clear code, whose table grows as it goes.
  Read grow(Write("grow.gif", GifFile("89a", 4, 1, 0, false, GifData(2, {1, 2, 3, 1}, false))));
  ASSERT_EQ(0, grow.rc);
  EXPECT_EQ((Bytes{0x12, 0x31}), grow.Pic().Row(0, 2));
}

TEST(GifFiles, DataThatEndsEarlyKeepsItsRowsTheRestZero) {
  Read f(Write("early.gif", GifFile("89a", 3, 3, 0, false, GifData(2, {1, 2, 3, 2}))));
  ASSERT_EQ(0, f.rc);
  Picture p = f.Pic();
  EXPECT_EQ((Bytes{0x12, 0x30}), p.Row(0, 2));
  EXPECT_EQ((Bytes{0x20, 0x00}), p.Row(1, 2));
  EXPECT_EQ((Bytes{0x00, 0x00}), p.Row(2, 2));
  // The same at 8 bits (a 32-entry local table), whose rows are decoded in place.
  Read eight(Write("early8.gif", GifFile("89a", 3, 3, 5, false, GifData(2, {1, 2, 3, 2}))));
  ASSERT_EQ(0, eight.rc);
  Picture q = eight.Pic();
  EXPECT_EQ(8, q.h.biBitCount);
  EXPECT_EQ((Bytes{1, 2, 3}), q.Row(0, 3));
  EXPECT_EQ((Bytes{2, 0, 0}), q.Row(1, 3));
  EXPECT_EQ((Bytes{0, 0, 0}), q.Row(2, 3));
}

TEST(GifFiles, RefusedFiles) {
  Bytes good = GifFile("89a", 2, 1, 0, false, GifData(2, {1, 2}));
  Bytes onlyExtensions = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xF9, 1, 0, 0, 0x3B};
  Bytes root1 = GifFile("89a", 2, 1, 0, false, GifData(2, {1, 2}));
  root1[13 + 12 + 10] = 1;
  Bytes root10 = root1;
  root10[13 + 12 + 10] = 10;
  Bytes truncated(good.begin(), good.end() - 4);
  Bytes notGif = good;
  notGif[0] = 'J';
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"extensions and the trailer only", onlyExtensions},
      {"more pixels than the picture", GifFile("89a", 2, 1, 0, false, GifData(2, {1, 2, 3}))},
      {"root size 1", root1},
      {"root size 10", root10},
      {"ends in the data", truncated},
      {"not GIF", notGif},
      {"width 0", GifFile("89a", 0, 1, 0, false, GifData(2, {1}))},
  };
  for (const Case& c : cases) EXPECT_EQ(BMPERR_GIF, Read(Write("refused.gif", c.file)).rc) << c.what;
  EXPECT_EQ(0, Read(Write("good.gif", good)).rc);
}

// ---- LZW streams at the edges: what the libraries' decoders do with them ----

// Codes of a fixed width packed for TIFF (most significant bit first) or GIF (least first).
Bytes PackCodes(const std::vector<int>& codes, int width, bool msbFirst) {
  Bytes out;
  uint64_t acc = 0;
  int have = 0;
  for (int c : codes) {
    if (msbFirst) {
      acc = acc << width | uint64_t(c);
      have += width;
      while (have >= 8) out.push_back(BYTE(acc >> (have - 8))), have -= 8;
    } else {
      acc |= uint64_t(c) << have;
      have += width;
      while (have >= 8) out.push_back(BYTE(acc)), acc >>= 8, have -= 8;
    }
  }
  if (have) out.push_back(BYTE(msbFirst ? acc << (8 - have) : acc));
  return out;
}

int TiffLzw(const std::vector<int>& codes, Bytes* row) {
  HandTiff t = GreyTiff(false);
  SetTag(t, 256, 3, 1, 2);
  SetTag(t, 257, 3, 1, 1);
  SetTag(t, 259, 3, 1, 5);
  t.data = PackCodes(codes, 9, true);
  Read f(Write("lzw.tif", t.Make()));
  if (f.rc == 0) *row = f.Pic().Row(0, 2);
  return f.rc;
}

int GifCodes(const std::vector<int>& codes, Bytes* row) {
  Bytes stream = PackCodes(codes, 3, false);
  Bytes data = {2, BYTE(stream.size())};
  data = Cat(Cat(data, stream), {0});
  Read f(Write("lzw.gif", GifFile("89a", 2, 1, 0, false, data)));
  if (f.rc == 0) *row = f.Pic().Row(0, 1);
  return f.rc;
}

TEST(LzwStreams, FirstCodesAndCodesAboveTheTable) {
  Bytes row;
  // TIFF: clear, two characters, end reads; libtiff refuses a strip whose first code is not
  // the clear code, and one with a code above the next free one.
  EXPECT_EQ(0, TiffLzw({256, 0x10, 0x20, 257}, &row));
  EXPECT_EQ((Bytes{0x10, 0x20}), row);
  EXPECT_EQ(BMPERR_TIF, TiffLzw({0x10, 0x20, 257}, &row));
  EXPECT_EQ(BMPERR_TIF, TiffLzw({256, 0x10, 259, 257}, &row));
  // GIF: giflib decodes a stream without a first clear code; it refuses a code above the next
  // free one.
  row.clear();
  EXPECT_EQ(0, GifCodes({1, 2, 5}, &row));
  EXPECT_EQ((Bytes{0x12}), row);
  EXPECT_EQ(BMPERR_GIF, GifCodes({4, 1, 7, 5}, &row));
  // After a clear code, a first code at or above the next free one: libtiff refuses the strip,
  // giflib the picture.
  EXPECT_EQ(BMPERR_TIF, TiffLzw({256, 300, 0x10, 257}, &row));
  EXPECT_EQ(BMPERR_GIF, GifCodes({4, 6, 1, 5}, &row));
  // giflib refuses a code size of 9, which the walk of the blocks lets through.
  Bytes root9 = GifFile("89a", 2, 1, 0, false, GifData(2, {1, 2}));
  root9[13 + 12 + 10] = 9;
  EXPECT_EQ(BMPERR_GIF, Read(Write("root9.gif", root9)).rc);
  // A sub-block of size 0 before the end code ends the data for giflib: the picture is
  // refused, where it would read on were the byte after it taken as data.
  Bytes stream = PackCodes({4, 1, 2, 5}, 3, false);
  ASSERT_EQ(2u, stream.size());
  Bytes split = {2, 1, stream[0], 0, stream[1], 0};
  EXPECT_EQ(BMPERR_GIF, Read(Write("empty.gif", GifFile("89a", 2, 1, 0, false, split))).rc);
  Bytes whole = {2, 2, stream[0], stream[1], 0};
  EXPECT_EQ(0, Read(Write("whole.gif", GifFile("89a", 2, 1, 0, false, whole))).rc);
}

// A table that fills at 12 bits: giflib goes on decoding with the full table until the end.
TEST(LzwStreams, AFullTableKeepsDecoding) {
  const int w = 4500;
  std::vector<int> pixels(w);
  for (int i = 0; i < w; ++i) pixels[size_t(i)] = i % 3;
  Read f(Write("full.gif", GifFile("89a", w, 1, 0, false, GifData(2, pixels, false))));
  ASSERT_EQ(0, f.rc);
  Bytes row = f.Pic().Row(0, w / 2);
  for (int i = 0; i < w; i += 2) ASSERT_EQ(BYTE(pixels[size_t(i)] << 4 | pixels[size_t(i + 1)]), row[size_t(i / 2)]) << i;
}

// The decoders keep their state per call: imports on several threads at once give what one
// import alone gives.
TEST(PictureFiles, ImportsAtTheSameTimeGiveTheSameResults) {
  const int w = 37, h = 9;
  Bytes rows(size_t(w * h));
  for (int i = 0; i < w * h; ++i) rows[size_t(i)] = BYTE(i * 5 % 253);
  std::vector<int> pixels(size_t(w * h));
  for (int i = 0; i < w * h; ++i) pixels[size_t(i)] = i % 4;
  Bytes planes(size_t(4 * h * 6), 0);
  for (size_t i = 0; i < planes.size(); ++i) planes[i] = BYTE(i * 37);
  Bytes pcxData;
  for (int y = 0; y < h; ++y) pcxData = Cat(pcxData, PcxRuns(Bytes(planes.begin() + 24 * y, planes.begin() + 24 * (y + 1))));
  struct File {
    HGLOBAL (*import)(const char*);
    std::string path;
  } files[] = {
      {coresvc::bmp::Tif_import, LibTiff("same.tif", w, h, 8, COMPRESSION_LZW, 1, rows, 4)},
      {coresvc::bmp::Gif_import, Write("same.gif", GifFile("89a", w, h, 0, true, GifData(2, pixels, false)))},
      {coresvc::bmp::Pcx_import, Write("same.pcx", Cat(PcxHeader(5, 1, 4, 0, w - 1, h, 6), pcxData))},
  };
  auto bytes = [](HGLOBAL block) {
    Bytes b;
    if (!block) return b;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
    b.assign(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return b;
  };
  std::vector<Bytes> alone;
  for (const File& f : files) {
    alone.push_back(bytes(f.import(f.path.c_str())));
    ASSERT_FALSE(alone.back().empty()) << f.path;
  }
  std::vector<int> differ(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 8; ++round)
        for (size_t i = 0; i < 3; ++i) {
          size_t k = (i + size_t(t)) % 3;
          if (bytes(files[k].import(files[k].path.c_str())) != alone[k]) ++differ[size_t(t)];
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), differ);
}

// ---- The framework, the extensions and the outside reader ----

TEST(PictureFiles, NullRecordsMissingFilesAndExtensions) {
  struct Entry {
    int (*import)(BitmapRec*, const char*);
    const char* extension;
    int code;
  } entries[] = {{Bitmap_importPcxFile, "pcx", BMPERR_PCX},
                 {Bitmap_importTifFile, "tif", BMPERR_TIF},
                 {Bitmap_importEpsFile, "eps", BMPERR_EPS},
                 {Bitmap_importGifFile, "gif", BMPERR_GIF}};
  for (const Entry& e : entries) {
    std::string missing = Scratch(std::string("missing.") + e.extension);
    EXPECT_EQ(BMPERR_NO_RECORD, e.import(nullptr, missing.c_str())) << e.extension;
    EXPECT_EQ(BMPERR_NO_RECORD, Bitmap_readBmpFile(nullptr, missing.c_str())) << e.extension;
    BitmapRec r;
    Bitmap_init(&r);
    EXPECT_EQ(e.code, e.import(&r, missing.c_str())) << e.extension;
    EXPECT_EQ(e.code, Bitmap_readBmpFile(&r, missing.c_str())) << e.extension;
    EXPECT_EQ(-1, r.kind);
  }
  EXPECT_EQ(BMPERR_NO_RECORD, Bitmap_readBmpFile(nullptr, Scratch("x.bmp").c_str()));
  // Capitals and small letters reach the same decoder.
  Bytes pcx = Cat(PcxHeader(5, 1, 1, 0, 7, 1, 1), PcxRuns({0x5A}));
  EXPECT_EQ(0, Read(Write("upper.PCX", pcx)).rc);
  EXPECT_EQ(0, Read(Write("lower.pcx", pcx)).rc);
  // Extensions without a reader are refused without touching the file: a folder by that
  // name would fail any reader that opened it.
  for (const char* name : {"folder.tiff", "folder.jpeg", "folder.png"}) {
    std::string path = Scratch(name);
    CreateDirectoryA(path.c_str(), nullptr);
    EXPECT_EQ(BMPERR_READ, Read(path).rc) << name;
  }
}

// A BMP file of the given header, table and rows.
Bytes Bmp(const Bytes& info, const Bytes& table, const Bytes& rows) {
  Bytes b(14, 0);
  b[0] = 'B', b[1] = 'M';
  vrplat::le::Put32(&b[10], DWORD(14 + info.size() + table.size()));
  return Cat(Cat(Cat(b, info), table), rows);
}

Bytes Info(LONG width, LONG height, WORD bits, DWORD compression, DWORD sizeImage = 0, DWORD clrUsed = 0) {
  Bytes h(40, 0);
  vrplat::le::Put32(&h[0], 40);
  vrplat::le::Put32(&h[4], DWORD(width));
  vrplat::le::Put32(&h[8], DWORD(height));
  vrplat::le::Put16(&h[12], 1);
  vrplat::le::Put16(&h[14], bits);
  vrplat::le::Put32(&h[16], compression);
  vrplat::le::Put32(&h[20], sizeImage);
  vrplat::le::Put32(&h[32], clrUsed);
  return h;
}

TEST(OutsideReader, BmpLayoutsBecomeTheSystemsDepths) {
  // Top-down 24 bits: the rows are turned.
  Read top(Write("top.bmp", Bmp(Info(1, -2, 24, 0), {}, {1, 2, 3, 0, 4, 5, 6, 0})));
  ASSERT_EQ(0, top.rc);
  EXPECT_EQ(2, top.Pic().h.biHeight);
  EXPECT_EQ((Bytes{1, 2, 3}), top.Pic().Row(0, 3));
  // 16 bits (5-5-5) and 32 bits with bit fields become 24 bits.
  Read sixteen(Write("565.bmp", Bmp(Info(1, 1, 16, 0), {}, {0xFF, 0x7F, 0, 0})));  // white
  ASSERT_EQ(0, sixteen.rc);
  EXPECT_EQ(24, sixteen.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{255, 255, 255}), sixteen.Pic().Row(0, 3));
  Bytes masks = {0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};  // red in the top byte
  Read fields(Write("fields.bmp", Bmp(Info(1, 1, 32, 3), masks, {0, 0x30, 0x20, 0x10})));
  ASSERT_EQ(0, fields.rc);
  EXPECT_EQ((Bytes{0x30, 0x20, 0x10}), fields.Pic().Row(0, 3));
  // 8-bit run-length rows are decoded: a run of 3, three bytes as they stand, end of picture.
  Bytes table(4 * 256, 0);
  Read rle(Write("rle.bmp", Bmp(Info(6, 1, 8, 1, 10), table, {3, 9, 0, 3, 7, 8, 6, 0, 0, 1})));
  ASSERT_EQ(0, rle.rc);
  EXPECT_EQ(0u, rle.Pic().h.biCompression);
  EXPECT_EQ((Bytes{9, 9, 9, 7, 8, 6}), rle.Pic().Row(0, 6));
  // Refused: no picture.
  EXPECT_EQ(BMPERR_READ, Read(Write("bad.bmp", Bytes{'B', 'M', 0, 0})).rc);
  EXPECT_EQ(BMPERR_READ, Read(Write("wide.bmp", Bmp(Info(70000, 1, 8, 0), table, Bytes(70000)))).rc);
}

// The layouts the README names as refused are refused, each with nothing loaded; the longer
// headers it names as read are read.
TEST(OutsideReader, TheRefusedBmpLayoutsAreTheOnesTheReadmeNames) {
  Bytes table(4 * 256, 0);
  Bytes shortHeader = Info(1, 1, 24, 0);
  shortHeader.resize(16);
  vrplat::le::Put32(&shortHeader[0], 16);
  Bytes signatureBA = Bmp(Info(1, 1, 24, 0), {}, {1, 2, 3, 0});
  signatureBA[1] = 'A';
  struct Case {
    const char* what;
    Bytes file;
  } refused[] = {
      {"another signature", signatureBA},
      {"a 16-byte header", Bmp(shortHeader, {}, {1, 2, 3, 0})},
      {"2 bits", Bmp(Info(4, 1, 2, 0), Bytes(16, 0), {0, 0, 0, 0})},
      {"64 bits", Bmp(Info(1, 1, 64, 0), {}, Bytes(8, 0))},
      {"JPEG inside", Bmp(Info(1, 1, 24, 4, 4), {}, {1, 2, 3, 0})},
      {"alpha bit fields", Bmp(Info(1, 1, 32, 6, 4), Bytes(16, 0), {1, 2, 3, 0})},
      {"bit fields at 8 bits", Bmp(Info(4, 1, 8, 3, 4), table, {0, 0, 0, 0})},
      {"run-length coding top-down", Bmp(Info(6, -1, 8, 1, 10), table, {3, 9, 0, 3, 7, 8, 6, 0, 0, 1})},
      {"run-length coding at 24 bits", Bmp(Info(1, 1, 24, 1, 4), {}, {1, 2, 3, 0})},
      {"more colours than the depth has", Bmp(Info(4, 1, 1, 0, 0, 3), Bytes(12, 0), {0, 0, 0, 0})},
      {"rows past the end", Bmp(Info(4, 4, 24, 0), {}, Bytes(12, 0))},
  };
  for (const Case& c : refused) EXPECT_EQ(BMPERR_READ, Read(Write("refused.bmp", c.file)).rc) << c.what;
  // A 108-byte header (masks inside it) and the 12-byte one are read.
  Bytes v4(108, 0);
  const Bytes plain = Info(1, 1, 32, 3);
  std::copy(plain.begin(), plain.end(), v4.begin());
  vrplat::le::Put32(&v4[0], 108);
  vrplat::le::Put32(&v4[40], 0xFF0000), vrplat::le::Put32(&v4[44], 0xFF00), vrplat::le::Put32(&v4[48], 0xFF);
  Read fields(Write("v4.bmp", Bmp(v4, {}, {0x10, 0x20, 0x30, 0})));
  ASSERT_EQ(0, fields.rc);
  EXPECT_EQ((Bytes{0x10, 0x20, 0x30}), fields.Pic().Row(0, 3));
  Bytes core(12, 0);
  vrplat::le::Put32(&core[0], 12), vrplat::le::Put16(&core[4], 1), vrplat::le::Put16(&core[6], 1);
  vrplat::le::Put16(&core[8], 1), vrplat::le::Put16(&core[10], 24);
  EXPECT_EQ(0, Read(Write("core.bmp", Bmp(core, {}, {1, 2, 3, 0}))).rc);
}

// A JPEG file made by libjpeg's writer: flat colour in 8 x 8 blocks, quality 100.
// With `cmyk`, four flat inks 200, 100, 50, 255, stored inverted as Adobe's writers do.
std::string Jpeg(const std::string& name, int width, int height, bool grey, bool progressive, bool cmyk = false) {
  std::string path = Scratch(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = grey ? 1 : cmyk ? 4 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(size_t(width * c.input_components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < c.input_components; ++k)
        row[size_t(x * c.input_components + k)] =
            JSAMPLE(cmyk ? (k == 3 ? 255 : 200 >> k) : x < 8 ? 200 - 90 * k : 40 + 60 * k);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  return path;
}

bool Near(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 3) return false;
  return true;
}

TEST(OutsideReader, JpegFilesInColourAndGrey) {
  for (bool progressive : {false, true}) {
    Read colour(Jpeg(progressive ? "prog.jpg" : "base.JPG", 16, 8, false, progressive));
    ASSERT_EQ(0, colour.rc) << progressive;
    Picture p = colour.Pic();
    EXPECT_EQ(24, p.h.biBitCount);
    EXPECT_EQ(16, p.h.biWidth);
    Bytes row = p.Row(3, 48);
    EXPECT_TRUE(Near(Bytes(row.begin(), row.begin() + 3), Bytes{20, 110, 200})) << progressive;  // blue, green, red
    EXPECT_TRUE(Near(Bytes(row.begin() + 45, row.end()), Bytes{160, 100, 40})) << progressive;
  }
  Read grey(Jpeg("grey.jpg", 16, 8, true, false));
  ASSERT_EQ(0, grey.rc);
  EXPECT_EQ(8, grey.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{77, 77, 77}), grey.Pic().Colour(77));
  EXPECT_TRUE(Near(grey.Pic().Row(0, 1), Bytes{200}));
  Read inks(Jpeg("cmyk.jpg", 16, 8, false, false, true));
  ASSERT_EQ(0, inks.rc);
  EXPECT_EQ(24, inks.Pic().h.biBitCount);
  EXPECT_TRUE(Near(inks.Pic().Row(2, 3), Bytes{50, 100, 200}));  // blue, green, red
  Bytes broken = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  EXPECT_EQ(BMPERR_READ, Read(Write("broken.jpg", broken)).rc);
}

TEST(OutsideReader, MissingReaderShowsItsMessage) {
  vrplat::headless::TakeMessageBoxLog();
  std::string empty = Scratch("noreader");
  CreateDirectoryA(empty.c_str(), nullptr);
  coresvc::bmp::SetOutsideReaderFolder(empty.c_str());
  BitmapRec r;
  Bitmap_init(&r);
  int rc = Bitmap_readBmpFile(&r, Scratch("any.bmp").c_str());
  int jpg = Bitmap_readBmpFile(&r, Scratch("any.JPG").c_str());
  coresvc::bmp::SetOutsideReaderFolder(nullptr);
  EXPECT_EQ(230, rc);
  EXPECT_EQ(230, jpg);
  auto log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("Error: the RVdlGfx.dll dll is not where expected : reinstall with version 9.", log[0].text);
  EXPECT_EQ("Application Extension (dll) Corrupted or not Found.", log[0].caption);
  EXPECT_EQ(-1, r.kind);
  // A library of that name without the entry: the other message, and 229.
  std::string other = Scratch("otherreader");
  CreateDirectoryA(other.c_str(), nullptr);
  char self[4096] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string programFolder(self, std::strrchr(self, '/'));
  ASSERT_TRUE(CopyFileA((programFolder + "/VRRES09.DLL").c_str(), (other + "/RVdlGfx.dll").c_str(), FALSE));
  coresvc::bmp::SetOutsideReaderFolder(other.c_str());
  rc = Bitmap_readBmpFile(&r, Scratch("any.bmp").c_str());
  coresvc::bmp::SetOutsideReaderFolder(nullptr);
  EXPECT_EQ(229, rc);
  log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("Error: the RVdlGfx.dll dll is corrupt: reinstall with version 9.", log[0].text);
  EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), log[0].type);
}

// ---- Sizes, disagreeing directories, the outside reader's other layouts ----

TEST(PictureFiles, PicturesBeyondTheBoundAreRefused) {
  // The import picture's size is worked out in 64 bits: sides of 1 to 65 535, at most
  // 256 MiB of rows.
  struct Size {
    int depth;
    LONG width, height;
    bool made;
  } sizes[] = {{1, 65535, 1, true},      {8, 1, 65535, true},       {4, 65536, 1, false},
               {8, 1, 65536, false},     {8, 65535, 65535, false},  {1, 65535, 32769, false},
               {4, 16386, 32767, false}, {8, 0, 1, false},          {2, 4, 4, false}};
  for (const Size& z : sizes) {
    coresvc::bmp::ImportPalette palette;
    coresvc::bmp::ImportDib dib;
    EXPECT_EQ(z.made, dib.Make(z.depth, 2, z.width, z.height, palette)) << z.depth << " " << z.width << "x" << z.height;
  }
  // Each format refuses such a picture with its own code.
  HandTiff big = GreyTiff(false);
  SetTag(big, 256, 3, 1, 65535);
  SetTag(big, 257, 3, 1, 65535);
  struct Case {
    const char* name;
    Bytes file;
    int code;
  } cases[] = {
      {"wide.pcx", PcxHeader(5, 1, 1, -32768, 32767, 1, 8192), BMPERR_PCX},  // 65 536 pixels wide
      {"huge.pcx", PcxHeader(5, 1, 4, -32768, 32766, 32767, 8192), BMPERR_PCX},
      {"huge.gif", GifFile("89a", 65535, 65535, 0, false, GifData(2, {1})), BMPERR_GIF},
      {"huge.tif", big.Make(), BMPERR_TIF},
      {"huge.eps", Eps(64, big.Make()), BMPERR_EPS},
      {"huge.bmp", Bmp(Info(40000, 40000, 8, 0), Bytes(1024), Bytes(64)), BMPERR_READ},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, Read(Write(c.name, c.file)).rc) << c.name;
  // A progressive JPEG file that says it is 65 000 pixels square is refused before libjpeg
  // sets up the buffers of the whole picture.
  std::string small = Jpeg("small.jpg", 16, 16, false, true);
  FILE* f = std::fopen(small.c_str(), "rb");
  Bytes jpeg(4096);
  jpeg.resize(std::fread(jpeg.data(), 1, jpeg.size(), f));
  std::fclose(f);
  for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = jpeg[i + 7] = 0xFD;
      jpeg[i + 6] = jpeg[i + 8] = 0xE8;
      break;
    }
  EXPECT_EQ(BMPERR_READ, Read(Write("huge.jpg", jpeg)).rc);
}

// BitsPerSample given twice, the second time after the colour map: the walk of the tags and
// libtiff would see pictures of different depths, and the map at different sizes.
TEST(TiffFiles, ADirectoryThatLibtiffReadsOtherwiseIsRefused) {
  HandTiff t;
  t.tags = {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 1}, {259, 3, 1, 1}, {262, 3, 1, 3},
            {273, 4, 1, 0}, {278, 3, 1, 1}, {320, 3, 6, 0},  {258, 3, 1, 8}};
  t.tags[5].value = t.DataAt();
  t.tags[7].value = t.DataAt() + 4;
  t.data = Bytes(4 + 12, 0x80);
  EXPECT_EQ(BMPERR_TIF, Read(Write("twice.tif", t.Make())).rc);
  // The same directory with one BitsPerSample reads, with the map's two colours.
  t.tags.pop_back();
  t.tags[5].value = t.DataAt();
  t.tags[7].value = t.DataAt() + 4;
  Read one(Write("once.tif", t.Make()));
  ASSERT_EQ(0, one.rc);
  EXPECT_EQ(1, one.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{0x80, 0x80, 0x80}), one.Pic().Colour(1));
}

TEST(OutsideReader, PaletteLayoutsAndRunLengthNibbles) {
  Bytes two = {0, 0, 0, 0, 255, 255, 255, 0};
  Read mono(Write("mono.bmp", Bmp(Info(10, 1, 1, 0), two, {0xA5, 0x40, 0, 0})));
  ASSERT_EQ(0, mono.rc);
  EXPECT_EQ(1, mono.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{0xA5, 0x40}), mono.Pic().Row(0, 2));
  // The old 12-byte header with a table of three-byte entries.
  Bytes core(12, 0);
  vrplat::le::Put32(&core[0], 12);
  vrplat::le::Put16(&core[4], 3);
  vrplat::le::Put16(&core[6], 1);
  vrplat::le::Put16(&core[8], 1);
  vrplat::le::Put16(&core[10], 4);
  Bytes table3(48, 0);
  table3[3 * 5] = 7, table3[3 * 5 + 1] = 8, table3[3 * 5 + 2] = 9;  // entry 5: blue 7, green 8, red 9
  Read old(Write("core.bmp", Bmp(core, table3, {0x5F, 0x10, 0, 0})));
  ASSERT_EQ(0, old.rc);
  EXPECT_EQ(4, old.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{9, 8, 7}), old.Pic().Colour(5));
  EXPECT_EQ((Bytes{0x5F, 0x10}), old.Pic().Row(0, 2));
  // 4-bit run-length rows: a run of 5 alternating nibbles, three nibbles as they stand, a move
  // right by one on the next row, end of the picture; what the data does not reach is colour 0.
  Bytes table16(64, 0);
  Read rle(Write("rle4.bmp", Bmp(Info(8, 2, 4, 2, 16), table16,
                                 {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 0, 2, 0x77, 0, 1})));
  ASSERT_EQ(0, rle.rc);
  EXPECT_EQ(4, rle.Pic().h.biBitCount);
  EXPECT_EQ((Bytes{0x12, 0x12, 0x13, 0x45}), rle.Pic().Row(1, 4));  // the bottom row comes first
  EXPECT_EQ((Bytes{0x07, 0x70, 0x00, 0x00}), rle.Pic().Row(0, 4));
  // 16 bits with bit fields of 5, 6 and 5 bits.
  Bytes masks565 = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  Read fields(Write("565f.bmp", Bmp(Info(1, 1, 16, 3), masks565, {0xE0, 0x07, 0, 0})));  // green only
  ASSERT_EQ(0, fields.rc);
  EXPECT_EQ((Bytes{0, 255, 0}), fields.Pic().Row(0, 3));
}

// Without the resource library there is no text for the message: a log line instead, and the
// read still answers 230.
TEST(OutsideReader, NoResourceLibraryWritesALogLine) {
  vrplat::headless::TakeMessageBoxLog();
  testing::internal::CaptureStderr();
  int shown = coresvc::bmp::ReportReaderMissing(nullptr, "RVdlGfx.dll", 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0, shown);
  EXPECT_NE(std::string::npos, log.find("bmpio: the picture reader RVdlGfx.dll is missing")) << log;
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
}

TEST(ImportFilterList, ThePairsOfTheOpenDialog) {
  char* list = Bitmap_importFilterList();
  ASSERT_NE(nullptr, list);
  const char expected[] =
      "All graphics types\0*.BMP;*.GIF;*.JPG;*.PCX;*.TIF\0All files\0*.*\0"
      "BMP - Windows or OS/2 Bitmap\0*.BMP\0GIF - Compuserve Graphic Format\0*.GIF\0"
      "JPG - JPEG Bitmap\0*.JPG\0PCX - ZSoft PCX Format\0*.PCX\0TIF - Tagged Bitmap\0*.TIF\0";
  EXPECT_EQ(std::string(expected, sizeof expected), std::string(list, sizeof expected));
  fastfree(list);
}

}  // namespace picimport_test
