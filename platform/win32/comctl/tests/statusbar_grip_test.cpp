// The status bar's size grip: where the pointer sizes the window.
#include "comctl_fixture.h"
#include "win32/commctrl.h"

namespace comctltest {
namespace statusgrip {

class StatusGrip : public ComctlTest {};

TEST_F(StatusGrip, HitZoneIsTheBarsFullHeightAtItsRightEnd) {
  HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent, 40);
  ASSERT_NE(bar, nullptr);
  RECT client;
  GetClientRect(bar, &client);
  int grip = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_GT(client.bottom, grip + 2) << "the bar is taller than the drawn square";
  struct Case {
    const char* where;
    int x, y;
    LRESULT hit;
  } cases[] = {
      {"bottom right corner", client.right - 1, client.bottom - 1, HTBOTTOMRIGHT},
      {"top of the right end, above the square", client.right - 2, 0, HTBOTTOMRIGHT},
      {"middle of the right end", client.right - grip, client.bottom / 2, HTBOTTOMRIGHT},
      {"just left of the zone", client.right - grip - 1, client.bottom - 1, HTCLIENT},
      {"middle of the bar", client.right / 2, client.bottom / 2, HTCLIENT},
  };
  for (const Case& c : cases) {
    POINT at{c.x, c.y};
    ClientToScreen(bar, &at);
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), c.hit) << c.where;
  }
  // Without the style there is no zone.
  HWND plain = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Plain", parent, 41);
  POINT corner{client.right - 1, client.bottom - 1};
  ClientToScreen(plain, &corner);
  EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTCLIENT);
}

}  // namespace statusgrip
}  // namespace comctltest
