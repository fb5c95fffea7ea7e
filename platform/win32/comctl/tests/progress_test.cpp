// Progress bar: range, position, step and colour messages and their answers.
#include "win32/testhooks.h"
#include "win32/uiinput.h"
#include "comctl_fixture.h"

namespace comctltest {
namespace progress_test {

class Progress : public ComctlTest {};

TEST_F(Progress, MessagesAnswerAsDocumented) {
  HWND bar = Child(PROGRESS_CLASSA, 0, 10, 10, 200, 18);
  struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    int posAfter;
  } steps[] = {
      {PBM_GETPOS, 0, 0, 0, 0},
      {PBM_SETPOS, 40, 0, 0, 40},
      {PBM_DELTAPOS, 25, 0, 40, 65},
      {PBM_SETPOS, 500, 0, 65, 100},  // clamped to the range
      {PBM_SETPOS, static_cast<WPARAM>(-3), 0, 100, 0},
      {PBM_SETSTEP, 30, 0, 10, 0},  // previous step: 10
      {PBM_STEPIT, 0, 0, 0, 30},
      {PBM_STEPIT, 0, 0, 30, 60},
      {PBM_STEPIT, 0, 0, 60, 90},
      {PBM_STEPIT, 0, 0, 90, 20},  // past the end: starts over
      {PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELONG(0, 100), 20},
      {PBM_SETRANGE32, static_cast<WPARAM>(-100), 1000, MAKELONG(10, 50), 20},
      {PBM_GETRANGE, TRUE, 0, -100, 20},
      {PBM_GETRANGE, FALSE, 0, 1000, 20},
      {PBM_SETRANGE, 0, MAKELPARAM(30, 40), MAKELONG(-100, 1000), 30},  // position pulled into the new range
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(SendMessageA(bar, s.message, s.wParam, s.lParam), s.answer);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.posAfter);
  }
  PBRANGE range{};
  SendMessageA(bar, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 30);
  EXPECT_EQ(range.iHigh, 40);
  EXPECT_EQ(SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(1, 2, 3)), static_cast<LRESULT>(CLR_DEFAULT));
  EXPECT_EQ(SendMessageA(bar, PBM_SETBARCOLOR, 0, CLR_DEFAULT), static_cast<LRESULT>(RGB(1, 2, 3)));
}

TEST_F(Progress, EmptyRangeStaysAtItsLowEnd) {
  HWND bar = Child(PROGRESS_CLASSA, PBS_SMOOTH, 10, 10, 200, 18);
  SendMessageA(bar, PBM_SETRANGE32, 5, 5);
  SendMessageA(bar, PBM_SETPOS, 9, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 5);
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 5);
  UpdateWindow(bar);  // painting an empty range divides by nothing
}

// A new position is on the screen when the message returns, before any message is pumped
// (a busy caller moves the bar from a loop that pumps none).
TEST_F(Progress, NewPositionIsPaintedAtOnce) {
  HWND bar = Child(PROGRESS_CLASSA, PBS_SMOOTH, 10, 10, 202, 18);
  UpdateWindow(parent);
  const COLORREF empty = GetSysColor(COLOR_3DFACE), filled = GetSysColor(COLOR_HIGHLIGHT);
  ASSERT_EQ(vrplat::ui::ReadPixel(bar, 100, 9), empty);
  struct Step {
    UINT message;
    WPARAM wParam;
    int x;  // a pixel that changes colour
    COLORREF colour;
  } steps[] = {
      {PBM_SETPOS, 60, 100, filled},
      {PBM_DELTAPOS, static_cast<WPARAM>(-40), 100, empty},
      {PBM_STEPIT, 0, 50, filled},  // 20 + 10
      {PBM_SETPOS, 0, 10, empty},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.message);
    SendMessageA(bar, s.message, s.wParam, 0);
    EXPECT_FALSE(GetUpdateRect(bar, nullptr, FALSE));  // nothing left to paint
    EXPECT_EQ(vrplat::ui::ReadPixel(bar, s.x, 9), s.colour);
  }
}

}  // namespace progress_test
}  // namespace comctltest
