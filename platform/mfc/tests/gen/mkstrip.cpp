// Draws the tests' toolbar image strip: `count` images of 16 x 15 pixels side by side,
// 24 bits per pixel, on light grey. Each image is a framed square in a colour of its own,
// so that a test can tell the buttons apart. Usage: mkstrip <out.bmp> <count>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

const uint8_t kColours[][3] = {{192, 0, 0},   {0, 160, 0},   {0, 0, 192},   {192, 160, 0}, {160, 0, 160},
                               {0, 160, 160}, {255, 96, 0},  {96, 96, 255}, {0, 96, 0},    {128, 64, 0}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int count = std::atoi(argv[2]);
  if (count <= 0 || count > 64) return 2;
  const int cw = 16, ch = 15, width = cw * count, height = ch;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 0);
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
      // Rows bottom-up, blue first.
      uint8_t* p = &pixels[static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3];
      p[0] = rgb[2];
      p[1] = rgb[1];
      p[2] = rgb[0];
    }
  }
  std::vector<uint8_t> file;
  const uint32_t offset = 14 + 40;
  file.push_back('B');
  file.push_back('M');
  Put32(file, offset + static_cast<uint32_t>(pixels.size()));
  Put32(file, 0);
  Put32(file, offset);
  Put32(file, 40);
  Put32(file, static_cast<uint32_t>(width));
  Put32(file, static_cast<uint32_t>(height));
  Put16(file, 1);
  Put16(file, 24);
  Put32(file, 0);
  Put32(file, static_cast<uint32_t>(pixels.size()));
  Put32(file, 2835);
  Put32(file, 2835);
  Put32(file, 0);
  Put32(file, 0);
  file.insert(file.end(), pixels.begin(), pixels.end());
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
