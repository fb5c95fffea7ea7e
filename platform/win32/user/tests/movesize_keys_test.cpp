// Moving and sizing a window with the keyboard (SC_MOVE and SC_SIZE from the window menu):
// the messages of the loop, arrow steps, the edge the first arrow picks, the tracking
// limits, Enter keeping and Esc undoing the change.
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/uiinput.h"

namespace movesize_keys_test {

// Plays keyboard moves and sizings of one window from start to end. Press queues keys before the
// loop exists; Run then sends WM_SYSCOMMAND, whose loop reads those keys and returns when Enter,
// Esc or an empty queue ends it. Proc records the loop's messages in seen and can alter the result
// through minTrack and movingTopAtLeast. SetUp resets these globals, and each test starts from a
// 300 by 200 window at 100, 100.
const char* const kClass = "VrMoveSizeKeys";

struct Seen {
  UINT message;
  WPARAM wParam;
  bool operator==(const Seen& o) const { return message == o.message && wParam == o.wParam; }
};
// Lets gtest print readable values when a comparison fails. It has to stay in the namespace of
// Seen to be found.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{0x" << std::hex << s.message << ", " << std::dec << s.wParam << "}";
}
std::vector<Seen> seen;
POINT minTrack{0, 0};
LONG movingTopAtLeast = -100000;  // WM_MOVING keeps the top at or below this

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE: seen.push_back({message, 0}); break;
    case WM_MOVING: {
      seen.push_back({message, 0});
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Shifts the whole rectangle, so the size is kept. With the limit at 100 and a proposed top
      // of 92, it moves down by 8.
      if (r->top < movingTopAtLeast) OffsetRect(r, 0, movingTopAtLeast - r->top);
      return TRUE;
    }
    case WM_SIZING: seen.push_back({message, wParam}); return TRUE;
    case WM_GETMINMAXINFO:
      // A zero x leaves the limits as they arrived.
      if (minTrack.x) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minTrack;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Press(UINT vk) {
  vrplat::ui::Key(vk, true);
  vrplat::ui::Key(vk, false);
}

class KeyboardMoveSize : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    window_ = windows_.Make("Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    ASSERT_NE(window_, nullptr);
    // Keys go to the window with the focus, so the loop depends on this.
    SetFocus(window_);
    Drain();
    seen.clear();
    minTrack = POINT{0, 0};
    movingTopAtLeast = -100000;
  }
  void TearDown() override {
    windows_.DestroyAll();
    Drain();
    windows_.Close();
  }
  static void Drain() {
    MSG msg;
    // The bound keeps a message that comes back again and again from hanging the test.
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  }
  RECT Rect() const {
    RECT r;
    GetWindowRect(window_, &r);
    return r;
  }
  void Run(WPARAM command) {
    SendMessageA(window_, WM_SYSCOMMAND, command, 0);
    Drain();
  }
  testsupport::TopWindows windows_{kClass, Proc};
  HWND window_ = nullptr;
};

TEST_F(KeyboardMoveSize, ArrowsMoveAndEnterKeeps) {
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  Press(VK_DOWN);
  Press(VK_RETURN);
  Run(SC_MOVE);
  RECT r = Rect();
  // An arrow moves the window by 8: two to the right give 100 + 16, one down gives 100 + 8.
  EXPECT_EQ(r.left, 116);
  EXPECT_EQ(r.top, 108);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(seen, (std::vector<Seen>{
                      {WM_ENTERSIZEMOVE, 0}, {WM_MOVING, 0}, {WM_MOVING, 0}, {WM_MOVING, 0}, {WM_EXITSIZEMOVE, 0}}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(KeyboardMoveSize, EscapeAndAnEmptyQueuePutTheWindowBack) {
  Press(VK_LEFT);
  Press(VK_UP);
  Press(VK_ESCAPE);
  Run(SC_MOVE);
  RECT r = Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(seen.back(), (Seen{WM_EXITSIZEMOVE, 0}));
  // With nobody at the screen, the loop ends when the keys run out, as with Esc.
  Press(VK_RIGHT);
  Run(SC_SIZE);
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  Run(SC_SIZE);
  r = Rect();
  // In the second run the first arrow picks the right edge and the next moves it to 408; running
  // out of keys puts it back to 400.
  EXPECT_EQ(r.right, 400);
}

TEST_F(KeyboardMoveSize, TheMovingMessageMayChangeThePlace) {
  movingTopAtLeast = 100;
  Press(VK_UP);
  Press(VK_LEFT);
  Press(VK_RETURN);
  Run(SC_MOVE);
  RECT r = Rect();
  // Up proposes 92 and Proc pushes it back to 100; Left is not limited and gives 92.
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.left, 92);
}

TEST_F(KeyboardMoveSize, TheFirstArrowPicksTheEdgeAndACrossArrowTheCorner) {
  Press(VK_RIGHT);  // the right edge
  Press(VK_RIGHT);
  Press(VK_RIGHT);
  Press(VK_DOWN);  // the bottom right corner
  Press(VK_LEFT);
  Press(VK_RETURN);
  Run(SC_SIZE);
  RECT r = Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  // The first Right only picks the edge, and the next two take it from 400 to 416. Down switches
  // to the corner and already moves the bottom from 300 to 308; Left brings the right edge back to
  // 408. Five arrows thus give four WM_SIZING messages.
  EXPECT_EQ(r.right, 408);
  EXPECT_EQ(r.bottom, 308);
  EXPECT_EQ(seen, (std::vector<Seen>{{WM_ENTERSIZEMOVE, 0},
                                     {WM_SIZING, WMSZ_RIGHT},
                                     {WM_SIZING, WMSZ_RIGHT},
                                     {WM_SIZING, WMSZ_BOTTOMRIGHT},
                                     {WM_SIZING, WMSZ_BOTTOMRIGHT},
                                     {WM_EXITSIZEMOVE, 0}}));
  // The top edge, then the top left corner.
  seen.clear();
  Press(VK_UP);
  Press(VK_UP);
  Press(VK_LEFT);
  Press(VK_RETURN);
  Run(SC_SIZE);
  r = Rect();
  EXPECT_EQ(r.top, 92);
  EXPECT_EQ(r.left, 92);
  EXPECT_EQ(r.bottom, 308);
  // Enter, two sizings and exit: the first Up only picks the edge and sends nothing.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2], (Seen{WM_SIZING, WMSZ_TOPLEFT}));
}

TEST_F(KeyboardMoveSize, SizingStopsAtTheTrackingLimits) {
  minTrack = POINT{290, 150};
  Press(VK_LEFT);  // the left edge
  for (int i = 0; i < 3; ++i) Press(VK_RIGHT);
  Press(VK_RETURN);
  Run(SC_SIZE);
  RECT r = Rect();
  EXPECT_EQ(r.right, 400);
  // Three steps would put the left edge at 124 and leave a width of 276. The limit stops it at
  // 110, and the right edge stays where it was.
  EXPECT_EQ(r.right - r.left, 290) << "held to the smallest tracking width";
  // A maximised window is neither moved nor sized.
  ShowWindow(window_, SW_MAXIMIZE);
  RECT before = Rect();
  seen.clear();
  Press(VK_RIGHT);
  Press(VK_RETURN);
  Run(SC_MOVE);
  RECT after = Rect();
  EXPECT_EQ(after.left, before.left);
  // Not even WM_ENTERSIZEMOVE was sent, so the loop never started; the drain in Run clears the
  // unused keys.
  EXPECT_TRUE(seen.empty());
}

}  // namespace movesize_keys_test
