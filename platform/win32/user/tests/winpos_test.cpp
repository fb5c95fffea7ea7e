// Window positions, states, z-order, focus and activation: the messages a window gets,
// compared with tables of the sequence Windows sends, and the geometry that results.
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"

namespace winpos_test {

const char* const kClass = "VrPosTestWindow";

struct Seen {
  HWND window;
  UINT message;
  bool operator==(const Seen& other) const { return window == other.window && message == other.message; }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.window << ", 0x" << std::hex << s.message << std::dec << "}";
}
struct Detail {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
std::vector<Detail> details;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({window, message});
  details.push_back({window, message, wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

const Detail* Find(HWND window, UINT message) {
  for (const Detail& d : details) {
    if (d.window == window && d.message == message) return &d;
  }
  return nullptr;
}

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

class WindowPositions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows left by other tests would share activation and broadcasts.
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    ASSERT_TRUE(windows_.registered());
    Clear();
  }
  void TearDown() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    EXPECT_TRUE(windows_.Close());
  }
  static void Clear() {
    seen.clear();
    details.clear();
  }
  HWND Top(DWORD style, int x = 100, int y = 50, int cx = 300, int cy = 200, const char* title = "Top") {
    HWND w = windows_.Make(title, style, x, y, cx, cy);
    EXPECT_NE(w, nullptr);
    return w;
  }
  HWND Child(HWND parent, DWORD style, int x, int y, int cx, int cy, UINT_PTR id = 1) {
    HWND w = windows_.MakeEx(0, "", WS_CHILD | style, x, y, cx, cy, parent, reinterpret_cast<HMENU>(id));
    EXPECT_NE(w, nullptr);
    return w;
  }
  testsupport::TopWindows windows_{kClass, RecordingProc};
};

TEST_F(WindowPositions, CreationSequences) {
  // A hidden overlapped window: limits, non-client creation, size, creation, size and move.
  HWND hidden = Top(WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(seen, (std::vector<Seen>{{hidden, WM_GETMINMAXINFO},
                                     {hidden, WM_NCCREATE},
                                     {hidden, WM_NCCALCSIZE},
                                     {hidden, WM_CREATE},
                                     {hidden, WM_SIZE},
                                     {hidden, WM_MOVE}}));
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // The client area is inside the thick frame and the caption.
  RECT client, window;
  ASSERT_TRUE(GetClientRect(hidden, &client));
  ASSERT_TRUE(GetWindowRect(hidden, &window));
  RECT adjusted = client;
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjusted.right - adjusted.left, window.right - window.left);
  EXPECT_EQ(adjusted.bottom - adjusted.top, window.bottom - window.top);
  EXPECT_EQ(window.left, 100);
  const Detail* size = Find(hidden, WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->wParam, WPARAM(SIZE_RESTORED));
  EXPECT_EQ(LOWORD(size->lParam), client.right);
  EXPECT_EQ(HIWORD(size->lParam), client.bottom);

  // A visible one is shown when creation is over and, being the first, activates the
  // application and takes the focus.
  Clear();
  HWND shown = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  std::vector<Seen> expected{{shown, WM_GETMINMAXINFO}, {shown, WM_NCCREATE},
                             {shown, WM_NCCALCSIZE},    {shown, WM_CREATE},
                             {shown, WM_SIZE},          {shown, WM_MOVE},
                             {shown, WM_SHOWWINDOW},    {shown, WM_WINDOWPOSCHANGING},
                             {hidden, WM_ACTIVATEAPP},  {shown, WM_ACTIVATEAPP},
                             {shown, WM_NCACTIVATE},    {shown, WM_ACTIVATE},
                             {shown, WM_SETFOCUS},      {shown, WM_WINDOWPOSCHANGED}};
  // Activation-app goes to every top-level window in z-order; the new one is on top.
  std::swap(expected[8], expected[9]);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_EQ(GetActiveWindow(), shown);
  EXPECT_EQ(GetFocus(), shown);

  // A child: no limits asked, the parent is told.
  Clear();
  HWND child = Child(shown, WS_VISIBLE, 10, 20, 50, 30, 7);
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_NCCREATE},
                                     {child, WM_NCCALCSIZE},
                                     {child, WM_CREATE},
                                     {child, WM_SIZE},
                                     {child, WM_MOVE},
                                     {shown, WM_PARENTNOTIFY},
                                     {child, WM_SHOWWINDOW},
                                     {child, WM_WINDOWPOSCHANGING},
                                     {child, WM_WINDOWPOSCHANGED}}));
  const Detail* notify = Find(shown, WM_PARENTNOTIFY);
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify->wParam, MAKEWPARAM(WM_CREATE, 7));
  EXPECT_EQ(notify->lParam, reinterpret_cast<LPARAM>(child));
  const Detail* move = Find(child, WM_MOVE);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->lParam, MAKELPARAM(10, 20));
}

TEST_F(WindowPositions, DestroySequence) {
  HWND other = Top(WS_OVERLAPPEDWINDOW);
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Child(top, WS_VISIBLE, 0, 0, 20, 20);
  ASSERT_EQ(GetActiveWindow(), top);
  Clear();
  // The window is hidden, gives up activation (nothing else is visible, so the application
  // is deactivated) and the focus, then WM_DESTROY runs down and WM_NCDESTROY up.
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(seen, (std::vector<Seen>{{top, WM_WINDOWPOSCHANGING},
                                     {top, WM_WINDOWPOSCHANGED},
                                     {top, WM_NCACTIVATE},
                                     {top, WM_ACTIVATE},
                                     {top, WM_ACTIVATEAPP},
                                     {other, WM_ACTIVATEAPP},
                                     {top, WM_KILLFOCUS},
                                     {top, WM_DESTROY},
                                     {child, WM_DESTROY},
                                     {child, WM_NCDESTROY},
                                     {top, WM_NCDESTROY}}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);

  // Destroying a child tells its parent first.
  HWND kid = Child(other, 0, 0, 0, 10, 10, 3);
  Clear();
  DestroyWindow(kid);
  EXPECT_EQ(seen, (std::vector<Seen>{{other, WM_PARENTNOTIFY}, {kid, WM_DESTROY}, {kid, WM_NCDESTROY}}));
}

TEST_F(WindowPositions, SetWindowPosMessagesAndGeometry) {
  HWND top = Top(WS_POPUP, 10, 10, 200, 100);
  HWND child = Child(top, WS_VISIBLE, 5, 5, 40, 40);
  Clear();
  ASSERT_TRUE(SetWindowPos(child, nullptr, 20, 30, 60, 70, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_WINDOWPOSCHANGING},
                                     {child, WM_NCCALCSIZE},
                                     {child, WM_WINDOWPOSCHANGED},
                                     {child, WM_MOVE},
                                     {child, WM_SIZE}}));
  const Detail* size = Find(child, WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->lParam, MAKELPARAM(60, 70));

  // A move alone recalculates nothing and sends no WM_SIZE; a call that changes nothing
  // reports that the client stayed put.
  Clear();
  MoveWindow(child, 25, 30, 60, 70, TRUE);
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}, {child, WM_MOVE}}));
  Clear();
  MoveWindow(child, 25, 30, 60, 70, TRUE);
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}}));

  RECT r;
  GetWindowRect(child, &r);  // a borderless popup: its client origin is its corner
  EXPECT_EQ(r.left, 35);
  EXPECT_EQ(r.top, 40);
  POINT p{1, 2};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 36);
  EXPECT_EQ(p.y, 42);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 1);
  POINT pts[2] = {{0, 0}, {5, 5}};
  int offset = MapWindowPoints(child, top, pts, 2);
  EXPECT_EQ(LOWORD(offset), 25);
  EXPECT_EQ(HIWORD(offset), 30);
  EXPECT_EQ(pts[1].x, 30);
  EXPECT_EQ(pts[1].y, 35);
  EXPECT_EQ(SetWindowPos(GetDesktopWindow(), nullptr, 0, 0, 1, 1, 0), FALSE);
  EXPECT_EQ(SetWindowPos(reinterpret_cast<HWND>(0x7777), nullptr, 0, 0, 1, 1, 0), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowPositions, ShowStatesAndPlacement) {
  HWND top = Top(WS_OVERLAPPEDWINDOW, 40, 30, 300, 200);
  RECT normal;
  GetWindowRect(top, &normal);
  EXPECT_FALSE(ShowWindow(top, SW_SHOWMAXIMIZED));  // was hidden
  EXPECT_TRUE(IsZoomed(top));
  EXPECT_TRUE(IsWindowVisible(top));
  const Detail* size = nullptr;
  for (const Detail& d : details) {
    if (d.window == top && d.message == WM_SIZE) size = &d;
  }
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->wParam, WPARAM(SIZE_MAXIMIZED));
  RECT max;
  GetWindowRect(top, &max);
  int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(max.left, -frame);
  EXPECT_EQ(max.right - max.left, GetSystemMetrics(SM_CXSCREEN) + 2 * frame);

  Clear();
  EXPECT_TRUE(ShowWindow(top, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(top));
  EXPECT_FALSE(IsZoomed(top));
  ASSERT_NE(Find(top, WM_SIZE), nullptr);
  EXPECT_EQ(Find(top, WM_SIZE)->wParam, WPARAM(SIZE_MINIMIZED));
  EXPECT_EQ(GetActiveWindow(), nullptr);  // minimising passes activation on
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(GetWindowPlacement(top, &placement));
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));
  EXPECT_EQ(placement.flags, UINT(WPF_RESTORETOMAXIMIZED));
  EXPECT_EQ(placement.rcNormalPosition.left, normal.left);
  EXPECT_EQ(placement.rcNormalPosition.bottom, normal.bottom);

  // Restoring a window minimised from maximised maximises it; restoring again returns to
  // the normal rectangle.
  ShowWindow(top, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(top));
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(top));
  RECT back;
  GetWindowRect(top, &back);
  EXPECT_EQ(back.left, normal.left);
  EXPECT_EQ(back.right, normal.right);

  // SetWindowPlacement with a new normal rectangle and a hidden state.
  placement.length = sizeof placement;
  placement.flags = 0;
  placement.showCmd = SW_HIDE;
  placement.rcNormalPosition = RECT{5, 6, 205, 156};
  ASSERT_TRUE(SetWindowPlacement(top, &placement));
  EXPECT_FALSE(IsWindowVisible(top));
  GetWindowRect(top, &back);
  EXPECT_EQ(back.left, 5);
  EXPECT_EQ(back.bottom, 156);
  placement.length = 0;
  EXPECT_FALSE(SetWindowPlacement(top, &placement));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(ShowWindow(top, SW_SHOWNA) == FALSE);  // was hidden
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(ShowWindow(top, SW_HIDE));
}

// A window made active while it is an icon (as the display does when its window manager gives
// the icon the focus before it asks for the restore) is told so as a minimised one and takes no
// focus; restored, it is told again as a normal one, and the focus comes back to it.
TEST_F(WindowPositions, AWindowActivatedAsAnIconTakesTheFocusWhenRestored) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200);
  HWND edit = Child(top, WS_VISIBLE, 0, 0, 10, 10);
  SetFocus(edit);
  ShowWindow(top, SW_MINIMIZE);
  ASSERT_EQ(GetActiveWindow(), nullptr);
  ASSERT_EQ(GetFocus(), nullptr);
  Clear();
  SetActiveWindow(top);
  ASSERT_NE(Find(top, WM_ACTIVATE), nullptr);
  EXPECT_EQ(HIWORD(Find(top, WM_ACTIVATE)->wParam), 1) << "told it is minimised";
  EXPECT_EQ(GetFocus(), nullptr);
  Clear();
  ShowWindow(top, SW_RESTORE);
  const Detail* told = Find(top, WM_ACTIVATE);
  ASSERT_NE(told, nullptr) << "told again once restored";
  EXPECT_EQ(told->wParam, MAKEWPARAM(WA_ACTIVE, 0));
  EXPECT_EQ(GetFocus(), top);
  // Restoring a window that the restore itself activates tells it once.
  ShowWindow(top, SW_MINIMIZE);
  Clear();
  ShowWindow(top, SW_RESTORE);
  int activations = 0;
  for (const Detail& d : details) activations += d.window == top && d.message == WM_ACTIVATE;
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowPositions, FocusAndActivation) {
  HWND a = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, "A");
  HWND edit1 = Child(a, WS_VISIBLE, 0, 0, 10, 10, 1);
  HWND edit2 = Child(a, WS_VISIBLE, 20, 0, 10, 10, 2);
  ASSERT_EQ(SetFocus(edit1), a);
  Clear();
  EXPECT_EQ(SetFocus(edit2), edit1);
  EXPECT_EQ(seen, (std::vector<Seen>{{edit1, WM_KILLFOCUS}, {edit2, WM_SETFOCUS}}));
  EXPECT_EQ(details[0].wParam, reinterpret_cast<WPARAM>(edit2));
  EXPECT_EQ(details[1].wParam, reinterpret_cast<WPARAM>(edit1));
  Clear();
  EXPECT_EQ(SetFocus(edit2), edit2);  // no change, no messages
  EXPECT_TRUE(seen.empty());

  HWND b = Top(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, "B");
  ShowWindow(b, SW_SHOWNA);
  EXPECT_EQ(GetActiveWindow(), a);
  Clear();
  // Activation: the window losing it is told first, then the new one (already on top).
  EXPECT_EQ(SetActiveWindow(b), a);
  EXPECT_EQ(seen, (std::vector<Seen>{{a, WM_NCACTIVATE},
                                     {a, WM_ACTIVATE},
                                     {b, WM_NCACTIVATE},
                                     {b, WM_ACTIVATE},
                                     {edit2, WM_KILLFOCUS},
                                     {b, WM_SETFOCUS}}));
  const Detail* deactivate = Find(a, WM_ACTIVATE);
  ASSERT_NE(deactivate, nullptr);
  EXPECT_EQ(LOWORD(deactivate->wParam), WA_INACTIVE);
  EXPECT_EQ(deactivate->lParam, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(LOWORD(Find(b, WM_ACTIVATE)->wParam), WA_ACTIVE);
  EXPECT_EQ(GetTopWindow(nullptr), b);

  // Focus on a child of another top-level window activates that one first, bringing it
  // to the top.
  Clear();
  SetFocus(edit1);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Seen{a, WM_WINDOWPOSCHANGING}));
  EXPECT_EQ(seen[1], (Seen{a, WM_WINDOWPOSCHANGED}));
  EXPECT_EQ(GetFocus(), edit1);
  EXPECT_EQ(SetActiveWindow(edit1), nullptr);  // children are never active
  EXPECT_TRUE(SetForegroundWindow(edit2));
  EXPECT_EQ(GetForegroundWindow(), a);

  // Disabling takes the focus away.
  Clear();
  EXPECT_FALSE(EnableWindow(edit1, FALSE));
  EXPECT_EQ(seen, (std::vector<Seen>{{edit1, WM_CANCELMODE}, {edit1, WM_KILLFOCUS}, {edit1, WM_ENABLE}}));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(edit1));
  EXPECT_TRUE(EnableWindow(edit1, TRUE));
  EXPECT_TRUE(IsWindowEnabled(edit1));
  // Disabling the parent of the focus window leaves the focus where it is (a program that
  // disables its frame while it works keeps the keyboard where the user had it).
  SetFocus(edit2);
  Clear();
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_EQ(GetFocus(), edit2);
  EXPECT_EQ(seen, (std::vector<Seen>{{a, WM_CANCELMODE}, {a, WM_ENABLE}}));
  EXPECT_TRUE(EnableWindow(a, TRUE));
  EXPECT_EQ(GetFocus(), edit2);

  // Capture.
  EXPECT_EQ(SetCapture(edit1), nullptr);
  Clear();
  EXPECT_EQ(SetCapture(edit2), edit1);
  EXPECT_EQ(seen, (std::vector<Seen>{{edit1, WM_CAPTURECHANGED}}));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(edit2);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowPositions, ZOrderAndTree) {
  HWND parent = Top(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, "Parent Window");
  HWND c1 = Child(parent, WS_VISIBLE, 0, 0, 100, 100, 1);
  HWND c2 = Child(parent, WS_VISIBLE, 50, 50, 100, 100, 2);
  HWND c3 = Child(parent, 0, 200, 200, 50, 50, 3);
  HWND grand = Child(c1, WS_VISIBLE, 10, 10, 20, 20, 4);
  // Children are created below their older siblings.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c3, GW_HWNDPREV), c2);
  EXPECT_EQ(GetWindow(c1, GW_HWNDLAST), c3);
  EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), nullptr);

  // Overlap at (60, 60): c1 is on top; after sending c1 to the bottom, c2.
  POINT overlap{60, 60};
  EXPECT_EQ(ChildWindowFromPoint(parent, overlap), c1);
  SetWindowPos(c1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), c2);
  EXPECT_EQ(GetWindow(parent, GW_CHILD) == c2 && GetWindow(c2, GW_HWNDNEXT) == c3, true);
  EXPECT_EQ(ChildWindowFromPoint(parent, overlap), c2);
  SetWindowPos(c1, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // after c2
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);

  // Hidden windows: found by ChildWindowFromPoint unless skipped, never by WindowFromPoint.
  POINT inHidden{210, 210};
  EXPECT_EQ(ChildWindowFromPoint(parent, inHidden), c3);
  EXPECT_EQ(ChildWindowFromPointEx(parent, inHidden, CWP_SKIPINVISIBLE), parent);
  EXPECT_EQ(WindowFromPoint(inHidden), parent);
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{500, 10}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{15, 15}), grand);

  std::vector<HWND> all;
  EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(all, (std::vector<HWND>{c2, c1, grand, c3}));

  EXPECT_EQ(FindWindowA(kClass, "parent window"), parent);  // titles compare without case
  EXPECT_EQ(FindWindowA(nullptr, "Nobody"), nullptr);
  EXPECT_EQ(FindWindowExA(parent, nullptr, kClass, nullptr), c2);
  EXPECT_EQ(GetAncestor(grand, GA_PARENT), c1);
  EXPECT_EQ(GetAncestor(grand, GA_ROOT), parent);
  EXPECT_EQ(GetAncestor(parent, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(parent, grand));
  EXPECT_FALSE(IsChild(c2, grand));

  // Re-parenting, and the refusal of a cycle.
  EXPECT_EQ(SetParent(grand, c2), c1);
  EXPECT_TRUE(IsChild(c2, grand));
  EXPECT_FALSE(IsChild(c1, grand));
  EXPECT_EQ(SetParent(c2, grand), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(IsWindowVisible(c3));
  ShowWindow(parent, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(c2));  // a visible child of a hidden parent
}

// A child brought up over a sibling that covered part of it is drawn again, so the part that
// was covered shows; the order left as it was draws nothing, and SWP_NOREDRAW nothing either.
TEST_F(WindowPositions, RaisingAChildDrawsWhatWasCovered) {
  HWND parent = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300, "Parent Window");
  HWND above = Child(parent, WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100, 1);
  HWND below = Child(parent, WS_VISIBLE | WS_CLIPSIBLINGS, 50, 50, 100, 100, 2);
  UpdateWindow(parent);
  ValidateRect(above, nullptr);
  ValidateRect(below, nullptr);
  RECT update{};
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // already on top
  EXPECT_FALSE(GetUpdateRect(below, &update, FALSE));
  EXPECT_FALSE(GetUpdateRect(above, &update, FALSE));
  SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  EXPECT_FALSE(GetUpdateRect(below, &update, FALSE));
  SetWindowPos(below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), below);
  ASSERT_TRUE(GetUpdateRect(below, &update, FALSE));
  EXPECT_LE(update.left, 0);
  EXPECT_LE(update.top, 0);
  EXPECT_GE(update.right, 50) << "the corner the other window covered";
  EXPECT_GE(update.bottom, 50);
  // Sent back down: the sibling that now stands over it draws the part they share.
  ValidateRect(above, nullptr);
  ValidateRect(below, nullptr);
  SetWindowPos(below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(GetUpdateRect(above, &update, FALSE));
  EXPECT_GE(update.right, 100);
  EXPECT_GE(update.bottom, 100);
}

TEST_F(WindowPositions, TopmostStaysAbove) {
  HWND low = Top(WS_POPUP, 0, 0, 50, 50, "low");
  HWND high = Top(WS_POPUP, 0, 0, 50, 50, "high");
  SetWindowPos(high, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(low, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), high);
  EXPECT_TRUE(GetWindowLongA(high, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(high, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongA(high, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetTopWindow(nullptr), high);
  SetWindowPos(low, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), low);
}

// Owned windows stay above their owner: activating the owner (as a click on it does) or
// raising it takes the windows it owns, directly or through others, up with it.
TEST_F(WindowPositions, RaisingAnOwnerTakesItsOwnedWindowsAlong) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, "owner");
  HWND sheet = windows_.MakeEx(0, "sheet", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100, 80, owner);
  HWND palette = windows_.MakeEx(0, "palette", WS_POPUP | WS_VISIBLE, 40, 40, 50, 50, sheet);
  HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, "other");
  ASSERT_EQ(GetWindow(palette, GW_OWNER), sheet);
  auto order = [&] {
    std::vector<HWND> tops, ours;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) {
      if (top == owner || top == sheet || top == palette || top == other) ours.push_back(top);
    }
    return ours;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{other, palette, sheet, owner}));
  SetActiveWindow(owner);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(order(), (std::vector<HWND>{palette, sheet, owner, other}));
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{other, palette, sheet, owner}));
  // Raising an owned window leaves its owner where it is, its own owned window above it.
  SetWindowPos(sheet, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{palette, sheet, other, owner}));
  SetWindowPos(owner, other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // after another window
  EXPECT_EQ(order(), (std::vector<HWND>{other, palette, sheet, owner}));
}

}  // namespace winpos_test
