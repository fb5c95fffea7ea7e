// Icons, cursors and images: .ico, .cur and .bmp files, icons made from bitmaps and from
// planes, their information, copies, drawing with mask and image, and damaged files.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>
#include "win32/hostpath.h"

namespace {

void Put16(std::vector<BYTE>& v, unsigned x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE>& v, unsigned x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// An 8x8 image of 32 bits: red with a transparent left half (mask bits 1).
std::vector<BYTE> IconImage() {
  std::vector<BYTE> v;
  Put32(v, 40);
  Put32(v, 8);
  Put32(v, 16);  // twice the height: image and mask
  Put16(v, 1);
  Put16(v, 32);
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  // Red, black where the mask lets the background through (the XOR image changes
  // nothing there).
  for (int i = 0; i < 64; ++i) Put32(v, (i % 8) < 4 ? 0 : 0x00FF0000);
  for (int row = 0; row < 8; ++row) Put32(v, 0xF0);   // left four pixels transparent
  return v;
}

std::string WriteFile(const char* name, const std::vector<BYTE>& bytes) {
  std::string host = std::string(std::getenv("VANDREL_HOME")) + "/" + name;
  FILE* f = std::fopen(host.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return vrplat::DosPathOf(host);
}

std::vector<BYTE> IconFile(unsigned type, unsigned a, unsigned b) {
  std::vector<BYTE> image = IconImage();
  std::vector<BYTE> v;
  Put16(v, 0);
  Put16(v, type);
  Put16(v, 1);
  v.push_back(8);
  v.push_back(8);
  v.push_back(0);
  v.push_back(0);
  Put16(v, a);  // planes, or the hot spot's x
  Put16(v, b);  // bits, or the hot spot's y
  Put32(v, static_cast<unsigned>(image.size()));
  Put32(v, 22);
  v.insert(v.end(), image.begin(), image.end());
  return v;
}

struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(Icons, FromIcoFileDrawnWithItsMask) {
  std::string path = WriteFile("test.ico", IconFile(1, 1, 32));
  HICON icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  Canvas c;
  ASSERT_TRUE(DrawIconEx(c.dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(255, 255, 255));  // transparent: the background stays
  EXPECT_EQ(GetPixel(c.dc, 7, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 10, 2), RGB(255, 255, 255));  // outside
  // Stretched to 16x16, and the mask alone.
  ASSERT_TRUE(DrawIconEx(c.dc, 20, 20, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(c.dc, 35, 35), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 21, 35), RGB(255, 255, 255));
  ASSERT_TRUE(DrawIconEx(c.dc, 2, 20, icon, 0, 0, 0, nullptr, DI_MASK));
  EXPECT_EQ(GetPixel(c.dc, 7, 20), RGB(0, 0, 0));
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  BITMAP b;
  GetObjectA(info.hbmColor, sizeof b, &b);
  EXPECT_EQ(b.bmWidth, 8);
  EXPECT_EQ(b.bmHeight, 8);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, icon);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DrawIcon(c.dc, 0, 0, copy));  // the copy lives on
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_FALSE(DestroyIcon(copy));
  EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(Icons, CursorFileKeepsItsHotSpot) {
  std::string path = WriteFile("test.cur", IconFile(2, 3, 5));
  HCURSOR cursor = static_cast<HCURSOR>(LoadImageA(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  HCURSOR before = SetCursor(cursor);
  EXPECT_EQ(GetCursor(), cursor);
  SetCursor(before);
  EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(Icons, DamagedAndMissingFilesAreRefused) {
  std::vector<BYTE> file = IconFile(1, 1, 32);
  file[18] = 0xFF;  // the image's offset far past the end
  std::string bad = WriteFile("bad.ico", file);
  EXPECT_EQ(LoadImageA(nullptr, bad.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  std::vector<BYTE> cut = IconFile(1, 1, 32);
  cut.resize(60);
  std::string shortFile = WriteFile("short.ico", cut);
  EXPECT_EQ(LoadImageA(nullptr, shortFile.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "Z:\\no\\such\\file.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  std::vector<BYTE> image = IconImage();
  image[8] = 0;  // height 0
  EXPECT_EQ(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x30000, 0, 0, 0),
            nullptr);
  EXPECT_EQ(LoadImageA(nullptr, bad.c_str(), 7, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST(Icons, MadeFromBitmapsAndPlanes) {
  // A monochrome cursor: AND 1 and XOR 1 inverts, AND 0 and XOR 0 paints black.
  WORD andPlane[2] = {0x00F0, 0x00F0};  // rows of 16 bits; the first byte is the left
  WORD xorPlane[2] = {0x00F0, 0x0000};
  HCURSOR cursor = CreateCursor(nullptr, 1, 1, 8, 2, andPlane, xorPlane);
  ASSERT_NE(cursor, nullptr);
  Canvas c;
  DrawIconEx(c.dc, 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));        // inverted white
  EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(255, 255, 255));  // transparent
  EXPECT_EQ(GetPixel(c.dc, 6, 0), RGB(0, 0, 0));        // black
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_EQ(info.hbmColor, nullptr);  // monochrome: the mask holds both, twice as high
  BITMAP b;
  GetObjectA(info.hbmMask, sizeof b, &b);
  EXPECT_EQ(b.bmHeight, 4);
  // Back into an icon from that information.
  info.fIcon = FALSE;
  HCURSOR again = CreateIconIndirect(&info);
  ASSERT_NE(again, nullptr);
  Canvas d;
  DrawIconEx(d.dc, 0, 0, again, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 0, 1), RGB(255, 255, 255));
  DeleteObject(info.hbmMask);
  DestroyCursor(again);
  DestroyCursor(cursor);
  ICONINFO none{};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
  // System icons and cursors have fixed handles; destroying them changes nothing.
  EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_TRUE(DestroyCursor(LoadCursorA(nullptr, IDC_ARROW)));
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

TEST(Images, BitmapFileWithThreeDColours) {
  // A 2x1 bitmap of 8 bits: grey 192 and grey 128.
  std::vector<BYTE> v{'B', 'M'};
  Put32(v, 14 + 40 + 1024 + 4);
  Put32(v, 0);
  Put32(v, 14 + 40 + 1024);
  Put32(v, 40);
  Put32(v, 2);
  Put32(v, 1);
  Put16(v, 1);
  Put16(v, 8);
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  for (int i = 0; i < 256; ++i) Put32(v, i == 0 ? 0xC0C0C0 : i == 1 ? 0x808080 : 0);
  v.push_back(0);
  v.push_back(1);
  v.push_back(0);
  v.push_back(0);
  std::string path = WriteFile("grey.bmp", v);
  HBITMAP plain = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HBITMAP mapped = static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_LOADMAP3DCOLORS));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(mapped, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, plain);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(192, 192, 192));
  SelectObject(dc, mapped);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(GetPixel(dc, 1, 0), GetSysColor(COLOR_3DSHADOW));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(plain);
  DeleteObject(mapped);
  v[0] = 'X';
  std::string bad = WriteFile("bad.bmp", v);
  EXPECT_EQ(LoadImageA(nullptr, bad.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(32600)), nullptr);  // no system bitmap of that id
}

}  // namespace
