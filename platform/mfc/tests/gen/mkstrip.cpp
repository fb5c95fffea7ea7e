// Draws the tests' toolbar image strip: `count` images of 16 x 15 pixels side by side,
// 24 bits per pixel, on light grey. Each image is a framed square in a colour of its own,
// so that a test can tell the buttons apart. Usage: mkstrip <out.bmp> <count>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vrplat/bmpfile.h"

namespace {

const uint8_t kColours[][3] = {{192, 0, 0},   {0, 160, 0},  {0, 0, 192},   {192, 160, 0}, {160, 0, 160},
                               {0, 160, 160}, {255, 96, 0}, {96, 96, 255}, {0, 96, 0},    {128, 64, 0}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int count = std::atoi(argv[2]);
  if (count <= 0 || count > 64) return 2;
  const int cw = 16, ch = 15, width = cw * count, height = ch;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int image = x / cw, ix = x % cw;
      const uint8_t* c = kColours[image % 10];
      bool frame = ix >= 2 && ix <= 13 && y >= 2 && y <= 12;
      bool edge = frame && (ix == 2 || ix == 13 || y == 2 || y == 12);
      uint8_t rgb[3] = {192, 192, 192};
      if (edge) {
        rgb[0] = rgb[1] = rgb[2] = 0;
      } else if (frame) {
        rgb[0] = c[0];
        rgb[1] = c[1];
        rgb[2] = c[2];
      }
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
    }
  }
  return vrplat::bmpfile::Save(argv[1], vrplat::bmpfile::TrueColour(width, height, pixels.data())) ? 0 : 1;
}
