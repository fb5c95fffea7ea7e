// A memory context over a new 32-bit bitmap filled with one colour, for tests that draw
// pictures and read their pixels.
#pragma once
#include <windows.h>

struct Sheet {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Sheet(int w, int h, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  ~Sheet() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};
