// The multiple-document interface: children of the MDI client, their activation order and
// messages, WM_MDINEXT, maximising and restoring, destroying the active child, the window
// menu, the system keys and the arrangement of children.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace mdi_test {

const HINSTANCE kInstance = testsupport::TopWindows::Instance();
const char* const kFrameClass = "VrMdiTestFrame";
const char* const kChildClass = "VrMdiTestChild";
constexpr UINT kFirstChild = 500;

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Seen& o) const {
    return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.window << ", 0x" << std::hex << s.message << ", " << s.wParam << ", " << s.lParam << std::dec
             << "}";
}
std::vector<Seen> seen;
HWND client = nullptr;

bool Recorded(UINT m) {
  return m == WM_MDIACTIVATE || m == WM_NCACTIVATE || m == WM_CHILDACTIVATE || m == WM_SETFOCUS || m == WM_KILLFOCUS ||
         m == WM_DESTROY || m == WM_MOUSEACTIVATE || m == WM_LBUTTONDOWN;
}

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) {
    seen.push_back({frame, message, wParam, lParam});
    return 7;
  }
  return DefFrameProcA(frame, client, message, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Recorded(message)) seen.push_back({child, message, wParam, lParam});
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
    // Seen, not carried out (a menu would be tracked).
    seen.push_back({child, message, wParam, lParam});
    return 0;
  }
  return DefMDIChildProcA(child, message, wParam, lParam);
}

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

class Mdi : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    bar_ = CreateMenu();
    windowMenu_ = CreatePopupMenu();
    AppendMenuA(windowMenu_, MF_STRING, 40, "&Cascade");
    AppendMenuA(bar_, MF_STRING, 30, "&File");
    AppendMenuA(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu_), "&Window");
    frame_ = frames_.MakeEx(0, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, bar_);
    CLIENTCREATESTRUCT ccs{windowMenu_, kFirstChild};
    client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600,
                             400, frame_, reinterpret_cast<HMENU>(1), kInstance, &ccs);
    ASSERT_NE(client, nullptr);
    SetFocus(frame_);
    Pump();
    seen.clear();
  }
  void TearDown() override {
    frames_.Close();
    client = nullptr;
    children_.Close();
  }
  // The frame's class, and the document windows' class (made through the client).
  testsupport::TopWindows frames_{kFrameClass, FrameProc};
  testsupport::TopWindows children_{kChildClass, ChildProc};
  HWND Child(const char* title) {
    MDICREATESTRUCTA mcs{kChildClass,   title, kInstance, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, 0,     0};
    HWND child = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    Pump();
    return child;
  }
  HWND Active(BOOL* maximized = nullptr) {
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
  }
  std::vector<std::string> WindowList() {
    std::vector<std::string> out;
    int n = GetMenuItemCount(windowMenu_);
    for (int i = 0; i < n; ++i) {
      char text[64] = {};
      GetMenuStringA(windowMenu_, i, text, sizeof text, MF_BYPOSITION);
      UINT state = GetMenuState(windowMenu_, i, MF_BYPOSITION);
      if (state & MF_SEPARATOR) {
        out.push_back("-");
      } else {
        out.push_back(std::string(text) + ((state & MF_CHECKED) ? " *" : ""));
      }
    }
    return out;
  }
  HWND frame_ = nullptr;
  HMENU bar_ = nullptr;
  HMENU windowMenu_ = nullptr;
};

WPARAM W(HWND h) { return reinterpret_cast<WPARAM>(h); }
LPARAM L(HWND h) { return reinterpret_cast<LPARAM>(h); }

TEST_F(Mdi, ThreeChildrenActivateInOrder) {
  HWND a = Child("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetWindowLongA(a, GWL_ID), LONG(kFirstChild));
  EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
  HWND b = Child("B");
  seen.clear();
  HWND c = Child("C");
  EXPECT_EQ(Active(), c);
  EXPECT_EQ(GetWindowLongA(c, GWL_ID), LONG(kFirstChild + 2));
  // The new child is told first, then the old one gives up, then the new one takes over.
  const std::vector<Seen> expected = {
      {c, WM_CHILDACTIVATE, 0, 0}, {b, WM_NCACTIVATE, FALSE, 0},    {b, WM_MDIACTIVATE, W(b), L(c)},
      {c, WM_NCACTIVATE, TRUE, 0}, {c, WM_MDIACTIVATE, W(b), L(c)}, {b, WM_KILLFOCUS, W(c), 0},
      {c, WM_SETFOCUS, W(b), 0},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetFocus(), c);
  const std::vector<std::string> list = {"&Cascade", "-", "&1 A", "&2 B", "&3 C *"};
  EXPECT_EQ(WindowList(), list);
  // Top of the z-order first: C, B, A.
  EXPECT_EQ(GetWindow(client, GW_CHILD), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);

  // WM_MDIACTIVATE of the client, and the window menu's command through DefFrameProcA.
  SendMessageA(client, WM_MDIACTIVATE, W(a), 0);
  EXPECT_EQ(Active(), a);
  SendMessageA(frame_, WM_COMMAND, kFirstChild + 1, 0);
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(WindowList().back(), "&3 C");
  EXPECT_EQ(WindowList()[3], "&2 B *");
}

TEST_F(Mdi, NextAndPreviousWalkTheZOrder) {
  HWND a = Child("A"), b = Child("B"), c = Child("C");
  // Next: the window below comes up and the current one goes to the bottom.
  SendMessageA(client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), b);
  SendMessageA(client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), a);
  SendMessageA(client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), c);
  // Previous: the bottom window comes up.
  SendMessageA(client, WM_MDINEXT, 0, 1);
  EXPECT_EQ(Active(), a);
  SendMessageA(client, WM_MDINEXT, 0, 1);
  EXPECT_EQ(Active(), b);
  // The keys: Ctrl+F6 is next, Ctrl+F4 closes the active child.
  vrplat::ui::Key(VK_CONTROL, true);
  Pump();
  MSG msg{b, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_TRUE(TranslateMDISysAccel(client, &msg));
  HWND afterNext = Active();
  EXPECT_NE(afterNext, b);
  msg.wParam = VK_F4;
  EXPECT_TRUE(TranslateMDISysAccel(client, &msg));
  Pump();
  EXPECT_FALSE(IsWindow(afterNext));
  msg.wParam = 'A';
  EXPECT_FALSE(TranslateMDISysAccel(client, &msg));
  vrplat::ui::Key(VK_CONTROL, false);
  Pump();
  msg.wParam = VK_F6;
  EXPECT_FALSE(TranslateMDISysAccel(client, &msg)) << "without Ctrl";
}

TEST_F(Mdi, MaximiseAndRestore) {
  HWND a = Child("A");
  HWND b = Child("B");
  int items = GetMenuItemCount(bar_);
  SendMessageA(client, WM_MDIMAXIMIZE, W(b), 0);
  BOOL maximized = FALSE;
  EXPECT_EQ(Active(&maximized), b);
  EXPECT_TRUE(maximized);
  EXPECT_TRUE(IsZoomed(b));
  // The child fills the client area with its frame just outside.
  RECT area, inClient;
  GetClientRect(client, &area);
  GetClientRect(b, &inClient);
  EXPECT_EQ(inClient.right, area.right);
  EXPECT_EQ(inClient.bottom, area.bottom);
  // Its system menu and buttons are on the frame's bar.
  ASSERT_EQ(GetMenuItemCount(bar_), items + 4);
  EXPECT_EQ(GetSubMenu(bar_, 0), GetSystemMenu(b, FALSE));
  EXPECT_EQ(GetMenuItemID(bar_, items + 3), UINT(SC_CLOSE));
  EXPECT_TRUE(GetMenuState(bar_, items + 1, MF_BYPOSITION) & MF_RIGHTJUSTIFY);
  // Activating another child passes the maximised state on.
  SendMessageA(client, WM_MDIACTIVATE, W(a), 0);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_FALSE(IsZoomed(b));
  EXPECT_EQ(GetSubMenu(bar_, 0), GetSystemMenu(a, FALSE));
  EXPECT_EQ(GetMenuItemCount(bar_), items + 4);
  // The restore button's command reaches the child through DefFrameProcA.
  SendMessageA(frame_, WM_COMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(a));
  EXPECT_EQ(GetMenuItemCount(bar_), items);
  EXPECT_EQ(GetMenuItemID(bar_, 0), 30u);
  SendMessageA(client, WM_MDIMAXIMIZE, W(a), 0);
  SendMessageA(client, WM_MDIRESTORE, W(a), 0);
  Active(&maximized);
  EXPECT_FALSE(maximized);
  EXPECT_EQ(GetMenuItemCount(bar_), items);
}

TEST_F(Mdi, DestroyingTheActiveChildActivatesTheNext) {
  HWND a = Child("A"), b = Child("B"), c = Child("C");
  seen.clear();
  SendMessageA(client, WM_MDIDESTROY, W(c), 0);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(Active(), b);
  const std::vector<Seen> expected = {
      {b, WM_CHILDACTIVATE, 0, 0}, {c, WM_NCACTIVATE, FALSE, 0},    {c, WM_MDIACTIVATE, W(c), L(b)},
      {b, WM_NCACTIVATE, TRUE, 0}, {b, WM_MDIACTIVATE, W(c), L(b)}, {c, WM_KILLFOCUS, W(b), 0},
      {b, WM_SETFOCUS, W(c), 0},   {c, WM_DESTROY, 0, 0},
  };
  EXPECT_EQ(seen, expected);
  // A middle child goes: the last one takes its id and its place in the list.
  HWND d = Child("D");
  EXPECT_EQ(GetWindowLongA(d, GWL_ID), LONG(kFirstChild + 2));
  SendMessageA(client, WM_MDIDESTROY, W(a), 0);
  EXPECT_EQ(GetWindowLongA(d, GWL_ID), LONG(kFirstChild));
  const std::vector<std::string> list = {"&Cascade", "-", "&1 D *", "&2 B"};
  EXPECT_EQ(WindowList(), list);
  // WM_CLOSE on a child goes through WM_MDIDESTROY; the last one leaves none active.
  SendMessageA(d, WM_CLOSE, 0, 0);
  EXPECT_EQ(Active(), b);
  seen.clear();
  SendMessageA(b, WM_CLOSE, 0, 0);
  EXPECT_EQ(Active(), nullptr);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1], (Seen{b, WM_MDIACTIVATE, W(b), 0}));
  const std::vector<std::string> empty = {"&Cascade"};
  EXPECT_EQ(WindowList(), empty);
  EXPECT_EQ(SendMessageA(client, WM_MDIDESTROY, W(b), 0), 0) << "a dead child is ignored";
}

TEST_F(Mdi, SetMenuMovesTheWindowList) {
  Child("A");
  HMENU other = CreateMenu();
  HMENU otherWindow = CreatePopupMenu();
  AppendMenuA(other, MF_POPUP, reinterpret_cast<UINT_PTR>(otherWindow), "&Windows");
  HMENU old = reinterpret_cast<HMENU>(
      SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(other), reinterpret_cast<LPARAM>(otherWindow)));
  EXPECT_EQ(old, bar_);
  EXPECT_EQ(GetMenu(frame_), other);
  EXPECT_EQ(GetMenuItemCount(windowMenu_), 1) << "the list left the old window menu";
  ASSERT_EQ(GetMenuItemCount(otherWindow), 2);
  EXPECT_EQ(GetMenuItemID(otherWindow, 1), kFirstChild);
  EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageA(client, WM_MDIREFRESHMENU, 0, 0)), other);
  SetMenu(frame_, bar_);
  DestroyMenu(other);
}

TEST_F(Mdi, TileAndCascade) {
  HWND a = Child("A"), b = Child("B");
  RECT area;
  GetClientRect(client, &area);
  EXPECT_EQ(SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0), 2);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_EQ(ra.top, rb.top) << "side by side";
  EXPECT_EQ((ra.right - ra.left) + (rb.right - rb.left), area.right);
  EXPECT_EQ(ra.bottom - ra.top, area.bottom);
  EXPECT_EQ(SendMessageA(client, WM_MDITILE, MDITILE_HORIZONTAL, 0), 2);
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_EQ(ra.left, rb.left) << "one above the other";
  EXPECT_EQ(ra.right - ra.left, area.right);
  EXPECT_EQ(SendMessageA(client, WM_MDICASCADE, 0, 0), 2);
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(std::abs(rb.left - ra.left), step);
  EXPECT_EQ(std::abs(rb.top - ra.top), step);
  EXPECT_EQ(Active(), b) << "arranging keeps the active child";
  EXPECT_EQ(GetWindow(client, GW_CHILD), b) << "the active child ends on top";
  EXPECT_EQ(TileWindows(client, 0, nullptr, 0, nullptr), 2);
  ShowWindow(a, SW_MINIMIZE);
  EXPECT_GT(ArrangeIconicWindows(client), 0u);
  RECT icon;
  GetWindowRect(a, &icon);
  POINT bottom{0, area.bottom};
  ClientToScreen(client, &bottom);
  EXPECT_EQ(icon.bottom, bottom.y) << "icons line the bottom of the client";
}

}  // namespace mdi_test

namespace mdi_test {

// A client made as frameworks make it, with both scroll styles: the bars show only while a
// child lies outside the client's area, span the client and the children, and scroll them.
TEST_F(Mdi, ScrollBarsShowOnlyWhileAChildLiesOutside) {
  DestroyWindow(client);
  CLIENTCREATESTRUCT ccs{windowMenu_, kFirstChild};
  client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
                           WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 600, 400, frame_,
                           reinterpret_cast<HMENU>(1), kInstance, &ccs);
  ASSERT_NE(client, nullptr);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  auto bars = [&] {
    Pump();
    LONG style = GetWindowLongA(client, GWL_STYLE);
    return std::string((style & WS_HSCROLL) ? "H" : "") + ((style & WS_VSCROLL) ? "V" : "");
  };
  auto clientSize = [&] {
    RECT r;
    GetClientRect(client, &r);
    return SIZE{r.right, r.bottom};
  };
  EXPECT_EQ(bars(), "") << "without children";
  EXPECT_EQ(clientSize().cx, 596);  // the window less its client edges
  EXPECT_EQ(clientSize().cy, 396);

  HWND a = Child("A");
  RECT r;
  GetWindowRect(a, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  EXPECT_EQ(bars(), "") << "a child inside";
  EXPECT_EQ(clientSize().cx, 596);

  struct Case {
    int x, y;
    const char* bars;
  } cases[] = {
      {596 - width, 396 - height, ""},                 // flush with the bottom right corner
      {500, 10, "H"},                                  // past the right edge
      {10, 300, "V"},                                  // past the bottom edge
      {-30, -20, "HV"},                                // above and left of the client
      {596 - cx - width, 396 - height + 1, "V"},       // a pixel low, with room beside the bar
      {596 - cx - width + 1, 396 - height + 1, "HV"},  // the vertical bar takes what it needed
  };
  for (const Case& c : cases) {
    SetWindowPos(a, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(bars(), c.bars) << c.x << "," << c.y;
  }

  // Past the right edge: the range spans the client (position 0) and the child.
  SetWindowPos(a, nullptr, 500, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(bars(), "H");
  EXPECT_EQ(clientSize().cy, 396 - cy);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 500 + width - 1);
  EXPECT_EQ(si.nPage, 596u);
  EXPECT_EQ(si.nPos, 0);

  // Painted as a bar: arrow buttons in the face colour at both ends and a checked shaft.
  RECT client_;
  GetWindowRect(client, &client_);
  const int barTop = 2 + 396 - cy;  // window coordinates, inside the client edge
  EXPECT_EQ(vrplat::ui::ReadPixel(client, 2 + 3, barTop + 3, true), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(vrplat::ui::ReadPixel(client, 2 + 596 - 4, barTop + 3, true), GetSysColor(COLOR_3DFACE));
  COLORREF shaft1 = vrplat::ui::ReadPixel(client, 2 + 596 - cy - 3, barTop + cy / 2, true);
  COLORREF shaft2 = vrplat::ui::ReadPixel(client, 2 + 596 - cy - 4, barTop + cy / 2, true);
  EXPECT_NE(shaft1, shaft2) << "the shaft is checked";

  // A click on the right arrow scrolls the children left; at the end the range is worked
  // out again around the client's place.
  int arrowX = client_.left + 2 + 596 - cy / 2, arrowY = client_.top + barTop + cy / 2;
  vrplat::ui::MouseButton(arrowX, arrowY, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(arrowX, arrowY, vrplat::ui::kLeftButton, false);
  Pump();
  RECT moved;
  GetWindowRect(a, &moved);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&moved), 2);
  EXPECT_LT(moved.left, 500);
  ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, moved.right - 1);
  EXPECT_EQ(si.nPos, 0);
  // To the far end: the child comes wholly into view and the bar goes.
  SendMessageA(client, WM_HSCROLL, SB_BOTTOM, 0);
  SendMessageA(client, WM_HSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(bars(), "");
  GetWindowRect(a, &moved);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&moved), 2);
  EXPECT_EQ(moved.right, 596);

  // A maximised child covers the client: no bars, even with another child outside.
  SetWindowPos(a, nullptr, 700, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(bars(), "HV");
  HWND b = Child("B");
  ShowWindow(b, SW_MAXIMIZE);
  EXPECT_EQ(bars(), "");
  ShowWindow(b, SW_RESTORE);
  EXPECT_EQ(bars(), "HV");
  // The child outside goes: so do the bars.
  SendMessageA(client, WM_MDIDESTROY, W(a), 0);
  EXPECT_EQ(bars(), "");
}

}  // namespace mdi_test

namespace mdi_test {

// A press in a document window behind the active one, the frame being active: the document is
// asked (WM_MOUSEACTIVATE, its default activating it), comes to the top and is activated before
// the press arrives; a press in a control of the document behind does the same through the
// control's WM_MOUSEACTIVATE default. A press in the active document asks nothing.
TEST_F(Mdi, APressActivatesTheDocumentBehindBeforeItArrives) {
  HWND a = Child("A");
  HWND b = Child("B");
  ASSERT_EQ(Active(), b);
  ASSERT_EQ(GetActiveWindow(), frame_);
  MoveWindow(a, 0, 0, 200, 150, TRUE);
  MoveWindow(b, 100, 100, 200, 150, TRUE);
  Pump();
  POINT p{5, 5};
  ClientToScreen(a, &p);
  seen.clear();
  vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, false);
  Pump();
  const std::vector<Seen> expected = {
      {a, WM_MOUSEACTIVATE, W(frame_), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
      {a, WM_CHILDACTIVATE, 0, 0},
      {b, WM_NCACTIVATE, FALSE, 0},
      {b, WM_MDIACTIVATE, W(b), L(a)},
      {a, WM_NCACTIVATE, TRUE, 0},
      {a, WM_MDIACTIVATE, W(b), L(a)},
      {b, WM_KILLFOCUS, W(a), 0},
      {a, WM_SETFOCUS, W(b), 0},
      {a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetWindow(client, GW_CHILD), a) << "on top";
  EXPECT_EQ(GetFocus(), a);
  // Again in the active document: no question.
  seen.clear();
  vrplat::ui::MouseButton(p.x + 4, p.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(p.x + 4, p.y, vrplat::ui::kLeftButton, false);
  Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, UINT(WM_LBUTTONDOWN));
  // A control of B, now behind: B is activated through the control's question.
  HWND control = CreateWindowExA(0, kChildClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 30, 20, b, nullptr, kInstance, nullptr);
  ASSERT_NE(control, nullptr);
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT rc;
  GetWindowRect(control, &rc);
  seen.clear();
  vrplat::ui::MouseButton(rc.left + 3, rc.top + 3, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(rc.left + 3, rc.top + 3, vrplat::ui::kLeftButton, false);
  Pump();
  EXPECT_EQ(Active(), b);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (Seen{control, WM_MOUSEACTIVATE, W(frame_), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)}));
  EXPECT_EQ(seen.back(), (Seen{control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3)}));
  DestroyWindow(control);
}

TEST_F(Mdi, WheelGoesUpFromTheFocusToTheFrame) {
  // A control in a document window that does not scroll by the wheel passes it to the
  // document, which passes it to the MDI client, which passes it to the frame.
  HWND child = Child("doc");
  HWND control =
      CreateWindowExA(0, "STATIC", "text", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, child, nullptr, kInstance, nullptr);
  ASSERT_NE(control, nullptr);
  seen.clear();
  const WPARAM wheel = MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA));
  EXPECT_EQ(SendMessageA(control, WM_MOUSEWHEEL, wheel, MAKELPARAM(10, 20)), 7) << "the frame's answer";
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (Seen{frame_, WM_MOUSEWHEEL, wheel, MAKELPARAM(10, 20)}));
  // A top-level window without a handler keeps it: nothing goes further.
  HWND popup =
      CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, frame_, nullptr, kInstance, nullptr);
  seen.clear();
  EXPECT_EQ(SendMessageA(popup, WM_MOUSEWHEEL, wheel, 0), 0);
  EXPECT_TRUE(seen.empty()) << "an owned pop-up is not a child of its owner";
  DestroyWindow(popup);
}

}  // namespace mdi_test

namespace mdi_test {

// A minimised document comes back by each of its routes: the icon's restore and maximise
// buttons, a double click on the icon, and its entry in the window list.
TEST_F(Mdi, AMinimisedChildComesBackByEachRoute) {
  HWND a = Child("A");
  Child("B");
  RECT before;
  GetWindowRect(a, &before);
  auto minimise = [&] {
    SendMessageA(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    ASSERT_TRUE(IsIconic(a));
  };
  // A point of the icon's caption, from its right end (the close, maximise and restore buttons
  // lie there, each SM_CXSIZE - 2 wide and 2 apart from the close button).
  auto fromRight = [&](int button) {
    RECT icon;
    GetWindowRect(a, &icon);
    const int bw = GetSystemMetrics(SM_CXSIZE) - 2;
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int right = icon.right - frame - 2 - (button > 0 ? bw + 2 : 0) - (button > 1 ? bw : 0);
    return POINT{right - bw / 2, icon.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
  };
  auto click = [&](POINT p) {
    vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, true);
    vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, false);
    Pump();
  };
  struct Route {
    const char* name;
    std::function<void()> take;
    bool zoomed;
  };
  const std::vector<Route> routes = {
      {"restore button", [&] { click(fromRight(2)); }, false},
      {"maximise button", [&] { click(fromRight(1)); }, true},
      {"double click", [&] {
         POINT p = fromRight(0);
         RECT icon;
         GetWindowRect(a, &icon);
         p.x = icon.left + (icon.right - icon.left) / 3;
         click(p);
         click(p);
       }, false},
      {"window list", [&] { SendMessageA(frame_, WM_COMMAND, kFirstChild, 0); Pump(); }, false},
  };
  for (const Route& route : routes) {
    minimise();
    if (HasFatalFailure()) return;
    route.take();
    EXPECT_FALSE(IsIconic(a)) << route.name;
    EXPECT_EQ(route.zoomed, bool(IsZoomed(a))) << route.name;
    EXPECT_EQ(Active(), a) << route.name;
    if (!route.zoomed) {
      RECT after;
      GetWindowRect(a, &after);
      EXPECT_EQ(before.right - before.left, after.right - after.left) << route.name << ": its size back";
    }
    if (IsZoomed(a)) SendMessageA(client, WM_MDIRESTORE, W(a), 0);
    Pump();
  }
}

}  // namespace mdi_test

namespace mdi_test {

// Alt+'-' typed in a control of a document window asks that document window for its system
// menu; Alt with a letter still goes to the frame's bar.
TEST_F(Mdi, AltMinusInAControlAsksItsDocumentWindowForTheSystemMenu) {
  HWND a = Child("A");
  HWND control = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 20, a, nullptr, kInstance, nullptr);
  ASSERT_NE(control, nullptr);
  seen.clear();
  SendMessageA(control, WM_SYSCHAR, '-', LPARAM(1) << 29);
  const std::vector<Seen> expected = {{a, WM_SYSCOMMAND, SC_KEYMENU, '-'}};
  EXPECT_EQ(seen, expected);
  DestroyWindow(control);
}

}  // namespace mdi_test
