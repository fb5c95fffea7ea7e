// Recording enhanced metafiles: a picture recorded on a metafile context and played back
// equals the same calls drawn straight onto a bitmap, as an enhanced metafile and as the
// Windows metafile made from it; and the calls that cannot make a picture say why.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/canvas.h"
#include "win32/errors.h"
#include "win32/metafile.h"

using namespace vrtest;

namespace emfrecord_test {

constexpr int kSize = 64;

// What the system's drawing routines do to a context: state saved and restored, solid,
// hatched and mono pattern brushes, cosmetic, dashed and geometric pens, boxes, ellipses,
// polylines, arcs, pattern blits, rectangle fills and a stretched picture. The whole area is
// filled first so that the picture's bounds are the area.
void Scene(HDC dc) {
  RECT all{0, 0, kSize, kSize};
  HBRUSH back = CreateSolidBrush(RGB(250, 240, 200));
  FillRect(dc, &all, back);
  DeleteObject(back);

  int saved = SaveDC(dc);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
  HBRUSH brush = CreateSolidBrush(RGB(0, 180, 0));
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  Rectangle(dc, 2, 2, 20, 14);
  RestoreDC(dc, saved);
  DeleteObject(pen);
  DeleteObject(brush);

  saved = SaveDC(dc);
  SetBkColor(dc, RGB(255, 255, 0));
  SetBkMode(dc, OPAQUE);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  SelectObject(dc, hatch);
  SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 24, 2, 50, 20);
  RestoreDC(dc, -1);
  DeleteObject(hatch);

  // A mono pattern: drawn in the text and background colours.
  WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0xF0, 0x0F};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pattern = CreatePatternBrush(bits);
  DeleteObject(bits);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(dc, pattern);
  PatBlt(dc, 52, 2, 10, 18, PATCOPY);
  SelectObject(dc, oldBrush);
  DeleteObject(pattern);

  LOGBRUSH solid{BS_SOLID, RGB(120, 0, 120), 0};
  HPEN thick = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 3, &solid, 0, nullptr);
  HGDIOBJ oldPen = SelectObject(dc, thick);
  POINT arrow[6] = {{4, 40}, {30, 26}, {26, 22}, {34, 24}, {30, 30}, {30, 26}};
  Polyline(dc, arrow, 6);
  SelectObject(dc, oldPen);
  DeleteObject(thick);

  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  oldPen = SelectObject(dc, dashed);
  int mode = SetBkMode(dc, TRANSPARENT);
  Arc(dc, 36, 24, 62, 50, 62, 37, 49, 24);
  MoveToEx(dc, 36, 60, nullptr);
  LineTo(dc, 60, 52);
  SetBkMode(dc, mode);
  SelectObject(dc, oldPen);
  DeleteObject(dashed);

  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  oldBrush = SelectObject(dc, grey);
  int rop = SetROP2(dc, R2_MASKPEN);
  POINT tri[3] = {{4, 62}, {16, 44}, {28, 62}};
  Polygon(dc, tri, 3);
  SetROP2(dc, rop);
  SelectObject(dc, oldBrush);
  DeleteObject(grey);

  // A 2 by 2 picture, bottom row first, stretched over 8 by 8 pixels.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  BYTE picture[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
  StretchDIBits(dc, 40, 54, 8, 8, 0, 0, 2, 2, picture, &info, DIB_RGB_COLORS, SRCCOPY);
}

std::vector<uint32_t> Pixels(const Canvas& c) { return std::vector<uint32_t>(c.pixels, c.pixels + c.w * c.h); }

int Differences(const Canvas& a, const Canvas& b) {
  int n = 0;
  for (int i = 0; i < a.w * a.h; ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// Where two canvases differ ('X'), one line per row.
std::string DifferenceMap(const Canvas& a, const Canvas& b) {
  std::string out;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) out += a.pixels[y * a.w + x] != b.pixels[y * a.w + x] ? 'X' : '.';
    out += '\n';
  }
  return out;
}

HENHMETAFILE Record() {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, "test\0scene\0");
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_ENHMETADC));
  Scene(dc);
  return CloseEnhMetaFile(dc);
}

TEST(EmfRecord, PlayedBackEqualsTheDirectDrawing) {
  Canvas direct(kSize, kSize);
  Scene(direct.dc);

  HENHMETAFILE picture = Record();
  ASSERT_NE(picture, nullptr);
  // The bounds are what was drawn: the whole area.
  std::vector<BYTE> bytes(GetEnhMetaFileBits(picture, 0, nullptr));
  ASSERT_EQ(GetEnhMetaFileBits(picture, UINT(bytes.size()), bytes.data()), bytes.size());
  LONG bounds[4];
  std::memcpy(bounds, bytes.data() + 8, sizeof bounds);
  EXPECT_EQ(bounds[0], 0);
  EXPECT_EQ(bounds[1], 0);
  EXPECT_EQ(bounds[2], kSize - 1);
  EXPECT_EQ(bounds[3], kSize - 1);

  Canvas played(kSize, kSize);
  RECT target{0, 0, kSize, kSize};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, picture, &target));
  EXPECT_EQ(Differences(direct, played), 0) << DifferenceMap(direct, played);

  // The Windows metafile in the anisotropic mode: its window is the frame, the player's
  // viewport the target.
  UINT size = GetWinMetaFileBits(picture, 0, nullptr, MM_ANISOTROPIC, nullptr);
  ASSERT_GT(size, 18u);
  std::vector<BYTE> wmf(size);
  ASSERT_EQ(GetWinMetaFileBits(picture, size, wmf.data(), MM_ANISOTROPIC, nullptr), size);
  HMETAFILE old = SetMetaFileBitsEx(size, wmf.data());
  ASSERT_NE(old, nullptr);
  Canvas windows(kSize, kSize);
  SetMapMode(windows.dc, MM_ANISOTROPIC);
  SetViewportExtEx(windows.dc, kSize, kSize, nullptr);
  ASSERT_TRUE(PlayMetaFile(windows.dc, old));
  EXPECT_EQ(Differences(direct, windows), 0) << DifferenceMap(direct, windows);
  DeleteMetaFile(old);
  EXPECT_TRUE(DeleteEnhMetaFile(picture));
}

TEST(EmfRecord, ContextAnswersForItsReferenceAndDrawsNoPixels) {
  Canvas screen(4, 4);
  HDC dc = CreateEnhMetaFileA(screen.dc, nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(screen.dc, LOGPIXELSX));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(screen.dc, HORZRES));
  // State calls still answer as on any context.
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // A pen deleted while the picture holds it: later pens take its slot again.
  for (int i = 0; i < 3; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(i, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 0, i, nullptr);
    LineTo(dc, 10, i);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
  }
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  ASSERT_NE(picture, nullptr);
  std::vector<BYTE> bytes(GetEnhMetaFileBits(picture, 0, nullptr));
  GetEnhMetaFileBits(picture, UINT(bytes.size()), bytes.data());
  WORD handles;
  std::memcpy(&handles, bytes.data() + 56, 2);
  EXPECT_EQ(handles, 2) << "slot 0 and the one pen slot reused";
  EXPECT_TRUE(DeleteEnhMetaFile(picture));
  // The context is gone with the recording.
  EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(EmfRecord, RefusalsSayWhy) {
  SetLastError(0);
  EXPECT_EQ(CreateEnhMetaFileA(nullptr, "C:\\picture.emf", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));

  Canvas screen(4, 4);
  EXPECT_EQ(CloseEnhMetaFile(screen.dc), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  HENHMETAFILE small = CloseEnhMetaFile(dc);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(GetWinMetaFileBits(small, 0, nullptr, MM_TEXT, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  UINT size = GetWinMetaFileBits(small, 0, nullptr, MM_ANISOTROPIC, nullptr);
  std::vector<BYTE> shortBuffer(size - 1);
  EXPECT_EQ(GetWinMetaFileBits(small, size - 1, shortBuffer.data(), MM_ANISOTROPIC, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  DeleteEnhMetaFile(small);

  // Coordinates beyond what 16-bit records hold.
  dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 40000, 10);
  HENHMETAFILE wide = CloseEnhMetaFile(dc);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(GetWinMetaFileBits(wide, 0, nullptr, MM_ANISOTROPIC, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));

  // A picture read from elsewhere whose header names a place at the ends of the coordinate
  // range (its bounds' right and bottom the largest, or its frame wider than any pixel count).
  std::vector<BYTE> bits(GetEnhMetaFileBits(wide, 0, nullptr));
  ASSERT_EQ(GetEnhMetaFileBits(wide, UINT(bits.size()), bits.data()), bits.size());
  DeleteEnhMetaFile(wide);
  auto put = [&](size_t at, std::int32_t v) { std::memcpy(&bits[at], &v, 4); };
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<BYTE> odd = bits;
    bits.swap(odd);
    if (kind == 0) {
      put(8, INT32_MIN), put(16, INT32_MAX), put(20, INT32_MAX), put(24, 0), put(32, 0);
    } else {
      put(24, INT32_MIN), put(28, 0), put(32, INT32_MAX), put(36, INT32_MAX);
    }
    HENHMETAFILE far = SetEnhMetaFileBits(UINT(bits.size()), bits.data());
    bits.swap(odd);
    ASSERT_NE(far, nullptr) << kind;
    EXPECT_EQ(GetWinMetaFileBits(far, 0, nullptr, MM_ANISOTROPIC, nullptr), 0u) << kind;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << kind;
    DeleteEnhMetaFile(far);
  }
}

}  // namespace emfrecord_test
