// Drawing objects: the handle table and stock objects, device contexts and their
// capabilities, selection, and device-dependent bitmaps.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <windows.h>

namespace {

TEST(DeviceCaps, HeadlessDisplay) {
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateDCA("display", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(ic && dc && memory);
  EXPECT_EQ(GetObjectType(ic), DWORD(OBJ_DC));
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
  EXPECT_EQ(GetObjectType(memory), DWORD(OBJ_MEMDC));
  const struct {
    int index;
    int value;
  } caps[] = {
      {HORZRES, 1280},     {VERTRES, 1024},     {BITSPIXEL, 32},    {PLANES, 1},
      {LOGPIXELSX, 96},    {LOGPIXELSY, 96},    {NUMCOLORS, -1},    {SIZEPALETTE, 0},
      {HORZSIZE, 339},     {VERTSIZE, 271},     {TECHNOLOGY, DT_RASDISPLAY},
      {ASPECTX, 36},       {ASPECTXY, 51},
  };
  // A memory context reports its display's capabilities, whatever bitmap it holds.
  for (HDC context : {ic, dc, memory}) {
    for (const auto& cap : caps) EXPECT_EQ(GetDeviceCaps(context, cap.index), cap.value) << cap.index;
    int raster = GetDeviceCaps(context, RASTERCAPS);
    EXPECT_EQ(raster & RC_PALETTE, 0);
    EXPECT_NE(raster & RC_BITBLT, 0);
    EXPECT_NE(raster & RC_STRETCHDIB, 0);
  }
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(memory));
}

TEST(DeviceContexts, OnlyTheDisplayIsKnown) {
  EXPECT_NE(CreateDCA(nullptr, "DISPLAY", nullptr, nullptr), nullptr);
  EXPECT_NE(CreateDCA(nullptr, "\\\\.\\DISPLAY1", nullptr, nullptr), nullptr);
  SetLastError(0);
  EXPECT_EQ(CreateDCA("WINSPOOL", "Some Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateICA(nullptr, nullptr, nullptr, nullptr), nullptr);
  SetLastError(0);
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x0A0B0C0D)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(StockObjects, KindsAndColours) {
  const struct {
    int index;
    DWORD type;
  } kinds[] = {
      {WHITE_BRUSH, OBJ_BRUSH}, {LTGRAY_BRUSH, OBJ_BRUSH},      {GRAY_BRUSH, OBJ_BRUSH},
      {DKGRAY_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH},      {NULL_BRUSH, OBJ_BRUSH},
      {WHITE_PEN, OBJ_PEN},     {BLACK_PEN, OBJ_PEN},           {NULL_PEN, OBJ_PEN},
      {OEM_FIXED_FONT, OBJ_FONT}, {ANSI_VAR_FONT, OBJ_FONT},    {SYSTEM_FONT, OBJ_FONT},
      {DEFAULT_GUI_FONT, OBJ_FONT}, {DEFAULT_PALETTE, OBJ_PAL}, {DC_BRUSH, OBJ_BRUSH},
      {DC_PEN, OBJ_PEN},
  };
  for (const auto& kind : kinds) {
    HGDIOBJ object = GetStockObject(kind.index);
    ASSERT_NE(object, nullptr) << kind.index;
    EXPECT_EQ(GetObjectType(object), kind.type) << kind.index;
    EXPECT_EQ(GetStockObject(kind.index), object);
    EXPECT_TRUE(DeleteObject(object));  // stock objects stay
    EXPECT_EQ(GetObjectType(object), kind.type);
  }
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);

  const struct {
    int index;
    COLORREF colour;
  } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
                 {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
                 {BLACK_BRUSH, RGB(0, 0, 0)}};
  for (const auto& brush : brushes) {
    LOGBRUSH log{};
    ASSERT_EQ(GetObjectA(GetStockObject(brush.index), sizeof log, &log), int(sizeof log));
    EXPECT_EQ(log.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(log.lbColor, brush.colour);
  }
  LOGBRUSH hollow{};
  GetObjectA(GetStockObject(NULL_BRUSH), sizeof hollow, &hollow);
  EXPECT_EQ(hollow.lbStyle, UINT(BS_NULL));
  LOGPEN pen{};
  GetObjectA(GetStockObject(NULL_PEN), sizeof pen, &pen);
  EXPECT_EQ(pen.lopnStyle, UINT(PS_NULL));
  WORD entries = 0;
  EXPECT_EQ(GetObjectA(GetStockObject(DEFAULT_PALETTE), sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 20);
}

// The outline pattern of the service library: an 8 by 8 checkerboard, one row per 16-bit
// word as bitmaps require.
TEST(Bitmaps, MonochromeWordRowsRoundTrip) {
  const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmType, 0);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 8);
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmPlanes, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmBits, nullptr);
  EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 16);
  WORD back[8] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, sizeof back, back), 16);
  EXPECT_EQ(std::memcmp(back, rows, sizeof rows), 0);

  // A pattern brush keeps its own copy: the bitmap may go first.
  HBRUSH brush = CreatePatternBrush(bitmap);
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  LOGBRUSH log{};
  ASSERT_EQ(GetObjectA(brush, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, UINT(BS_PATTERN));
  EXPECT_EQ(log.lbHatch, reinterpret_cast<ULONG_PTR>(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(CreatePatternBrush(bitmap), nullptr);  // deleted bitmap
}

TEST(Bitmaps, RowsArePaddedToWords) {
  const struct {
    int width;
    UINT bits;
    LONG widthBytes;
    WORD depth;
  } cases[] = {
      {8, 1, 2, 1},   {16, 1, 2, 1},  {17, 1, 4, 1},  {3, 4, 2, 4},   {5, 4, 4, 4},   {3, 8, 4, 8},
      {1, 16, 2, 16}, {3, 16, 6, 16}, {3, 24, 10, 24}, {2, 24, 6, 24}, {3, 32, 12, 32}, {3, 2, 2, 4},
      {3, 12, 6, 16},
  };
  for (const auto& c : cases) {
    HBITMAP bitmap = CreateBitmap(c.width, 2, 1, c.bits, nullptr);
    ASSERT_NE(bitmap, nullptr) << c.width << "x" << c.bits;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidthBytes, c.widthBytes) << c.width << "x" << c.bits;
    EXPECT_EQ(info.bmBitsPixel, c.depth) << c.width << "x" << c.bits;
    EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 2 * c.widthBytes);
    DeleteObject(bitmap);
  }
}

TEST(Bitmaps, PixelsKeptAndChanged) {
  // Three 24-bit pixels per row: 9 bytes, padded to 10.
  std::vector<BYTE> rows(20);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i + 1);
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 24, rows.data());
  ASSERT_NE(bitmap, nullptr);
  std::vector<BYTE> back(32, 0xEE);
  EXPECT_EQ(GetBitmapBits(bitmap, 32, back.data()), 20);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), back.begin()));
  EXPECT_EQ(back[20], 0xEE);  // no more than the pixels written
  std::vector<BYTE> part(5, 0);
  EXPECT_EQ(GetBitmapBits(bitmap, 5, part.data()), 5);
  EXPECT_EQ(part[4], 5);

  const BYTE change[3] = {0xA1, 0xA2, 0xA3};
  EXPECT_EQ(SetBitmapBits(bitmap, 3, change), 3);
  EXPECT_EQ(SetBitmapBits(bitmap, 1000, rows.data()), 20);  // no more than the pixels taken
  EXPECT_EQ(GetBitmapBits(bitmap, 32, back.data()), 20);
  EXPECT_EQ(back[0], 1);
  SetBitmapBits(bitmap, 3, change);
  GetBitmapBits(bitmap, 32, back.data());
  EXPECT_EQ(back[0], 0xA1);
  EXPECT_EQ(back[3], 4);

  BITMAP described{};
  described.bmWidth = 3;
  described.bmHeight = 2;
  described.bmWidthBytes = 10;
  described.bmPlanes = 1;
  described.bmBitsPixel = 24;
  described.bmBits = rows.data();
  HBITMAP indirect = CreateBitmapIndirect(&described);
  ASSERT_NE(indirect, nullptr);
  GetBitmapBits(indirect, 32, back.data());
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), back.begin()));
  DeleteObject(indirect);
  DeleteObject(bitmap);
}

TEST(Bitmaps, RefusedAndEmptySizes) {
  HBITMAP empty = CreateBitmap(0, 5, 1, 1, nullptr);
  ASSERT_NE(empty, nullptr);
  BITMAP info{};
  GetObjectA(empty, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(CreateBitmap(5, 0, 1, 8, nullptr), empty);  // the one stock bitmap
  EXPECT_TRUE(DeleteObject(empty));
  EXPECT_EQ(GetObjectType(empty), DWORD(OBJ_BITMAP));
  const BYTE change[2] = {1, 2};
  EXPECT_EQ(SetBitmapBits(empty, 2, change), 0);  // the shared bitmap stays as it is

  const struct {
    int width, height;
    UINT planes, bits;
    DWORD error;
  } refused[] = {
      {-1, 4, 1, 1, ERROR_INVALID_PARAMETER}, {4, -1, 1, 1, ERROR_INVALID_PARAMETER},
      {4, 4, 1, 0, ERROR_INVALID_PARAMETER},  {4, 4, 1, 33, ERROR_INVALID_PARAMETER},
      {4, 4, 0, 8, ERROR_INVALID_PARAMETER},  {4, 4, 2, 24, ERROR_INVALID_PARAMETER},
      {100000, 100000, 1, 32, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(CreateBitmap(r.width, r.height, r.planes, r.bits, nullptr), nullptr) << r.width << " " << r.bits;
    EXPECT_EQ(GetLastError(), r.error);
  }
  EXPECT_EQ(CreateBitmapIndirect(nullptr), nullptr);
  BITMAP small{};
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
  SetLastError(0);
  EXPECT_EQ(GetObjectA(bitmap, sizeof small - 1, &small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  DeleteObject(bitmap);
}

TEST(Bitmaps, CompatibleWithTheContext) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ASSERT_TRUE(screen && memory);
  auto depthOf = [](HBITMAP bitmap) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    return info.bmBitsPixel;
  };
  HBITMAP colour = CreateCompatibleBitmap(screen, 10, 10);
  EXPECT_EQ(depthOf(colour), 32);
  HBITMAP mono = CreateCompatibleBitmap(memory, 10, 10);  // holds its 1 by 1 monochrome bitmap
  EXPECT_EQ(depthOf(mono), 1);
  HBITMAP eight = CreateBitmap(4, 4, 1, 8, nullptr);
  HGDIOBJ original = SelectObject(memory, eight);
  EXPECT_EQ(depthOf(CreateCompatibleBitmap(memory, 2, 2)), 8);
  SelectObject(memory, original);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 2, 2), nullptr);
  DeleteObject(colour);
  DeleteObject(mono);
  DeleteObject(eight);
  DeleteDC(memory);
  DeleteDC(screen);
}

TEST(Selection, PreviousObjectsAndReferences) {
  HDC memory = CreateCompatibleDC(nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // A new context holds the black pen, the white brush and the system font.
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  HGDIOBJ defaultBitmap = GetCurrentObject(memory, OBJ_BITMAP);
  BITMAP info{};
  GetObjectA(defaultBitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);

  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_DASH, 3, RGB(4, 5, 6));
  EXPECT_EQ(SelectObject(memory, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(memory, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(display, brush), GetStockObject(WHITE_BRUSH));  // in two contexts at once
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(brush));  // still selected: refused, not freed under the context
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  EXPECT_EQ(SelectObject(memory, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(display));  // deleting a context lets go of its objects
  EXPECT_TRUE(DeleteObject(brush));

  // A bitmap goes into one memory context at a time and never into a display context.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(memory, bitmap), defaultBitmap);
  EXPECT_EQ(SelectObject(memory, bitmap), bitmap);  // again into the same one
  SetLastError(0);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(SelectObject(screen, CreateBitmap(1, 1, 1, 1, nullptr)), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_NE(SelectObject(other, bitmap), nullptr);  // free again
  EXPECT_EQ(SelectObject(other, GetStockObject(DEFAULT_PALETTE)), nullptr);  // palettes use SelectPalette
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(pen));  // the deleted context held it last
  EXPECT_TRUE(DeleteDC(screen));
}

TEST(ObjectTable, StaleAndWrongHandles) {
  HPEN pen = CreatePen(PS_SOLID, -2, RGB(9, 9, 9));
  LOGPEN log{};
  ASSERT_EQ(GetObjectA(pen, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lopnWidth.x, 2);
  EXPECT_EQ(log.lopnColor, RGB(9, 9, 9));
  EXPECT_EQ(GetObjectA(pen, 0, nullptr), int(sizeof log));
  EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
  EXPECT_TRUE(DeleteObject(pen));
  HBRUSH reused = CreateSolidBrush(0);  // may take the pen's slot; the handle differs

  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ bad[] = {pen, nullptr, reinterpret_cast<HGDIOBJ>(0x12345678), reinterpret_cast<HGDIOBJ>(-1)};
  for (HGDIOBJ object : bad) {
    SetLastError(0);
    EXPECT_EQ(GetObjectType(object), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(object));
    EXPECT_EQ(SelectObject(dc, object), nullptr);
    EXPECT_EQ(GetObjectA(object, sizeof log, &log), 0);
    EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(object), 4, &log), 0);
  }
  EXPECT_NE(GetObjectType(reused), 0u);
  // An object of another kind is not a context, and a context is freed with DeleteDC.
  SetLastError(0);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(reused), GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetBitmapBits(reinterpret_cast<HBITMAP>(reused), 4, &log), 0);
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(reused));
}

}  // namespace
