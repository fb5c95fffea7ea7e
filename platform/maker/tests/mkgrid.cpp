// Draws the tests' button-image grids: 8 rows by 33 columns of cells, 4 bits per pixel,
// light grey around each image. Every cell shows a framed shape in a colour of its own, so
// that a test can tell the cells apart. Usage: mkgrid <out.bmp> <cell> [<out.bmp> <cell>]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vrplat/bmpfile.h"

namespace {

const uint8_t kPalette[16][3] = {  // red, green, blue
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
const int kColours[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 13, 14, 11};

bool Write(const char* path, int cell) {
  const int width = 33 * cell, height = 8 * cell;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 7);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 33; ++column) {
      int colour = kColours[(row * 33 + column) % 12];
      int x0 = column * cell, y0 = row * cell;
      int inset = cell / 8;
      for (int y = inset; y < cell - inset; ++y) {
        for (int x = inset; x < cell - inset; ++x) {
          bool edge = y == inset || y == cell - inset - 1 || x == inset || x == cell - inset - 1;
          // Odd columns show a diamond inside the frame, even ones a filled square.
          int cx = x - cell / 2, cy = y - cell / 2;
          bool inside = (column % 2) ? (std::abs(cx) + std::abs(cy) < cell / 3) : true;
          uint8_t value = edge ? 0 : (inside ? static_cast<uint8_t>(colour) : 15);
          pixels[static_cast<size_t>(y0 + y) * width + x0 + x] = value;
        }
      }
    }
  }
  return vrplat::bmpfile::Save(path, vrplat::bmpfile::FourBit(width, height, pixels.data(), kPalette));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: mkgrid <out.bmp> <cell> [<out.bmp> <cell>]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    int cell = std::atoi(argv[i + 1]);
    if (cell < 8 || cell > 64 || !Write(argv[i], cell)) {
      std::fprintf(stderr, "mkgrid: cannot write %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
