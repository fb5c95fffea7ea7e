// The pictures of the file lists: the masked kind strips, an item of the file list drawn with
// its kind's image from the strip of its height, an item of a drive or alias list drawn with
// its device's icon, which a change of the system colours loads afresh; and the arrow buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/commctrl.h"

#include <cstring>

#include "coresvc/bmpcache.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fsselect.h"

namespace fileicons_test {

// A white 32-bit surface to draw items on and read back.
struct Surface {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // The negative height makes the bitmap top-down, 200 by 24 pixels. A new DIB section starts
  // black, so it is filled with white; otherwise the tests for black frame pixels would pass with
  // nothing drawn.
  Surface() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 24};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Surface() {
    // The first bitmap goes back into the DC before the deletes, as GDI does not delete a bitmap
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Builds a request to draw item 0 whole, in a rectangle 200 wide that starts at the origin. Tests
// that need another control type, rectangle or state overwrite those members afterwards.
DRAWITEMSTRUCT Item(HWND control, HDC dc, int height, bool selected) {
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_LISTBOX;
  d.itemID = 0;
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = selected ? ODS_SELECTED : 0;
  d.hwndItem = control;
  d.hDC = dc;
  d.rcItem = {0, 0, 200, height};
  return d;
}

class FileListPictures : public ::testing::Test {
 protected:
  // A cache per test lets the lookups by image list number tell what this test's own drawing has
  // loaded.
  void SetUp() override { InitBitmapCache(); }
  void TearDown() override { ShutdownBitmapCache(); }
};

TEST_F(FileListPictures, TheMaskedStripShowsEachRowOverItsOwnBackground) {
  SIZE size{};
  // The size returned is that of one row, 195 x 15, while the bitmap holds two rows: y 0 starts
  // the normal one and y 15 the selected one. The colour passed in is for the normal row.
  HBITMAP masked = DLGcreateBitmapMask(nullptr, RGB(10, 20, 30), 24906, &size);
  ASSERT_NE(nullptr, masked);
  EXPECT_EQ(195, size.cx);
  EXPECT_EQ(15, size.cy);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, masked);
  EXPECT_EQ(RGB(10, 20, 30), GetPixel(dc, 0, 0)) << "the normal row's blue shows the colour";
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, 0, 15)) << "the selected row's magenta shows the highlight";
  // Images are 15 wide, so the second starts at x 15 and its frame stands one column inside, at
  // 16.
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 16, 0)) << "the table image's frame stays";
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 16, 15));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(masked);
  // A bitmap number with no resource behind it gives null.
  EXPECT_EQ(nullptr, DLGcreateBitmapMask(nullptr, 0, 65000, &size));
}

TEST_F(FileListPictures, AFileListItemShowsItsKindsImageFromTheStripOfItsHeight) {
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 200, 100,
                              nullptr, nullptr, nullptr, nullptr);
  // The item's text is the file name, a tab and a byte of value 1 that gives the kind.
  char table[] = "customer.db\t\x01";
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(table));
  // The image's right frame is one column inside its side: 15 for items of 16 pixels and
  // more, 11 below.
  struct Case {
    int height;
    bool selected;
    int side;
  } cases[] = {{18, false, 15}, {18, true, 15}, {13, false, 11}, {13, true, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << (c.selected ? " selected" : ""));
    Surface s;
    DRAWITEMSTRUCT d = Item(list, s.dc, c.height, c.selected);
    FSdrawFileList(nullptr, &d);
    // The image starts at x 2 and is centred vertically. For height 18 and side 15 the top is 1
    // and the right frame is probed at (15, 8); for 13 and 11 the top is again 1 and the probe is
    // (11, 6).
    int top = (c.height - c.side) / 2;
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(s.dc, 2 + 1, top)) << "left frame";
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(s.dc, 2 + c.side - 2, top + c.side / 2)) << "right frame";
    EXPECT_EQ(GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW), GetPixel(s.dc, 2, top))
        << "the strip's transparent place";
    EXPECT_EQ(c.selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255), GetPixel(s.dc, 199, 0))
        << "the item's background";
  }
  DestroyWindow(list);
}

TEST_F(FileListPictures, ADeviceItemShowsItsKindsIconAndAColourChangeLoadsThemAgain) {
  Surface fixed, none;
  // No control is needed here: the device name and kind are passed as arguments.
  DRAWITEMSTRUCT d = Item(nullptr, fixed.dc, 16, false);
  DLGdrawDeviceIcon(&d, "C:", 1);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(fixed.dc, 2, 2 + 3)) << "the fixed drive's box";
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(fixed.dc, 0, 2)) << "magenta shows the background";
  ASSERT_NE(nullptr, GetImageList(24740));
  d.hDC = none.dc;
  DLGdrawDeviceIcon(&d, "None", 0);
  // The same pixel that was black for kind 1 must stay white.
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(none.dc, 2, 2 + 3)) << "kind 0 has no icon";

  FSsysColorChangeMsg(nullptr);
  // The lookup does not load anything itself, so null shows that the old list was dropped; the
  // next draw brings it back.
  EXPECT_EQ(nullptr, GetImageList(24740)) << "the cached icons are replaced";
  Surface again;
  d.hDC = again.dc;
  DLGdrawDeviceIcon(&d, "C:", 1);
  EXPECT_NE(nullptr, GetImageList(24740));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(again.dc, 2, 2 + 3));
}

TEST_F(FileListPictures, AnArrowButtonShowsTheImageOfItsState) {
  // The caption selects the picture, so the button is created with the text of the left arrow.
  HWND button = CreateWindowExA(0, "BUTTON", "<", WS_POPUP | BS_OWNERDRAW, 0, 0, 24, 20, nullptr, nullptr, nullptr,
                                nullptr);
  // The left arrow's point, in the 15 x 12 image centred in the button less 2 pixels a side.
  struct Case {
    UINT state;
    COLORREF point;
    // Whether the probed pixel must have the given colour. The pressed case expects it not to be
    // black.
    bool equal;
  } cases[] = {{0, RGB(0, 0, 0), true}, {ODS_SELECTED, RGB(0, 0, 0), false}, {ODS_DISABLED, RGB(128, 128, 128), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Surface s;
    DRAWITEMSTRUCT d = Item(button, s.dc, 20, false);
    d.CtlType = ODT_BUTTON;
    d.rcItem = {0, 0, 24, 20};
    d.itemState = c.state;
    EXPECT_EQ(0, DLGdrawButton(&d));
    // The image's corner is (4, 4): 2 pixels of margin, then (20 - 15) / 2 = 2 across and (16 -
    // 12) / 2 = 2 down. The arrow's point lies 5 right of that and 6 below, at (9, 10).
    EXPECT_EQ(c.equal, GetPixel(s.dc, 4 + 5, 4 + 6) == c.point);
  }
  EXPECT_NE(nullptr, GetImageList(24550)) << "the images are kept in the cache";
  SetWindowTextA(button, "X");
  Surface s;
  DRAWITEMSTRUCT d = Item(button, s.dc, 20, false);
  // A caption without an arrow picture is answered with an error number instead of 0.
  EXPECT_EQ(33026, DLGdrawButton(&d));
  DestroyWindow(button);
}

}  // namespace fileicons_test
