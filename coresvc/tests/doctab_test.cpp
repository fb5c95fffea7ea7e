// The document tab bar in a host window that forwards its messages as the desktop's bar window
// does, over the test desktop's MDI client, and the application bar's entries.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/doctab.h"
#include "deskfixture.h"
#include "doctabint.h"
#include "win32/testhooks.h"

namespace doctab_test {

using namespace coresvc::appbar;

// Runs the one current document tab bar inside a plain host window and checks its layout, hit
// testing, titles, drop target and notices. The host passes its messages on to the bar's free
// functions, and the tests also call these directly and then look into the bar's strip. SetUp
// makes the host first and then the bar in it; destroying the host destroys the bar through
// WM_DESTROY. The bar is shared state, so it must be gone before the next test makes its own.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts keep the sign, since a captured mouse can be left of or above the window: a low word
  // of 0xFFFF becomes -1 and not 65535.
  int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY: DestroyDocTab(); return 0;
    case WM_SIZE: SizeDocTab(static_cast<UINT>(wParam), LOWORD(lParam)); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint pair marks the window as painted, or WM_PAINT would keep coming. The bar
      // is then drawn through GetDC, whose clip is not limited to the area that needed painting.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      HDC dc = GetDC(window);
      DrawBarDocTab(dc);
      ReleaseDC(window, dc);
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_TIMER: TimerDocTab(); return 0;
    case WM_MOUSEMOVE:
      ToolTipMsgToDocTab(window, message, wParam, lParam);
      MouseMoveDocTab(x, y);
      return 0;
    case WM_LBUTTONDOWN:
      ToolTipMsgToDocTab(window, message, wParam, lParam);
      LButtonDownDocTab(x, y);
      return 0;
    case WM_LBUTTONUP:
      ToolTipMsgToDocTab(window, message, wParam, lParam);
      LButtonUpDocTab(x, y);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class DocTabTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    ShowWindow(desk->window(), SW_SHOWNA);  // painting keeps tabs of visible windows only
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DocTabTestHost";
    // From the second test in a process on, the class exists and this call fails. The result is
    // not checked, because the first registration still serves.
    RegisterClassA(&wc);
    // A popup without a border, so the client area is the full 600 by 24. The width tests count on
    // the 600, the application bar test on the 24.
    host = CreateWindowExA(0, "DocTabTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 24, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(CreateDocTab(GetModuleHandleA(nullptr), desk->mdiClient(), host, nullptr));
    bar = CurrentDocTabBar();
    ASSERT_NE(nullptr, bar);
    units = GetDialogBaseUnits();
  }
  void TearDown() override {
    // Sends WM_DESTROY to HostProc, which destroys the bar, so the pointer in bar is dead from
    // here on. This comes before the base class takes away the desktop whose MDI client the bar
    // was given.
    DestroyWindow(host);
    EXPECT_EQ(nullptr, CurrentDocTabBar());
    DeskTest::TearDown();
  }
  // The base units of the dialog font, with a floor of 4 across and 8 down.
  int BaseX() const { return LOWORD(units) < 4 ? 4 : LOWORD(units); }
  int BaseY() const { return HIWORD(units) < 8 ? 8 : HIWORD(units); }
  HWND host = nullptr;
  DocTabBar* bar = nullptr;
  LONG units = 0;
};

TEST_F(DocTabTest, TabWidthsClampForOneAndManyTabs) {
  // With base units of 8 and 16 the margin is 4, the least width 20 and the most 158. Of the 596
  // available, one tab is cut to 158, and three tabs, 596 / 3 - 4 = 194, are cut to 158 too.
  int margin = BaseX() * 2 / 4, least = BaseX() * 10 / 4, most = BaseY() * 79 / 8;
  int available = 600 - margin;
  HWND a = desk->addChild("First"), b = desk->addChild("Second"), c = desk->addChild("Third");
  AddDocTab("First", a);
  EXPECT_EQ(available < most ? available : most, bar->strip->tabWidth);  // one tab: clamped to the most
  AddDocTab("Second", b);
  AddDocTab("Third", c);
  int three = available / 3 - margin;
  EXPECT_EQ(three < least ? least : three > most ? most : three, bar->strip->tabWidth);
  // With the same units 36 remain, and 36 / 3 - 4 = 8 is raised to 20. Only the bar is told the
  // new width; the host stays at 600.
  SizeDocTab(0, 40);  // little room: the least
  EXPECT_EQ(least, bar->strip->tabWidth);
  // The third tab has index 2. If the selection fails, -2 is compared instead, so that the failure
  // shows.
  EXPECT_EQ(2, SelectDocTab(c) ? bar->strip->selected : -2);
}

TEST_F(DocTabTest, ATabThatReachesTheStripsEndIsNeitherDrawnNorHit) {
  HWND a = desk->addChild("First"), b = desk->addChild("Second");
  AddDocTab("First", a);
  AddDocTab("Second", b);
  // Set directly, past the clamping, since the computed width would let both tabs fit.
  bar->strip->tabWidth = 300;  // the second tab's right edge passes the end
  RECT first = bar->strip->TabRect(0), second = bar->strip->TabRect(1);
  ASSERT_GE(second.right, bar->strip->x + bar->strip->width);
  EXPECT_EQ(0, bar->strip->HitTest(first.left + 5, first.top + 2));
  // The point lies inside the second tab's rectangle and still hits nothing, so a tab that is not
  // drawn cannot be clicked.
  EXPECT_EQ(-1, bar->strip->HitTest(second.left + 5, second.top + 2));
  HDC dc = GetDC(host);
  // The tools are counted after a draw: one tool for the one tab drawn.
  DrawBarDocTab(dc);
  ReleaseDC(host, dc);
  EXPECT_EQ(1, static_cast<int>(SendMessageA(bar->tooltip, TTM_GETTOOLCOUNT, 0, 0)));  // only the first
}

TEST_F(DocTabTest, TitlesShortenToTheirFirstCharacterAndDots) {
  HDC dc = GetDC(host);
  SIZE dots = {};
  GetTextExtentPoint32A(dc, "x...", 4, &dots);
  EXPECT_EQ("Report of the year", ShortenedTitle(dc, "Report of the year", 1000));
  // The first character and the dots are the least that is left, even when they are wider than the
  // room given.
  EXPECT_EQ("x...", ShortenedTitle(dc, "xy", 3));
  EXPECT_EQ("R...", ShortenedTitle(dc, "Report of the year", 1));
  std::string cut = ShortenedTitle(dc, "Report of the year", dots.cx * 3);
  // More than four characters means that more than the first letter was kept. The result must also
  // be narrower than the limit, not equal to it.
  ASSERT_GT(cut.size(), 4u);
  EXPECT_EQ("...", cut.substr(cut.size() - 3));
  SIZE size = {};
  GetTextExtentPoint32A(dc, cut.c_str(), static_cast<int>(cut.size()), &size);
  EXPECT_LT(size.cx, dots.cx * 3);
  // An empty title becomes a single blank.
  EXPECT_EQ(" ", ShortenedTitle(dc, "", 100));
  ReleaseDC(host, dc);
}

// The bar is the drag layer's drop target of its window: over the selected tab a drag may
// move, over no tab it may not; a second registration is refused.
TEST_F(DocTabTest, TheBarIsTheDropTargetOfItsWindow) {
  HWND a = desk->addChild("First"), b = desk->addChild("Second");
  AddDocTab("First", a);
  AddDocTab("Second", b);
  SelectDocTab(a);
  // CreateDocTab has already registered the target for the host, so a second registration must
  // fail.
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(host, bar->dropTarget));
  // DragOver takes screen coordinates, so the client point is converted first. The effect starts
  // as 99, which is neither DROPEFFECT_NONE nor DROPEFFECT_MOVE, to show that the target sets it.
  auto over = [&](int x, int y) {
    POINT p = {x, y};
    ClientToScreen(host, &p);
    DWORD effect = 99;
    EXPECT_EQ(S_OK, bar->dropTarget->DragOver(0, POINTL{p.x, p.y}, &effect));
    return effect;
  };
  RECT first = bar->strip->TabRect(0), second = bar->strip->TabRect(1);
  EXPECT_EQ(DWORD(DROPEFFECT_MOVE), over(first.left + 3, first.top + 3));
  EXPECT_EQ(DWORD(DROPEFFECT_MOVE), over(second.left + 3, second.top + 3));
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), over(second.right + 200, second.top + 3));
  EXPECT_EQ(S_OK, bar->dropTarget->DragLeave());
}

// A picture of the bar with three documents, the second selected.
TEST_F(DocTabTest, PictureOfTheBarWithThreeDocuments) {
  HWND a = desk->addChild("Customers"), b = desk->addChild("Orders"), c = desk->addChild("Invoices");
  AddDocTab("Customers", a);
  AddDocTab("Orders", b);
  AddDocTab("Invoices", c);
  SelectDocTab(b);
  InvalidateRect(host, nullptr, TRUE);
  ASSERT_EQ(3u, bar->strip->m_Buttons.size());
  EXPECT_EQ(1, bar->strip->selected);
  // The picture is written only when VR_TEST_OUTPUT names a folder; without it the test checks
  // just the tabs and the selection.
  if (const char* out = getenv("VR_TEST_OUTPUT"))
    EXPECT_TRUE(vrplat::ui::CaptureWindowPng(host, (std::string(out) + "/doctab.png").c_str()));
}

TEST_F(DocTabTest, PressesSelectionAndTheSecondBar) {
  // A second call reports success even with null windows, but makes no new bar.
  EXPECT_TRUE(CreateDocTab(GetModuleHandleA(nullptr), nullptr, nullptr, nullptr));
  EXPECT_EQ(bar, CurrentDocTabBar());  // the first bar stays
  HWND a = desk->addChild("First"), b = desk->addChild("Second");
  AddDocTab("First", a);
  AddDocTab("Second", b);
  SelectDocTab(a);
  // Drops the messages logged so far, so that the activations taken below come from the presses
  // alone.
  desk->clearLog();
  RECT second = bar->strip->TabRect(1);
  // A press on a tab that is not selected only starts the capture. The document is activated on
  // release, and only if the mouse is still over that tab.
  LButtonDownDocTab(second.left + 3, second.top + 3);
  EXPECT_TRUE(bar->capturing);
  LButtonUpDocTab(second.right + 200, second.top + 3);  // released outside
  EXPECT_TRUE(desk->take(WM_MDIACTIVATE).empty());
  RECT first = bar->strip->TabRect(0);
  LButtonDownDocTab(first.left + 3, first.top + 3);  // the selected tab: nothing
  EXPECT_FALSE(bar->capturing);
  LButtonDownDocTab(second.left + 3, second.top + 3);
  LButtonUpDocTab(second.left + 4, second.top + 3);
  std::vector<vrtest::DeskMessage> activated = desk->take(WM_MDIACTIVATE);
  ASSERT_EQ(1u, activated.size());
  // WM_MDIACTIVATE carries the window of the pressed tab in wParam.
  EXPECT_EQ(reinterpret_cast<WPARAM>(b), activated[0].wParam);

  // A hidden window's tab moves to the hidden list; removing it leaves the selection alone.
  ShowWindow(a, SW_HIDE);
  HDC dc = GetDC(host);
  // The draw is what moves the hidden window's tab out of m_Buttons, so the second tab then has
  // index 0.
  DrawBarDocTab(dc);
  ReleaseDC(host, dc);
  SelectDocTab(b);
  ASSERT_EQ(1u, bar->strip->m_Buttons.size());
  ASSERT_EQ(1u, bar->hidden.size());
  RemoveDocTab(a);
  EXPECT_TRUE(bar->hidden.empty());
  EXPECT_EQ(0, bar->strip->selected);

  SetWindowTextA(b, "Renamed");
  // An empty text leaves the title alone. With any other text the new title is read from the
  // window and not from the argument, hence "Renamed" and not "anything".
  RenameDocTab("", b);
  EXPECT_STREQ("Second", bar->strip->m_Buttons[0]->title);
  RenameDocTab("anything", b);
  EXPECT_STREQ("Renamed", bar->strip->m_Buttons[0]->title);
}

TEST_F(DocTabTest, ApplicationBarNotices) {
  HWND report = desk->addChild("");
  // A document of kind 2 without a title; its tab gets the title "New Report" and is selected at
  // once.
  AppBarDocument document = {2, nullptr, report};
  AppBarNotice notice = {0, 1, &document};
  pfnAppBarNotifyCreateMgr(&notice);
  ASSERT_EQ(1u, bar->strip->m_Buttons.size());
  EXPECT_STREQ("New Report", bar->strip->m_Buttons[0]->title);
  EXPECT_EQ(0, bar->strip->selected);
  // A select notice with code 3 clears the selection to -1 but keeps the tab, which goes only with
  // the destroy notice.
  notice.code = 3;
  pfnAppBarNotifySelectMgr(&notice);
  EXPECT_EQ(-1, bar->strip->selected);
  AppBarDocument table = {3, "Table", desk->addChild("Table")};
  AppBarNotice other = {0, 1, &table};
  pfnAppBarNotifyCreateMgr(&other);  // neither form nor report
  EXPECT_EQ(1u, bar->strip->m_Buttons.size());
  pfnAppBarNotifyDestroyMgr(&notice);
  EXPECT_TRUE(bar->strip->m_Buttons.empty());
  RECT frame = {0, 0, 600, 400};
  AddAppBarHeight(&frame);
  // The bar's height comes off the bottom: 400 - 24 = 376.
  EXPECT_EQ(376, frame.bottom);
}

// Not based on the fixture, so no bar exists while these calls run.
TEST(AppBar, PlacingTheWindowAndNoBar) {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    int extra;
    // The window sits on top of the given rectangle: 100 - 30 = 70. An extra of 5 raises it by
    // only 4, to 66, while -3 lowers it by the full 3, to 73.
    int y;
  } cases[] = {{0, 70}, {5, 66}, {-3, 73}};
  for (const Case& c : cases) {
    ASSERT_TRUE(PositionAppBarWindow(w, RECT{0, 100, 640, 130}, 0, c.extra));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(c.y, r.top) << c.extra;
    EXPECT_EQ(640, r.right - r.left);
    EXPECT_EQ(30, r.bottom - r.top);
  }
  DestroyWindow(w);
  RECT frame = {0, 0, 100, 100};
  // Without a bar the frame keeps its height, and selecting reports 0.
  AddAppBarHeight(&frame);
  EXPECT_EQ(100, frame.bottom);
  EXPECT_EQ(0, SelectDocTab(nullptr));
}

}  // namespace doctab_test
