// Draws the tests' button-image grids: 8 rows by 33 columns of cells, 4 bits per pixel,
// light grey around each image. Every cell shows a framed shape in a colour of its own, so
// that a test can tell the cells apart. Usage: mkgrid <out.bmp> <cell> [<out.bmp> <cell>]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const uint8_t kPalette[16][3] = {  // red, green, blue
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
const int kColours[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 13, 14, 11};

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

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
  const int stride = ((width + 1) / 2 + 3) & ~3;
  std::vector<uint8_t> file;
  const uint32_t offset = 14 + 40 + 64;
  const uint32_t size = offset + static_cast<uint32_t>(stride) * height;
  file.push_back('B');
  file.push_back('M');
  Put32(file, size);
  Put32(file, 0);
  Put32(file, offset);
  Put32(file, 40);
  Put32(file, static_cast<uint32_t>(width));
  Put32(file, static_cast<uint32_t>(height));
  Put16(file, 1);
  Put16(file, 4);
  Put32(file, 0);
  Put32(file, static_cast<uint32_t>(stride) * height);
  Put32(file, 2835);
  Put32(file, 2835);
  Put32(file, 16);
  Put32(file, 0);
  for (const auto& c : kPalette) {
    file.push_back(c[2]);
    file.push_back(c[1]);
    file.push_back(c[0]);
    file.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {  // bottom-up
    std::vector<uint8_t> line(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      uint8_t v = pixels[static_cast<size_t>(y) * width + x];
      line[static_cast<size_t>(x / 2)] |= (x % 2) ? v : static_cast<uint8_t>(v << 4);
    }
    file.insert(file.end(), line.begin(), line.end());
  }
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok;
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
