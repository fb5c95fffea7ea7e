// A compiled script reads GIF, TIFF, PCX and JPEG files into Graphic values and writes each
// as a BMP file: the BMP holds the decoded pixels.
#include <cstdio>

#include <jpeglib.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "testsupport/scripttest.h"
#include "kelrun/RTL/datum.h"

namespace kctest {
namespace picture_files_test {

using Bytes = std::string;

std::string Home() {
  const char* home = std::getenv("VANDREL_HOME");
  return std::string(home ? home : "/tmp");
}

// Binary mode here and in ReadFile keeps bytes such as 0x0A as they are; the stream's destructor
// flushes and closes the file.
void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out << b;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Low byte first. Bits above the sixteenth are dropped by the cast, so Le32 splits its value into
// halves.
Bytes Le16(unsigned v) { return Bytes{char(v & 0xFF), char(v >> 8)}; }
Bytes Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// 2 x 1 pixels, colours 1 and 2 of a 4-entry grey table, each code after a clear code.
Bytes Gif() {
  // The explicit length keeps the embedded zero bytes. 0x81 announces a global colour table of
  // 2^(1+1) = 4 entries, which the loop fills with greys 0, 50, 100 and 150.
  Bytes b = "GIF89a" + Le16(2) + Le16(1) + Bytes("\x81\0\0", 3);
  for (int i = 0; i < 4; ++i) b += Bytes(3, char(50 * i));
  b += Bytes("\x2C", 1) + Le32(0) + Le16(2) + Le16(1) + Bytes(1, '\0');
  // Codes of 3 bits, least significant first: 4 1 4 2 5.
  unsigned codes = 4 | 1 << 3 | 4 << 6 | 2 << 9 | 5 << 12;
  // Minimum code size 2 makes 4 the clear code and 5 the end code. The five codes pack to 0x550C,
  // sent as 0C 55 in one two-byte block; the zero ends the blocks and 0x3B the file.
  b += Bytes("\x02\x02", 2) + char(codes & 0xFF) + char(codes >> 8) + Bytes("\0\x3B", 2);
  return b;
}

// 8 x 1 monochrome pixels 0x5A, version 3 (black and white).
Bytes Pcx() {
  Bytes h(128, '\0');
  // Sizes are stored as the last coordinate, so 7 means 8 pixels across and the zero left for the
  // height means one row. The pixel byte 0x5A needs no run count because its top two bits are not
  // both set.
  h[0] = 10, h[1] = 3, h[2] = 1, h[3] = 1, h[8] = 7, h[65] = 1, h[66] = 1;
  return h + "\x5A";
}

// 4 x 1 grey pixels of 8 bits, little-endian, uncompressed.
Bytes Tif() {
  Bytes b = "II" + Le16(42) + Le32(8) + Le16(6);
  auto tag = [](unsigned t, unsigned type, unsigned value) {
    // A 16-bit value (type 3) fills the first half of the four-byte value field and is padded with
    // zeros.
    return Le16(t) + Le16(type) + Le32(1) + (type == 3 ? Le16(value) + Le16(0) : Le32(value));
  };
  // The pixels follow the header, the entry count, six 12-byte entries and the next-directory
  // offset: 8 + 2 + 72 + 4 = 86. Adding a tag changes both this sum and the count written above.
  unsigned data = 8 + 2 + 6 * 12 + 4;
  b += tag(256, 3, 4) + tag(257, 3, 1) + tag(258, 3, 8) + tag(262, 3, 1) + tag(273, 4, data) + tag(278, 3, 1);
  return b + Le32(0) + Bytes("\x10\x20\x30\x40", 4);
}

// 8 x 8 flat grey 200 through libjpeg's writer.
void Jpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // libjpeg needs its error handler in place before the compressor is created, since creation
  // itself can report errors.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = c.image_height = 8;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on the input colour space, so that is set first; the quality then
  // overrides the default tables.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  JSAMPLE row[8] = {200, 200, 200, 200, 200, 200, 200, 200};
  JSAMPROW rows[1] = {row};
  for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&c, rows, 1);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// The written BMP: its bit count and the first bytes of its top row.
struct Bmp {
  int bits = 0;
  Bytes top;
  explicit Bmp(const Bytes& file, size_t n) {
    // A rejected file leaves bits at 0 and top empty, so the test's comparisons fail instead of
    // reading past the end.
    if (file.size() < 54 || file.compare(0, 2, "BM") != 0) return;
    auto get32 = [&file](size_t at) {
      // Going through BYTE stops bytes of 0x80 and above from being sign-extended into the higher
      // ones.
      return unsigned(BYTE(file[at])) | unsigned(BYTE(file[at + 1])) << 8 | unsigned(BYTE(file[at + 2])) << 16 |
             unsigned(BYTE(file[at + 3])) << 24;
    };
    bits = BYTE(file[28]);
    unsigned width = get32(18), height = get32(22), rows = get32(10);
    // Rows are padded to four bytes: 2 pixels of 4 bits give (8 + 31) / 32 * 4 = 4.
    size_t rowSize = (width * unsigned(bits) + 31) / 32 * 4;
    // Rows are stored bottom up, so the top row is the last one.
    size_t at = rows + (height - 1) * rowSize;
    if (at + n <= file.size()) top = file.substr(at, n);
  }
};

TEST_F(CompilerTest, ScriptsReadPictureFilesIntoGraphicValues) {
  const std::string dir = Home() + "/scriptpics";
  CreateDirectoryA(dir.c_str(), nullptr);
  WriteFile(dir + "/s.gif", Gif());
  WriteFile(dir + "/s.tif", Tif());
  WriteFile(dir + "/s.pcx", Pcx());
  Jpeg(dir + "/s.jpg");
  std::string source = "proc pics() LongInt\r\n  var g Graphic endVar\r\n";
  int step = 0;
  for (const char* kind : {"gif", "tif", "pcx", "jpg"}) {
    // Every read and write gets its own number, from 1 for reading the GIF to 8 for writing the
    // JPEG's BMP, so a nonzero answer tells which step failed.
    source +=
        "  if not g.readFromFile(\"" + dir + "/s." + kind + "\") then return " + std::to_string(++step) + " endIf\r\n";
    source +=
        "  if not g.writeToFile(\"" + dir + "/" + kind + ".bmp\") then return " + std::to_string(++step) + " endIf\r\n";
  }
  source += "  return 0\r\nendProc\r\n";
  Job job;
  ASSERT_EQ(Job::firstError(job.procs(source)), "");
  ASSERT_EQ(job.finish(), 0);
  Module module(*job.parser.output());
  std::uint32_t cell = 0;
  kelDatum* v = module.scratch(kelClassLongInt, &cell);
  ASSERT_EQ(module.call("PICS", {cell}), 0u);
  EXPECT_EQ(kelLongIntValue(v), 0);
  Bmp gif(ReadFile(dir + "/gif.bmp"), 1), tif(ReadFile(dir + "/tif.bmp"), 4), pcx(ReadFile(dir + "/pcx.bmp"), 1),
      jpg(ReadFile(dir + "/jpg.bmp"), 1);
  EXPECT_EQ(4, gif.bits);
  // Two 4-bit pixels share the byte, the left one in the high half: colours 1 and 2 give 0x12.
  EXPECT_EQ(Bytes("\x12"), gif.top);
  EXPECT_EQ(8, tif.bits);
  EXPECT_EQ(Bytes("\x10\x20\x30\x40"), tif.top);
  EXPECT_EQ(1, pcx.bits);
  EXPECT_EQ(Bytes("\x5A"), pcx.top);
  EXPECT_EQ(8, jpg.bits);
  ASSERT_EQ(1u, jpg.top.size());
  // JPEG is lossy, so the grey may be off by up to 2.
  EXPECT_NEAR(200, BYTE(jpg.top[0]), 2);
}

}  // namespace picture_files_test
}  // namespace kctest
