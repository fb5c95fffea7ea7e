// The non-client area: frames of each style, the caption drawn active and inactive on
// WM_NCACTIVATE, the system commands, and the limits WM_GETMINMAXINFO sets.
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace nonclient_test {

const char* const kClass = "VrNonClientWindow";
// Proc appends here and nothing in it clears the list, so a test empties it just before the action
// whose messages it wants to compare.
std::vector<UINT> seen;
// An x of 0 means no limit of the test's own: Proc then leaves WM_GETMINMAXINFO to the default
// procedure.
POINT minTrack{0, 0};

// Recording does not consume a message: the recorded ones still reach DefWindowProcA, which is why
// WM_CLOSE both appears in the list and destroys the window.
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE || message == WM_SIZE || message == WM_NCPAINT) seen.push_back(message);
  if (message == WM_GETMINMAXINFO && minTrack.x != 0) {
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = minTrack;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gathers handles only, so that the callers destroy windows after the enumeration has ended and
// not during it.
BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

class NonClient : public ::testing::Test {
 protected:
  // Top-level windows left by earlier tests would take part in activation, so each test starts by
  // destroying them.
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    ASSERT_TRUE(windows_.registered());
    seen.clear();
    minTrack = POINT{0, 0};
  }
  void TearDown() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    // The thread's message queue outlives the windows; emptying it keeps leftovers out of the next
    // test.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_TRUE(windows_.Close());
  }
  // The tests' coordinates rely on this fixed 160 by 100 size; with x at 10 and 300, two windows
  // do not overlap.
  HWND Make(DWORD style, DWORD exStyle = 0, int x = 10) {
    return windows_.MakeEx(exStyle, "Frame", style | WS_VISIBLE, x, 10, 160, 100);
  }
  // A class brush given as a system colour is the colour's index plus one, so that index 0 differs
  // from no brush.
  testsupport::TopWindows windows_{kClass, Proc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)};
  static COLORREF Px(HWND w, int x, int y) { return vrplat::ui::ReadPixel(w, x, y, true); }
};

TEST_F(NonClient, FramesOfEachStyle) {
  struct Case {
    const char* name;
    DWORD style, exStyle;
    int inset;  // the client area's left inset
    // The colours expected in columns 0 and 1. Where the inset is 1, column 1 is already client
    // area and shows the class background.
    COLORREF outer, inner;
  } cases[] = {
      {"thin border", WS_POPUP | WS_BORDER, 0, 1, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOW)},
      {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, 3, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DHIGHLIGHT)},
      {"thick frame", WS_POPUP | WS_THICKFRAME, 0, 4, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DHIGHLIGHT)},
      {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, 2, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DDKSHADOW)},
      {"static edge", WS_POPUP, WS_EX_STATICEDGE, 1, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_WINDOW)},
      {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, 3, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DHIGHLIGHT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make(c.style, c.exStyle);
    ASSERT_NE(w, nullptr);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    RECT r;
    GetWindowRect(w, &r);
    // With the window at x 10, a client edge puts the client origin at screen x 12, giving 2.
    EXPECT_EQ(origin.x - r.left, c.inset);
    EXPECT_EQ(Px(w, 0, 50), c.outer);
    EXPECT_EQ(Px(w, 1, 50), c.inner);
    DestroyWindow(w);
  }
}

TEST_F(NonClient, CaptionFollowsActivation) {
  HWND a = Make(WS_OVERLAPPEDWINDOW, 0, 10);
  HWND b = Make(WS_OVERLAPPEDWINDOW, 0, 300);
  const int f = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(GetActiveWindow(), b);
  // Column f is the caption's left end, where the gradient still has the plain caption colour.
  EXPECT_EQ(Px(b, f, f + 5), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(Px(a, f, f + 5), GetSysColor(COLOR_INACTIVECAPTION));
  // The right end of the caption is in the gradient colour.
  EXPECT_EQ(Px(b, 160 - f - 1, f + 1), GetSysColor(COLOR_GRADIENTACTIVECAPTION));
  SetActiveWindow(a);
  EXPECT_EQ(Px(a, f, f + 5), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(Px(b, f, f + 5), GetSysColor(COLOR_INACTIVECAPTION));
  // WM_NCACTIVATE draws at once, without WM_NCPAINT.
  seen.clear();
  // Window a stays the active one here; only the drawn state of its caption is changed.
  SendMessageA(a, WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(Px(a, f, f + 5), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_TRUE(seen.empty());
}

// A new window text is drawn in the caption at once, with nothing else to repaint it.
TEST_F(NonClient, TheCaptionShowsANewText) {
  HWND w = Make(WS_OVERLAPPEDWINDOW);
  SetWindowTextA(w, "A");
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // Pending paint messages are gone by now, and none are dispatched between the two samples, so a
  // difference can only come from SetWindowTextA itself.
  const int f = GetSystemMetrics(SM_CXFRAME), middle = f + GetSystemMetrics(SM_CYCAPTION) / 2;
  auto row = [&] {
    std::vector<COLORREF> pixels;
    for (int x = 40; x < 110; ++x) pixels.push_back(Px(w, x, middle));
    return pixels;
  };
  const std::vector<COLORREF> before = row();
  SetWindowTextA(w, "WWWWWWWWWWWWWWWWWWWW");
  EXPECT_NE(before, row());
}

TEST_F(NonClient, SystemCommands) {
  HWND w = Make(WS_OVERLAPPEDWINDOW);
  SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  // As a 16-bit word, -31995 is 0x8305; the hit test must sign-extend it to land five pixels
  // inside a window placed at -32000.
  const WORD iconic = static_cast<WORD>(-32000 + 5);  // the minimised window's place, both ways
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(iconic, iconic)), HTCAPTION);
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  // Minimising and restoring have recorded sizes and paints, which would spoil the exact
  // comparison below.
  seen.clear();
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE}));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClient, SizingHonoursTheWindowsLimits) {
  // Smaller than the 160 by 100 window in both directions, so the drag has room to shrink it
  // before the limit holds.
  minTrack = POINT{150, 90};
  HWND w = Make(WS_OVERLAPPEDWINDOW);
  RECT r;
  GetWindowRect(w, &r);
  // Drag the bottom right corner far up and left: held at the window's own minimum.
  vrplat::ui::MouseButton(r.right - 1, r.bottom - 1, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseMove(r.left, r.top);
  vrplat::ui::MouseButton(r.left, r.top, vrplat::ui::kLeftButton, false);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 90);
  // Esc during a drag puts the window back.
  RECT before = r;
  // This point lies in the caption, so the drag moves the window: without Esc, left and top would
  // each end 40 higher.
  vrplat::ui::MouseButton(r.left + 60, r.top + 10, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseMove(r.left + 100, r.top + 50);
  vrplat::ui::Key(VK_ESCAPE, true);
  vrplat::ui::Key(VK_ESCAPE, false);
  vrplat::ui::MouseButton(r.left + 100, r.top + 50, vrplat::ui::kLeftButton, false);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, before.left);
  EXPECT_EQ(r.top, before.top);
}

}  // namespace nonclient_test
