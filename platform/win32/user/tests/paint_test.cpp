// Painting: update regions, WM_PAINT's place in the queue, BeginPaint and erasing, the
// RedrawWindow flags, window surfaces and their pixels, scrolling and pictures.
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace paint_test {

const HINSTANCE kInstance = testsupport::TopWindows::Instance();
const char* const kClass = "VrPaintTestWindow";
const char* const kBlackClass = "VrPaintTestBlack";

struct Seen {
  HWND window;
  UINT message;
  bool operator==(const Seen& o) const { return window == o.window && message == o.message; }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.window << ", 0x" << std::hex << s.message << std::dec << "}";
}
std::vector<Seen> seen;
PAINTSTRUCT lastPaint;
bool recordPaintMessages = true;

bool IsPaintMessage(UINT m) { return m == WM_PAINT || m == WM_ERASEBKGND || m == WM_NCPAINT || m >= WM_USER; }

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (recordPaintMessages && IsPaintMessage(message)) seen.push_back({window, message});
  if (message == WM_PAINT) {
    BeginPaint(window, &lastPaint);
    EndPaint(window, &lastPaint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    ASSERT_TRUE(windows_.registered());
    ASSERT_TRUE(blackWindows_.registered());
    recordPaintMessages = true;
  }
  void TearDown() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    Drain();
    EXPECT_TRUE(windows_.Close());
    EXPECT_TRUE(blackWindows_.Close());
  }
  // The two classes: the window colour, and black.
  testsupport::TopWindows windows_{kClass, Proc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)};
  testsupport::TopWindows blackWindows_{kBlackClass, Proc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))};
  // Dispatches everything, paints included, until the queue is empty.
  static void Drain() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  }
  static HWND Shown(DWORD style = WS_POPUP | WS_VISIBLE, const char* cls = kClass) {
    HWND w = CreateWindowExA(0, cls, "Paint", style, 10, 10, 200, 150, nullptr, nullptr, kInstance, nullptr);
    EXPECT_NE(w, nullptr);
    Drain();
    seen.clear();
    return w;
  }
  static HWND Child(HWND parent, int x, int y, int cx, int cy, DWORD style = WS_VISIBLE, const char* cls = kClass) {
    HWND w = CreateWindowExA(0, cls, "", WS_CHILD | style, x, y, cx, cy, parent, nullptr, kInstance, nullptr);
    EXPECT_NE(w, nullptr);
    return w;
  }
};

TEST_F(Paint, ShownWindowPaintsAfterPostedMessagesAndOnce) {
  HWND w = CreateWindowExA(0, kClass, "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr,
                           kInstance, nullptr);
  seen.clear();
  PostMessageA(w, WM_USER + 1, 0, 0);
  MSG msg;
  // Looking without removal leaves the paint where it is.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  EXPECT_EQ(msg.hwnd, w);
  // A WM_PAINT that nobody handles stays.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  // A filter that leaves WM_PAINT out does not see it.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 100, PM_NOREMOVE));
  DispatchMessageA(&msg);
  std::vector<Seen> expected{{w, WM_PAINT}, {w, WM_NCPAINT}, {w, WM_ERASEBKGND}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(lastPaint.fErase);  // the class brush erased it
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(lastPaint.rcPaint.right, client.right);
  EXPECT_EQ(lastPaint.rcPaint.bottom, client.bottom);
  // BeginPaint validated: nothing more to paint.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(Paint, PaintComesBeforeTimersAndNotForHiddenWindows) {
  HWND w = Shown();
  HWND hidden = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, kInstance, nullptr);
  InvalidateRect(hidden, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(hidden, nullptr, FALSE));
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 1;
  vrplat::SetClock(t);
  SetTimer(w, 1, 10, nullptr);
  vrplat::AdvanceClock(100);
  InvalidateRect(w, nullptr, FALSE);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  DispatchMessageA(&msg);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  KillTimer(w, 1);
  vrplat::UseRealClock();
}

TEST_F(Paint, UpdateRegionRectanglesAndValidation) {
  HWND w = Shown();
  RECT a{10, 10, 30, 20}, b{50, 40, 60, 70};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  RECT bounds;
  ASSERT_TRUE(GetUpdateRect(w, &bounds, FALSE));
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.right, 60);
  EXPECT_EQ(bounds.bottom, 70);
  ValidateRect(w, &a);
  ASSERT_TRUE(GetUpdateRect(w, &bounds, FALSE));
  EXPECT_EQ(bounds.left, 50);
  EXPECT_EQ(bounds.top, 40);
  // Parts outside the client area are not kept.
  ValidateRect(w, nullptr);
  RECT outside{-50, -50, -10, -10};
  InvalidateRect(w, &outside, TRUE);
  EXPECT_FALSE(GetUpdateRect(w, &bounds, FALSE));
  // Without erasing there is no WM_ERASEBKGND, and fErase stays clear.
  InvalidateRect(w, &a, FALSE);
  Drain();
  EXPECT_EQ(seen, (std::vector<Seen>{{w, WM_PAINT}}));
  EXPECT_EQ(lastPaint.rcPaint.left, 10);
  EXPECT_EQ(lastPaint.rcPaint.right, 30);
  EXPECT_FALSE(lastPaint.fErase);
  // GetUpdateRect with erase erases at once and leaves the region.
  seen.clear();
  InvalidateRect(w, &a, TRUE);
  EXPECT_TRUE(GetUpdateRect(w, &bounds, TRUE));
  EXPECT_EQ(seen, (std::vector<Seen>{{w, WM_ERASEBKGND}}));
  EXPECT_TRUE(GetUpdateRect(w, &bounds, FALSE));
}

TEST_F(Paint, UpdateWindowSendsAtOnce) {
  HWND w = Shown();
  HWND child = Child(w, 10, 10, 50, 50);
  Drain();
  seen.clear();
  InvalidateRect(w, nullptr, TRUE);  // no WS_CLIPCHILDREN: the child is invalidated too
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
  EXPECT_TRUE(UpdateWindow(w));
  std::vector<Seen> expected{{w, WM_PAINT}, {w, WM_ERASEBKGND}, {child, WM_PAINT}, {child, WM_ERASEBKGND}};
  EXPECT_EQ(seen, expected);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // Nothing to paint: nothing sent.
  seen.clear();
  UpdateWindow(w);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(0x7777)));
}

TEST_F(Paint, RedrawWindowFlags) {
  struct Case {
    const char* name;
    UINT flags;
    std::vector<UINT> sentAtOnce;
    bool paintLeft;
  };
  const Case cases[] = {
      {"invalidate", RDW_INVALIDATE, {}, true},
      {"update now", RDW_INVALIDATE | RDW_UPDATENOW, {WM_PAINT}, false},
      {"erase, update now", RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW, {WM_PAINT, WM_ERASEBKGND}, false},
      {"frame, erase, update now",
       RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW,
       {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND},
       false},
      {"erase now", RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, {WM_ERASEBKGND}, true},
      {"frame, erase now", RDW_INVALIDATE | RDW_FRAME | RDW_ERASENOW, {WM_NCPAINT}, true},
      {"internal paint", RDW_INTERNALPAINT, {}, true},
      {"internal paint now", RDW_INTERNALPAINT | RDW_UPDATENOW, {WM_PAINT}, false},
      {"nothing", RDW_UPDATENOW, {}, false},
  };
  HWND w = Shown(WS_POPUP | WS_BORDER | WS_VISIBLE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    ASSERT_TRUE(RedrawWindow(w, nullptr, nullptr, c.flags));
    std::vector<Seen> expected;
    for (UINT m : c.sentAtOnce) expected.push_back({w, m});
    EXPECT_EQ(seen, expected);
    MSG msg;
    bool left = PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE) != FALSE;
    EXPECT_EQ(left, c.paintLeft);
    Drain();
  }
  // Validation takes back an invalidation, and NOINTERNALPAINT an internal paint.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_INTERNALPAINT);
  RedrawWindow(w, nullptr, nullptr, RDW_VALIDATE | RDW_NOINTERNALPAINT);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // An internal paint alone is done once it is taken from the queue.
  RedrawWindow(w, nullptr, nullptr, RDW_INTERNALPAINT);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Paint, InvalidationReachesChildrenAsStylesSay) {
  struct Case {
    const char* name;
    DWORD parentStyle;
    UINT flags;
    bool childInvalid;
  };
  const Case cases[] = {
      {"default, no clipping", 0, RDW_INVALIDATE, true},
      {"default, clip children", WS_CLIPCHILDREN, RDW_INVALIDATE, false},
      {"all children, clip children", WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
      {"no children, no clipping", 0, RDW_INVALIDATE | RDW_NOCHILDREN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Shown(WS_POPUP | WS_VISIBLE | c.parentStyle);
    HWND child = Child(w, 20, 20, 40, 40);
    HWND away = Child(w, 150, 100, 20, 20);
    Drain();
    RECT part{0, 0, 30, 30};
    RedrawWindow(w, &part, nullptr, c.flags);
    EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE) != FALSE, c.childInvalid);
    RECT r;
    if (c.childInvalid) {
      // Only the part that lies over the child, in the child's coordinates.
      ASSERT_TRUE(GetUpdateRect(child, &r, FALSE));
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.right, 10);
    }
    EXPECT_FALSE(GetUpdateRect(away, nullptr, FALSE));
    DestroyWindow(w);
  }
}

TEST_F(Paint, SurfacesHoldWhatWasPainted) {
  HWND w = Shown(WS_POPUP | WS_VISIBLE);
  HWND child = Child(w, 20, 30, 40, 40, WS_VISIBLE, kBlackClass);
  UpdateWindow(w);
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 25, 35), RGB(0, 0, 0));
  EXPECT_EQ(vrplat::ui::ReadPixel(child, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 61, 71), RGB(255, 255, 255));
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 500, 5), CLR_INVALID);
  EXPECT_EQ(vrplat::ui::ReadPixel(reinterpret_cast<HWND>(0x7777), 0, 0), CLR_INVALID);

  // A window context draws at the window's place in its top-level window's surface.
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), child);
  SetPixel(dc, 3, 4, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 4), RGB(255, 0, 0));
  EXPECT_EQ(ReleaseDC(w, dc), 0);  // not this window's
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 23, 34), RGB(255, 0, 0));

  // A child draws only inside its parent's client area.
  HWND wide = Child(child, 30, 30, 100, 100, WS_VISIBLE);
  UpdateWindow(w);
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 65, 65), RGB(255, 255, 255)) << "drawn outside the parent";
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 55, 65), RGB(255, 255, 255));
  (void)wide;

  // Growing keeps the pixels and invalidates only what is new.
  ValidateRect(w, nullptr);
  dc = GetDC(w);
  SetPixel(dc, 2, 2, RGB(0, 0, 255));
  ReleaseDC(w, dc);
  SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r;
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  RECT kept{0, 0, 200, 150};
  ValidateRect(w, &kept);
  EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));  // the new strips stay invalid
  ValidateRect(w, nullptr);
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 2, 2), RGB(0, 0, 255));
}

TEST_F(Paint, ContextsLeaveTheSurfaceAsItIsAndNewPartsStartCleared) {
  // Small surfaces and large ones (which take pages of their own) alike.
  for (SIZE size : {SIZE{60, 40}, SIZE{400, 300}}) {
    HWND w = Shown();
    SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(w);
    HDC dc = GetDC(w);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(w, dc);
    // Contexts made again do not clear what the window holds.
    for (int i = 0; i < 3; ++i) {
      dc = GetDC(w);
      EXPECT_EQ(GetPixel(dc, size.cx - 1, size.cy - 1), RGB(255, 0, 0)) << size.cx;
      ReleaseDC(w, dc);
    }
    // Shrunk and grown again: what stayed keeps its pixels, what comes back is cleared
    // until it is painted.
    SetWindowPos(w, nullptr, 0, 0, size.cx / 2, size.cy / 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0)) << size.cx;
    EXPECT_EQ(GetPixel(dc, size.cx - 1, size.cy - 1), RGB(0, 0, 0)) << size.cx;
    ReleaseDC(w, dc);
    UpdateWindow(w);
    EXPECT_EQ(vrplat::ui::ReadPixel(w, size.cx - 1, size.cy - 1), RGB(255, 255, 255)) << "painted when asked";
    DestroyWindow(w);
  }
}

TEST_F(Paint, ContextsAreClippedToWhatTheWindowShows) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{-1000, -1000, 1000, 1000};
  HWND clipping = Shown(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child(clipping, 20, 20, 40, 40, WS_VISIBLE, kBlackClass);
  // Children created later lie below the earlier ones.
  HWND upper = Child(clipping, 120, 40, 40, 40, WS_VISIBLE, kBlackClass);
  HWND lower = Child(clipping, 100, 20, 40, 40, WS_VISIBLE | WS_CLIPSIBLINGS, kBlackClass);
  UpdateWindow(clipping);
  ASSERT_EQ(vrplat::ui::ReadPixel(clipping, 25, 25), RGB(0, 0, 0));
  // WS_CLIPCHILDREN: the parent's context leaves the children alone.
  HDC dc = GetDC(clipping);
  FillRect(dc, &all, red);
  ReleaseDC(clipping, dc);
  EXPECT_EQ(vrplat::ui::ReadPixel(clipping, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(vrplat::ui::ReadPixel(clipping, 25, 25), RGB(0, 0, 0));
  // WS_CLIPSIBLINGS: the lower sibling does not draw over the upper one.
  dc = GetDC(lower);
  FillRect(dc, &all, red);
  ReleaseDC(lower, dc);
  EXPECT_EQ(vrplat::ui::ReadPixel(lower, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(vrplat::ui::ReadPixel(upper, 5, 5), RGB(0, 0, 0));
  // A hidden window's context draws nothing.
  ShowWindow(child, SW_HIDE);
  ValidateRect(clipping, nullptr);
  dc = GetDC(child);
  FillRect(dc, &all, red);
  ReleaseDC(child, dc);
  EXPECT_EQ(vrplat::ui::ReadPixel(clipping, 25, 25), RGB(0, 0, 0));
  // BeginPaint draws only into the update region.
  HWND w = Shown(WS_POPUP | WS_VISIBLE, kBlackClass);
  UpdateWindow(w);
  RECT part{10, 10, 20, 20};
  InvalidateRect(w, &part, FALSE);
  PAINTSTRUCT ps;
  dc = BeginPaint(w, &ps);
  FillRect(dc, &all, red);
  EndPaint(w, &ps);
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 25, 15), RGB(0, 0, 0));
  DeleteObject(red);
}

TEST_F(Paint, UpdateRegionsAsRegions) {
  HWND w = Shown();
  HRGN a = CreateRectRgn(10, 10, 20, 20);
  HRGN b = CreateRectRgn(30, 30, 40, 50);
  CombineRgn(a, a, b, RGN_OR);
  EXPECT_TRUE(InvalidateRgn(w, a, FALSE));
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(got, a));
  HRGN first = CreateRectRgn(10, 10, 20, 20);
  EXPECT_TRUE(ValidateRgn(w, first));
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(got, b));
  ValidateRgn(w, nullptr);
  EXPECT_EQ(GetUpdateRgn(w, got, FALSE), NULLREGION);
  EXPECT_EQ(GetUpdateRgn(reinterpret_cast<HWND>(0x7777), got, FALSE), ERROR);
  // A handle that is not a region is refused and changes nothing.
  EXPECT_FALSE(InvalidateRgn(w, reinterpret_cast<HRGN>(GetStockObject(BLACK_BRUSH)), FALSE));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  for (HRGN r : {a, b, got, first}) DeleteObject(r);
}

TEST_F(Paint, HidingAndMovingChildrenInvalidateTheParent) {
  HWND w = Shown(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child(w, 20, 20, 40, 40);
  Drain();
  ShowWindow(child, SW_HIDE);
  RECT r;
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom, 60);
  Drain();
  ShowWindow(child, SW_SHOW);
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  Drain();
  MoveWindow(child, 100, 20, 40, 40, TRUE);
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.right, 60);
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
}

TEST_F(Paint, ScrollWindowMovesPixelsAndInvalidatesTheRest) {
  HWND w = Shown(WS_POPUP | WS_VISIBLE);
  UpdateWindow(w);
  HDC dc = GetDC(w);
  SetPixel(dc, 10, 10, RGB(0, 128, 0));
  ReleaseDC(w, dc);
  RECT uncovered;
  int kind = ScrollWindowEx(w, 15, 5, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE);
  EXPECT_EQ(kind, COMPLEXREGION);  // an L shape
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 25, 15, false), RGB(0, 128, 0));
  EXPECT_EQ(uncovered.left, 0);
  EXPECT_EQ(uncovered.top, 0);
  EXPECT_EQ(uncovered.right, 200);
  Drain();
  // Only a vertical strip: a simple region; children move along with SW_SCROLLCHILDREN.
  HWND child = Child(w, 50, 50, 10, 10);
  Drain();
  kind = ScrollWindowEx(w, -20, 0, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE | SW_SCROLLCHILDREN);
  EXPECT_EQ(kind, SIMPLEREGION);
  EXPECT_EQ(uncovered.left, 180);
  RECT cr;
  GetWindowRect(child, &cr);
  EXPECT_EQ(cr.left, 10 + 30);
  // A pending update region moves with the pixels.
  Drain();
  RECT spot{100, 100, 110, 110};
  InvalidateRect(w, &spot, FALSE);
  ScrollWindowEx(w, 0, -50, nullptr, nullptr, nullptr, nullptr, 0);
  RECT r;
  ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
  EXPECT_EQ(r.top, 50);
}

// Every pixel of a scrolled part lands where the scroll puts it, whichever way the part
// moves, its source and target overlapping: each pixel of a pattern in which no two are alike
// is found again at its place moved.
TEST_F(Paint, ScrollWindowMovesOverlappingPixelsInEveryDirection) {
  HWND w = Shown(WS_POPUP | WS_VISIBLE);
  UpdateWindow(w);
  const RECT part{20, 10, 120, 70};
  auto colour = [](int x, int y) { return RGB(x, y, (x * 7 + y * 3) & 0xFF); };
  struct Move {
    int dx, dy;
  } moves[] = {{0, -7}, {0, 7}, {5, 0}, {-5, 0}, {3, -4}, {-3, 4}, {4, 6}, {-6, -2}};
  for (const Move& m : moves) {
    HDC dc = GetDC(w);
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x) SetPixel(dc, x, y, colour(x, y));
    ReleaseDC(w, dc);
    ScrollWindowEx(w, m.dx, m.dy, &part, &part, nullptr, nullptr, 0);
    int wrong = 0;
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x) {
        const int fromX = x - m.dx, fromY = y - m.dy;
        if (fromX < part.left || fromX >= part.right || fromY < part.top || fromY >= part.bottom) continue;
        wrong += vrplat::ui::ReadPixel(w, x, y, false) != colour(fromX, fromY) ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0) << "moved by " << m.dx << ", " << m.dy;
    Drain();
  }
}

TEST_F(Paint, PictureOfACaptionedWindowWithAChild) {
  HWND w = CreateWindowExA(0, kClass, "Picture", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 240, 160, nullptr, nullptr,
                           kInstance, nullptr);
  ASSERT_NE(w, nullptr);
  HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, kBlackClass, "", WS_CHILD | WS_VISIBLE, 20, 20, 80, 50, w, nullptr,
                               kInstance, nullptr);
  ASSERT_NE(child, nullptr);
  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(home, nullptr);
  std::filesystem::create_directories(home);  // it may not exist yet
  std::string path = std::string(home) + "/../window_picture.png";
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(w, path.c_str()));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_GT(info.st_size, 100);
  // The active caption starts in the caption colour, inside the 4-pixel frame.
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 4, 6, true), GetSysColor(COLOR_ACTIVECAPTION));
  // The frame's outer edge: light at the top left, dark at the bottom right.
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 0, 0, true), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(vrplat::ui::ReadPixel(w, 239, 159, true), GetSysColor(COLOR_3DDKSHADOW));
  // The child's sunken client edge and its black client area.
  EXPECT_EQ(vrplat::ui::ReadPixel(child, 0, 0, true), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(vrplat::ui::ReadPixel(child, 0, 0), RGB(0, 0, 0));
  EXPECT_FALSE(vrplat::ui::CaptureWindowPng(reinterpret_cast<HWND>(0x7777), path.c_str()));
  EXPECT_FALSE(vrplat::ui::CaptureWindowPng(w, "/nonexistent-folder/x.png"));
  // The screen with the window on it.
  std::string screen = std::string(home) + "/../screen_picture.png";
  EXPECT_TRUE(vrplat::ui::CaptureWindowPng(GetDesktopWindow(), screen.c_str()));
}

}  // namespace paint_test
