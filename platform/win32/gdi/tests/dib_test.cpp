// Device-independent bitmaps: the format GetDIBits reports for a bitmap, bit-field pixels,
// DIBINDEX colours in sections with a colour table, and headers out of range.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <vector>
#include <windows.h>
#include "testsupport/canvas.h"
#include "win32/gdisurface.h"

namespace dib_test {

using vrtest::Canvas;

struct Info {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

HBITMAP Section(int bits, int width, int height, const std::vector<RGBQUAD>& table, void** pixels) {
  Info info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bits);
  info.header.biClrUsed = DWORD(table.size());
  for (size_t i = 0; i < table.size(); ++i) info.colours[i] = table[i];
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels, nullptr, 0);
}

DWORD MaskAt(const Info& info, int i) {
  DWORD v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(&info.colours) + 4 * i, 4);
  return v;
}

// Asked for the format only, with a bit count of 0: the header gets the bitmap's own
// format, bit fields get their masks, and no colour table is written.
TEST(DibFormat, QueryGivesTheBitmapsOwnFormat) {
  HDC dc = CreateCompatibleDC(nullptr);
  void* pixels = nullptr;
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  struct Case {
    const char* what;
    HBITMAP bitmap;
    WORD bits;
    DWORD compression;
    DWORD masks[3];
  } cases[] = {
      {"monochrome", CreateBitmap(9, 3, 1, 1, nullptr), 1, BI_RGB, {}},
      {"8-bit device bitmap", CreateBitmap(9, 3, 1, 8, nullptr), 8, BI_RGB, {}},
      {"16-bit device bitmap", CreateBitmap(9, 3, 1, 16, nullptr), 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}},
      {"24-bit device bitmap", CreateBitmap(9, 3, 1, 24, nullptr), 24, BI_RGB, {}},
      {"display bitmap", CreateCompatibleBitmap(screen, 9, 3), 32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}},
      {"4-bit section", Section(4, 9, -3, {RGBQUAD{1, 2, 3, 0}}, &pixels), 4, BI_RGB, {}},
      {"32-bit section", Section(32, 9, 3, {}, &pixels), 32, BI_RGB, {}},
  };
  DeleteDC(screen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.bitmap, nullptr);
    Info info;
    std::memset(&info, 0xAB, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biBitCount = 0;
    ASSERT_NE(GetDIBits(dc, c.bitmap, 0, 3, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.header.biWidth, 9);
    EXPECT_EQ(info.header.biHeight, 3);
    EXPECT_EQ(info.header.biPlanes, 1);
    EXPECT_EQ(info.header.biBitCount, c.bits);
    EXPECT_EQ(info.header.biCompression, c.compression);
    EXPECT_EQ(info.header.biSizeImage, DWORD(((9 * c.bits + 31) / 32) * 4 * 3));
    EXPECT_EQ(info.header.biClrUsed, 0u);
    int untouched = 0;
    if (c.compression == BI_BITFIELDS) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(MaskAt(info, i), c.masks[i]) << i;
      untouched = 3;
    }
    // Past the masks (or from the start), the caller's bytes stay as they were.
    const BYTE* rest = reinterpret_cast<const BYTE*>(&info.colours) + 4 * untouched;
    bool same = true;
    for (size_t i = 0; i < sizeof info.colours - 4 * untouched; ++i) same &= rest[i] == 0xAB;
    EXPECT_TRUE(same);
    DeleteObject(c.bitmap);
  }
  DeleteDC(dc);
}

// The header of the query fetches the pixels as it stands, bit fields and all; bit
// fields of the native layouts are taken by the other DIB calls too, others refused.
TEST(DibFormat, BitFieldPixelsOfTheNativeLayouts) {
  HDC dc = CreateCompatibleDC(nullptr);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 1);
  DeleteDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetPixel(dc, 0, 0, RGB(10, 20, 30));
  SetPixel(dc, 1, 0, RGB(255, 0, 128));
  SelectObject(dc, old);
  Info info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  ASSERT_NE(GetDIBits(dc, bitmap, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  ASSERT_EQ(info.header.biCompression, DWORD(BI_BITFIELDS));
  DWORD out[2] = {};
  ASSERT_EQ(GetDIBits(dc, bitmap, 0, 1, out, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
  EXPECT_EQ(out[0], 0x000A141Eu);
  EXPECT_EQ(out[1], 0x00FF0080u);
  // Back in through SetDIBits and StretchDIBits at 16 bits, 5-5-5.
  info.header.biBitCount = 16;
  DWORD fields555[3] = {0x7C00, 0x03E0, 0x001F};
  std::memcpy(info.colours, fields555, sizeof fields555);
  WORD sixteen[2] = {0x7C00, 0x001F};  // red, blue
  ASSERT_EQ(SetDIBits(dc, bitmap, 0, 1, sixteen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
  old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  SelectObject(dc, old);
  Canvas canvas(2, 1);
  EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 1, 0, 0, 2, 1, sixteen, reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS, SRCCOPY),
            1);
  EXPECT_EQ(canvas.At(1, 0), RGB(0, 0, 255));
  // 5-6-5 is another layout: refused rather than misread.
  DWORD fields565[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(info.colours, fields565, sizeof fields565);
  SetLastError(0);
  EXPECT_EQ(SetDIBits(dc, bitmap, 0, 1, sixteen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// DIBINDEX(n) draws index n of the selected section's colour table, even where another
// entry has the same colour; without a table it is black.
TEST(DibIndex, SelectsTheIndexOfTheSectionsTable) {
  const RGBQUAD red{0, 0, 255, 0};
  std::vector<RGBQUAD> table{RGBQUAD{255, 255, 255, 0}, red, RGBQUAD{0, 255, 0, 0}, red, RGBQUAD{0, 0, 0, 0}};
  void* pixels = nullptr;
  HBITMAP section = Section(8, 8, -4, table, &pixels);
  ASSERT_NE(section, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  const BYTE* bits = static_cast<const BYTE*>(pixels);  // rows of 8 bytes, top-down
  std::memset(pixels, 0, 32);
  EXPECT_EQ(SetPixel(dc, 0, 0, DIBINDEX(3)), RGB(255, 0, 0));
  EXPECT_EQ(bits[0], 3);
  HBRUSH brush = CreateSolidBrush(DIBINDEX(3));
  RECT box{1, 0, 3, 1};
  FillRect(dc, &box, brush);
  DeleteObject(brush);
  EXPECT_EQ(bits[1], 3);
  EXPECT_EQ(bits[2], 3);
  HPEN pen = CreatePen(PS_SOLID, 1, DIBINDEX(3));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 4, 1);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  EXPECT_EQ(bits[8], 3);
  EXPECT_EQ(bits[11], 3);
  EXPECT_EQ(GetNearestColor(dc, DIBINDEX(2)), RGB(0, 255, 0));
  SelectObject(dc, old);
  // A monochrome section: index 1 is its second colour.
  HBITMAP mono = Section(1, 8, -1, {RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 0, 255, 0}}, &pixels);
  old = SelectObject(dc, mono);
  std::memset(pixels, 0, 4);
  SetPixel(dc, 0, 0, DIBINDEX(1));
  EXPECT_EQ(static_cast<const BYTE*>(pixels)[0], 0x80);
  SelectObject(dc, old);
  // No table: black, not the colour the low bits would spell.
  Canvas canvas(2, 1);
  SetPixel(canvas.dc, 0, 0, DIBINDEX(3));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
  DeleteObject(mono);
  DeleteObject(section);
  DeleteDC(dc);
}

// Heights and offsets at the ends of the int range are refused without overflowing.
TEST(DibHeaders, ExtremeHeightsAndOffsetsAreRefused) {
  DWORD pixel = 0;
  Info info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 1;
  info.header.biPlanes = 1;
  info.header.biBitCount = 32;
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  for (LONG height : {LONG(INT_MIN), LONG(0)}) {
    info.header.biHeight = height;
    EXPECT_EQ(
        CreateDIBitmap(screen, &info.header, CBM_INIT, &pixel, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
        nullptr)
        << height;
  }
  DeleteDC(screen);
  info.header.biHeight = 1;
  Canvas canvas(2, 2);
  for (int sourceY : {INT_MIN, INT_MAX}) {
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 1, 1, 0, sourceY, 1, INT_MAX, &pixel, reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              0)
        << sourceY;
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 1, 1, 0, sourceY, 0, 1, &pixel, reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS),
              0)
        << sourceY;
  }
  EXPECT_EQ(canvas.Count(vrtest::kWhite), 4);
}

// The reader of packed DIBs from outside: a sound picture gives where its parts lie; a header
// that does not fit its bytes is refused, however its sizes would wrap.
std::vector<BYTE> PackedPicture(int width, int height, int bits, DWORD colours, size_t extra = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biClrUsed = colours;
  const size_t table = (colours ? colours : (bits <= 8 ? 1u << bits : 0)) * sizeof(RGBQUAD);
  const size_t rows = size_t(((width * bits + 31) / 32) * 4) * size_t(height < 0 ? -height : height);
  std::vector<BYTE> b(sizeof h + table + rows + extra, 0);
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}
void Set32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

TEST(PackedDib, SoundPicturesAreLaidOutAndLyingHeadersRefused) {
  vrplat::gdi::PackedDib d;
  std::vector<BYTE> p = PackedPicture(3, -2, 8, 16);
  ASSERT_TRUE(vrplat::gdi::ReadPackedDib(p.data(), p.size(), &d));
  EXPECT_EQ(d.colours, 16u);
  EXPECT_EQ(d.bitsOffset, 40u + 64u);
  EXPECT_EQ(d.imageBytes, 8u);
  EXPECT_EQ(d.totalBytes, p.size());
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"a 40-byte header that claims 1000 x 1000 pixels", PackedPicture(2, 2, 24, 0)},
      {"a colour count whose table size wraps in 32 bits", PackedPicture(2, 2, 24, 0)},
      {"more colours than 8-bit pixels name", PackedPicture(2, 2, 8, 0, 4 * 44)},
      {"a header size past the bytes", PackedPicture(2, 2, 24, 0)},
      {"rows cut short", PackedPicture(2, 2, 24, 0)},
      {"two planes", PackedPicture(2, 2, 24, 0)},
      {"bit fields of 24-bit pixels", PackedPicture(2, 2, 24, 0, 12)},
      {"fewer bytes than a header", std::vector<BYTE>(39, 0)},
  };
  Set32(cases[0].bytes, 4, 1000), Set32(cases[0].bytes, 8, 1000);
  cases[0].bytes.resize(40);
  Set32(cases[1].bytes, 32, 0x40000000u);
  Set32(cases[2].bytes, 32, 300);
  Set32(cases[3].bytes, 0, DWORD(cases[3].bytes.size() + 1));
  cases[4].bytes.pop_back();
  cases[5].bytes[12] = 2;
  Set32(cases[6].bytes, 16, BI_BITFIELDS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(vrplat::gdi::ReadPackedDib(c.bytes.data(), c.bytes.size(), &d));
  }
  // The header alone, for a file whose rows lie elsewhere.
  std::vector<BYTE> head = PackedPicture(2, 2, 24, 0);
  head.resize(40);
  EXPECT_TRUE(vrplat::gdi::ReadPackedDib(head.data(), head.size(), &d, false));
  EXPECT_EQ(d.imageBytes, 16u);
}
}  // namespace dib_test
