// The splash window's picture and texts from the configuration, and the thermometer at its
// percentages.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/splash.h"
#include "deskfixture.h"
#include "win32/testhooks.h"

namespace splash_test {

const char kKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";

void Put(const char* value, const char* text) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kKey, &key));
  RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text) + 1);
  RegCloseKey(key);
}

// Pixels of the band from row top to bottom (exclusive) that are not the band's plain grey,
// and how many of them have the colour asked for.
struct Ink {
  int marks = 0, coloured = 0;
};
Ink InkIn(HWND w, int top, int bottom, COLORREF colour) {
  Ink ink;
  for (int y = top; y < bottom; ++y)
    for (int x = 100; x < 302; ++x) {
      COLORREF c = vrplat::ui::ReadPixel(w, x, y);
      if (c == RGB(235, 235, 235)) continue;
      ink.marks++;
      if (c == colour) ink.coloured++;
    }
  return ink;
}

class SplashTest : public DeskTest {
 protected:
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    DeskTest::TearDown();
  }
};

TEST_F(SplashTest, TheTextsColourAndLines) {
  struct Case {
    const char* colour;
    const char* user;
    COLORREF ink;
    bool userLine;
  } cases[] = {{"255 0 0", "Ann Smith", RGB(255, 0, 0), true},
               {"256 0 0", "Ann Smith", RGB(0, 0, 0), true},
               {"red", "Ann Smith", RGB(0, 0, 0), true},
               {"0 0 255", "", RGB(0, 0, 255), false}};
  for (const Case& c : cases) {
    Put("SplashScreenTextColor", c.colour);
    Put("UserName", c.user);
    Put("Company", "Tolvo Ltd");
    HWND w = MakeSplashWnd();
    ASSERT_NE(nullptr, w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(402, r.right - r.left);
    EXPECT_EQ(280, r.bottom - r.top);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 402) / 2, r.left);
    Ink user = InkIn(w, 230, 245, c.ink), company = InkIn(w, 245, 260, c.ink);
    EXPECT_EQ(c.userLine, user.marks > 0) << c.colour;
    EXPECT_GT(company.marks, 0) << c.colour;
    EXPECT_GT(company.coloured, 0) << c.colour;
    if (c.userLine) EXPECT_GT(user.coloured, 0) << c.colour;
    if (std::string(c.colour) == "255 0 0") {
      const char* out = getenv("VR_TEST_OUTPUT");
      if (out) vrplat::ui::CaptureWindowPng(w, (std::string(out) + "/splash.png").c_str());
    }
    DestroyWindow(w);
  }
}

TEST(Thermometer, PercentagesFillTheBar) {
  HWND w = CreateWindowExA(0, "CORESVCThermoClass32", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 20, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  struct Case {
    const char* text;
    LONG percent;
    COLORREF left, right;
  } cases[] = {{"0", 0, RGB(255, 255, 255), RGB(255, 255, 255)},
               {"100", 100, RGB(0, 255, 0), RGB(0, 255, 0)},
               {"150", 150, RGB(0, 255, 0), RGB(0, 255, 0)},
               {"42", 42, RGB(0, 255, 0), RGB(255, 255, 255)},
               {"abc", 0, RGB(255, 255, 255), RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    SetWindowTextA(w, c.text);
    EXPECT_EQ(c.percent, GetWindowLongA(w, 0)) << c.text;
    EXPECT_EQ(c.left, vrplat::ui::ReadPixel(w, 2, 3)) << c.text;
    EXPECT_EQ(c.right, vrplat::ui::ReadPixel(w, 197, 3)) << c.text;
    EXPECT_EQ(RGB(0, 0, 0), vrplat::ui::ReadPixel(w, 0, 0)) << c.text;  // the outline
    const char* out = getenv("VR_TEST_OUTPUT");
    if (out && c.percent == 42) vrplat::ui::CaptureWindowPng(w, (std::string(out) + "/thermometer.png").c_str());
  }
  DestroyWindow(w);
}

}  // namespace splash_test
