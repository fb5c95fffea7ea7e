// The utility library: the welcome window, the About box, the string loader.
#include <gtest/gtest.h>

#include <vector>

#include "maker/tlvutl110.h"
#include "uidriver/uidriver.h"

namespace tlvutl110_utility_test {

namespace ui = vrplat::uidriver;

class Utility : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = LoadLibraryA("MKRTST.DLL");
    ASSERT_NE(resources_, nullptr);
    AfxSetResourceHandle(resources_);
  }
  void TearDown() override {
    WLCEndWelcomeWindow();
    ui::ClearDialogRules();
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(resources_);
  }
  HMODULE resources_ = nullptr;
};

TEST_F(Utility, WelcomeWindowWithItsProgressMessage) {
  EXPECT_FALSE(WLCWelcomeBox(nullptr, SW_SHOW));
  WLCWELCOMEPARAMS params{};
  params.hBitmapInstance = resources_;
  params.idBitmap = 24710;  // not in this library: a plain face
  params.hTextInstance = resources_;
  params.idProductText = 2004;
  params.idVersionText = 2005;
  params.idFirstNoticeText = 2006;
  params.nNoticeTextCount = 2;
  params.idExtraText = 2008;  // missing: nothing
  params.idProgressText = 2009;
  params.crText = 0xFFFFFF;
  params.dwShowProgress = 1;
  ASSERT_TRUE(WLCWelcomeBox(&params, SW_SHOW));
  HWND window = WLCGetWelcomeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_STREQ(WLCGetProgressMessage(), "Loading Application...");
  EXPECT_FALSE(WLCWelcomeBox(&params, SW_SHOW));  // one at a time
  // A new message draws the progress line again, and only that; the same message again
  // draws nothing.
  static int paints = 0;
  static RECT painted{};
  static WNDPROC welcomeProc = nullptr;
  welcomeProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  SetWindowLongPtrA(window, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (m == WM_PAINT) {
                        ++paints;
                        GetUpdateRect(w, &painted, FALSE);
                      }
                      return CallWindowProcA(welcomeProc, w, m, wp, lp);
                    }));
  WLCSetProgressMessage("Loading Application...");
  EXPECT_EQ(paints, 0);
  WLCSetProgressMessage("Opening the work folder");
  EXPECT_STREQ(WLCGetProgressMessage(), "Opening the work folder");
  EXPECT_EQ(paints, 1);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_GE(painted.top, client.bottom - 40);  // the progress line at the bottom
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(welcomeProc));
  WLCEndWelcomeWindow();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(WLCGetWelcomeWindow(), nullptr);
  WLCSetProgressMessage("after");  // nothing up: nothing happens
  WLCEndWelcomeWindow();
}

// Over a picture with light parts (the desktop's own: a light panel and a light bar on a
// gradient from dark to light blue), every text drawn in white stands where the picture under
// it is dark enough to read it, the new progress message too; and each text is there: the
// product, the version, two lines of notice and the progress line, one band of rows each.
TEST_F(Utility, WelcomeTextsReadWholeOverTheirPicture) {
  WLCWELCOMEPARAMS params{};
  params.hBitmapInstance = resources_;
  params.idBitmap = 310;
  params.hTextInstance = resources_;
  params.idProductText = 2004;
  params.idVersionText = 2005;
  params.idFirstNoticeText = 2006;
  params.nNoticeTextCount = 2;
  params.idProgressText = 2009;
  params.crText = 0xFFFFFF;
  params.dwShowProgress = 1;
  ASSERT_TRUE(WLCWelcomeBox(&params, SW_SHOW));
  HWND window = WLCGetWelcomeWindow();
  ASSERT_NE(window, nullptr);

  HBITMAP picture = LoadBitmapA(resources_, MAKEINTRESOURCEA(310));
  ASSERT_NE(picture, nullptr);
  BITMAP shape{};
  ASSERT_TRUE(GetObjectA(picture, sizeof shape, &shape));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shape.bmWidth;
  info.bmiHeader.biHeight = -shape.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> under(size_t(shape.bmWidth) * size_t(shape.bmHeight));
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDIBits(screen, picture, 0, UINT(shape.bmHeight), under.data(), &info, DIB_RGB_COLORS), shape.bmHeight);
  ReleaseDC(nullptr, screen);
  DeleteObject(picture);

  RECT client;
  GetClientRect(window, &client);
  ASSERT_LE(client.right, shape.bmWidth);
  ASSERT_LE(client.bottom, shape.bmHeight);
  // Drawn pixels are those that differ from the picture; each must lie on a part of the picture
  // whose lightness is far from white's.
  auto look = [&](const char* when) {
    int unreadable = 0;
    std::vector<bool> inked(size_t(client.bottom), false);
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) {
        const RGBQUAD& q = under[size_t(y) * size_t(shape.bmWidth) + size_t(x)];
        if (ui::PixelAt(window, x, y) == RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) continue;
        inked[size_t(y)] = true;
        if ((299 * q.rgbRed + 587 * q.rgbGreen + 114 * q.rgbBlue) / 1000 > 255 - 80) ++unreadable;
      }
    int bands = 0;
    for (int y = 0; y < client.bottom; ++y)
      if (inked[size_t(y)] && (y == 0 || !inked[size_t(y) - 1])) ++bands;
    EXPECT_EQ(unreadable, 0) << when;
    EXPECT_EQ(bands, 5) << when;
  };
  look("shown");
  WLCSetProgressMessage("Opening the work folder");
  look("a new progress message");
  WLCEndWelcomeWindow();
}

TEST_F(Utility, AboutBoxRunsModallyUntilOk) {
  ui::AddDialogRule({"About", 0}, {ui::PressButton(IDOK)}, true);
  WABOUTBOXDATA data{};
  std::string release = "Program release: 1.0 (Z:\\vandrel)";
  data.idIcon = 14000;
  data.pszRelease = release.c_str();
  data.pszNotice = "Notice text.";
  data.idBitmap = 24709;
  RECT where = {465, 110, 487, 172};
  data.prcIcon = &where;
  WAboutBox box;
  box.SetData(data);
  release = "changed";  // the box keeps its own copy
  EXPECT_EQ(box.DoModal(), IDOK);
  EXPECT_STREQ(box.GetReleaseText(), "Program release: 1.0 (Z:\\vandrel)");
  std::vector<ui::DialogRecord> log = ui::TakeDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].answered);
}

TEST_F(Utility, StringLoaderCutsAndTerminates) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(UTLLoadString(2006, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Copyrig");
  EXPECT_EQ(UTLLoadString(2008, buffer, sizeof buffer), 0);  // missing
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(UTLLoadString(2006, nullptr, 5), 0);
  EXPECT_STREQ(UTLLoadString(2007), "\nSecond line.");
  EXPECT_STREQ(UTLLoadString(2008), "");
}

}  // namespace tlvutl110_utility_test
