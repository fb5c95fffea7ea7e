// Draws the desktop's icons and cursors of the resource library: the program's icon (14000),
// the icons of the file kinds that the desktop module runs (14101 to 14105), those of the design
// documents (7000 to 7004), the server-busy
// cursor (14000) and the cursor over the status window while an error can be recalled (14001),
// and the About box's picture (bitmap 24709; the box draws the program's icon on it at 465, 110).
//
//   deskrun_mkicons <folder>           writes the files into the folder
//   deskrun_mkicons --check <folder>   answers 0 when the files there are what it draws
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vrplat/bmpfile.h"
#include "vrplat/lebytes.h"

namespace {

constexpr int kSize = 32;
constexpr int kClear = -1;

// The 16 colours of the icons (the standard VGA order).
const uint8_t kPalette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
enum {
  kBlack = 0,
  kMaroon = 1,
  kDarkGreen = 2,
  kOlive = 3,
  kDarkBlue = 4,
  kPurple = 5,
  kTeal = 6,
  kSilver = 7,
  kGrey = 8,
  kRed = 9,
  kGreen = 10,
  kYellow = 11,
  kBlue = 12,
  kWhite = 15
};

struct Canvas {
  int px[kSize][kSize];
  Canvas() {
    for (auto& row : px)
      for (int& p : row) p = kClear;
  }
  void Fill(int left, int top, int right, int bottom, int colour) {
    for (int y = top; y < bottom; y++)
      for (int x = left; x < right; x++)
        if (x >= 0 && y >= 0 && x < kSize && y < kSize) px[y][x] = colour;
  }
  void Frame(int left, int top, int right, int bottom, int colour) {
    Fill(left, top, right, top + 1, colour);
    Fill(left, bottom - 1, right, bottom, colour);
    Fill(left, top, left + 1, bottom, colour);
    Fill(right - 1, top, right, bottom, colour);
  }
};

using vrplat::le::Append16;
using vrplat::le::Append32;

// The header of an image of the directory: colour rows and mask rows, bottom-up.
void infoHeader(std::vector<uint8_t>& b, int bits, unsigned imageBytes) {
  Append32(b, 40);
  Append32(b, kSize);
  Append32(b, kSize * 2);
  Append16(b, 1);
  Append16(b, static_cast<unsigned>(bits));
  Append32(b, 0);
  Append32(b, imageBytes);
  Append32(b, 0);
  Append32(b, 0);
  Append32(b, 0);
  Append32(b, 0);
}

void mask(std::vector<uint8_t>& b, const Canvas& c) {
  for (int y = kSize - 1; y >= 0; y--)
    for (int x = 0; x < kSize; x += 8) {
      uint8_t bits = 0;
      for (int k = 0; k < 8; k++)
        if (c.px[y][x + k] == kClear) bits |= static_cast<uint8_t>(0x80 >> k);
      b.push_back(bits);
    }
}

// A 32 by 32 icon of 16 colours.
std::vector<uint8_t> iconFile(const Canvas& c) {
  std::vector<uint8_t> image;
  const unsigned rows = kSize * kSize / 2 + kSize * kSize / 8;
  infoHeader(image, 4, rows);
  for (const auto& p : kPalette) {
    image.push_back(p[2]);
    image.push_back(p[1]);
    image.push_back(p[0]);
    image.push_back(0);
  }
  for (int y = kSize - 1; y >= 0; y--)
    for (int x = 0; x < kSize; x += 2) {
      int a = c.px[y][x] == kClear ? 0 : c.px[y][x], d = c.px[y][x + 1] == kClear ? 0 : c.px[y][x + 1];
      image.push_back(static_cast<uint8_t>(a << 4 | d));
    }
  mask(image, c);
  std::vector<uint8_t> file;
  Append16(file, 0);
  Append16(file, 1);
  Append16(file, 1);
  file.push_back(kSize);
  file.push_back(kSize);
  file.push_back(16);
  file.push_back(0);
  Append16(file, 1);
  Append16(file, 4);
  Append32(file, static_cast<unsigned>(image.size()));
  Append32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// A 32 by 32 cursor of black and white with its hot spot; silver pixels invert the screen.
std::vector<uint8_t> cursorFile(const Canvas& c, int hotX, int hotY) {
  std::vector<uint8_t> image;
  infoHeader(image, 1, kSize * kSize / 4);
  const uint8_t two[2][4] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (const auto& p : two) image.insert(image.end(), p, p + 4);
  for (int y = kSize - 1; y >= 0; y--)
    for (int x = 0; x < kSize; x += 8) {
      uint8_t bits = 0;
      for (int k = 0; k < 8; k++)
        if (c.px[y][x + k] == kWhite || c.px[y][x + k] == kSilver) bits |= static_cast<uint8_t>(0x80 >> k);
      image.push_back(bits);
    }
  Canvas m = c;  // inverting pixels are clear in the mask
  for (auto& row : m.px)
    for (int& p : row)
      if (p == kSilver) p = kClear;
  mask(image, m);
  std::vector<uint8_t> file;
  Append16(file, 0);
  Append16(file, 2);
  Append16(file, 1);
  file.push_back(kSize);
  file.push_back(kSize);
  file.push_back(2);
  file.push_back(0);
  Append16(file, static_cast<unsigned>(hotX));
  Append16(file, static_cast<unsigned>(hotY));
  Append32(file, static_cast<unsigned>(image.size()));
  Append32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// The program: a desktop window with its caption, menu line and two documents.
Canvas desktopIcon() {
  Canvas c;
  c.Fill(2, 4, 30, 28, kSilver);
  c.Frame(2, 4, 30, 28, kBlack);
  c.Fill(3, 5, 29, 9, kDarkBlue);
  c.Fill(25, 6, 28, 8, kSilver);
  c.Fill(3, 10, 29, 11, kGrey);
  c.Fill(5, 13, 17, 24, kWhite);
  c.Frame(5, 13, 17, 24, kBlack);
  c.Fill(6, 14, 16, 16, kTeal);
  c.Fill(14, 17, 27, 26, kWhite);
  c.Frame(14, 17, 27, 26, kBlack);
  c.Fill(15, 18, 26, 20, kBlue);
  return c;
}

// A file of a kind that runs: a page with a folded corner and the kind's colour band.
Canvas fileIcon(int band, int mark) {
  Canvas c;
  c.Fill(7, 3, 25, 29, kWhite);
  c.Frame(7, 3, 25, 29, kBlack);
  c.Fill(20, 3, 25, 8, kClear);
  for (int i = 0; i < 5; i++) c.Fill(20 + i, 3 + i, 21 + i, 4 + i, kBlack);
  c.Fill(20, 7, 25, 8, kBlack);
  c.Fill(20, 3, 21, 8, kBlack);
  c.Fill(9, 11, 23, 15, band);
  for (int y = 17; y < 27; y += 3) c.Fill(9, y, 23, y + 1, kGrey);
  c.Fill(10, 12, 10 + 2 * mark, 14, kWhite);
  return c;
}

// The hourglass of the server-busy cursor.
Canvas busyCursor() {
  Canvas c;
  c.Fill(8, 2, 24, 4, kBlack);
  c.Fill(8, 28, 24, 30, kBlack);
  for (int i = 0; i < 12; i++) {
    int inset = i;
    c.Fill(9 + inset, 4 + i, 23 - inset, 5 + i, kBlack);
    c.Fill(10 + inset, 4 + i, 22 - inset, 5 + i, i < 5 ? kWhite : kBlack);
    c.Fill(9 + inset, 27 - i, 23 - inset, 28 - i, kBlack);
    c.Fill(10 + inset, 27 - i, 22 - inset, 28 - i, i < 7 ? kBlack : kWhite);
  }
  return c;
}

// The arrow with an exclamation mark: a click shows the last error again.
Canvas recallCursor() {
  Canvas c;
  for (int i = 0; i < 16; i++) {
    c.Fill(0, i, i + 1, i + 1, kBlack);
    if (i > 1) c.Fill(1, i, i, i + 1, kWhite);
  }
  c.Fill(0, 16, 7, 17, kBlack);
  c.Fill(18, 6, 24, 28, kBlack);
  c.Fill(19, 7, 23, 20, kWhite);
  c.Fill(19, 23, 23, 27, kWhite);
  return c;
}

struct Output {
  const char* name;
  std::vector<uint8_t> bytes;
};

// The About box's picture: a band from navy to teal with light stripes across it and a light
// panel on the right where the icon goes.
std::vector<uint8_t> aboutPicture() {
  constexpr int kWidth = 512, kHeight = 184;
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  auto put = [&](int x, int y, int r, int g, int b) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
  };
  for (int y = 0; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      int along = x * 255 / (kWidth - 1);
      int r = 0, g = along / 2, b = 128 + (127 - along / 2) / 2;
      // Three stripes rising to the right.
      int d = (x + 2 * y) % 160;
      if (d < 6 || (d >= 14 && d < 17)) {
        r += 40;
        g += 40;
        b += 40;
      }
      put(x, y, r, g, b > 255 ? 255 : b);
    }
  }
  // The icon's panel: light, with a dark edge, around 465..497 by 110..142.
  for (int y = 102; y < 150; y++)
    for (int x = 457; x < 505; x++) {
      bool edge = y == 102 || y == 149 || x == 457 || x == 504;
      if (edge)
        put(x, y, 0, 0, 64);
      else
        put(x, y, 224, 236, 240);
    }
  return vrplat::bmpfile::TrueColour(kWidth, kHeight, rgb.data());
}

std::vector<Output> everything() {
  return {{"deskrun_desktop.ico", iconFile(desktopIcon())},
          {"deskrun_sc.ico", iconFile(fileIcon(kTeal, 1))},
          {"deskrun_ovd.ico", iconFile(fileIcon(kGreen, 2))},
          {"deskrun_exe.ico", iconFile(fileIcon(kBlue, 3))},
          {"deskrun_com.ico", iconFile(fileIcon(kYellow, 4))},
          {"deskrun_bat.ico", iconFile(fileIcon(kRed, 5))},
          // The design documents: form, report, mail merge, script and library.
          {"deskrun_form.ico", iconFile(fileIcon(kDarkBlue, 1))},
          {"deskrun_report.ico", iconFile(fileIcon(kMaroon, 2))},
          {"deskrun_merge.ico", iconFile(fileIcon(kOlive, 3))},
          {"deskrun_script.ico", iconFile(fileIcon(kPurple, 4))},
          {"deskrun_library.ico", iconFile(fileIcon(kDarkGreen, 5))},
          {"deskrun_busy.cur", cursorFile(busyCursor(), 16, 16)},
          {"deskrun_recall.cur", cursorFile(recallCursor(), 0, 0)},
          {"deskrun_about.bmp", aboutPicture()}};
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: deskrun_mkicons [--check] <folder>\n");
    return 2;
  }
  std::string folder = argv[argc - 1];
  int differ = 0;
  for (const Output& o : everything()) {
    std::string path = folder + "/" + o.name;
    if (check) {
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (held != o.bytes) {
        std::fprintf(stderr, "%s is not what deskrun_mkicons draws; build the target deskrun_icons\n", path.c_str());
        differ = 1;
      }
      continue;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(o.bytes.data()), static_cast<std::streamsize>(o.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return differ;
}
