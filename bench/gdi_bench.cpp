// Speed of the drawing layer on a 1024x768 32-bit surface: filling (FillRect, PatBlt),
// blitting (BitBlt with SRCCOPY and with a ternary operation that uses pattern, source
// and destination, StretchBlt), drawing 10 000 short text runs, and filling 10 000 cells
// through a clip region of two rectangles with the heap allocations counted. Prints
// milliseconds per operation and runs per second.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <windows.h>
#include "win32/testhooks.h"

// Every allocation of the process (the drawing layer's libraries included) is counted.
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* pixels = nullptr;
};

Surface MakeSurface(int width, int height) {
  Surface s;
  s.dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  s.bitmap = CreateDIBSection(s.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  s.pixels = static_cast<uint32_t*>(bits);
  s.old = SelectObject(s.dc, s.bitmap);
  return s;
}

void FreeSurface(Surface& s) {
  SelectObject(s.dc, s.old);
  DeleteObject(s.bitmap);
  DeleteDC(s.dc);
}

double Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Runs `work` `count` times and prints the time of one.
template <class F>
void Time(const char* name, int count, F work) {
  work(0);  // warm up: glyphs, brush fills, first-touch pages
  double start = Now();
  for (int i = 0; i < count; ++i) work(i);
  double each = (Now() - start) / count;
  std::printf("%-44s %10.3f ms/op %12.0f op/s\n", name, each, each > 0 ? 1000.0 / each : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  // "--per-pixel" times the drawing layer with its row paths switched off.
  int arg = 1;
  bool rowPaths = true;
  if (argc > 1 && std::strcmp(argv[1], "--per-pixel") == 0) {
    rowPaths = false;
    ++arg;
  }
  vrplat::SetRowPaths(rowPaths);
  int scale = argc > arg ? std::max(1, std::atoi(argv[arg])) : 1;
  Surface target = MakeSurface(kWidth, kHeight);
  Surface source = MakeSurface(kWidth, kHeight);
  Surface half = MakeSurface(kWidth / 2, kHeight / 2);
  if (!target.pixels || !source.pixels || !half.pixels) {
    std::fprintf(stderr, "cannot make the surfaces\n");
    return 1;
  }
  for (int i = 0; i < kWidth * kHeight; ++i) source.pixels[i] = uint32_t(i * 2654435761u) & 0x00FFFFFF;
  for (int i = 0; i < kWidth * kHeight / 4; ++i) half.pixels[i] = uint32_t(i * 40503u) & 0x00FFFFFF;

  RECT all{0, 0, kWidth, kHeight};
  HBRUSH solid = CreateSolidBrush(RGB(10, 120, 200));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  std::printf("drawing on a %dx%d 32-bit surface%s\n", kWidth, kHeight, rowPaths ? "" : ", per pixel");
  Time("FillRect solid, whole surface", 20 * scale, [&](int) { FillRect(target.dc, &all, solid); });
  Time("FillRect hatched, whole surface", 20 * scale, [&](int) { FillRect(target.dc, &all, hatch); });
  SelectObject(target.dc, solid);
  Time("PatBlt PATCOPY, whole surface", 20 * scale, [&](int) { PatBlt(target.dc, 0, 0, kWidth, kHeight, PATCOPY); });
  Time("PatBlt PATINVERT, whole surface", 20 * scale,
       [&](int) { PatBlt(target.dc, 0, 0, kWidth, kHeight, PATINVERT); });
  Time("BitBlt SRCCOPY, whole surface", 20 * scale,
       [&](int) { BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY); });
  // 0xB8: pattern where the source is 1, destination where it is 0 (PSDPxax).
  Time("BitBlt ternary 0x00B8074A, whole surface", 20 * scale,
       [&](int) { BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, 0x00B8074A); });
  Time("StretchBlt 512x384 -> 1024x768 SRCCOPY", 20 * scale,
       [&](int) { StretchBlt(target.dc, 0, 0, kWidth, kHeight, half.dc, 0, 0, kWidth / 2, kHeight / 2, SRCCOPY); });
  SelectObject(target.dc, GetStockObject(WHITE_BRUSH));

  // Text: short runs as a list or a grid paints them.
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(target.dc, font);
  FillRect(target.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int runs = 10000;
  char text[32];
  for (int mode : {TRANSPARENT, OPAQUE}) {
    SetBkMode(target.dc, mode);
    double start = Now();
    for (int r = 0; r < runs * scale; ++r) {
      int n = std::snprintf(text, sizeof text, "Item %d", r);
      TextOutA(target.dc, (r % 8) * 128, (r / 8 % 48) * 16, text, n);
    }
    double ms = Now() - start;
    std::printf("%-44s %10.3f ms     %12.0f runs/s\n",
                mode == TRANSPARENT ? "TextOutA 10000 runs, transparent" : "TextOutA 10000 runs, opaque", ms,
                runs * scale * 1000.0 / ms);
  }
  {
    double start = Now();
    for (int r = 0; r < runs * scale; ++r) {
      int n = std::snprintf(text, sizeof text, "Cell %d", r);
      RECT cell{(r % 8) * 128, (r / 8 % 48) * 16, (r % 8) * 128 + 120, (r / 8 % 48) * 16 + 16};
      DrawTextA(target.dc, text, n, &cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    double ms = Now() - start;
    std::printf("%-44s %10.3f ms     %12.0f runs/s\n", "DrawTextA 10000 cells, end ellipsis", ms,
                runs * scale * 1000.0 / ms);
  }
  {
    // Cells filled through a clip region of two rectangles, as a window's paint with part of
    // it covered clips them: the time of a fill and the heap allocations it makes.
    HRGN clip = CreateRectRgn(0, 0, kWidth, kHeight / 2);
    HRGN lower = CreateRectRgn(0, kHeight / 2, kWidth / 2, kHeight);
    CombineRgn(clip, clip, lower, RGN_OR);
    SelectClipRgn(target.dc, clip);
    auto cell = [&](int r) {
      RECT box{(r % 8) * 128, (r / 8 % 48) * 16, (r % 8) * 128 + 120, (r / 8 % 48) * 16 + 16};
      FillRect(target.dc, &box, solid);
    };
    cell(0);
    const long before = g_allocations.load();
    double start = Now();
    for (int r = 0; r < runs * scale; ++r) cell(r);
    double ms = Now() - start;
    const long made = g_allocations.load() - before;
    std::printf("%-44s %10.3f ms     %12.0f runs/s  %.2f allocations a fill\n", "FillRect 10000 cells, clipped", ms,
                runs * scale * 1000.0 / ms, double(made) / (runs * scale));
    SelectClipRgn(target.dc, nullptr);
    DeleteObject(lower);
    DeleteObject(clip);
  }
  SelectObject(target.dc, oldFont);
  DeleteObject(font);
  DeleteObject(solid);
  DeleteObject(hatch);
  FreeSurface(target);
  FreeSurface(source);
  FreeSurface(half);
  return 0;
}
