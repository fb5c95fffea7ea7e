// Fuzz target: image files as LoadImageA reads them (LR_LOADFROMFILE): a .bmp file (it
// starts with "BM") under each way of loading it, otherwise an .ico or .cur file as icon
// and as cursor; and the same bytes as the image of an icon or cursor resource
// (CreateIconFromResourceEx), which is the reader of images from resource libraries. What
// loads is drawn, taken apart and freed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "vrplat/hostpath.h"

namespace {

std::string g_host;  // the file the input is written to
std::string g_dos;   // and its DOS path
HDC g_dc = nullptr;
HBITMAP g_canvas = nullptr;

bool WriteInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_host.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void UseBitmap(HBITMAP bitmap) {
  HDC from = CreateCompatibleDC(g_dc);
  HGDIOBJ old = SelectObject(from, bitmap);
  StretchBlt(g_dc, 0, 0, 16, 16, from, 0, 0, 40, 40, SRCCOPY);
  SelectObject(from, old);
  DeleteDC(from);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } query{};
  query.header.biSize = sizeof(BITMAPINFOHEADER);
  GetDIBits(g_dc, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS);
  DeleteObject(bitmap);
}

void UseIcon(HICON icon) {
  if (icon == nullptr) return;
  DrawIconEx(g_dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL);
  DrawIconEx(g_dc, 0, 0, icon, 7, 5, 0, nullptr, DI_MASK);
  ICONINFO parts{};
  if (GetIconInfo(icon, &parts)) {
    if (parts.hbmMask) DeleteObject(parts.hbmMask);
    if (parts.hbmColor) DeleteObject(parts.hbmColor);
  }
  HICON copy = CopyIcon(icon);
  if (copy) DestroyIcon(copy);
  DestroyIcon(icon);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VANDREL_HEADLESS", "1", 0);
  const char* home = std::getenv("VANDREL_HOME");
  std::string folder = home && *home ? home : "/tmp";
  mkdir(folder.c_str(), 0700);
  g_host = folder + "/fuzz-image-" + std::to_string(getpid()) + ".bin";
  g_dos = vrplat::DosPathOf(g_host);
  HDC screen = GetDC(nullptr);
  g_dc = CreateCompatibleDC(screen);
  g_canvas = CreateCompatibleBitmap(screen, 24, 24);
  ReleaseDC(nullptr, screen);
  SelectObject(g_dc, g_canvas);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    const UINT flags[] = {0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT, LR_CREATEDIBSECTION, LR_MONOCHROME};
    for (UINT f : flags) {
      HANDLE bitmap = LoadImageA(nullptr, g_dos.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | f);
      if (bitmap) UseBitmap(static_cast<HBITMAP>(bitmap));
    }
  } else {
    UseIcon(static_cast<HICON>(LoadImageA(nullptr, g_dos.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    UseIcon(static_cast<HICON>(LoadImageA(nullptr, g_dos.c_str(), IMAGE_CURSOR, 16, 16, LR_LOADFROMFILE)));
  }
  // The bytes as the image of a resource: an icon, and a cursor (hot spot first); an icon
  // file's first image also as a resource holds it.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  UseIcon(CreateIconFromResourceEx(reinterpret_cast<PBYTE>(bytes.data()), DWORD(size), TRUE, 0x30000, 0, 0, 0));
  UseIcon(CreateIconFromResourceEx(reinterpret_cast<PBYTE>(bytes.data()), DWORD(size), FALSE, 0x30000, 0, 0, 0));
  if (size > 22 && data[0] == 0 && data[1] == 0) {
    std::string image = bytes.substr(22);
    UseIcon(
        CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()), DWORD(image.size()), TRUE, 0x30000, 0, 0, 0));
  }
  return 0;
}
