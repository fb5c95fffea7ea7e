// The desktop frame's layout with the desk bar: the dock areas line what the frame's own bars
// leave, and the MDI client shrinks by what they take.
#include <gtest/gtest.h>

#include "coresvc/deskbar.h"
#include "deskrun/deskbars.h"

namespace framelayout_test {

RECT PlaceIn(HWND window, HWND frame) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != 0;
}

// A frame whose own bars take its top 30 and bottom 20 pixels, its client in between; a desk
// bar toolbar docked at the top, then at the right.
TEST(FrameLayout, TheClientGivesWayToTheDeskBarsDockedToolbars) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "FrameLayoutTest";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "FrameLayoutTest", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(frame);
  RECT c;
  GetClientRect(frame, &c);
  const RECT area{0, 30, c.right, c.bottom - 20};
  HWND client = CreateWindowExA(0, "FrameLayoutTest", "", WS_CHILD | WS_VISIBLE, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, frame, nullptr, nullptr, nullptr);
  ASSERT_TRUE(RegisterDeskBar(GetModuleHandleA(nullptr)));
  DeskBar* bar = CreateDeskBar(frame, frame, client, 0);
  ASSERT_TRUE(bar);
  // The tracer's toolbar, which gets a window of its own.
  ASSERT_TRUE(AddToolbar(bar, 15120, "Tracer", TBF_IGNORESTATE, 0, nullptr));
  for (WORD position : {WORD(4), WORD(7)}) {
    SCOPED_TRACE(position == 4 ? "docked at the top" : "docked at the right");
    SetToolbarMsg(bar, 15120, 3, MAKELPARAM(0, position), 0);
    // The frame lays itself out: its bars first, the client in what they leave.
    MoveWindow(client, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    deskrun::FitClientToDeskBar(frame, client, bar);
    HWND dock = GetToolbarHwnd(bar, 15120);
    ASSERT_TRUE(dock);
    ASSERT_TRUE(IsWindowVisible(dock));
    const RECT d = PlaceIn(dock, frame), inner = PlaceIn(client, frame);
    ASSERT_FALSE(IsRectEmpty(&d));
    // Within the frame's area, not under its bars, and the client not under the dock.
    EXPECT_GE(d.top, area.top);
    EXPECT_LE(d.bottom, area.bottom);
    EXPECT_FALSE(Overlap(d, inner));
    if (position == 4) {
      EXPECT_EQ(area.top, d.top);
      EXPECT_EQ(d.bottom, inner.top);
      EXPECT_EQ(area.bottom, inner.bottom);
      EXPECT_EQ(area.right, inner.right);
    } else {
      EXPECT_EQ(area.right, d.right);
      EXPECT_EQ(d.left, inner.right);
      EXPECT_EQ(area.top, inner.top);
      EXPECT_EQ(area.bottom, inner.bottom);
    }
  }
  DestroyDeskBar(bar);
  DestroyWindow(frame);
}

}  // namespace framelayout_test
