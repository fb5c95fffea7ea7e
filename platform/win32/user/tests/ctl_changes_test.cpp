// What a button draws, and when, as its focus, check and pushed state change; where the
// standard controls send their notifications; the edit control's formatting rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"

namespace ctl_changes_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kParentClass = "VrChangesTestParent";

// What the parent hears, in order: "draw <action> <state>", "colour" (WM_CTLCOLORBTN),
// "static colour" (WM_CTLCOLORSTATIC), "edit colour" (WM_CTLCOLOREDIT), "command <code>".
std::vector<std::string> heard;
bool listening = false;
HWND watched = nullptr;  // only this control's messages are heard, when set
HBRUSH staticBrush = nullptr;  // the answer to WM_CTLCOLORSTATIC, when set

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool fromWatched = watched == nullptr || reinterpret_cast<HWND>(lParam) == watched ||
                     (message == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem == watched);
  if (listening && fromWatched) {
    if (message == WM_DRAWITEM) {
      auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      heard.push_back("draw " + std::to_string(draw->itemAction) + " " +
                      std::to_string(draw->itemState & (ODS_SELECTED | ODS_FOCUS)));
      return TRUE;
    }
    if (message == WM_CTLCOLORBTN) heard.push_back("colour");
    if (message == WM_CTLCOLOREDIT) heard.push_back("edit colour");
    if (message == WM_CTLCOLORSTATIC) {
      heard.push_back("static colour");
      if (staticBrush != nullptr) return reinterpret_cast<LRESULT>(staticBrush);
    }
    if (message == WM_COMMAND) heard.push_back("command " + std::to_string(HIWORD(wParam)));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

class Changes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    parent_ = windows_.Make("", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    ASSERT_NE(parent_, nullptr);
    listening = false;
    watched = nullptr;
    heard.clear();
  }
  void TearDown() override {
    listening = false;
    staticBrush = nullptr;
    windows_.Close();
  }
  static void Drain() {
    MSG msg;
    for (int i = 0; i < 200 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  }
  testsupport::TopWindows windows_{kParentClass, ParentProc};
  HWND parent_ = nullptr;
};

// What a button sends at once when its focus, pushed state or check changes, and what the
// next paint sends: state changes are drawn by WM_PAINT, after the parent has heard of them;
// gaining the focus is drawn at once too by the kinds that show it beside their face (an
// owner-drawn button is told ODA_FOCUS), before BN_SETFOCUS.
TEST_F(Changes, ButtonsNotifyAtOnceAndRepaintAtTheNextPaint) {
  const std::string focus = std::to_string(ODA_FOCUS), entire = std::to_string(ODA_DRAWENTIRE);
  const std::string focused = std::to_string(ODS_FOCUS), selected = std::to_string(ODS_SELECTED);
  struct Case {
    const char* what;
    DWORD style;
    std::string atOnce;
    std::string painted;
  };
  const std::string bnSetFocus = std::to_string(BN_SETFOCUS), bnKillFocus = std::to_string(BN_KILLFOCUS);
  const std::string bnHilite = std::to_string(BN_HILITE), bnUnhilite = std::to_string(BN_UNHILITE);
  const std::string bnClicked = std::to_string(BN_CLICKED);
  const Case cases[] = {
      {"focus", BS_OWNERDRAW | BS_NOTIFY, "colour, draw " + focus + " " + focused + ", command " + bnSetFocus,
       "colour, draw " + entire + " " + focused},
      {"focus away", BS_OWNERDRAW | BS_NOTIFY, "command " + bnKillFocus, "colour, draw " + entire + " 0"},
      {"push", BS_OWNERDRAW | BS_NOTIFY, "command " + bnHilite, "colour, draw " + entire + " " + selected},
      {"release", BS_OWNERDRAW | BS_NOTIFY, "command " + bnUnhilite, "colour, draw " + entire + " 0"},
      {"push again", BS_OWNERDRAW | BS_NOTIFY, "", ""},
      {"focus", BS_PUSHBUTTON | BS_NOTIFY, "command " + bnSetFocus, "colour"},
      {"focus", BS_DEFPUSHBUTTON, "", "colour"},
      {"focus", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_NOTIFY, "command " + bnSetFocus, "colour"},
      {"focus", BS_CHECKBOX | BS_NOTIFY, "static colour, command " + bnSetFocus, "static colour"},
      {"focus away", BS_PUSHBUTTON | BS_NOTIFY, "command " + bnKillFocus, "colour"},
      {"focus away while pressed", BS_PUSHBUTTON | BS_NOTIFY,
       "command " + bnUnhilite + ", command " + bnKillFocus, "colour"},
      {"click", BS_AUTOCHECKBOX | BS_NOTIFY,
       "static colour, command " + bnSetFocus + ", command " + bnHilite + ", command " + bnUnhilite +
           ", command " + bnClicked,
       "static colour"},
      {"click", BS_OWNERDRAW, "colour, draw " + focus + " " + focused + ", command " + bnClicked,
       "colour, draw " + entire + " " + focused},
      {"check", BS_CHECKBOX, "", "static colour"},
      {"check again", BS_CHECKBOX, "", ""},
      {"check", BS_PUSHBUTTON, "", ""},
  };
  for (const Case& c : cases) {
    std::string what = c.what;
    SCOPED_TRACE(what + " " + std::to_string(c.style));
    HWND other = CreateWindowExA(0, "Button", "Other", WS_CHILD | WS_VISIBLE, 10, 60, 80, 24, parent_,
                                 reinterpret_cast<HMENU>(2), kInstance, nullptr);
    HWND button = CreateWindowExA(0, "Button", "Button", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 80, 24, parent_,
                                  reinterpret_cast<HMENU>(1), kInstance, nullptr);
    ASSERT_NE(button, nullptr);
    if (what.rfind("focus away", 0) == 0) SetFocus(button);
    if (what == "release" || what == "push again") SendMessageA(button, BM_SETSTATE, TRUE, 0);
    if (what == "focus away while pressed") SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    if (what == "check again") SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
    Drain();
    heard.clear();
    watched = button;
    listening = true;
    if (what == "focus") SetFocus(button);
    if (what.rfind("focus away", 0) == 0) SetFocus(other);
    if (what == "push" || what == "push again") SendMessageA(button, BM_SETSTATE, TRUE, 0);
    if (what == "release") SendMessageA(button, BM_SETSTATE, FALSE, 0);
    if (what == "check" || what == "check again") SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
    if (what == "click") {
      SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    EXPECT_EQ(Joined(heard), c.atOnce);
    heard.clear();
    UpdateWindow(button);
    listening = false;
    watched = nullptr;
    EXPECT_EQ(Joined(heard), c.painted);
    DestroyWindow(button);
    DestroyWindow(other);
  }
}

// Check boxes, radio buttons and group boxes ask their parent for the colours of static
// text and paint their background with its brush; push-like and owner-drawn buttons ask for
// a button's.
TEST_F(Changes, ButtonKindsAskForTheirColours) {
  struct Case {
    const char* what;
    DWORD style;
    const char* asked;
    bool parentsBrush;  // the background (right of the text) is the brush answered
  };
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, "colour", false},
      {"default push button", BS_DEFPUSHBUTTON, "colour", false},
      {"push-like check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, "colour", false},
      {"owner-drawn", BS_OWNERDRAW, "colour", false},
      {"check box", BS_AUTOCHECKBOX, "static colour", true},
      {"three-state", BS_AUTO3STATE, "static colour", true},
      {"radio button", BS_AUTORADIOBUTTON, "static colour", true},
      {"group box", BS_GROUPBOX, "static colour", false},
  };
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND button = CreateWindowExA(0, "Button", "x", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 30, parent_,
                                  reinterpret_cast<HMENU>(1), kInstance, nullptr);
    ASSERT_NE(button, nullptr);
    Drain();
    heard.clear();
    watched = button;
    staticBrush = red;
    listening = true;
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    listening = false;
    watched = nullptr;
    staticBrush = nullptr;
    std::vector<std::string> colours;
    for (const std::string& h : heard)
      if (h.find("colour") != std::string::npos) colours.push_back(h);
    ASSERT_FALSE(colours.empty());
    for (const std::string& h : colours) EXPECT_EQ(h, c.asked);
    HDC dc = GetDC(button);
    // A group box's inside is left as its parent painted it (AGroupBoxLeavesTheControlsInsideItSeen).
    if (c.style != BS_GROUPBOX) EXPECT_EQ(GetPixel(dc, 110, 20) == RGB(255, 0, 0), c.parentsBrush);
    ReleaseDC(button, dc);
    DestroyWindow(button);
  }
  DeleteObject(red);
}

// A group box paints its frame and its text's background, never its inside: a control inside it
// that comes before it in the z-order stays seen after both are painted.
TEST_F(Changes, AGroupBoxLeavesTheControlsInsideItSeen) {
  HWND inside = CreateWindowExA(0, "Button", "Connect", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 30, 80, 24,
                                parent_, reinterpret_cast<HMENU>(2), kInstance, nullptr);
  HWND group = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 120, 60, parent_,
                               reinterpret_cast<HMENU>(3), kInstance, nullptr);
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(group, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  staticBrush = red;
  Drain();
  InvalidateRect(parent_, nullptr, TRUE);
  UpdateWindow(parent_);
  RedrawWindow(group, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  staticBrush = nullptr;
  HDC dc = GetDC(inside);
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetPixel(dc, 40, 4)) << "the button's face shows through the group box";
  ReleaseDC(inside, dc);
  dc = GetDC(group);
  EXPECT_NE(RGB(255, 0, 0), GetPixel(dc, 110, 50)) << "the inside is not filled";
  ReleaseDC(group, dc);
  DestroyWindow(group);
  DestroyWindow(inside);
  DeleteObject(red);
}

// WM_COMMAND notifications and the colour requests go to the parent of a child control and
// to the owner of one that is no child (an owned window has no parent that GetParent answers).
TEST_F(Changes, NotificationsReachTheParentOrTheOwner) {
  struct Case {
    const char* what;
    DWORD style;
  };
  const Case cases[] = {
      {"child", WS_CHILD | WS_VISIBLE},
      {"owned pop-up", WS_POPUP | WS_VISIBLE},
      {"owned overlapped", WS_OVERLAPPED | WS_VISIBLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND edit = CreateWindowExA(0, "Edit", "", c.style | ES_AUTOHSCROLL, 10, 10, 120, 30, parent_,
                                reinterpret_cast<HMENU>(5), kInstance, nullptr);
    ASSERT_NE(edit, nullptr);
    HWND button = CreateWindowExA(0, "Button", "Go", c.style, 10, 50, 60, 24, parent_, reinterpret_cast<HMENU>(6),
                                  kInstance, nullptr);
    ASSERT_NE(button, nullptr);
    heard.clear();
    listening = true;
    SendMessageA(edit, WM_CHAR, 'a', 0);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("bc"));
    SendMessageA(button, BM_CLICK, 0, 0);
    listening = false;
    const std::string update = std::to_string(EN_UPDATE), change = std::to_string(EN_CHANGE);
    const std::vector<std::string> expected = {"command " + update, "command " + change, "command " + update,
                                               "command " + change, "command " + std::to_string(BN_CLICKED)};
    std::vector<std::string> commands;
    for (const std::string& h : heard)
      if (h.rfind("command ", 0) == 0) commands.push_back(h);
    EXPECT_EQ(commands, expected);
    heard.clear();
    listening = true;
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    listening = false;
    EXPECT_EQ(Joined(heard), "colour, edit colour");
    DestroyWindow(edit);
    DestroyWindow(button);
  }
}

// The button's own messages during a click, recorded by a subclass, alongside the parent's.
WNDPROC buttonProc = nullptr;
LRESULT CALLBACK RecordingButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (listening) {
    if (message == BM_SETSTATE) heard.push_back("state " + std::to_string(wParam));
    if (message == BM_SETCHECK) heard.push_back("check " + std::to_string(wParam));
    if (message == WM_CAPTURECHANGED) heard.push_back("capture changed");
  }
  return CallWindowProcA(buttonProc, window, message, wParam, lParam);
}

// A click: the button is pressed through BM_SETSTATE; on release it is released, an
// automatic kind takes its new check, the capture goes, and only then does the parent hear
// BN_CLICKED (each change is drawn by the next paint). Released outside, the capture goes and
// nobody is told.
TEST_F(Changes, ClickSequences) {
  const std::string clicked = "command " + std::to_string(BN_CLICKED);
  struct Case {
    const char* what;
    DWORD style;
    bool outside;  // released outside the button
    const char* down;
    std::string up;
  };
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, false, "state 1", "state 0, capture changed, " + clicked},
      {"check box", BS_AUTOCHECKBOX, false, "state 1", "state 0, check 1, capture changed, " + clicked},
      {"radio button", BS_AUTORADIOBUTTON, false, "state 1", "state 0, check 1, capture changed, " + clicked},
      {"push button, released outside", BS_PUSHBUTTON, true, "state 1", "state 0, capture changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND button = CreateWindowExA(0, "Button", "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style, 10, 10, 80,
                                  24, parent_, reinterpret_cast<HMENU>(1), kInstance, nullptr);
    ASSERT_NE(button, nullptr);
    buttonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingButton)));
    SetFocus(button);
    Drain();
    heard.clear();
    watched = button;
    listening = true;
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Joined(heard), c.down);
    EXPECT_EQ(GetCapture(), button);
    heard.clear();
    SendMessageA(button, WM_LBUTTONUP, 0, c.outside ? MAKELPARAM(200, 5) : MAKELPARAM(5, 5));
    listening = false;
    watched = nullptr;
    EXPECT_EQ(Joined(heard), c.up);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(button);
  }
}

// After WM_PAINT or WM_PRINTCLIENT into a context it is given, a button leaves its font
// selected there; an owner-drawn one has its owner draw with that font and gives the context
// back with the font it had.
HFONT fontInDrawItem = nullptr;
LRESULT CALLBACK DrawItemParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    fontInDrawItem = static_cast<HFONT>(GetCurrentObject(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hDC, OBJ_FONT));
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Changes, ButtonFontAfterPainting) {
  testsupport::TopWindows owners{"VrChangesDrawItemParent", DrawItemParent};
  HWND owner = owners.Make("", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  ASSERT_NE(owner, nullptr);
  LOGFONTA lf{};
  lf.lfHeight = -13;
  lstrcpyA(lf.lfFaceName, "Arial");
  HFONT own = CreateFontIndirectA(&lf);
  lf.lfHeight = -20;
  HFONT before = CreateFontIndirectA(&lf);
  struct Case {
    const char* what;
    DWORD style;
    bool keepsOwnFont;
  };
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, true},  {"default push button", BS_DEFPUSHBUTTON, true},
      {"check box", BS_AUTOCHECKBOX, true},  {"radio button", BS_RADIOBUTTON, true},
      {"group box", BS_GROUPBOX, true},      {"owner-drawn", BS_OWNERDRAW, false},
  };
  for (const Case& c : cases) {
    for (UINT message : {UINT(WM_PAINT), UINT(WM_PRINTCLIENT)}) {
      SCOPED_TRACE(std::string(c.what) + (message == WM_PAINT ? " WM_PAINT" : " WM_PRINTCLIENT"));
      HWND button = CreateWindowExA(0, "Button", "Text", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 100, 30, owner,
                                    reinterpret_cast<HMENU>(1), kInstance, nullptr);
      ASSERT_NE(button, nullptr);
      SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(own), FALSE);
      HDC screen = GetDC(button);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 30);
      ReleaseDC(button, screen);
      HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
      HGDIOBJ original = SelectObject(dc, before);
      fontInDrawItem = nullptr;
      SendMessageA(button, message, reinterpret_cast<WPARAM>(dc), 0);
      EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), c.keepsOwnFont ? own : before);
      if (!c.keepsOwnFont) EXPECT_EQ(fontInDrawItem, own);
      SelectObject(dc, original);
      SelectObject(dc, oldBitmap);
      DeleteObject(bitmap);
      DeleteDC(dc);
      DestroyWindow(button);
    }
  }
  owners.Close();
  DeleteObject(own);
  DeleteObject(before);
}

// The formatting rectangle an edit starts with: its client area less the margins, a pixel
// further in beside a sunken edge (not above and below when there is no room for that),
// one line high for a single-line edit and whole lines high for a multi-line one.
TEST_F(Changes, EditFormattingRectangleOffsets) {
  HWND probe = CreateWindowExA(0, "Edit", "x", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100, parent_, nullptr, kInstance,
                               nullptr);
  SendMessageA(probe, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  SendMessageA(probe, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x\r\ny"));
  const int line = static_cast<short>(HIWORD(SendMessageA(probe, EM_POSFROMCHAR, 3, 0)));
  ASSERT_GT(line, 0);
  DestroyWindow(probe);
  struct Case {
    const char* what;
    DWORD style;
    DWORD exStyle;
    int height;  // of the client area
    int margins;
    RECT expected;  // width of the client area 100
  };
  const Case cases[] = {
      {"single line, no edge", ES_AUTOHSCROLL, 0, 3 * line, 0, {0, 0, 100, line}},
      {"single line, sunken edge", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 3 * line, 0, {1, 1, 99, 1 + line}},
      {"single line, sunken edge and margins", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 3 * line, 3, {4, 1, 96, 1 + line}},
      {"single line, sunken edge, no room", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, line + 1, 0, {1, 0, 99, line}},
      {"single line lower than a line", ES_AUTOHSCROLL, 0, line - 2, 0, {0, 0, 100, line - 2}},
      {"multi-line, no edge", ES_MULTILINE, 0, 3 * line, 0, {0, 0, 100, 3 * line}},
      // A multi-line edit shows whole lines: the height is cut to a whole number of lines, one
      // line at least.
      {"multi-line, sunken edge", ES_MULTILINE, WS_EX_CLIENTEDGE, 3 * line, 2, {3, 1, 97, 1 + 2 * line}},
      {"multi-line, sunken edge, three lines and the edge", ES_MULTILINE, WS_EX_CLIENTEDGE, 3 * line + 2, 0,
       {1, 1, 99, 1 + 3 * line}},
      {"multi-line, two lines and a half", ES_MULTILINE, 0, 2 * line + line / 2, 0, {0, 0, 100, 2 * line}},
      {"multi-line lower than a line", ES_MULTILINE, 0, line - 2, 0, {0, 0, 100, line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND edit = CreateWindowExA(c.exStyle, "Edit", "", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 100, parent_,
                                nullptr, kInstance, nullptr);
    ASSERT_NE(edit, nullptr);
    // The window is sized so that its client area is 100 wide and `height` high.
    RECT frame{0, 0, 100, c.height};
    AdjustWindowRectEx(&frame, WS_CHILD | c.style, FALSE, c.exStyle);
    SetWindowPos(edit, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOMOVE);
    RECT client;
    GetClientRect(edit, &client);
    ASSERT_EQ(client.right, 100);
    ASSERT_EQ(client.bottom, c.height);
    SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(c.margins, c.margins));
    RECT rect{};
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
    // The first character sits at the rectangle's corner.
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("w"));
    LRESULT pos = SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(static_cast<short>(LOWORD(pos)), c.expected.left);
    EXPECT_EQ(static_cast<short>(HIWORD(pos)), c.expected.top);
    DestroyWindow(edit);
  }
}

}  // namespace ctl_changes_test
