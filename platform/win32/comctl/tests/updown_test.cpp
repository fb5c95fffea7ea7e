// Up-down control: range and position, a buddy edit that shows and supplies the number,
// the notification order of a click, the parent's veto, wrapping and alignment.
#include "comctl_fixture.h"

namespace comctltest {
namespace updown_test {

// Drives real up-down controls with messages and checks the values they return, the text of the
// buddy edit and the messages the parent records. MakePair builds the edit and the control,
// ClickArrow imitates a mouse click on one half, and EditText reads the result back. The sent
// messages are handled before SendMessageA returns, so the tests check results at once without a
// message loop. The click test also steers the parent's answer through vetoCode and forcedDelta,
// which stay in force until reset.
class UpDown : public ComctlTest {
 protected:
  HWND edit = nullptr;
  // The edit must be created first: UDS_AUTOBUDDY takes the window just before the control in
  // z-order as its buddy.
  HWND MakePair(DWORD style) {
    edit = Child("Edit", WS_BORDER, 20, 20, 80, 20, 200);
    return Child(UPDOWN_CLASSA, style, 110, 20, 16, 20, 201);
  }
  std::string EditText() {
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    return text;
  }
  // The arrows are stacked, so a point 2 pixels from the top or bottom edge picks one. The
  // button-up ends the press; without it the control would go on repeating.
  void ClickArrow(HWND updown, bool up) {
    RECT client;
    GetClientRect(updown, &client);
    int y = up ? 2 : client.bottom - 2;
    SendMessageA(updown, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right / 2, y));
    SendMessageA(updown, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 2, y));
  }
};

TEST_F(UpDown, DefaultsRangeAndPosition) {
  HWND updown = Child(UPDOWN_CLASSA, 0, 10, 10, 16, 24);
  EXPECT_EQ(SendMessageA(updown, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // upper 0, lower 100
  EXPECT_EQ(SendMessageA(updown, UDM_GETBASE, 0, 0), 10);
  // The low word is the upper limit and the high word the lower one. Reading back through the
  // 32-bit message shows that -5 keeps its sign.
  SendMessageA(updown, UDM_SETRANGE, 0, MAKELPARAM(50, -5));
  int lower = 0, upper = 0;
  SendMessageA(updown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  EXPECT_EQ(lower, -5);
  EXPECT_EQ(upper, 50);
  // SETPOS returns the previous position, here the initial 0, and not the one just set.
  EXPECT_EQ(SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(70, 0)), 0);
  EXPECT_EQ(SendMessageA(updown, UDM_GETPOS, 0, 0), MAKELONG(50, 0));  // clamped, no error
  EXPECT_EQ(SendMessageA(updown, UDM_SETBASE, 8, 0), 0);               // only 10 and 16
  UDACCEL accel[2] = {{0, 2}, {1, 10}};
  EXPECT_TRUE(SendMessageA(updown, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel)));
  // There is room for four entries but two were set; the return value counts the stored ones.
  UDACCEL back[4] = {};
  UINT count = 4;
  EXPECT_EQ(SendMessageA(updown, UDM_GETACCEL, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(back)), 2);
  EXPECT_EQ(back[1].nInc, 10u);
}

TEST_F(UpDown, BuddyEditShowsAndSuppliesTheNumber) {
  HWND updown = MakePair(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(updown, UDM_GETBUDDY, 0, 0)), edit);
  SendMessageA(updown, UDM_SETRANGE32, 0, 5000);
  SendMessageA(updown, UDM_SETPOS32, 0, 1234);
  EXPECT_EQ(EditText(), "1,234");
  SendMessageA(updown, UDM_SETBASE, 16, 0);
  // The same position in hexadecimal: 4 * 256 + 13 * 16 + 2 = 1234.
  EXPECT_EQ(EditText(), "0x04D2");
  SendMessageA(updown, UDM_SETBASE, 10, 0);

  SetWindowTextA(edit, "2,500");
  // Reading the position parses the edit's text, thousands separator included; a zero high word
  // means success.
  EXPECT_EQ(SendMessageA(updown, UDM_GETPOS, 0, 0), MAKELONG(2500, 0));
  SetWindowTextA(edit, "abc");
  LRESULT bad = SendMessageA(updown, UDM_GETPOS, 0, 0);
  EXPECT_NE(HIWORD(bad), 0);
  EXPECT_EQ(LOWORD(bad), 2500);  // the last good position
  BOOL failed = FALSE;
  EXPECT_EQ(SendMessageA(updown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 2500);
  EXPECT_TRUE(failed);

  // The arrow keys in the edit step the number.
  SetWindowTextA(edit, "10");
  // The key goes to the edit, not to the control: UDS_ARROWKEYS makes the control intercept its
  // buddy's arrow keys.
  SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(EditText(), "11");
  SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(EditText(), "9");

  // Aligned at the edit's right edge, the edit made narrower.
  RECT e, u;
  GetWindowRect(edit, &e);
  GetWindowRect(updown, &u);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&e), 2);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&u), 2);
  EXPECT_EQ(u.top, e.top);
  EXPECT_EQ(u.bottom, e.bottom);
  // The control ends at x = 100, where the edit ended before it gave up room.
  EXPECT_EQ(u.right, 20 + 80);
  EXPECT_LT(e.right, 100);
  EXPECT_GT(e.right, u.left);  // overlapping the edit's border
}

TEST_F(UpDown, ClickNotifiesThenScrollsAndTheParentCanVeto) {
  HWND updown = MakePair(UDS_SETBUDDYINT | UDS_AUTOBUDDY);
  SendMessageA(updown, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
  SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(5, 0));
  // Drops what the setup caused, so that the comparison sees the click alone.
  events.clear();
  ClickArrow(updown, true);
  std::vector<Event> expected{
      {WM_NOTIFY, static_cast<int>(UDN_DELTAPOS), 0}, {WM_VSCROLL, SB_THUMBPOSITION, 6}, {WM_VSCROLL, SB_ENDSCROLL, 0}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(EditText(), "6");

  vetoCode = UDN_DELTAPOS;
  ClickArrow(updown, true);
  EXPECT_EQ(EditText(), "6");
  vetoCode = 0;
  // The replaced delta carries its own sign: a down click would step by -1, but 6 + 3 gives 9.
  forcedDelta = 3;  // the parent changes the step
  ClickArrow(updown, false);
  EXPECT_EQ(EditText(), "9");
  forcedDelta = 0;
  ClickArrow(updown, true);
  ClickArrow(updown, true);
  EXPECT_EQ(EditText(), "10");  // stops at the top without UDS_WRAP
}

TEST_F(UpDown, ArrowKeysStyleWantsTheArrows) {
  EXPECT_EQ(DLGC_WANTARROWS, SendMessageA(MakePair(UDS_ARROWKEYS), WM_GETDLGCODE, 0, 0));
  EXPECT_EQ(0, SendMessageA(MakePair(0), WM_GETDLGCODE, 0, 0));
}

TEST_F(UpDown, ReversedRangeAndWrap) {
  HWND updown = MakePair(UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_WRAP);
  // The default range runs from 100 down to 0: the up arrow lowers the number.
  SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(50, 0));
  // Up moves towards the upper limit, which is 0 here, so 50 becomes 49. With the range 1 to 3
  // below, up from 3 passes the limit and wraps to 1.
  ClickArrow(updown, true);
  EXPECT_EQ(EditText(), "49");
  SendMessageA(updown, UDM_SETRANGE32, 1, 3);
  SendMessageA(updown, UDM_SETPOS, 0, MAKELPARAM(3, 0));
  ClickArrow(updown, true);
  EXPECT_EQ(EditText(), "1");  // wrapped
  ClickArrow(updown, false);
  EXPECT_EQ(EditText(), "3");
}

TEST_F(UpDown, CreateUpDownControlSetsEverything) {
  edit = Child("Edit", WS_BORDER, 20, 20, 80, 20, 200);
  // The buddy is passed directly, so UDS_AUTOBUDDY is not needed. The last three arguments are
  // upper limit 20, lower limit 1 and position 4.
  HWND updown =
      CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, 0, 0, 16, 20, parent, 7, nullptr, edit, 20, 1, 4);
  ASSERT_NE(updown, nullptr);
  EXPECT_EQ(SendMessageA(updown, UDM_GETRANGE, 0, 0), MAKELONG(20, 1));
  EXPECT_EQ(EditText(), "4");
  EXPECT_EQ(GetWindowLongA(updown, GWL_ID), 7);
}

}  // namespace updown_test
}  // namespace comctltest
