// Writing .bmp files: the picture generators of the build (toolbar grids and image strips)
// draw into memory and store their pictures through these. Header only, with no part of
// the platform behind it, so a generator links nothing but the headers (winapi).
//
// The files are uncompressed device-independent bitmaps with a 40-byte header, rows
// bottom-up and padded to four bytes, 2835 pixels per metre (72 per inch) both ways.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vrplat/lebytes.h"

namespace vrplat::bmpfile {

namespace detail {

using vrplat::le::Append16;
using vrplat::le::Append32;

// The file header and the bitmap header for rows of `stride` bytes and `colours` palette
// entries (which follow the headers).
inline std::vector<uint8_t> Headers(int width, int height, int bitsPerPixel, int stride, int colours) {
  std::vector<uint8_t> file;
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(colours);
  const uint32_t image = static_cast<uint32_t>(stride) * static_cast<uint32_t>(height);
  file.push_back('B');
  file.push_back('M');
  Append32(file, offset + image);
  Append32(file, 0);
  Append32(file, offset);
  Append32(file, 40);
  Append32(file, static_cast<uint32_t>(width));
  Append32(file, static_cast<uint32_t>(height));
  Append16(file, 1);
  Append16(file, static_cast<uint16_t>(bitsPerPixel));
  Append32(file, 0);  // no compression
  Append32(file, image);
  Append32(file, 2835);
  Append32(file, 2835);
  Append32(file, static_cast<uint32_t>(colours));
  Append32(file, 0);
  return file;
}

}  // namespace detail

// A picture of 4 bits per pixel: `indexes` holds width x height palette indexes (0 to 15),
// rows top down; `palette` holds `colours` entries (at most 16) as red, green, blue.
// Empty when the sizes or the palette are out of range.
inline std::vector<uint8_t> FourBit(int width, int height, const uint8_t* indexes, const uint8_t (*palette)[3],
                                    int colours = 16) {
  if (width <= 0 || height <= 0 || indexes == nullptr || palette == nullptr || colours < 1 || colours > 16) return {};
  const int stride = ((width + 1) / 2 + 3) & ~3;
  std::vector<uint8_t> file = detail::Headers(width, height, 4, stride, colours);
  for (int i = 0; i < colours; ++i) {
    file.push_back(palette[i][2]);
    file.push_back(palette[i][1]);
    file.push_back(palette[i][0]);
    file.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> line(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      uint8_t v = indexes[static_cast<size_t>(y) * width + x] & 0x0F;
      line[static_cast<size_t>(x / 2)] |= (x % 2) ? v : static_cast<uint8_t>(v << 4);
    }
    file.insert(file.end(), line.begin(), line.end());
  }
  return file;
}

// A picture of 24 bits per pixel: `rgb` holds width x height pixels of three bytes, red,
// green and blue, rows top down. Empty when the sizes are out of range.
inline std::vector<uint8_t> TrueColour(int width, int height, const uint8_t* rgb) {
  if (width <= 0 || height <= 0 || rgb == nullptr) return {};
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> file = detail::Headers(width, height, 24, stride, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> line(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
      line[static_cast<size_t>(x) * 3] = p[2];
      line[static_cast<size_t>(x) * 3 + 1] = p[1];
      line[static_cast<size_t>(x) * 3 + 2] = p[0];
    }
    file.insert(file.end(), line.begin(), line.end());
  }
  return file;
}

// A monochrome picture: `ink` holds width x height bytes, rows top down; a non-zero byte is a
// black pixel (palette entry 0), zero a white one (entry 1). Empty when the sizes are out of range.
inline std::vector<uint8_t> Mono(int width, int height, const uint8_t* ink) {
  if (width <= 0 || height <= 0 || ink == nullptr) return {};
  const int stride = ((width + 7) / 8 + 3) & ~3;
  std::vector<uint8_t> file = detail::Headers(width, height, 1, stride, 2);
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  file.insert(file.end(), palette, palette + 8);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> line(static_cast<size_t>(stride), 0);
    for (int x = 0; x < width; ++x)
      if (!ink[static_cast<size_t>(y) * width + x])
        line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    file.insert(file.end(), line.begin(), line.end());
  }
  return file;
}

// Stores a file made above (a host path); false when it is empty or cannot be written.
inline bool Save(const char* path, const std::vector<uint8_t>& file) {
  if (path == nullptr || file.empty()) return false;
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

// A picture a generator draws: its file name in the resources folder and its bytes.
struct Drawn {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The main of a picture generator: "<tool> <folder>" writes the pictures into the folder,
// "<tool> --check <folder>" answers 1 when a file there is not what is drawn; 2 for a wrong call.
inline int WriteOrCheck(int argc, char** argv, const char* tool, const std::vector<Drawn>& drawn) {
  bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: %s [--check] <resources folder>\n", tool);
    return 2;
  }
  std::string folder = argv[argc - 1];
  int result = 0;
  for (const Drawn& d : drawn) {
    std::string path = folder + "/" + d.name;
    if (!check) {
      if (!Save(path.c_str(), d.bytes)) return 1;
      continue;
    }
    std::vector<uint8_t> held;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(in)) != EOF) held.push_back(static_cast<uint8_t>(c));
      std::fclose(in);
    }
    if (held != d.bytes) {
      std::fprintf(stderr, "%s is not what %s draws\n", path.c_str(), tool);
      result = 1;
    }
  }
  return result;
}

}  // namespace vrplat::bmpfile
