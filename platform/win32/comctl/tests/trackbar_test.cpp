// Trackbar: range and position, ticks, selection, and the scroll codes that keys and the
// mouse send to the parent.
#include <vector>
#include "comctl_fixture.h"

namespace comctltest {
namespace trackbar_test {

class Trackbar : public ComctlTest {};

TEST_F(Trackbar, RangePositionTicksAndSelection) {
  HWND track = Child(TRACKBAR_CLASSA, TBS_AUTOTICKS | TBS_ENABLESELRANGE, 10, 10, 220, 34);
  EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageA(track, TBM_GETPAGESIZE, 0, 0), 20);
  EXPECT_EQ(SendMessageA(track, TBM_GETLINESIZE, 0, 0), 1);
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageA(track, TBM_SETPOS, TRUE, 25);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 10);  // clamped
  SendMessageA(track, TBM_SETRANGEMAX, TRUE, 8);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 8);
  SendMessageA(track, TBM_SETRANGEMIN, TRUE, -2);
  EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMIN, 0, 0), -2);

  SendMessageA(track, TBM_SETTICFREQ, 5, 0);
  // Ends at -2 and 8, automatic ticks at 3.
  EXPECT_EQ(SendMessageA(track, TBM_GETNUMTICS, 0, 0), 3);
  EXPECT_TRUE(SendMessageA(track, TBM_SETTIC, 0, 6));
  EXPECT_FALSE(SendMessageA(track, TBM_SETTIC, 0, 99));
  EXPECT_EQ(SendMessageA(track, TBM_GETNUMTICS, 0, 0), 4);
  EXPECT_EQ(SendMessageA(track, TBM_GETTIC, 0, 0), 3);
  EXPECT_EQ(SendMessageA(track, TBM_GETTIC, 1, 0), 6);
  EXPECT_EQ(SendMessageA(track, TBM_GETTIC, 2, 0), -1);
  SendMessageA(track, TBM_CLEARTICS, TRUE, 0);
  EXPECT_EQ(SendMessageA(track, TBM_GETNUMTICS, 0, 0), 3);

  SendMessageA(track, TBM_SETSEL, TRUE, MAKELPARAM(1, 4));
  EXPECT_EQ(SendMessageA(track, TBM_GETSELSTART, 0, 0), 1);
  EXPECT_EQ(SendMessageA(track, TBM_GETSELEND, 0, 0), 4);
  SendMessageA(track, TBM_SETSELEND, TRUE, 5);
  EXPECT_EQ(SendMessageA(track, TBM_GETSELEND, 0, 0), 5);
  SendMessageA(track, TBM_CLEARSEL, TRUE, 0);
  EXPECT_EQ(SendMessageA(track, TBM_GETSELEND, 0, 0), 0);
  EXPECT_EQ(SendMessageA(track, TBM_SETPAGESIZE, 0, 3), 20);
  EXPECT_EQ(SendMessageA(track, TBM_SETLINESIZE, 0, 2), 1);
  UpdateWindow(track);

  HWND plain = Child(TRACKBAR_CLASSA, TBS_NOTICKS, 10, 60, 220, 34, 101);
  EXPECT_EQ(SendMessageA(plain, TBM_GETNUMTICS, 0, 0), 0);
}

TEST_F(Trackbar, KeysSendScrollCodesToTheParent) {
  HWND track = Child(TRACKBAR_CLASSA, 0, 10, 10, 220, 34);
  SendMessageA(track, TBM_SETPOS, TRUE, 50);
  SendMessageA(track, TBM_SETPAGESIZE, 0, 10);
  struct Key {
    WPARAM key;
    int code;
    int posAfter;
  } keys[] = {
      {VK_RIGHT, TB_LINEDOWN, 51}, {VK_LEFT, TB_LINEUP, 50},  {VK_UP, TB_LINEUP, 49},
      {VK_NEXT, TB_PAGEDOWN, 59},  {VK_PRIOR, TB_PAGEUP, 49}, {VK_END, TB_BOTTOM, 100},
      {VK_DOWN, TB_LINEDOWN, 100}, {VK_HOME, TB_TOP, 0},      {VK_UP, TB_LINEUP, 0},
  };
  for (const Key& k : keys) {
    events.clear();
    SendMessageA(track, WM_KEYDOWN, k.key, 0);
    SendMessageA(track, WM_KEYUP, k.key, 0);
    std::vector<Event> expected{{WM_HSCROLL, k.code, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}};
    EXPECT_EQ(events, expected) << "key " << k.key;
    EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), k.posAfter) << "key " << k.key;
  }

  HWND vertical = Child(TRACKBAR_CLASSA, TBS_VERT, 250, 10, 34, 200, 101);
  events.clear();
  SendMessageA(vertical, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Event{WM_VSCROLL, TB_LINEDOWN, 0}));
}

TEST_F(Trackbar, MouseDragsTheThumbAndPagesBesideIt) {
  HWND track = Child(TRACKBAR_CLASSA, 0, 10, 10, 220, 34);
  SendMessageA(track, TBM_SETPOS, TRUE, 50);
  RECT thumb, channel;
  SendMessageA(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageA(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  EXPECT_GT(cx, channel.left);
  EXPECT_LT(cx, channel.right);

  // Beside the thumb: a page toward the click.
  SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(channel.left + 2, cy));
  SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(channel.left + 2, cy));
  std::vector<Event> paged{{WM_HSCROLL, TB_PAGEUP, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}};
  EXPECT_EQ(events, paged);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 30);

  SendMessageA(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  cx = (thumb.left + thumb.right) / 2;
  events.clear();
  SendMessageA(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
  SendMessageA(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(channel.right + 40, cy));  // far right: the maximum
  SendMessageA(track, WM_LBUTTONUP, 0, MAKELPARAM(channel.right + 40, cy));
  std::vector<Event> dragged{
      {WM_HSCROLL, TB_THUMBTRACK, 100}, {WM_HSCROLL, TB_THUMBPOSITION, 100}, {WM_HSCROLL, TB_ENDTRACK, 0}};
  EXPECT_EQ(events, dragged);
  EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(GetCapture(), nullptr);
}

// TBM_GETPTICS: the control's own array of the tick positions between the ends (as many as
// TBM_GETNUMTICS less two), which stays where it is until the ticks change.
TEST_F(Trackbar, TickArrayIsTheControlsOwn) {
  HWND track = Child(TRACKBAR_CLASSA, TBS_AUTOTICKS, 10, 10, 220, 34);
  SendMessageA(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
  SendMessageA(track, TBM_SETTICFREQ, 5, 0);
  SendMessageA(track, TBM_SETTIC, 0, 7);
  auto ticks = [&] {
    auto* array = reinterpret_cast<const DWORD*>(SendMessageA(track, TBM_GETPTICS, 0, 0));
    int count = static_cast<int>(SendMessageA(track, TBM_GETNUMTICS, 0, 0)) - 2;
    std::vector<int> out;
    for (int n = 0; n < count && array; ++n) out.push_back(static_cast<int>(array[n]));
    for (int n = 0; n < count; ++n)
      EXPECT_EQ(SendMessageA(track, TBM_GETTIC, n, 0), out.size() > size_t(n) ? out[n] : -99);
    return out;
  };
  EXPECT_EQ(ticks(), (std::vector<int>{5, 7, 10, 15}));
  LRESULT first = SendMessageA(track, TBM_GETPTICS, 0, 0);
  ASSERT_NE(first, 0);
  SendMessageA(track, TBM_SETPOS, TRUE, 12);
  UpdateWindow(track);
  EXPECT_EQ(SendMessageA(track, TBM_GETPTICS, 0, 0), first);  // the same ticks: the same array
  EXPECT_EQ(reinterpret_cast<const DWORD*>(first)[1], 7u);

  SendMessageA(track, TBM_CLEARTICS, TRUE, 0);
  SendMessageA(track, TBM_SETTIC, 0, 3);
  EXPECT_EQ(ticks(), (std::vector<int>{3, 5, 10, 15}));
  SendMessageA(track, TBM_SETRANGEMIN, TRUE, -6);  // negative positions come back whole
  SendMessageA(track, TBM_SETTIC, 0, -4);
  EXPECT_EQ(ticks(), (std::vector<int>{-4, -1, 3, 4, 9, 14, 19}));
}

}  // namespace trackbar_test
}  // namespace comctltest
