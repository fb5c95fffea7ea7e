// Clipping: every kind of primitive stays inside a clip region of two parts, the clip
// calls and their answers, a window's visible region, and saved context states.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "testsupport/canvas.h"
#include "win32/gdisurface.h"

using namespace vrtest;

namespace clip_test {

bool InClip(int x, int y) { return (x >= 1 && x < 5 && y >= 1 && y < 4) || (x >= 6 && x < 11 && y >= 5 && y < 9); }

TEST(Clipping, EveryPrimitiveStaysInside) {
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  Canvas source(12, 10);
  PatBlt(source.dc, 0, 0, 12, 10, BLACKNESS);
  uint32_t dib[4] = {0, 0, 0, 0};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
  } cases[] = {
      {"SetPixel",
       [](HDC dc) {
         for (int y = 0; y < 10; ++y)
           for (int x = 0; x < 12; ++x) SetPixel(dc, x, y, kBlack);
       }},
      {"LineTo",
       [](HDC dc) {
         for (int y = 0; y < 10; ++y) MoveToEx(dc, 0, y, nullptr), LineTo(dc, 12, y);
       }},
      {"Polyline",
       [](HDC dc) {
         const POINT p[] = {{0, 0}, {11, 9}, {0, 9}, {11, 0}};
         Polyline(dc, p, 4);
       }},
      {"Rectangle", [](HDC dc) { Rectangle(dc, 0, 0, 12, 10); }},
      {"Ellipse", [](HDC dc) { Ellipse(dc, -4, -4, 16, 14); }},
      {"RoundRect", [](HDC dc) { RoundRect(dc, 0, 0, 12, 10, 3, 3); }},
      {"Polygon",
       [](HDC dc) {
         const POINT p[] = {{0, 0}, {12, 0}, {12, 10}, {0, 10}};
         Polygon(dc, p, 4);
       }},
      {"Pie", [](HDC dc) { Pie(dc, -10, -10, 22, 20, 12, 0, 12, 1); }},
      {"FillRect",
       [black](HDC dc) {
         RECT r{0, 0, 12, 10};
         FillRect(dc, &r, black);
       }},
      {"InvertRect",
       [](HDC dc) {
         RECT r{0, 0, 12, 10};
         InvertRect(dc, &r);
       }},
      {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 12, 10, BLACKNESS); }},
      {"BitBlt", [&source](HDC dc) { BitBlt(dc, 0, 0, 12, 10, source.dc, 0, 0, SRCCOPY); }},
      {"StretchBlt", [&source](HDC dc) { StretchBlt(dc, 0, 0, 12, 10, source.dc, 0, 0, 3, 3, SRCCOPY); }},
      {"StretchDIBits",
       [&](HDC dc) { StretchDIBits(dc, 0, 0, 12, 10, 0, 0, 2, 2, dib, &info, DIB_RGB_COLORS, SRCCOPY); }},
      {"FillRgn",
       [black](HDC dc) {
         HRGN all = CreateRectRgn(0, 0, 12, 10);
         FillRgn(dc, all, black);
         DeleteObject(all);
       }},
      {"FloodFill", [](HDC dc) { ExtFloodFill(dc, 2, 2, kWhite, FLOODFILLSURFACE); }},
      {"DrawEdge",
       [](HDC dc) {
         RECT r{0, 0, 12, 10};
         DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
       }},
      {"DrawFocusRect",
       [](HDC dc) {
         for (int i = 0; i < 5; ++i) {
           RECT r{i, i, 12 - i, 10 - i};
           DrawFocusRect(dc, &r);
         }
       }},
  };
  for (const Case& c : cases) {
    Canvas canvas(12, 10);
    SelectObject(canvas.dc, black);
    HRGN clip = CreateRectRgn(1, 1, 5, 4), second = CreateRectRgn(6, 5, 11, 9);
    CombineRgn(clip, clip, second, RGN_OR);
    ASSERT_EQ(SelectClipRgn(canvas.dc, clip), COMPLEXREGION);
    DeleteObject(clip);  // the context keeps its own copy
    DeleteObject(second);
    c.draw(canvas.dc);
    int inside = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        bool changed = canvas.At(x, y) != kWhite;
        if (InClip(x, y))
          inside += changed;
        else
          EXPECT_FALSE(changed) << c.name << " drew at " << x << "," << y;
      }
    }
    EXPECT_GT(inside, 0) << c.name;
  }
}

TEST(Clipping, ClipCallsAndAnswers) {
  Canvas canvas(20, 20);
  HDC dc = canvas.dc;
  RECT box;
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, copy), 0);  // no clip region yet
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(IntersectClipRect(dc, 2, 2, 10, 10), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 4, 4, 6, 6), COMPLEXREGION);
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_FALSE(PtVisible(dc, 4, 4));
  EXPECT_TRUE(PtVisible(dc, 3, 4));
  RECT hole{4, 4, 6, 6}, edge{0, 0, 3, 3};
  EXPECT_FALSE(RectVisible(dc, &hole));
  EXPECT_TRUE(RectVisible(dc, &edge));
  EXPECT_EQ(GetClipRgn(dc, copy), 1);
  EXPECT_FALSE(PtInRegion(copy, 5, 5));
  EXPECT_EQ(OffsetClipRgn(dc, 10, 0), COMPLEXREGION);
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 12);
  EXPECT_EQ(box.right, 20);  // the part beyond the bitmap does not count
  // The clip combines with a region in every mode; RGN_COPY with null removes it.
  HRGN other = CreateRectRgn(0, 0, 13, 20);
  EXPECT_EQ(ExtSelectClipRgn(dc, other, RGN_AND), SIMPLEREGION);  // the column left of the hole
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 12);
  EXPECT_EQ(box.right, 13);
  EXPECT_EQ(ExtSelectClipRgn(dc, other, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc, copy), 0);
  // Selecting a region is selecting a clip; an empty one clips everything away.
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(SelectObject(dc, empty)), ULONG_PTR(NULLREGION));
  EXPECT_EQ(SetPixel(dc, 1, 1, kBlack), CLR_INVALID);
  EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
  // Logical rectangles: the window origin shifts what IntersectClipRect names.
  SelectClipRgn(dc, nullptr);
  SetWindowOrgEx(dc, 5, 5, nullptr);
  IntersectClipRect(dc, 5, 5, 7, 7);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 7);
  ASSERT_TRUE(GetClipRgn(dc, copy));
  RECT device;
  GetRgnBox(copy, &device);  // the clip region itself is in device pixels
  EXPECT_EQ(device.left, 0);
  EXPECT_EQ(device.right, 2);
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 1 << 30, 4), ERROR);
  for (HRGN r : {copy, other, empty}) DeleteObject(r);
}

// Without a clip region the answer is 0 whatever region is given; with one, a region that
// is not one is an error and the clip stays.
TEST(Clipping, GetClipRgnAsksForTheRegionOnlyWhenThereIsOne) {
  Canvas canvas(20, 20);
  HDC dc = canvas.dc;
  HRGN gone = CreateRectRgn(0, 0, 1, 1);
  DeleteObject(gone);
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  for (HRGN region : {HRGN(nullptr), gone, static_cast<HRGN>(brush)}) EXPECT_EQ(GetClipRgn(dc, region), 0);
  ASSERT_EQ(IntersectClipRect(dc, 2, 2, 8, 8), SIMPLEREGION);
  for (HRGN region : {HRGN(nullptr), gone, static_cast<HRGN>(brush)}) EXPECT_EQ(GetClipRgn(dc, region), -1);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, copy), 1);
  RECT box{};
  GetRgnBox(copy, &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(GetClipRgn(nullptr, copy), -1);
  DeleteObject(copy);
}

TEST(Clipping, VisibleRegionOfASurfaceContext) {
  std::vector<uint32_t> surface(16 * 8, 0x00FFFFFF);
  HDC dc = vrplat::gdi::CreateSurfaceDC(nullptr, surface.data(), 16, 8, 16, 2, 1, 10, 6);
  ASSERT_NE(dc, nullptr);
  HRGN visible = CreateRectRgn(0, 0, 4, 6);  // the window's right part is covered
  vrplat::gdi::SetSurfaceDCVisibleRegion(dc, visible);
  PatBlt(dc, 0, 0, 10, 6, BLACKNESS);
  EXPECT_EQ(surface[1 * 16 + 2], 0u);           // context (0,0)
  EXPECT_EQ(surface[1 * 16 + 6], 0x00FFFFFFu);  // context (4,0): covered
  // The clip region narrows it further and survives a new visible region.
  IntersectClipRect(dc, 0, 0, 10, 3);
  HRGN wider = CreateRectRgn(0, 0, 10, 6);
  vrplat::gdi::SetSurfaceDCVisibleRegion(dc, wider);
  PatBlt(dc, 0, 0, 10, 6, WHITENESS);
  EXPECT_EQ(surface[1 * 16 + 2], 0x00FFFFFFu);
  EXPECT_EQ(surface[5 * 16 + 2], 0u);  // row 4 is outside the clip region
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 3);
  vrplat::gdi::SetSurfaceDCVisibleRegion(dc, nullptr);
  EXPECT_TRUE(vrplat::gdi::ReleaseWindowDC(nullptr, dc));
  DeleteObject(visible);
  DeleteObject(wider);
}

// A context keeps what it draws into between drawings; every change of the clip region,
// of the bitmap beneath or of a restored state is drawn with at once.
TEST(Clipping, EachDrawingUsesTheClipAsItIsNow) {
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  Canvas canvas(8, 4);
  HDC dc = canvas.dc;
  RECT all{0, 0, 8, 4};
  HRGN two = CreateRectRgn(0, 0, 2, 1);
  HRGN more = CreateRectRgn(4, 2, 6, 3);
  CombineRgn(two, two, more, RGN_OR);
  SelectClipRgn(dc, two);
  FillRect(dc, &all, black);
  EXPECT_EQ(canvas.Picture(), "##......\n........\n....##..\n........\n");
  // The same number of parts elsewhere.
  canvas.Clear();
  OffsetClipRgn(dc, 1, 1);
  FillRect(dc, &all, black);
  EXPECT_EQ(canvas.Picture(), "........\n.##.....\n........\n.....##.\n");
  EXPECT_EQ(SaveDC(dc), 1);
  canvas.Clear();
  IntersectClipRect(dc, 0, 0, 2, 4);
  FillRect(dc, &all, black);
  EXPECT_EQ(canvas.Picture(), "........\n.#......\n........\n........\n");
  ASSERT_TRUE(RestoreDC(dc, 1));
  canvas.Clear();
  FillRect(dc, &all, black);
  EXPECT_EQ(canvas.Picture(), "........\n.##.....\n........\n.....##.\n");
  // A smaller bitmap under the same clip region: the clip box is the bitmap's part of it.
  HBITMAP small = CreateBitmap(3, 3, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(dc, small);
  ASSERT_NE(previous, nullptr);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 3);
  EXPECT_EQ(box.bottom, 2);
  SelectObject(dc, previous);
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 7);
  SelectClipRgn(dc, nullptr);
  canvas.Clear();
  FillRect(dc, &all, black);
  EXPECT_EQ(canvas.Count(kBlack), 32);
  DeleteObject(small);
  DeleteObject(two);
  DeleteObject(more);
}

TEST(SavedStates, LevelsRestoreEverything) {
  Canvas canvas(10, 10);
  HDC dc = canvas.dc;
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  EXPECT_EQ(SaveDC(dc), 1);
  SelectObject(dc, red);
  SetTextColor(dc, RGB(1, 2, 3));
  SetMapMode(dc, MM_TWIPS);
  IntersectClipRect(dc, 0, 0, 1440, -1440);
  EXPECT_EQ(SaveDC(dc), 2);
  SetBkMode(dc, TRANSPARENT);
  SetViewportOrgEx(dc, 3, 3, nullptr);
  EXPECT_EQ(SaveDC(dc), 3);
  SetROP2(dc, R2_XORPEN);
  // The pen is held by the saved states: it cannot be deleted while they name it.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(red));
  // -1 is the latest state.
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
  POINT org;
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 3);
  // Level 2 is the state after the twips and the clip.
  ASSERT_TRUE(RestoreDC(dc, 2));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetMapMode(dc), MM_TWIPS);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 150);       // ten pixels in twips
  EXPECT_FALSE(RestoreDC(dc, 2));  // dropped with the restore
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_FALSE(RestoreDC(dc, -5));
  ASSERT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetTextColor(dc), kBlack);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, copy), 0);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(RestoreDC(dc, -1));  // nothing saved any more
  EXPECT_TRUE(DeleteObject(red));
  DeleteObject(copy);
  // An information context keeps state but never draws.
  HDC info = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetObjectType(info), DWORD(OBJ_DC));
  EXPECT_EQ(GetDeviceCaps(info, LOGPIXELSX), 96);
  EXPECT_EQ(SaveDC(info), 1);
  EXPECT_EQ(SetMapMode(info, MM_LOMETRIC), MM_TEXT);
  POINT p{254, 0};
  LPtoDP(info, &p, 1);
  EXPECT_EQ(p.x, 96);
  EXPECT_TRUE(RestoreDC(info, 1));
  EXPECT_EQ(GetMapMode(info), MM_TEXT);
  EXPECT_FALSE(PatBlt(info, 0, 0, 1, 1, BLACKNESS));
  DeleteDC(info);
}

// Each step narrows or replaces the clip; after each, the clip region equals the one region
// arithmetic gives, and a fill blackens exactly the pixels inside it. A saved state keeps its
// clip while the context's own is cut again.
TEST(Clipping, OneRectangleClipsAgreeWithRegionArithmetic) {
  Canvas canvas(16, 12);
  HDC dc = canvas.dc;
  HRGN expected = CreateRectRgn(0, 0, 16, 12), step = CreateRectRgn(0, 0, 0, 0), got = CreateRectRgn(0, 0, 0, 0);
  auto check = [&](const char* what) {
    ASSERT_EQ(GetClipRgn(dc, got), 1) << what;
    EXPECT_TRUE(EqualRgn(got, expected)) << what;
    canvas.Clear();
    PatBlt(dc, 0, 0, 16, 12, BLACKNESS);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(canvas.At(x, y) == kBlack, bool(PtInRegion(expected, x, y))) << what << " at " << x << "," << y;
  };
  auto cut = [&](int l, int t, int r, int b, int kind, const char* what) {
    SetRectRgn(step, std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    CombineRgn(expected, expected, step, RGN_AND);
    EXPECT_EQ(IntersectClipRect(dc, l, t, r, b), kind) << what;
    check(what);
  };
  auto select = [&](HRGN region, int kind, const char* what) {
    CombineRgn(expected, region, nullptr, RGN_COPY);
    EXPECT_EQ(SelectClipRgn(dc, region), kind) << what;
    check(what);
  };
  cut(2, 1, 12, 9, SIMPLEREGION, "without a clip: the drawable part cut");
  cut(14, 10, 4, 3, SIMPLEREGION, "corners in any order");
  cut(5, 5, 5, 8, NULLREGION, "an empty rectangle leaves nothing");
  cut(0, 0, 16, 12, NULLREGION, "nothing stays nothing");
  HRGN one = CreateRectRgn(1, 1, 9, 9);
  select(one, SIMPLEREGION, "one rectangle selected");
  ExcludeClipRect(dc, 3, 3, 5, 5);
  SetRectRgn(step, 3, 3, 5, 5);
  CombineRgn(expected, expected, step, RGN_DIFF);
  check("a hole");
  cut(2, 2, 7, 7, COMPLEXREGION, "a complex clip cut");
  cut(5, 2, 7, 7, SIMPLEREGION, "cut beside the hole");
  ASSERT_EQ(SaveDC(dc), 1);
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(saved, expected, nullptr, RGN_COPY);
  cut(6, 2, 7, 4, SIMPLEREGION, "cut after a save");
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  select(empty, NULLREGION, "an empty region selected");
  ASSERT_TRUE(RestoreDC(dc, 1));
  CombineRgn(expected, saved, nullptr, RGN_COPY);
  check("the saved clip restored");
  for (HRGN r : {expected, step, got, one, saved, empty}) DeleteObject(r);
}

}  // namespace clip_test
