// The desktop's own control classes: the check states and dialog codes of "VandrelButton", its
// clicks by keyboard and mouse, its faces, the system look, and the combo box that opens its list
// when a highlighted one is typed into.
#include <gtest/gtest.h>

#include <vector>

#include "winclasses.h"
#include "win32/controls.h"
#include "win32/dialogs.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace winclasses_test {

using namespace deskrun;

std::vector<int> gCommands;  // the control ids of the WM_COMMAND notices the parent heard

LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && HIWORD(wp) == 0) gCommands.push_back(LOWORD(wp));
  return DefWindowProcA(w, m, wp, lp);
}

class ControlClasses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WinClassesTestParent";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    HINSTANCE self = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterVandrelButton(self));
    ASSERT_TRUE(RegisterVandrelCombo(self));
    ASSERT_TRUE(RegisterVandrelEdit(self));
    parent = CreateWindowExA(0, "WinClassesTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                             nullptr, nullptr, self, nullptr);
    ASSERT_TRUE(parent);
    SetActiveWindow(parent);
    gCommands.clear();
  }
  void TearDown() override {
    DestroyWindow(parent);
    HINSTANCE self = GetModuleHandleA(nullptr);
    UnregisterVandrelEdit(self);
    UnregisterVandrelCombo(self);
    UnregisterVandrelButton(self);
  }
  HWND make(const char* cls, DWORD style, int id, int x = 10, int y = 10, int w = 120, int h = 24, DWORD ex = 0) {
    return CreateWindowExA(ex, cls, "Label", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
  }
  HWND button(DWORD style, int id = 100, int y = 10) { return make("VandrelButton", style, id, 10, y); }
  static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
  static std::vector<COLORREF> shown(HWND w, int x0, int y0, int x1, int y1) {
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    HDC dc = GetDC(w);
    std::vector<COLORREF> out;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    return out;
  }
  // The columns of the client that hold text coloured pixels: the first and the last.
  static std::pair<int, int> textColumns(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    const auto px = shown(w, 0, 0, c.right, c.bottom);
    int first = -1, last = -1;
    for (int x = 4; x < c.right - 4; ++x)
      for (int y = 4; y < c.bottom - 4; ++y)
        if (px[std::size_t(y) * std::size_t(c.right) + std::size_t(x)] == GetSysColor(COLOR_BTNTEXT)) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
  HWND parent = nullptr;
};

TEST_F(ControlClasses, ChecksAndDialogCodesFollowTheButtonsStyle) {
  struct Case {
    DWORD style;
    WPARAM set;
    LRESULT stored;
    LRESULT code;
  } cases[] = {
      {BS_AUTOCHECKBOX, 2, 1, DLGC_BUTTON},
      {BS_CHECKBOX, 7, 1, DLGC_BUTTON},
      {BS_3STATE, 2, 2, DLGC_BUTTON},
      {BS_AUTO3STATE, 2, 2, DLGC_BUTTON},
      {BS_RADIOBUTTON, 1, 1, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_AUTORADIOBUTTON, 1, 1, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_PUSHBUTTON, 0, 0, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, 0, 0, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
  };
  for (const Case& c : cases) {
    HWND b = button(c.style);
    ASSERT_TRUE(b);
    EXPECT_EQ(c.code, SendMessageA(b, WM_GETDLGCODE, 0, 0)) << c.style;
    SendMessageA(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(c.stored, SendMessageA(b, BM_GETCHECK, 0, 0)) << c.style;
    // The older number of the message stores as well.
    SendMessageA(b, 1025, 0, 0);
    EXPECT_EQ(0, SendMessageA(b, BM_GETCHECK, 0, 0)) << c.style;
    DestroyWindow(b);
  }
  // A radio button is a tab stop exactly while it is checked.
  HWND radio = button(BS_RADIOBUTTON);
  SendMessageA(radio, BM_SETCHECK, 1, 0);
  EXPECT_TRUE(GetWindowLongA(radio, GWL_STYLE) & WS_TABSTOP);
  SendMessageA(radio, BM_SETCHECK, 0, 0);
  EXPECT_FALSE(GetWindowLongA(radio, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ControlClasses, ClicksTurnAutomaticButtonsAndTellTheParent) {
  HWND three = button(BS_AUTO3STATE, 101);
  std::vector<LRESULT> states;
  for (int i = 0; i < 3; ++i) {
    SendMessageA(three, BM_CLICK, 0, 0);
    states.push_back(SendMessageA(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ((std::vector<LRESULT>{1, 2, 0}), states);
  HWND check = button(BS_AUTOCHECKBOX, 102, 40);
  SendMessageA(check, 1029, 0, 0);  // the older number of BM_CLICK
  EXPECT_EQ(1, SendMessageA(check, BM_GETCHECK, 0, 0));
  EXPECT_EQ((std::vector<int>{101, 101, 101, 102}), gCommands);
  // An automatic radio button unchecks the others of its group, not those of the next group.
  HWND first = button(BS_AUTORADIOBUTTON | WS_GROUP, 110, 70);
  HWND second = button(BS_AUTORADIOBUTTON, 111, 100);
  HWND other = button(BS_AUTORADIOBUTTON | WS_GROUP, 112, 130);
  SendMessageA(first, BM_SETCHECK, 1, 0);
  SendMessageA(other, BM_SETCHECK, 1, 0);
  SendMessageA(second, BM_CLICK, 0, 0);
  EXPECT_EQ(0, SendMessageA(first, BM_GETCHECK, 0, 0));
  EXPECT_EQ(1, SendMessageA(second, BM_GETCHECK, 0, 0));
  EXPECT_EQ(1, SendMessageA(other, BM_GETCHECK, 0, 0));
}

TEST_F(ControlClasses, TheSpaceBarAndTheMouseClickAsUsersExpect) {
  HWND b = button(BS_PUSHBUTTON, 120);
  HWND elsewhere = button(BS_PUSHBUTTON, 121, 60);
  SetFocus(b);
  EXPECT_TRUE(VandrelButtonState(b) & kButtonFocus);
  SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & kButtonPushed) << "shown pushed while the space bar is down";
  EXPECT_TRUE(gCommands.empty());
  SendMessageA(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ((std::vector<int>{120}), gCommands);
  // Losing the focus while the space bar is held clicks too.
  SendMessageA(b, WM_KEYDOWN, VK_SPACE, 0);
  SetFocus(elsewhere);
  EXPECT_EQ((std::vector<int>{120, 120}), gCommands);
  EXPECT_FALSE(VandrelButtonState(b) & (kButtonPushed | kButtonSpaceDown));
  // A press, a move out and a release outside: no click; back in before the release: pushed
  // again, and the release inside clicks.
  gCommands.clear();
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  EXPECT_TRUE(VandrelButtonState(b) & kButtonCaptured);
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, at(300, 5));
  EXPECT_FALSE(VandrelButtonState(b) & kButtonPushed);
  SendMessageA(b, WM_LBUTTONUP, 0, at(300, 5));
  EXPECT_TRUE(gCommands.empty());
  EXPECT_FALSE(VandrelButtonState(b) & kButtonCaptured);
  SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, at(300, 5));
  SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, at(6, 6));
  EXPECT_TRUE(VandrelButtonState(b) & kButtonPushed) << "pushed again when the mouse comes back";
  SendMessageA(b, WM_LBUTTONUP, 0, at(6, 6));
  EXPECT_EQ((std::vector<int>{120}), gCommands);
}

TEST_F(ControlClasses, FacesShowTheirAlignmentAndRadioLooks) {
  HWND left = button(BS_PUSHBUTTON | BS_LEFT, 130, 10);
  HWND centre = button(BS_PUSHBUTTON | BS_CENTER, 131, 40);
  const auto l = textColumns(left), c = textColumns(centre);
  ASSERT_GE(l.first, 0);
  ASSERT_GE(c.first, 0);
  EXPECT_LT(l.first, 12) << "text at the left";
  EXPECT_NEAR((c.first + c.second) / 2, 60, 3) << "text centred";
  // A hot unchecked radio button shows the raised look; hot and checked but without the focus
  // it looks as a checked one at rest.
  HWND radio = button(BS_RADIOBUTTON, 132, 70);
  const auto plain = shown(radio, 0, 5, 13, 18);
  SendMessageA(radio, WM_MOUSEMOVE, 0, at(5, 5));
  ASSERT_EQ(kButtonHot, VandrelButtonState(radio));
  EXPECT_NE(plain, shown(radio, 0, 5, 13, 18));
  SendMessageA(radio, BM_SETCHECK, 1, 0);
  ASSERT_EQ(kButtonHot | 1, VandrelButtonState(radio));
  const auto hotChecked = shown(radio, 0, 5, 13, 18);
  SendMessageA(radio, WM_MOUSEMOVE, 0, at(300, 5));
  ASSERT_EQ(1, VandrelButtonState(radio));
  EXPECT_EQ(hotChecked, shown(radio, 0, 5, 13, 18));
}

TEST_F(ControlClasses, TheSystemLookLeavesTheWindowToTheSystemsClass) {
  HWND plain = make("button", BS_PUSHBUTTON, 140, 10, 10);
  HWND marked = make("VandrelButton", BS_PUSHBUTTON, 141, 10, 40, 120, 24, kSystemLook);
  HWND own = make("VandrelButton", BS_PUSHBUTTON, 142, 10, 70);
  ASSERT_TRUE(plain && marked && own);
  EXPECT_EQ(shown(plain, 0, 0, 120, 24), shown(marked, 0, 0, 120, 24));
  EXPECT_NE(shown(plain, 0, 0, 120, 24), shown(own, 0, 0, 120, 24));
}

TEST_F(ControlClasses, AHighlightedComboOpensItsListWhenTypedInto) {
  HWND combo = make("VandrelCombo", CBS_DROPDOWNLIST, 150, 10, 10, 150, 120);
  ASSERT_TRUE(combo);
  for (const char* item : {"apple", "banana"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageA(combo, WM_CHAR, 'a', 0);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "not highlighted";
  SendMessageA(combo, kHighlightControl, 1, 0);
  EXPECT_EQ(kComboHighlighted | kComboHot, VandrelComboState(combo));
  SendMessageA(combo, WM_CHAR, VK_TAB, 0);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "Tab passes through";
  SendMessageA(combo, WM_CHAR, 'b', 0);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessageA(combo, kHighlightControl, 0, 0);
  EXPECT_EQ(0, VandrelComboState(combo));
  // An edit lights up and goes out by the same message.
  HWND edit = make("VandrelEdit", WS_BORDER, 151, 10, 150, 150, 24);
  ASSERT_TRUE(edit);
  SendMessageA(edit, kHighlightControl, 1, 0);
  EXPECT_EQ(1, VandrelEditState(edit));
  SendMessageA(edit, kHighlightControl, 0, 0);
  EXPECT_EQ(0, VandrelEditState(edit));
}

}  // namespace winclasses_test
