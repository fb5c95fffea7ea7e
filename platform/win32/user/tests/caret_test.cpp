// The caret: hiding and showing count, moving, drawing by inversion, blinking on the
// process clock, and painting under it.
#include <gtest/gtest.h>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace caret_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kClass = "VrCaretTestWindow";

class CaretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    w_ = windows_.Make("", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);
    ASSERT_NE(w_, nullptr);
    UpdateWindow(w_);
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 6;
    t.wDay = 1;
    vrplat::SetClock(t);
  }
  void TearDown() override {
    DestroyCaret();
    windows_.DestroyAll();
    Pump();
    vrplat::UseRealClock();
    EXPECT_TRUE(windows_.Close());
  }
  static void Pump() {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  }
  COLORREF At(int x, int y) { return vrplat::ui::ReadPixel(w_, x, y); }
  testsupport::TopWindows windows_{kClass, DefWindowProcA, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))};
  HWND w_ = nullptr;
};

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

TEST_F(CaretTest, HiddenUntilShownAndCountsHiding) {
  ASSERT_TRUE(CreateCaret(w_, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(10, 5));
  EXPECT_EQ(At(10, 5), kWhite);  // made hidden
  EXPECT_TRUE(ShowCaret(w_));
  EXPECT_EQ(At(10, 5), kBlack);
  EXPECT_EQ(At(11, 14), kBlack);
  EXPECT_EQ(At(12, 5), kWhite);
  EXPECT_TRUE(HideCaret(w_));
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_EQ(At(10, 5), kWhite);
  EXPECT_TRUE(ShowCaret(w_));
  EXPECT_EQ(At(10, 5), kWhite);  // still hidden once
  EXPECT_TRUE(ShowCaret(w_));
  EXPECT_EQ(At(10, 5), kBlack);
  EXPECT_FALSE(ShowCaret(w_));  // not hidden
  // Moving takes it along.
  EXPECT_TRUE(SetCaretPos(30, 20));
  EXPECT_EQ(At(10, 5), kWhite);
  EXPECT_EQ(At(30, 20), kBlack);
  POINT p;
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 20);
  // Another window does not own it.
  HWND other = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
  EXPECT_FALSE(HideCaret(other));
  DestroyWindow(other);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_EQ(At(30, 20), kWhite);
  EXPECT_FALSE(DestroyCaret());
  EXPECT_FALSE(GetCaretPos(&p));
}

TEST_F(CaretTest, BlinksOnTheClockAndSurvivesPainting) {
  ASSERT_TRUE(SetCaretBlinkTime(200));
  EXPECT_EQ(GetCaretBlinkTime(), 200u);
  ASSERT_TRUE(CreateCaret(w_, nullptr, 0, 8));  // width 0: the border width
  SetCaretPos(5, 5);
  ShowCaret(w_);
  EXPECT_EQ(At(5, 5), kBlack);
  EXPECT_EQ(At(6, 5), kWhite);
  vrplat::AdvanceClock(200);
  Pump();
  EXPECT_EQ(At(5, 5), kWhite);
  vrplat::AdvanceClock(200);
  Pump();
  EXPECT_EQ(At(5, 5), kBlack);
  // A paint over it leaves it drawn once, not inverted twice.
  InvalidateRect(w_, nullptr, TRUE);
  UpdateWindow(w_);
  EXPECT_EQ(At(5, 5), kBlack);
  EXPECT_EQ(At(20, 20), kWhite);
  EXPECT_FALSE(SetCaretBlinkTime(0));
  SetCaretBlinkTime(530);
}

TEST_F(CaretTest, GreyAndBitmapCarets) {
  ASSERT_TRUE(CreateCaret(w_, reinterpret_cast<HBITMAP>(1), 4, 4));
  SetCaretPos(0, 0);
  ShowCaret(w_);
  int inverted = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) inverted += At(x, y) == kBlack;
  EXPECT_EQ(inverted, 8);  // every other pixel
  // A bitmap caret inverts where the bitmap is white and takes its size.
  static const WORD bits[4] = {0x00F0, 0x0000, 0x00F0, 0x0000};  // rows of 16 bits, first byte left
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, bits);
  ASSERT_TRUE(CreateCaret(w_, bitmap, 99, 99));
  EXPECT_EQ(At(1, 0), kWhite);  // the grey one is gone
  SetCaretPos(40, 10);
  ShowCaret(w_);
  EXPECT_EQ(At(40, 10), kBlack);
  EXPECT_EQ(At(40, 11), kWhite);
  EXPECT_EQ(At(43, 12), kBlack);
  EXPECT_EQ(At(44, 10), kWhite);
  DestroyCaret();
  DeleteObject(bitmap);
  EXPECT_FALSE(CreateCaret(w_, reinterpret_cast<HBITMAP>(0x1234), 1, 1));
}

}  // namespace caret_test
