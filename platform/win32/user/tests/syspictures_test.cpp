// The system's own pictures: the OBM_* bitmaps (sizes, colours, new handles each load),
// the system cursors (hot spots, their information, drawing with mask and image), and
// SetSysColors reaching the drawing layer and the system brushes. The pictures are also
// saved as PNG files in the test home for a person to look at.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "sheet.h"

namespace syspictures_test {

// Loads the predefined bitmaps and cursors and checks them by reading sizes and pixels back
// through SizeOf and PixelOf, mostly against what GetSysColor reports at that moment. The system
// colours are state shared by these tests, so the fixture records them before each test and writes
// them back afterwards. A bitmap takes its colours when it is loaded, so a test that changes a
// colour must load again to see it. The PNG files go under VANDREL_HOME, which must be set, as a
// null pointer cannot become a std::string.
std::string HomeFile(const std::string& name) { return std::string(std::getenv("VANDREL_HOME")) + "/" + name; }

// The structure starts zeroed, so a handle GetObjectA cannot describe gives 0 by 0 instead of
// stray values.
SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

// Reads one pixel through a temporary memory context. A bitmap can be selected into only one
// context at a time, so the old one is put back before the context goes; otherwise the next call
// or a DeleteObject on the bitmap could fail. A point outside the bitmap gives CLR_INVALID.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// Puts the system colours back after a test changed them.
class SystemPictures : public ::testing::Test {
 protected:
  // Entry i of saved_ is the colour of index i, from 0 through COLOR_MENUBAR. TearDown pairs it
  // with an equal list of indexes, and tests may look up an original colour directly.
  void SetUp() override {
    for (int i = 0; i <= COLOR_MENUBAR; ++i) saved_.push_back(GetSysColor(i));
  }
  // GoogleTest runs this even when an ASSERT ends the test body early, so changed colours do not
  // reach the next test.
  void TearDown() override {
    std::vector<INT> indexes;
    for (int i = 0; i <= COLOR_MENUBAR; ++i) indexes.push_back(i);
    SetSysColors(static_cast<int>(indexes.size()), indexes.data(), saved_.data());
  }
  std::vector<COLORREF> saved_;
};

TEST_F(SystemPictures, SystemBitmapsHaveTheirSizesAndBelongToTheCaller) {
  struct Case {
    WORD id;
    int width, height;
  };
  // The check box sheet is a grid of 13-pixel cells: 4 columns make 52 and 3 rows make 39.
  const Case cases[] = {
      {OBM_CLOSE, 16, 14},   {OBM_REDUCE, 16, 14},     {OBM_ZOOMD, 16, 14},     {OBM_RESTORE, 16, 14},
      {OBM_UPARROW, 16, 16}, {OBM_DNARROWD, 16, 16},   {OBM_LFARROWI, 16, 16},  {OBM_RGARROW, 16, 16},
      {OBM_COMBO, 16, 16},   {OBM_SIZE, 16, 16},       {OBM_BTSIZE, 16, 16},    {OBM_MNARROW, 13, 13},
      {OBM_CHECK, 13, 13},   {OBM_CHECKBOXES, 52, 39}, {OBM_OLD_CLOSE, 16, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HBITMAP a = LoadBitmapA(nullptr, MAKEINTRESOURCEA(c.id));
    ASSERT_NE(a, nullptr);
    SIZE size = SizeOf(a);
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
    // Zero width and height without LR_DEFAULTSIZE ask for the picture's own size.
    HBITMAP b = static_cast<HBITMAP>(LoadImageA(nullptr, MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);  // each load is the caller's own
    vrplat::SaveBitmapPng(a, HomeFile("obm_" + std::to_string(c.id) + ".png").c_str());
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
  }
  // Cleared first, so the error read below must come from the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(12345)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A string is looked up as a name; the predefined bitmaps are found by number only.
  EXPECT_EQ(LoadBitmapA(nullptr, "OBM_CLOSE"), nullptr);
}

TEST_F(SystemPictures, CheckBoxSheetShowsEveryStateInTheCurrentColours) {
  HBITMAP sheet = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECKBOXES));
  ASSERT_NE(sheet, nullptr);
  const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
  // Row 0: plain, checked, pushed, pushed and checked; the box's inside starts 2 pixels in.
  EXPECT_EQ(PixelOf(sheet, 2, 2), window);
  EXPECT_EQ(PixelOf(sheet, 0, 0), GetSysColor(COLOR_BTNSHADOW));  // sunken edge
  // (12, 12) is the last pixel of the first 13-pixel cell; light here and shadow at the top left
  // make the edge look sunken.
  EXPECT_EQ(PixelOf(sheet, 12, 12), GetSysColor(COLOR_BTNHIGHLIGHT));
  // Column 2 starts at 2 * 13 = 26, and 2 more pixels step over the edge.
  EXPECT_EQ(PixelOf(sheet, 26 + 2, 2), face);  // pushed: grey inside
  // Counts text-coloured pixels in the 9 by 9 inside of the cell at (left, top), offsets 2 to 10,
  // so the edge never counts. For example, marked(39, 0) examines column 3 of row 0.
  auto marked = [&](int left, int top) {
    int dark = 0;
    for (int y = top + 2; y < top + 11; ++y)
      for (int x = left + 2; x < left + 11; ++x) dark += PixelOf(sheet, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    return dark;
  };
  EXPECT_EQ(marked(0, 0), 0);
  EXPECT_GT(marked(13, 0), 10);  // the check mark
  EXPECT_GT(marked(39, 0), 10);
  EXPECT_GT(marked(13, 13), 3);  // the radio button's dot
  EXPECT_EQ(marked(0, 13), 0);
  DeleteObject(sheet);

  // Drawn anew in the colours of the moment.
  INT index = COLOR_BTNFACE;
  COLORREF red = RGB(200, 0, 0);
  ASSERT_TRUE(SetSysColors(1, &index, &red));
  sheet = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECKBOXES));
  EXPECT_EQ(PixelOf(sheet, 26 + 2, 2), red);
  DeleteObject(sheet);
}

TEST_F(SystemPictures, ArrowBitmapsAreRaisedPushedOrGreyed) {
  HBITMAP up = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_UPARROW));
  HBITMAP pushed = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_UPARROWD));
  HBITMAP inactive = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_UPARROWI));
  EXPECT_EQ(PixelOf(up, 15, 15), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(PixelOf(pushed, 15, 15), GetSysColor(COLOR_BTNSHADOW));
  // Counts over all 16 by 16 pixels, border included. The zero expected for the inactive arrow
  // therefore also needs every edge colour to differ from COLOR_BTNTEXT.
  auto count = [](HBITMAP b, COLORREF c) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += PixelOf(b, x, y) == c;
    return n;
  };
  EXPECT_GT(count(up, GetSysColor(COLOR_BTNTEXT)), 5);
  EXPECT_EQ(count(inactive, GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(count(inactive, GetSysColor(COLOR_GRAYTEXT)), 5);
  for (HBITMAP b : {up, pushed, inactive}) DeleteObject(b);
}

TEST_F(SystemPictures, SystemCursorsHavePicturesAndHotSpots) {
  struct Case {
    LPCSTR id;
    int x, y;
  };
  const Case cases[] = {
      {IDC_ARROW, 0, 0},       {IDC_IBEAM, 15, 15},    {IDC_WAIT, 15, 15},     {IDC_CROSS, 15, 15},
      {IDC_UPARROW, 15, 4},    {IDC_SIZENWSE, 15, 15}, {IDC_SIZENESW, 15, 15}, {IDC_SIZEWE, 15, 15},
      {IDC_SIZENS, 15, 15},    {IDC_SIZEALL, 15, 15},  {IDC_NO, 15, 15},       {IDC_HAND, 9, 0},
      {IDC_APPSTARTING, 0, 0}, {IDC_HELP, 0, 0},
  };
  // The upper row is white and the lower grey, so each cursor can be seen over both. There are 16
  // slots of 34 pixels for the 14 cursors.
  Sheet all(16 * 34, 2 * 34, RGB(255, 255, 255));
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  RECT lower{0, 34, 16 * 34, 68};
  FillRect(all.dc, &lower, grey);
  DeleteObject(grey);
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(c.id));
    HCURSOR cursor = LoadCursorA(nullptr, c.id);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor, LoadCursorA(nullptr, c.id));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, static_cast<DWORD>(c.x));
    EXPECT_EQ(info.yHotspot, static_cast<DWORD>(c.y));
    EXPECT_EQ(info.hbmColor, nullptr);  // monochrome: mask above image
    SIZE size = SizeOf(info.hbmMask);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 64);
    // Something is drawn (opaque or inverting), and most of the square is left alone.
    HDC planes = CreateCompatibleDC(all.dc);
    HGDIOBJ old = SelectObject(planes, info.hbmMask);
    int drawn = 0;
    // The upper 32 rows are the AND mask and the lower 32 the XOR image, so row y pairs with row y
    // + 32. A black mask pixel covers the background and a white image pixel changes it; white
    // over black leaves it alone. The limit below is 512 of 1024 pixels.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        drawn += GetPixel(planes, x, y) == RGB(0, 0, 0) || GetPixel(planes, x, y + 32) == RGB(255, 255, 255);
    // A bitmap still selected into a context cannot be deleted, so it is taken out before the
    // DeleteObject below.
    SelectObject(planes, old);
    DeleteDC(planes);
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 32 * 32 / 2);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DrawIcon(all.dc, slot * 34 + 1, 1, cursor));
    EXPECT_TRUE(DrawIcon(all.dc, slot * 34 + 1, 35, cursor));
    EXPECT_TRUE(DestroyCursor(cursor));  // the system's: stays
    ++slot;
  }
  vrplat::SaveSurfacePng(all.dc, HomeFile("system_cursors.png").c_str());
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32600)), nullptr);
}

TEST_F(SystemPictures, CursorsDrawWithMaskAndInversion) {
  Sheet sheet(40, 40, RGB(128, 128, 128));
  ASSERT_TRUE(DrawIcon(sheet.dc, 0, 0, LoadCursorA(nullptr, IDC_ARROW)));
  EXPECT_EQ(GetPixel(sheet.dc, 0, 0), RGB(0, 0, 0));          // the outline at the tip
  EXPECT_EQ(GetPixel(sheet.dc, 1, 5), RGB(255, 255, 255));    // inside
  EXPECT_EQ(GetPixel(sheet.dc, 20, 20), RGB(128, 128, 128));  // left alone
  // The I-beam inverts what is under it.
  Sheet white(40, 40, RGB(255, 255, 255));
  ASSERT_TRUE(DrawIconEx(white.dc, 0, 0, LoadCursorA(nullptr, IDC_IBEAM), 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(white.dc, 15, 15), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(white.dc, 5, 5), RGB(255, 255, 255));
  ASSERT_TRUE(DrawIcon(sheet.dc, 0, 0, LoadCursorA(nullptr, IDC_IBEAM)));
  // The arrow drawn earlier on this sheet leaves this pixel grey, so inversion gives 255 - 128 =
  // 127 in each channel.
  EXPECT_EQ(GetPixel(sheet.dc, 15, 15), RGB(127, 127, 127));
}

TEST_F(SystemPictures, ChangedColoursReachDrawingAndBrushesAtOnce) {
  // Fetched before the change, so that the fill below shows an already held handle taking on the
  // new colour.
  HBRUSH faceBrush = GetSysColorBrush(COLOR_BTNFACE);
  INT indexes[2] = {COLOR_BTNFACE, COLOR_3DDKSHADOW};
  COLORREF colours[2] = {RGB(10, 200, 30), RGB(90, 0, 90)};
  ASSERT_TRUE(SetSysColors(2, indexes, colours));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(10, 200, 30));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), faceBrush);  // the same handle, recoloured
  Sheet sheet(20, 20, RGB(255, 255, 255));
  RECT r{0, 0, 20, 20};
  FillRect(sheet.dc, &r, faceBrush);
  EXPECT_EQ(GetPixel(sheet.dc, 5, 5), RGB(10, 200, 30));
  // FillRect accepts a system colour index plus one in place of a brush; the one keeps index 0
  // from looking like a null handle.
  FillRect(sheet.dc, &r, reinterpret_cast<HBRUSH>(COLOR_3DDKSHADOW + 1));
  EXPECT_EQ(GetPixel(sheet.dc, 5, 5), RGB(90, 0, 90));
  RECT edge{0, 0, 20, 20};
  // The raised edge puts COLOR_3DDKSHADOW on the outermost right and bottom lines, here ending at
  // (19, 19), as the rectangle excludes 20. BF_MIDDLE fills the inside with COLOR_BTNFACE.
  DrawEdge(sheet.dc, &edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  EXPECT_EQ(GetPixel(sheet.dc, 19, 19), RGB(90, 0, 90));
  EXPECT_EQ(GetPixel(sheet.dc, 10, 10), RGB(10, 200, 30));

  // A bad index changes nothing.
  INT bad[2] = {COLOR_WINDOW, 99};
  COLORREF two[2] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  SetLastError(0);
  // The valid index comes first, so an implementation that applied entries while checking them
  // would already have changed COLOR_WINDOW.
  EXPECT_FALSE(SetSysColors(2, bad, two));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), saved_[COLOR_WINDOW]);
  EXPECT_FALSE(SetSysColors(1, nullptr, two));
}

}  // namespace syspictures_test
