// The splash window that the desktop shows while it starts (the built-in picture or the user's
// own, with the registered user and company written on it) and the thermometer, a progress
// control that shows a percentage as a filled bar with the number in its middle.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "coresvc/bitmap.h"
#include "coresvc/bmpcache.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/splash.h"
#include "coresvc/startup.h"

namespace {

const char kConfigurationKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";
const char kThermoFont[] = "f";

struct SplashRecord {
  HWND window;
  HBITMAP bitmap;
  HDC memory;
  HFONT font;
  HPALETTE palette;
  int width, height;
  LONG fontHeight;
};

// A configuration value in a 259-byte buffer; a missing key or value is empty.
void ReadConfiguration(const char* value, char* buffer) {
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kConfigurationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD size = 259, type = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) size = 0;
  buffer[size < 259 ? size : 258] = 0;
  RegCloseKey(key);
}

void CreateSplash(HWND window) {
  auto* r = static_cast<SplashRecord*>(fastmalloc(sizeof(SplashRecord)));
  if (!r) return;
  std::memset(r, 0, sizeof *r);
  r->window = window;
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(r));
  char text[259];
  ReadConfiguration("MyOwnSplashScreen", text);
  if (text[0]) {
    if (BitmapRec* picture = Bitmap_new()) {
      HPALETTE palette = nullptr;
      if (Bitmap_readBmpFile(picture, text) == 0 && Bitmap_toDDB(picture, &r->bitmap, &palette, nullptr) == 0 &&
          r->bitmap) {
        BITMAP info = {};
        GetObjectA(r->bitmap, sizeof info, &info);
        r->width = info.bmWidth;
        r->height = info.bmHeight;
        if (palette) DeleteObject(palette);  // a picture of the user's own has no palette of its own
      }
      Bitmap_free(picture);
    }
  }
  HDC screen = GetDC(nullptr);
  r->memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (r->width == 0) {
    if (r->bitmap) DeleteObject(r->bitmap);
    r->bitmap = LoadResourceBitmap(nullptr, 24710, &r->palette);
    BITMAP info = {};
    if (r->bitmap && GetObjectA(r->bitmap, sizeof info, &info)) {
      r->width = info.bmWidth;
      r->height = info.bmHeight;
    }
    if (r->palette) {
      SelectPalette(r->memory, r->palette, FALSE);
      RealizePalette(r->memory);
    }
  }
  if (r->bitmap) SelectObject(r->memory, r->bitmap);
  LOGFONTA font = {};
  r->font = GetSystemMessageFont(&font, TRUE);
  r->fontHeight = font.lfHeight;
  if (r->font) SelectObject(r->memory, r->font);
  SetBkMode(r->memory, TRANSPARENT);
  ReadConfiguration("SplashScreenTextColor", text);
  COLORREF colour = RGB(0, 0, 0);
  int red, green, blue;
  char rest;
  if (text[0] && std::sscanf(text, "%d %d %d%c", &red, &green, &blue, &rest) == 3 && red >= 0 && red <= 255 &&
      green >= 0 && green <= 255 && blue >= 0 && blue <= 255)
    colour = RGB(red, green, blue);
  COLORREF old = SetTextColor(r->memory, colour);
  SetTextAlign(r->memory, TA_CENTER);
  ReadConfiguration("UserName", text);
  if (text[0]) TextOutA(r->memory, 201, 230, text, lstrlenA(text));
  ReadConfiguration("Company", text);
  if (text[0]) TextOutA(r->memory, 201, 245, text, lstrlenA(text));
  SetTextColor(r->memory, old);
  MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - r->width) / 2, (GetSystemMetrics(SM_CYSCREEN) - r->height) / 2,
             r->width, r->height, TRUE);
  SetFocus(window);
}

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<SplashRecord*>(GetWindowLongPtrA(window, 0));
  switch (message) {
    case WM_CREATE: CreateSplash(window); return 0;
    case WM_DESTROY:
      if (r) {
        DeleteDC(r->memory);
        if (r->bitmap) DeleteObject(r->bitmap);
        if (r->font) DeleteObject(r->font);
        if (r->palette) DeleteObject(r->palette);
        fastfree(r);
        SetWindowLongPtrA(window, 0, 0);
      }
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (r) {
        if (r->palette) {
          SelectPalette(dc, r->palette, FALSE);
          RealizePalette(dc);
        }
        BitBlt(dc, 0, 0, r->width, r->height, r->memory, 0, 0, SRCCOPY);
      }
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void PaintThermometer(HWND window, HDC dc) {
  auto font = static_cast<HFONT>(GetPropA(window, kThermoFont));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  RECT c;
  GetClientRect(window, &c);
  LONG percent = static_cast<LONG>(GetWindowLongA(window, 0));
  char text[32];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
  SIZE size = {};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  int x = c.right / 2 - size.cx / 2, y = c.bottom / 2 - size.cy / 2;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, c.left, c.top, c.right, c.bottom);
  RECT inner = {c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
  int boundary = (inner.right - inner.left) * percent / 100 + 1;
  RECT rest = {boundary, inner.top, inner.right, inner.bottom};
  if (rest.left < inner.left) rest.left = inner.left;
  if (rest.left < rest.right) {
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 255, 0));
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, lstrlenA(text), nullptr);
  }
  RECT filled = {inner.left, inner.top, boundary < inner.right ? boundary : inner.right, inner.bottom};
  if (filled.left < filled.right) {
    SetBkColor(dc, RGB(0, 255, 0));
    SetTextColor(dc, RGB(255, 0, 0));
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text, lstrlenA(text), nullptr);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (oldFont) SelectObject(dc, oldFont);
}

LRESULT CALLBACK ThermoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongA(window, 0, 0);
      SetPropA(window, kThermoFont, nullptr);
      return 0;
    case WM_DESTROY: RemovePropA(window, kThermoFont); return 0;
    case WM_SETTEXT:
      SetWindowLongA(window, 0, lParam ? std::atoi(reinterpret_cast<const char*>(lParam)) : 0);
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      return 0;
    case WM_SETFONT: SetPropA(window, kThermoFont, reinterpret_cast<HANDLE>(wParam)); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      PaintThermometer(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

namespace coresvc {
WNDPROC SplashProc() { return SplashWndProc; }
WNDPROC ThermoProc() { return ThermoWndProc; }
}  // namespace coresvc

SRVAPI HWND MakeSplashWnd(void) {
  HWND w = CreateWindowExA(0, "CORESVCSplashClass32", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr,
                           nullptr, coresvc::LibraryInstance(), nullptr);
  if (w) UpdateWindow(w);
  return w;
}
