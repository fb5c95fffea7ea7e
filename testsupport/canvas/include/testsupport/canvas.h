// A small drawing surface for the drawing tests of any library: a memory context over a 32-bit
// top-down section, all of one colour (white unless given), with pictures of its pixels.
#pragma once
#include <cstdint>
#include <string>
#include "win32/gdi.h"

namespace vrtest {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* pixels = nullptr;
  int w, h;
  uint32_t background;  // as the section holds it (0x00RRGGBB)
  Canvas(int width, int height, uint32_t backgroundPixel = 0x00FFFFFF)
      : w(width), h(height), background(backgroundPixel) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<uint32_t*>(bits);
    old = SelectObject(dc, bitmap);
    Clear();
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Clear() {
    for (int i = 0; i < w * h; ++i) pixels[i] = background;
  }
  // The pixel as a colour, read straight from the bits (no mapping, no clip).
  COLORREF At(int x, int y) const {
    uint32_t v = pixels[y * w + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // The pixels that are not white as '#', the others as '.', one line per row.
  std::string Picture() const {
    std::string out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out += At(x, y) == kWhite ? '.' : '#';
      out += '\n';
    }
    return out;
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += At(x, y) == colour;
    return n;
  }
};

// Joins picture rows given one string each.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* row : rows) {
    out += row;
    out += '\n';
  }
  return out;
}

}  // namespace vrtest
