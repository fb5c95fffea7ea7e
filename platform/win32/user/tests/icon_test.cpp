// Icons, cursors and images: .ico, .cur and .bmp files, icons made from bitmaps and from
// planes, their information, copies, drawing with mask and image, and damaged files.
#include <gtest/gtest.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>
#include "vrplat/bmpfile.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"

namespace icon_test {

using vrplat::le::Append16;
using vrplat::le::Append32;

// An 8x8 image of 32 bits: red with a transparent left half (mask bits 1).
std::vector<BYTE> IconImage() {
  std::vector<BYTE> v;
  Append32(v, 40);
  Append32(v, 8);
  Append32(v, 16);  // twice the height: image and mask
  Append16(v, 1);
  Append16(v, 32);
  for (int i = 0; i < 6; ++i) Append32(v, 0);
  // Red, black where the mask lets the background through (the XOR image changes
  // nothing there).
  for (int i = 0; i < 64; ++i) Append32(v, (i % 8) < 4 ? 0 : 0x00FF0000);
  for (int row = 0; row < 8; ++row) Append32(v, 0xF0);  // left four pixels transparent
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
  Append16(v, 0);
  Append16(v, type);
  Append16(v, 1);
  v.push_back(8);
  v.push_back(8);
  v.push_back(0);
  v.push_back(0);
  Append16(v, a);  // planes, or the hot spot's x
  Append16(v, b);  // bits, or the hot spot's y
  Append32(v, static_cast<unsigned>(image.size()));
  Append32(v, 22);
  v.insert(v.end(), image.begin(), image.end());
  return v;
}

void Set16(std::vector<BYTE>& v, size_t at, unsigned x) {
  v[at] = static_cast<BYTE>(x);
  v[at + 1] = static_cast<BYTE>(x >> 8);
}
void Set32(std::vector<BYTE>& v, size_t at, unsigned x) {
  Set16(v, at, x & 0xFFFF);
  Set16(v, at + 2, x >> 16);
}

// A 2x1 bitmap file of 8 bits with a table of two colours (grey 192 and grey 128), the
// pixels grey 128 then grey 192, `gap` bytes between the table and the pixels.
std::vector<BYTE> BitmapFile(unsigned gap = 0) {
  std::vector<BYTE> v{'B', 'M'};
  Append32(v, 14 + 40 + 8 + gap + 4);
  Append32(v, 0);
  Append32(v, 14 + 40 + 8 + gap);
  Append32(v, 40);
  Append32(v, 2);
  Append32(v, 1);
  Append16(v, 1);
  Append16(v, 8);
  Append32(v, BI_RGB);
  Append32(v, 4);
  Append32(v, 0);
  Append32(v, 0);
  Append32(v, 2);  // colours used
  Append32(v, 0);
  Append32(v, 0xC0C0C0);
  Append32(v, 0x808080);
  for (unsigned i = 0; i < gap; ++i) v.push_back(0xEE);
  v.push_back(1);
  v.push_back(0);
  v.push_back(0);
  v.push_back(0);
  return v;
}

// Offsets of the file's fields: the file header, then the information header.
constexpr size_t kOffBits = 10, kSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28, kCompression = 30,
                 kClrUsed = 46;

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
  EXPECT_EQ(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x30000, 0, 0, 0), nullptr);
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
  Append32(v, 14 + 40 + 1024 + 4);
  Append32(v, 0);
  Append32(v, 14 + 40 + 1024);
  Append32(v, 40);
  Append32(v, 2);
  Append32(v, 1);
  Append16(v, 1);
  Append16(v, 8);
  for (int i = 0; i < 6; ++i) Append32(v, 0);
  for (int i = 0; i < 256; ++i) Append32(v, i == 0 ? 0xC0C0C0 : i == 1 ? 0x808080 : 0);
  v.push_back(0);
  v.push_back(1);
  v.push_back(0);
  v.push_back(0);
  std::string path = WriteFile("grey.bmp", v);
  HBITMAP plain = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HBITMAP mapped =
      static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_LOADMAP3DCOLORS));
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

TEST(Images, BitmapFilePixelsStartWhereTheFileHeaderSays) {
  for (unsigned gap : {0u, 6u}) {
    std::string path = WriteFile("gap.bmp", BitmapFile(gap));
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr) << gap;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(128, 128, 128)) << gap;
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(192, 192, 192)) << gap;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

// Every header field of a bitmap file that does not fit the file is refused, whatever the
// flags ask for; nothing is read or written outside the file's bytes.
// A picture of black and white loads as a monochrome bitmap, so that a blit from it takes the
// text and background colours of the context it goes to; a 1-bit picture of other colours loads
// in colour.
TEST(Images, BlackAndWhiteBitmapsStayMonochrome) {
  std::vector<uint8_t> ink(8 * 8, 0);
  for (int x = 0; x < 8; ++x) ink[size_t(x)] = 1;  // the top row black
  std::vector<uint8_t> mono = vrplat::bmpfile::Mono(8, 8, ink.data());
  std::vector<uint8_t> coloured = mono;
  coloured[54] = 0, coloured[55] = 0, coloured[56] = 255;  // entry 0 red (blue, green, red)
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    int bits;
  } cases[] = {{"mono.bmp", &mono, 1}, {"red.bmp", &coloured, 32}};
  for (const Case& c : cases) {
    std::string path = WriteFile(c.name, *c.bytes);
    HBITMAP b = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b, nullptr) << c.name;
    BITMAP info{};
    GetObjectA(b, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, c.bits) << c.name;
    if (c.bits == 1) {
      Canvas canvas;
      HDC memory = CreateCompatibleDC(canvas.dc);
      HGDIOBJ old = SelectObject(memory, b);
      SetTextColor(canvas.dc, RGB(0, 128, 0));
      SetBkColor(canvas.dc, RGB(0, 0, 255));
      BitBlt(canvas.dc, 0, 0, 8, 8, memory, 0, 0, SRCCOPY);
      EXPECT_EQ(GetPixel(canvas.dc, 3, 0), RGB(0, 128, 0));  // black bits: the text colour
      EXPECT_EQ(GetPixel(canvas.dc, 3, 5), RGB(0, 0, 255));  // white bits: the background colour
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    DeleteObject(b);
  }
}

TEST(Images, BitmapFileWithDamagedHeaderFieldsIsRefused) {
  const struct {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"colour count whose bytes wrap 32 bits", [](auto& v) { Set32(v, kClrUsed, 0x40000001); }},
      {"more colours than the depth has", [](auto& v) { Set32(v, kClrUsed, 257); }},
      {"header larger than the file", [](auto& v) { Set32(v, kSize, 0xFFFFFFFF); }},
      {"header smaller than any header", [](auto& v) { Set32(v, kSize, 8); }},
      {"most negative width", [](auto& v) { Set32(v, kWidth, 0x80000000); }},
      {"most negative height", [](auto& v) { Set32(v, kHeight, 0x80000000); }},
      {"zero width", [](auto& v) { Set32(v, kWidth, 0); }},
      {"negative width", [](auto& v) { Set32(v, kWidth, unsigned(-2)); }},
      {"zero height", [](auto& v) { Set32(v, kHeight, 0); }},
      {"width whose rows overflow", [](auto& v) { Set32(v, kWidth, 0x7FFFFFFF); }},
      {"height past the pixels", [](auto& v) { Set32(v, kHeight, 0x40000000); }},
      {"no planes", [](auto& v) { Set16(v, kPlanes, 0); }},
      {"zero bits", [](auto& v) { Set16(v, kBitCount, 0); }},
      {"three bits", [](auto& v) { Set16(v, kBitCount, 3); }},
      {"sixty-four bits", [](auto& v) { Set16(v, kBitCount, 64); }},
      {"unknown compression", [](auto& v) { Set32(v, kCompression, 99); }},
      {"pixels past the end", [](auto& v) { Set32(v, kOffBits, static_cast<unsigned>(v.size()) - 3); }},
      {"pixels far past the end", [](auto& v) { Set32(v, kOffBits, 0xFFFFFFF0); }},
      {"pixels inside the header", [](auto& v) { Set32(v, kOffBits, 20); }},
      {"pixels cut short", [](auto& v) { v.pop_back(); }},
      {"header cut short", [](auto& v) { v.resize(30); }},
  };
  const UINT flags[] = {0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT, LR_CREATEDIBSECTION, LR_MONOCHROME};
  for (const auto& c : cases) {
    std::vector<BYTE> file = BitmapFile();
    c.damage(file);
    std::string path = WriteFile("damaged.bmp", file);
    for (UINT f : flags) {
      SetLastError(0);
      HANDLE loaded = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | f);
      EXPECT_EQ(loaded, nullptr) << c.what << ", flags " << f;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.what << ", flags " << f;
      if (loaded) DeleteObject(loaded);
    }
  }
}

// Offsets of an icon file's fields, and of its image's header (at 22).
constexpr size_t kIcoReserved = 0, kIcoType = 2, kIcoCount = 4, kIcoBytes = 14, kIcoOffset = 18, kImage = 22;

TEST(Icons, FilesWithDamagedHeaderFieldsAreRefused) {
  // inImage: the damage is in the image, so the image alone (as a resource holds it) is
  // refused too.
  const struct {
    const char* what;
    bool inImage;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"reserved word set", false, [](auto& v) { Set16(v, kIcoReserved, 1); }},
      {"unknown type", false, [](auto& v) { Set16(v, kIcoType, 3); }},
      {"no images", false, [](auto& v) { Set16(v, kIcoCount, 0); }},
      {"directory past the end", false, [](auto& v) { Set16(v, kIcoCount, 0xFFFF); }},
      {"image bytes past the end", false, [](auto& v) { Set32(v, kIcoBytes, static_cast<unsigned>(v.size())); }},
      {"image offset past the end", false, [](auto& v) { Set32(v, kIcoOffset, 0xFFFFFFFF); }},
      {"image offset and bytes that wrap", false, [](auto& v) { Set32(v, kIcoOffset, 0xFFFFFFF0); }},
      {"image header larger than the image", true, [](auto& v) { Set32(v, kImage, 0xFFFFFFF0); }},
      {"image header too small", true, [](auto& v) { Set32(v, kImage, 12); }},
      {"most negative width", true, [](auto& v) { Set32(v, kImage + 4, 0x80000000); }},
      {"most negative height", true, [](auto& v) { Set32(v, kImage + 8, 0x80000000); }},
      {"height of half a row", true, [](auto& v) { Set32(v, kImage + 8, 1); }},
      {"height past the pixels", true, [](auto& v) { Set32(v, kImage + 8, 40); }},
      {"no planes", true, [](auto& v) { Set16(v, kImage + 12, 0); }},
      {"unknown depth", true, [](auto& v) { Set16(v, kImage + 14, 7); }},
      {"compressed", true, [](auto& v) { Set32(v, kImage + 16, BI_RLE8); }},
      {"colour count whose bytes wrap 32 bits", true,
       [](auto& v) {
         Set16(v, kImage + 14, 8);
         Set32(v, kImage + 32, 0x40000001);
       }},
  };
  for (unsigned type : {1u, 2u}) {
    for (const auto& c : cases) {
      std::vector<BYTE> file = IconFile(type, 1, 1);
      c.damage(file);
      std::string path = WriteFile(type == 1 ? "damaged.ico" : "damaged.cur", file);
      SetLastError(0);
      HANDLE loaded = LoadImageA(nullptr, path.c_str(), type == 1 ? IMAGE_ICON : IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE);
      EXPECT_EQ(loaded, nullptr) << c.what << ", type " << type;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.what << ", type " << type;
      if (loaded) DestroyIcon(static_cast<HICON>(loaded));
      if (type == 1 && c.inImage) {
        std::vector<BYTE> image(file.begin() + kImage, file.end());
        HICON made = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x30000, 0, 0, 0);
        EXPECT_EQ(made, nullptr) << c.what << ", as a resource";
        if (made) DestroyIcon(made);
      }
    }
  }
  // A cursor resource shorter than its hot spot.
  BYTE tiny[3] = {1, 2, 3};
  EXPECT_EQ(CreateIconFromResourceEx(tiny, sizeof tiny, FALSE, 0x30000, 0, 0, 0), nullptr);
}

}  // namespace icon_test
