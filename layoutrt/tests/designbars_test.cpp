// The bars of design windows: the layout of rulers, format bar and view for the ruler flags of
// each mode, the button-list toolkit, the rulers' drags and requests, and the format bar.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/startup.h"
#include "docfixture.h"
#include "layoutrt/commands.h"
#include "layoutrt/designbars.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/propmenu.h"
#include "objsvc/scroll_forms.h"
#include "uidriver/uidriver.h"

namespace designbars_test {

// What a bar's parent heard: each WM_COMMAND with the ruler record (when one came) or the
// property-menu entry; the parent answers with gAnswer.
struct Heard {
  WPARAM wParam;
  LPARAM lParam;
  RulerNotify notify;
  FMmenuInfo entry;
};
std::vector<Heard> gHeard;
std::function<LRESULT(const Heard&)> gAnswer;
// A desktop frame with a document area of its own; its private messages are the test desktop's.
HWND gDesktop = nullptr, gClient = nullptr;
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMDICLIENT) return reinterpret_cast<LRESULT>(gClient);
  if (message >= WM_USER && gDesktop) return SendMessageA(gDesktop, message, wParam, lParam);
  return DefFrameProcA(window, gClient, message, wParam, lParam);
}
LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Heard h{wParam, lParam, {}, {}};
    if (RulerNotifying() && lParam == reinterpret_cast<LPARAM>(RulerNotifying())) h.notify = *RulerNotifying();
    if (LOWORD(wParam) == 10240) CTRLgetMenuInfo(AppGetInfo()->hwndDesktop, 10240, &h.entry);
    gHeard.push_back(h);
    return gAnswer ? gAnswer(h) : 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Bars : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = parentProc;
      wc.lpszClassName = "VrBarsTestParent";
      WNDCLASSA frame{};
      frame.lpfnWndProc = frameProc;
      frame.lpszClassName = "VrBarsTestFrame";
      return RegisterClassA(&wc) != 0 && RegisterClassA(&frame) != 0;
    }();
    ASSERT_TRUE(registered);
    DesignRegisterBarClasses();
    parent = CreateWindowExA(0, "VrBarsTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    gHeard.clear();
    gAnswer = nullptr;
  }
  void TearDown() override {
    gAnswer = nullptr;
    if (design) SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(design), 0);
    if (frame) DestroyWindow(frame);
    gClient = gDesktop = nullptr;
    DestroyWindow(parent);
    DocFileBase::TearDown();
  }
  HWND child(int cls, int id, DWORD style, int w, int h) {
    return CreateWindowExA(0, QueryClassName(cls), nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // A new form in a design window.
  UIManager* openDesign() {
    gDesktop = desk->window();
    frame = CreateWindowExA(0, "VrBarsTestFrame", "Vandrel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                            nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{};
    gClient = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660, frame,
                              nullptr, nullptr, &ccs);
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d || !gClient) return nullptr;
    design = DSGNopenDesign(frame, d, nullptr);
    return design ? DSGNgetFormMgr(design) : nullptr;
  }
  // The design window with its document's rulers on, every part of them shown.
  void showAllRulers(UIManager* d) {
    FormMgr* f = FMrecord(d);
    f->displayFlags |= kFMDispRulers;
    f->rulerFlags = 0x7F;
    SendMessageA(design, 7011, 0, 0);
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (const Heard& h : gHeard) out.push_back(h.notify.code);
    return out;
  }
  HWND parent = nullptr, design = nullptr, frame = nullptr;
};

RECT placeOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

TEST_F(Bars, TheLayoutFollowsTheRulerFlagsOfTheMode) {
  if (ScreenLogPixelsX != 96 || ScreenLogPixelsY != 96) GTEST_SKIP() << "sizes are checked at 96 pixels per inch";
  UIManager* d = openDesign();
  ASSERT_NE(nullptr, d);
  FormMgr* f = FMrecord(d);
  HWND horizontal = GetDlgItem(design, kDesignHorzRulerId), vertical = GetDlgItem(design, kDesignVertRulerId),
       bar = GetDlgItem(design, kDesignFormatBarId), view = GetDlgItem(design, 1);
  ASSERT_TRUE(horizontal && vertical && bar && view);
  EXPECT_EQ(horizontal, f->rulers[0]);
  EXPECT_EQ(vertical, f->rulers[1]);
  EXPECT_EQ(bar, f->formatBar);
  EXPECT_EQ(reinterpret_cast<LRESULT>(bar), SendMessageA(design, 7010, kDesignFormatBarId, 0));
  RECT client{};
  GetClientRect(design, &client);
  const int w = client.right, h = client.bottom;
  struct Case {
    const char* what;
    std::uint32_t flags;
    bool design;
    // Expected places (empty: hidden): format bar, horizontal ruler, vertical ruler, view.
    RECT format, across, down, view;
  } cases[] = {
      {"all bars", 0x7F, true, {26, 0, w, 18}, {26, 18, w + 1, 44}, {0, 44, 26, h}, {26, 44, w, h}},
      // 7 mm less 3 mm less one pixel; the strip lies left of the client edge.
      {"scale-only vertical ruler", 0x3D, true, {}, {14, 0, w + 1, 26}, {-12, 26, 14, h}, {14, 26, w, h}},
      {"strip-only vertical ruler", 0x06, true, {}, {}, {0, 0, 11, h}, {11, 0, w, h}},
      {"horizontal scale alone", 0x28, true, {}, {0, 0, w + 1, 14}, {}, {0, 14, w, h}},
      {"run mode: no vertical ruler", 0x7F00, false, {0, 0, w, 18}, {0, 18, w + 1, 44}, {}, {0, 44, w, h}},
      {"run mode reads the high byte", 0x007F, false, {}, {}, {}, {0, 0, w, h}},
  };
  d->scrollFlags &= ~0x3Cu;  // no scroll bars
  f->displayFlags |= kFMDispRulers;
  for (const Case& c : cases) {
    f->rulerFlags = c.flags;
    f->documentFlags = c.design ? (f->documentFlags | kFMDocDesign) : (f->documentFlags & ~kFMDocDesign);
    SendMessageA(design, 7011, 0, 0);
    auto expect = [&](HWND window, const RECT& r, const char* which) {
      const bool shown = r.right > r.left;
      EXPECT_EQ(shown, IsWindowVisible(window) != 0) << c.what << ": " << which;
      if (shown) EXPECT_EQ(text(r), text(placeOf(window))) << c.what << ": " << which;
    };
    expect(bar, c.format, "format bar");
    expect(horizontal, c.across, "horizontal ruler");
    expect(vertical, c.down, "vertical ruler");
    EXPECT_EQ(text(c.view), text(placeOf(view))) << c.what << ": view";
  }
  f->documentFlags |= kFMDocDesign;
  f->rulerFlags = 0x7F;
  EXPECT_EQ(26 + 240, DesignMinTrackWidth(d));

  // With a vertical scroll bar the bars stop short of it.
  d->scrollFlags |= 0x28;
  SendMessageA(design, 7011, 0, 0);
  const int sv = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(text(RECT{26, 0, w - sv, 18}), text(placeOf(bar)));
  EXPECT_EQ(text(RECT{26, 18, w - sv + 1, 44}), text(placeOf(horizontal)));
  EXPECT_EQ(26 + 240 + sv - 1, DesignMinTrackWidth(d));
  d->scrollFlags &= ~0x28u;

  // Without the bars bit no bar shows whatever the flags say, and the stored zoom is applied
  // again before the view fills the window.
  f->displayFlags &= ~kFMDispRulers;
  const std::int32_t scale = d->scaleX;
  d->scaleX = 1;
  SendMessageA(design, 7011, 0, 0);
  EXPECT_FALSE(IsWindowVisible(bar) || IsWindowVisible(horizontal) || IsWindowVisible(vertical));
  EXPECT_EQ(text(RECT{0, 0, w, h}), text(placeOf(view)));
  EXPECT_EQ(scale, d->scaleX) << "the zoom was applied again";

  // The corner box above a one-part vertical ruler is 7 mm less 3 mm wide (not the ruler's 14),
  // as high as the horizontal ruler; the window's least width with the format bar.
  f->displayFlags |= kFMDispRulers;
  f->rulerFlags = 0x3D;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, canvas);
  const RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DesignPaintBarCorners(design, d, dc);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(face, GetPixel(dc, 14, 25));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 15, 25));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 14, 26));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  MINMAXINFO limits{};
  f->rulerFlags = 0x7F;
  SendMessageA(design, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(DesignMinTrackWidth(d), limits.ptMinTrackSize.x);
  f->displayFlags &= ~kFMDispRulers;
  SendMessageA(design, 7011, 0, 0);

  // The show-rulers command brings the bars back, and takes them away again; its menu entry is
  // checked while they show, and greyed when the ruler byte asks for no bar.
  EXPECT_EQ(1, DSGNhandleCmd(design, d, 7320));
  EXPECT_TRUE(IsWindowVisible(bar) && IsWindowVisible(horizontal) && IsWindowVisible(vertical));
  FMupdateMenus(d, nullptr);
  EXPECT_EQ(8u, GetMenuFlag(7320) & 0xFF);
  EXPECT_EQ(1, DSGNhandleCmd(design, d, 7320));
  EXPECT_EQ(0u, f->displayFlags & kFMDispRulers);
  EXPECT_FALSE(IsWindowVisible(bar) || IsWindowVisible(horizontal) || IsWindowVisible(vertical));
  EXPECT_EQ(text(RECT{0, 0, w, h}), text(placeOf(view)));
  FMupdateMenus(d, nullptr);
  EXPECT_EQ(0u, GetMenuFlag(7320) & 0xFF) << "the bars of the ruler byte can come back";
  const std::uint32_t rulers = f->rulerFlags;
  f->rulerFlags &= ~0x64u;
  FMupdateMenus(d, nullptr);
  EXPECT_EQ(3u, GetMenuFlag(7320) & 0xFF) << "no bar to bring back";
  f->rulerFlags = rulers;

  // Horizontal Ruler and Expanded Ruler are checked while their bits of the ruler byte are set,
  // and each toggle takes its check mark with it.
  struct Toggle {
    UINT command;
    std::uint32_t bit;
  };
  for (const Toggle& t : {Toggle{7309, 0x20}, Toggle{7319, 0x40}}) {
    SCOPED_TRACE(t.command);
    const bool on = (f->rulerFlags & t.bit) != 0;
    FMupdateMenus(d, nullptr);
    EXPECT_EQ(on ? 8u : 0u, GetMenuFlag(t.command) & 0xFF);
    EXPECT_EQ(1, DSGNhandleCmd(design, d, t.command));
    EXPECT_EQ(!on, (f->rulerFlags & t.bit) != 0);
    FMupdateMenus(d, nullptr);
    EXPECT_EQ(on ? 0u : 8u, GetMenuFlag(t.command) & 0xFF);
    EXPECT_EQ(1, DSGNhandleCmd(design, d, t.command));
    FMupdateMenus(d, nullptr);
    EXPECT_EQ(on ? 8u : 0u, GetMenuFlag(t.command) & 0xFF);
  }
}

TEST_F(Bars, TheRulersFollowTheZoom) {
  if (ScreenLogPixelsX != 96 || ScreenLogPixelsY != 96) GTEST_SKIP() << "sizes are checked at 96 pixels per inch";
  UIManager* d = openDesign();
  ASSERT_NE(nullptr, d);
  FormMgr* f = FMrecord(d);
  showAllRulers(d);
  HWND across = f->rulers[0];
  // A text's indents and a tab, as a selected text shows them.
  const RulerMarker marks[4] = {{2, kRulerMarkerFixed, 720}, {1, kRulerMarkerFixed, 1440}, {3, kRulerMarkerFixed, 5760},
                                {4, 0, 2880}};
  ASSERT_EQ(1, SendMessageA(across, kRulerSetMarkers, 4, reinterpret_cast<LPARAM>(marks)));
  const char* out = std::getenv("VR_TEST_OUTPUT");
  const std::string folder = out ? out : ".";
  // The unit tick of an inch reaches 10 pixels above the ruler's bottom, the half inch's not.
  const int y = 25 - 10;
  auto tickAt = [&](int x) { return vrplat::uidriver::PixelAt(across, x, y) == RGB(0, 0, 0); };
  RedrawWindow(design, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_TRUE(vrplat::uidriver::SavePng(design, folder + "/layoutrt_rulers_100.png"));
  EXPECT_TRUE(tickAt(96)) << "one inch at 100 %";
  EXPECT_FALSE(tickAt(48));
  FMzoom(d, 1);
  RedrawWindow(design, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_TRUE(vrplat::uidriver::SavePng(design, folder + "/layoutrt_rulers_200.png"));
  EXPECT_TRUE(tickAt(192)) << "one inch at 200 %";
  EXPECT_FALSE(tickAt(96)) << "half an inch";
}

// The rulers follow the view: a scroll of the document moves their scale with it, whichever
// step scrolled, and a pointer moving over the view moves both rulers' indicators.
TEST_F(Bars, TheRulersFollowTheViewsScrollingAndThePointer) {
  if (ScreenLogPixelsX != 96 || ScreenLogPixelsY != 96) GTEST_SKIP() << "sizes are checked at 96 pixels per inch";
  UIManager* d = openDesign();
  ASSERT_NE(nullptr, d);
  FormMgr* f = FMrecord(d);
  showAllRulers(d);
  HWND across = f->rulers[0], down = f->rulers[1], view = GetDlgItem(design, 1);
  ASSERT_TRUE(across && down && view);
  auto* c = static_cast<UIContainer*>(static_cast<UIObject*>(d));
  c->extentW = std::max(c->extentW, 40000);
  c->scrollFlags |= 0x1;
  auto repaint = [&] { RedrawWindow(design, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); };
  // Only a unit's tick reaches 10 pixels above the horizontal ruler's bottom.
  auto tickAt = [&](int x) { return vrplat::uidriver::PixelAt(across, x, 25 - 10) == RGB(0, 0, 0); };
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const ScrollOp bar = UIop<ScrollOp>(d, kSlotScrollBar);
  repaint();
  ASSERT_TRUE(tickAt(96));
  struct Step {
    std::uint32_t code;
    std::int32_t x;
    int tick;  // where the tick of the first inch stands after it
  };
  for (const Step& step : {Step{kSBHorizontal | 10, 720, 48}, Step{kSBHorizontal | 11, 1440 + 480, 64},
                           Step{kSBHorizontal | 0, 0, 80}, Step{kSBHorizontal | 6, 0, 96}}) {
    bar(d, step.code, step.x, 0, nullptr);
    repaint();
    EXPECT_TRUE(tickAt(step.tick)) << step.code;
    EXPECT_FALSE(tickAt(step.tick == 96 ? 48 : 96)) << step.code;
  }
  // Down the vertical ruler the same: only a unit's tick reaches past three quarters of its scale.
  c->extentH = std::max(c->extentH, 40000);
  c->scrollFlags |= 0x2;
  RECT side{};
  GetClientRect(down, &side);
  const int strip = ScreenLogPixelsX * 30 / 254, reach = (side.right - 1 - strip - 2) * 3 / 4;
  auto tickDown = [&](int y) { return vrplat::uidriver::PixelAt(down, strip + 1 + reach, y) == RGB(0, 0, 0); };
  ASSERT_TRUE(tickDown(96));
  bar(d, kSBVertical | 10, 0, 720, nullptr);
  repaint();
  EXPECT_TRUE(tickDown(48));
  EXPECT_FALSE(tickDown(96));
  bar(d, kSBHorizontal | 10, 720, 0, nullptr);
  repaint();
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(vrplat::uidriver::SavePng(design, std::string(out ? out : ".") + "/layoutrt_rulers_scrolled.png"));

  // The pointer over the view: both indicators stand at its place, and leave the old one.
  const int thickness = ScreenLogPixelsY * 30 / 254;
  const COLORREF plainAcross = vrplat::uidriver::PixelAt(across, 200, thickness + 3),
                 plainDown = vrplat::uidriver::PixelAt(down, thickness + 3, 150);
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(200, 150));
  EXPECT_NE(plainAcross, vrplat::uidriver::PixelAt(across, 200, thickness + 3));
  EXPECT_NE(plainDown, vrplat::uidriver::PixelAt(down, thickness + 3, 150));
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(260, 190));
  EXPECT_EQ(plainAcross, vrplat::uidriver::PixelAt(across, 200, thickness + 3));
  EXPECT_EQ(plainDown, vrplat::uidriver::PixelAt(down, thickness + 3, 150));
  EXPECT_NE(vrplat::uidriver::PixelAt(across, 230, thickness + 3), vrplat::uidriver::PixelAt(across, 260, thickness + 3));
  EXPECT_NE(vrplat::uidriver::PixelAt(down, thickness + 3, 170), vrplat::uidriver::PixelAt(down, thickness + 3, 190));
}

TEST_F(Bars, PaletteButtonsOfOneIdAndATrackedPress) {
  PaletteButton* list = nullptr;
  const PaletteButton first{0, 0, 15, 15, 7, 0, 0, nullptr}, second{0, 0, 15, 15, 7, kPaletteChecked, 1, nullptr},
      other{20, 0, 15, 15, 8, 0, 2, nullptr};
  ASSERT_EQ(1, PaletteAddButton(&list, &first));
  ASSERT_EQ(1, PaletteAddButton(&list, &second));
  ASSERT_EQ(1, PaletteAddButton(&list, &other));
  // The one added last of the two comes first in the list: find, hit and set take it.
  PaletteButton* found = PaletteFindButton(list, 7);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(1, found->image);
  EXPECT_EQ(found, PaletteHitTest(list, POINT{14, 14}));
  EXPECT_EQ(nullptr, PaletteHitTest(list, POINT{15, 5})) << "right and bottom edges are outside";
  const PaletteButton moved{3, 4, 9, 9, 0, 0, 0, nullptr};
  PaletteSetButton(list, 7, &moved, kPaletteSetPlace | kPaletteSetState);
  EXPECT_EQ(3, found->x);
  EXPECT_EQ(15, found->width) << "the size was not asked for";
  EXPECT_EQ(0, found->state);
  EXPECT_EQ(0, found->next->x) << "the other button of that id is unchanged";

  // Painting draws the first of the list and clips it away from what follows.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 20), alone = CreateCompatibleBitmap(screen, 40, 20);
  ReleaseDC(nullptr, screen);
  PaletteButton* last = found->next;  // the first added
  last->x = 3, last->y = 4;
  HGDIOBJ old = SelectObject(dc, canvas);
  const RECT all{0, 0, 40, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  last->state = kPaletteChecked;
  found->state = kPaletteDown;
  ASSERT_EQ(1, PalettePaintButtons(list, dc, &all));
  SelectClipRgn(dc, nullptr);
  std::vector<COLORREF> painted;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) painted.push_back(GetPixel(dc, x, y));
  SelectObject(dc, alone);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const RECT r = PaletteButtonRect(found);
  PaletteDrawButton(dc, &r, found);
  const RECT o = PaletteButtonRect(list);
  PaletteDrawButton(dc, &o, list);
  std::vector<COLORREF> expected;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) expected.push_back(GetPixel(dc, x, y));
  EXPECT_EQ(expected, painted) << "only the button added last shows";
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteObject(alone);
  DeleteDC(dc);

  // A release outside gives -1 and the list keeps its state; inside gives the id.
  found->state = 0;
  HWND window = CreateWindowExA(0, "VrBarsTestParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, parent, nullptr,
                                nullptr, nullptr);
  PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 30));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(50, 30));
  EXPECT_EQ(-1, PaletteTrackButton(window, found));
  EXPECT_EQ(0, found->state) << "left raised";
  EXPECT_EQ(nullptr, GetCapture());
  PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 30));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(7, PaletteTrackButton(window, found)) << "back inside before the release";
  DestroyWindow(window);
  PaletteFreeButtons(&list);
  EXPECT_EQ(nullptr, list);
}

TEST(RulerArithmetic, FixedPointScalesIn64Bits) {
  struct Case {
    std::int32_t factor, value, mul, div;
  } cases[] = {
      {65536, 100, 100, 100},
      {32768, 3, 2, 6},            // 1.5 rounds half up
      {4369, 1440, 96, 21600},     // 96 pixels per inch: 15 twips a pixel
      {65536, 40000, 40000, 40000},  // past 32,767 pixels the value stays as it is
      {65536 * 4, 40000, 160000, 10000},
      {65536, -7, -7, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.mul, RulerFixMul(c.factor, c.value)) << c.factor << " x " << c.value;
    EXPECT_EQ(c.div, RulerFixDiv(c.factor, c.value)) << c.value << " / " << c.factor;
  }
  EXPECT_EQ(0, RulerFixDiv(0, 5)) << "no factor";
}

class Rulers : public Bars {
 protected:
  void SetUp() override {
    Bars::SetUp();
    across = child(kRulerClass, kDesignHorzRulerId, 0, 400, 26);
    down = child(kRulerClass, kDesignVertRulerId, 1, 26, 250);
    ASSERT_TRUE(across && down);
    // 15 twips a pixel (96 pixels per inch at 100 %).
    const std::int32_t scale[2] = {kScale, kScale};
    ASSERT_EQ(1, RulerMessage(across, kRulerScale, 0, reinterpret_cast<LPARAM>(scale)));
    ASSERT_EQ(1, RulerMessage(down, kRulerScale, 0, reinterpret_cast<LPARAM>(scale)));
    thickness = ScreenLogPixelsY * 30 / 254;
  }
  static constexpr std::int32_t kScale = 4369;
  static int pixel(std::int32_t twips) { return RulerFixMul(kScale, twips); }
  static std::int32_t twips(int pixel) { return RulerFixDiv(kScale, pixel); }
  // A press, moves and the release on the horizontal ruler (x along, y across).
  void drag(HWND ruler, std::vector<POINT> path) {
    SendMessageA(ruler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(path[0].x, path[0].y));
    for (std::size_t i = 1; i + 1 < path.size(); ++i)
      SendMessageA(ruler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(path[i].x, path[i].y));
    SendMessageA(ruler, WM_LBUTTONUP, 0, MAKELPARAM(path.back().x, path.back().y));
  }
  // The marker under a pixel of the strip, as the right button reports it (kind 0: none).
  RulerMarker markerAt(HWND ruler, int along, bool vertical = false) {
    gHeard.clear();
    const int mid = thickness / 2;
    SendMessageA(ruler, WM_RBUTTONUP, 0, vertical ? MAKELPARAM(mid, along) : MAKELPARAM(along, mid));
    RulerMarker none{0, 0, 0};
    const RulerMarker m = gHeard.empty() ? none : gHeard.back().notify.after;
    gHeard.clear();
    return m;
  }
  void setMarkers(std::vector<RulerMarker> markers) {
    ASSERT_EQ(1, SendMessageA(across, kRulerSetMarkers, markers.size(), reinterpret_cast<LPARAM>(markers.data())));
  }
  HWND across = nullptr, down = nullptr;
  int thickness = 0;
};

TEST_F(Rulers, RequestsGoOnlyToLiveRulers) {
  EXPECT_EQ(0, RulerMessage(nullptr, kRulerTrack, 0, 0));
  EXPECT_EQ(0, RulerMessage(parent, kRulerTrack, 0, 0)) << "not a ruler";
  EXPECT_EQ(1, RulerMessage(across, 1100, 0, 0)) << "an unknown request does nothing";
  // A scale that does not change does not repaint; another does.
  const std::int32_t same[2] = {kScale, kScale}, other[2] = {kScale * 2, kScale};
  ValidateRect(across, nullptr);
  EXPECT_EQ(1, RulerMessage(across, kRulerScale, 0, reinterpret_cast<LPARAM>(same)));
  EXPECT_FALSE(GetUpdateRect(across, nullptr, FALSE));
  EXPECT_EQ(1, RulerMessage(across, kRulerScale, 0, reinterpret_cast<LPARAM>(other)));
  EXPECT_TRUE(GetUpdateRect(across, nullptr, FALSE));
  ValidateRect(down, nullptr);
  EXPECT_EQ(1, RulerMessage(down, kRulerScale, 0, reinterpret_cast<LPARAM>(other)));
  EXPECT_FALSE(GetUpdateRect(down, nullptr, FALSE)) << "the vertical ruler takes the second factor";
  EXPECT_EQ(4, SendMessageA(across, kRulerNewKind, 0, 0));
  EXPECT_EQ(8, SendMessageA(down, kRulerNewKind, 0, 0));
  SendMessageA(across, kRulerSetNewKind, 0x106, 0);
  EXPECT_EQ(6, SendMessageA(across, kRulerNewKind, 0, 0));
  DestroyWindow(across);
  EXPECT_EQ(0, RulerMessage(across, kRulerTrack, 0, 0));
}

TEST_F(Rulers, PressesOutsideTheStripOrOnABareHorizontalRulerDoNothing) {
  drag(across, {{50, thickness / 2}, {60, thickness / 2}, {70, thickness / 2}});
  EXPECT_TRUE(gHeard.empty()) << "a horizontal ruler without markers";
  EXPECT_EQ(nullptr, GetCapture());
  for (int across_ : {0, thickness}) {
    drag(down, {{across_, 50}, {across_, 60}});
    EXPECT_TRUE(gHeard.empty()) << across_;
  }
  // A vertical one makes a marker of its new-marker kind: 0, then 5 per move, 1 at the drop.
  gAnswer = [](const Heard&) { return LRESULT(1); };
  drag(down, {{thickness / 2, 50}, {thickness / 2, 60}, {thickness / 2, 70}, {thickness / 2, 70}});
  ASSERT_EQ((std::vector<int>{0, 5, 5, 1}), codes());
  EXPECT_EQ(kRulerNoMarker, gHeard[0].notify.before.kind);
  EXPECT_EQ(8, gHeard[3].notify.after.kind);
  EXPECT_EQ(twips(70), gHeard[3].notify.after.position + 0);
  EXPECT_EQ(kDesignVertRulerId, int(gHeard[3].wParam));
  EXPECT_EQ(8, markerAt(down, 70, true).kind) << "kept";
  // Dropped ten pixels beside the strip, a new marker is reported 6 and goes.
  gHeard.clear();
  drag(down, {{thickness / 2, 150}, {thickness + 10, 160}, {thickness + 10, 160}});
  EXPECT_EQ((std::vector<int>{0, 5, 6}), codes());
  EXPECT_EQ(0, markerAt(down, 160, true).kind);
}

TEST_F(Rulers, MarkersDroppedAreMovedDeletedOrKeptAsTheParentAnswers) {
  // The text's indents (fixed) and two tab stops.
  setMarkers({{2, kRulerMarkerFixed, 1440}, {1, kRulerMarkerFixed, 1440}, {3, kRulerMarkerFixed, 4320},
              {4, 0, 2160}, {5, 0, 2880}});
  const int mid = thickness / 2, tab = pixel(2160), second = pixel(2880);
  gAnswer = [](const Heard&) { return LRESULT(1); };
  drag(across, {{tab, mid}, {tab + 10, mid}, {tab + 20, mid}});
  ASSERT_EQ((std::vector<int>{0, 5, 2}), codes());
  EXPECT_EQ(2160, gHeard[2].notify.before.position + 0);
  EXPECT_EQ(twips(tab + 20), gHeard[2].notify.after.position + 0);
  EXPECT_EQ(4, markerAt(across, tab + 20).kind);
  // Answer 0 puts it back where the press found it.
  gAnswer = [](const Heard& h) { return LRESULT(h.notify.code == kRulerMoved ? 0 : 1); };
  drag(across, {{tab + 20, mid}, {tab + 40, mid}});
  EXPECT_EQ(4, markerAt(across, tab + 20).kind);
  EXPECT_EQ(0, markerAt(across, tab + 40).kind);

  // Kinds 3 to 7 stop four pixels after the first marker.
  gAnswer = [](const Heard&) { return LRESULT(1); };
  gHeard.clear();
  drag(across, {{second, mid}, {5, mid}});
  ASSERT_FALSE(gHeard.empty());
  EXPECT_EQ(twips(pixel(1440) + 4), gHeard.back().notify.after.position + 0);

  // Ten pixels outside deletes a movable marker (answer 1), a fixed one is moved (code 2).
  gHeard.clear();
  drag(across, {{tab + 20, mid}, {tab + 20, thickness + 10}});
  EXPECT_EQ(kRulerDeleted, gHeard.back().notify.code);
  EXPECT_EQ(0, markerAt(across, tab + 20).kind);
  const int right = pixel(4320);
  gHeard.clear();
  drag(across, {{right, mid}, {right + 30, thickness + 40}});
  EXPECT_EQ(kRulerMoved, gHeard.back().notify.code) << "a fixed marker is never deleted";
  EXPECT_EQ(3, markerAt(across, right + 30).kind);

  // Dragging the left indent moves the first-line indent with it: near the strip's bottom the
  // press takes the first-line marker itself.
  const int left = pixel(1440);
  gHeard.clear();
  drag(across, {{left, 2}, {left + 30, 2}});
  EXPECT_EQ(2, gHeard.back().notify.after.kind);
  EXPECT_EQ(twips(left + 30), gHeard.back().notify.after.position + 0);
  gHeard.clear();
  drag(across, {{left + 30, thickness - 2}, {left + 45, thickness - 2}});
  EXPECT_EQ(1, gHeard.back().notify.after.kind) << "the first-line marker followed";
  EXPECT_EQ(twips(left + 45), gHeard.back().notify.after.position + 0);
}

TEST_F(Rulers, InsertAndDeleteTellTheParent) {
  setMarkers({{2, kRulerMarkerFixed, 0}});
  RulerMarker tab{6, 0, 1500};
  EXPECT_EQ(1, SendMessageA(across, kRulerInsert, 0, reinterpret_cast<LPARAM>(&tab)));
  ASSERT_EQ(1u, gHeard.size());
  EXPECT_EQ(kRulerAdded, gHeard[0].notify.code);
  EXPECT_EQ(kRulerNoMarker, gHeard[0].notify.before.kind);
  EXPECT_EQ(6, markerAt(across, pixel(1500)).kind);
  SendMessageA(across, kRulerDelete, 0, reinterpret_cast<LPARAM>(&tab));
  ASSERT_EQ(1u, gHeard.size());
  EXPECT_EQ(kRulerDeleted, gHeard[0].notify.code);
  EXPECT_EQ(0, markerAt(across, pixel(1500)).kind);
}

TEST_F(Rulers, TheIndicatorIsCopiedTwiceToGoAway) {
  ASSERT_TRUE(UpdateWindow(across));
  HDC dc = GetDC(across);
  const int y = thickness + 3;
  const COLORREF before = GetPixel(dc, 100, y);
  RulerMessage(across, kRulerTrack, 0, MAKELPARAM(100, 5));
  EXPECT_NE(before, GetPixel(dc, 100, y)) << "shown";
  RulerMessage(across, kRulerTrack, 0, MAKELPARAM(150, 5));
  EXPECT_EQ(before, GetPixel(dc, 100, y)) << "gone from its old place";
  EXPECT_NE(GetPixel(dc, 120, y), GetPixel(dc, 150, y));
  RulerMessage(across, kRulerHideIndicator, 1, 0);
  EXPECT_EQ(GetPixel(dc, 120, y), GetPixel(dc, 150, y));
  ReleaseDC(across, dc);
}

class FormatBar : public Bars {
 protected:
  void SetUp() override {
    Bars::SetUp();
    bar = child(kFormatBarClass, kDesignFormatBarId, 0, 189, 18);
    ASSERT_NE(nullptr, bar);
  }
  PaletteButton* button(int id) const {
    return PaletteFindButton(*reinterpret_cast<PaletteButton**>(GetWindowLongPtrA(bar, 0)), id);
  }
  std::vector<int> down() const {
    std::vector<int> ids;
    for (int id : {100, 101, 102, 103, 200, 201, 202, 203, 300, 301, 302, 303, 304})
      if (button(id)->state & kPaletteChecked) ids.push_back(id);
    return ids;
  }
  void click(int id) {
    const PaletteButton* b = button(id);
    const LPARAM at = MAKELPARAM(b->x + 3, b->y + 3);
    PostMessageA(bar, WM_LBUTTONUP, 0, at);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  }
  HWND bar = nullptr;
};

TEST_F(FormatBar, ButtonsArePlacedByTheBarsWidth) {
  EXPECT_EQ(0, button(100)->x) << "189 pixels: the alignment group at the left edge";
  EXPECT_EQ(58, button(200)->x);
  EXPECT_EQ(116, button(300)->x);
  EXPECT_EQ(1, button(300)->y);
  MoveWindow(bar, 0, 0, 241, 25, TRUE);
  EXPECT_EQ(13, button(100)->x);
  EXPECT_EQ(28, button(101)->x);
  EXPECT_EQ(2 * 13 + 58, button(200)->x);
  EXPECT_EQ(241 - 13 - 73, button(300)->x);
  EXPECT_EQ(5, button(300)->y);
  EXPECT_EQ(240, FormatBarMinWidth());
  EXPECT_EQ((std::vector<int>{100, 200, 300}), down());
}

TEST_F(FormatBar, ClicksNotifyAndMessagesSetTheButtonsQuietly) {
  click(100);
  EXPECT_TRUE(gHeard.empty()) << "the button already down sends nothing";
  click(101);
  ASSERT_EQ(1u, gHeard.size());
  EXPECT_EQ(10240u, LOWORD(gHeard[0].wParam));
  EXPECT_EQ(84u, gHeard[0].entry.property);
  EXPECT_EQ(1u, gHeard[0].entry.value);
  EXPECT_EQ((std::vector<int>{101, 200, 300}), down());
  click(203);
  ASSERT_EQ(2u, gHeard.size());
  EXPECT_EQ(WPARAM(kDesignFormatBarId), gHeard[1].wParam);
  EXPECT_EQ(7, gHeard[1].lParam) << "the tab kind";
  // A refusal beeps and keeps the old button down.
  gAnswer = [](const Heard&) { return LRESULT(1); };
  click(303);
  EXPECT_EQ(89u, gHeard.back().entry.property);
  EXPECT_EQ((std::vector<int>{101, 203, 300}), down());
  gAnswer = nullptr;

  // Quiet settings: no notification.
  gHeard.clear();
  SendMessageA(bar, 1035, 6, 0);
  SendMessageA(bar, 1037, 0, MAKELPARAM(3, 4));
  EXPECT_EQ((std::vector<int>{103, 202, 304}), down());
  SendMessageA(bar, 1037, 0, MAKELPARAM(16, 8));
  EXPECT_EQ((std::vector<int>{202}), down()) << "no alignment and no spacing button down";
  EXPECT_TRUE(gHeard.empty());
  click(100);
  EXPECT_EQ(1u, gHeard.size()) << "any click is then a change";
  EXPECT_EQ((std::vector<int>{100, 202}), down());
}

}  // namespace designbars_test
