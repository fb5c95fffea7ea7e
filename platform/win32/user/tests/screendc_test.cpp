// The screen's context: it reads the screen as the windows show it and draws over the windows;
// what it draws shows to a presenter over the windows, goes away when drawn again inverted or
// when a window paints over it, and stays in the windows when the context is given back.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include <windows.h>
#include "vrplat/presenter.h"
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"

namespace screendc_test {

const COLORREF kRed = RGB(200, 0, 0);
COLORREF paintColour = kRed;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH brush = CreateSolidBrush(paintColour);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

COLORREF Inverted(COLORREF c) { return c ^ 0x00FFFFFF; }

// The colour a presenter is given for a point of a top-level window (window coordinates).
COLORREF Presented(HWND window, int x, int y) {
  std::vector<uint32_t> copy;
  int width = 0, height = 0, first = 0, last = 0;
  if (!vrplat::presenter::UpdateSurfaceCopy(window, copy, width, height, first, last)) return CLR_INVALID;
  uint32_t v = copy[static_cast<size_t>(y) * width + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

class ScreenDc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows.registered());
    window = windows.Make("", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    white = CreateSolidBrush(RGB(255, 255, 255));
  }
  void TearDown() override {
    paintColour = kRed;
    windows.Close();
    DeleteObject(white);
  }
  // Inverts a strip across the window's left edge: 40 pixels outside it, 40 inside.
  void InvertStrip(HDC screen) {
    HGDIOBJ old = SelectObject(screen, white);
    PatBlt(screen, 60, 120, 80, 4, PATINVERT);
    SelectObject(screen, old);
  }
  testsupport::TopWindows windows{"VrScreenDcTestWindow", Proc};
  HWND window = nullptr;
  HBRUSH white = nullptr;
};

TEST_F(ScreenDc, InvertingShowsOverTheWindowsAndInvertingAgainTakesItAway) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  // The screen shows the window, not the screen's own surface below it.
  EXPECT_EQ(GetPixel(screen, 150, 121), kRed);
  COLORREF outside = GetPixel(screen, 70, 121);
  InvertStrip(screen);
  EXPECT_EQ(GetPixel(screen, 150, 121), kRed) << "beyond the strip";
  EXPECT_EQ(GetPixel(screen, 120, 121), Inverted(kRed));
  EXPECT_EQ(GetPixel(screen, 70, 121), Inverted(outside));
  // The window keeps its own pixels; a presenter is shown the strip over them.
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 20, 21, true), kRed);
  EXPECT_EQ(Presented(window, 20, 21), Inverted(kRed));
  EXPECT_EQ(Presented(window, 50, 21), kRed);
  InvertStrip(screen);
  EXPECT_EQ(GetPixel(screen, 120, 121), kRed);
  EXPECT_EQ(GetPixel(screen, 70, 121), outside);
  EXPECT_EQ(Presented(window, 20, 21), kRed);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 20, 21, true), kRed) << "nothing was left drawn";
}

TEST_F(ScreenDc, WindowsThatPaintOrGoCoverWhatWasDrawn) {
  HDC screen = GetDC(nullptr);
  COLORREF outside = GetPixel(screen, 70, 121);
  InvertStrip(screen);
  // The window paints over the strip: the screen shows the window's paint there, outside
  // the window the strip stays.
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_EQ(GetPixel(screen, 120, 121), kRed);
  EXPECT_EQ(Presented(window, 20, 21), kRed);
  EXPECT_EQ(GetPixel(screen, 70, 121), Inverted(outside));
  InvertStrip(screen);  // only the part outside the window was still inverted
  EXPECT_EQ(GetPixel(screen, 70, 121), outside);
  EXPECT_EQ(GetPixel(screen, 120, 121), Inverted(kRed));
  InvertStrip(screen);
  // A window that hides shows what lies below it to the screen's context at once.
  ShowWindow(window, SW_HIDE);
  EXPECT_EQ(GetPixel(screen, 150, 121), GetPixel(screen, 150, 300));
  ReleaseDC(nullptr, screen);
}

TEST_F(ScreenDc, WhatIsLeftDrawnStaysInTheWindowBelow) {
  HDC screen = GetDC(nullptr);
  HDC second = GetDC(nullptr);  // a second context of the screen draws into the same layer
  InvertStrip(second);
  EXPECT_EQ(GetPixel(screen, 120, 121), Inverted(kRed));
  EXPECT_EQ(ReleaseDC(nullptr, second), 1);
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 20, 21, true), kRed) << "the first context is still out";
  EXPECT_TRUE(DeleteDC(screen));  // gives the context back too
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 20, 21, true), Inverted(kRed));
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 50, 21, true), kRed);
}

// Each context handed out sees the windows as they are then: a window that painted in another
// colour meanwhile, or one that moved.
TEST_F(ScreenDc, ANewContextSeesWhatChangedSinceTheLast) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(kRed, GetPixel(screen, 150, 121));
  ReleaseDC(nullptr, screen);
  paintColour = RGB(0, 0, 200);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  screen = GetDC(nullptr);
  EXPECT_EQ(RGB(0, 0, 200), GetPixel(screen, 150, 121));
  ReleaseDC(nullptr, screen);
  SetWindowPos(window, nullptr, 100, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  screen = GetDC(nullptr);
  EXPECT_EQ(RGB(0, 0, 200), GetPixel(screen, 150, 400));
  ReleaseDC(nullptr, screen);
}

}  // namespace screendc_test
