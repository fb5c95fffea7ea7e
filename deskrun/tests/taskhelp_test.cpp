// The task-help panel in a frame of its own: shown docked at the left or the right of the
// document client, dragged to the other edge or away to float, sized by its splitter, docked
// again from its floating caption, hidden while an in-place host holds the area, and its
// place kept in the panel's settings; the UA functions' visibility cache and the experts the
// panel may ask for.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "taskhelp.h"
#include "deskproto/messages.h"
#include "maker/tlvui90.h"
#include "win32/registry.h"

namespace taskhelp_test {

using deskrun::TaskHelp;

std::string Setting(const char* name) {
  char buffer[64] = {0};
  return deskrun::ReadPanelSetting(name, buffer, sizeof buffer) ? std::string(buffer) : std::string("<none>");
}

RECT InFrame(HWND window, HWND frame) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT OnScreen(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return r;
}

int Width(const RECT& r) { return r.right - r.left; }

std::string ClassOf(HWND window) {
  char name[64] = {0};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A frame as the desktop's: its client area is the document client's until a docked panel
// takes its strip, which the frame hands on after each layout.
struct Frame {
  static Frame* current;
  HWND window = nullptr;
  HWND client = nullptr;
  TaskHelp help;
  WTolvoDockingManager docking;

  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    Frame* f = current;
    if (f && message == WM_GETMDICLIENT) return reinterpret_cast<LRESULT>(f->client);
    if (f && message == WM_SIZE && f->client && w == f->window) {
      RECT c;
      GetClientRect(w, &c);
      MoveWindow(f->client, 0, 0, c.right, c.bottom, TRUE);
      f->help.FrameLaidOut(w, f->client);
      return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
  }

  Frame() {
    RegDeleteKeyA(HKEY_CURRENT_USER, deskrun::kPanelSettingsKey);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "TaskHelpTestFrame";
    RegisterClassA(&wc);
    current = this;
    window = CreateWindowExA(0, "TaskHelpTestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 600,
                             nullptr, nullptr, nullptr, nullptr);
    RECT c;
    GetClientRect(window, &c);
    client = CreateWindowExA(0, "TaskHelpTestFrame", "", WS_CHILD | WS_VISIBLE, 0, 0, c.right, c.bottom, window,
                             nullptr, nullptr, nullptr);
  }
  ~Frame() {
    help.Stop();
    DestroyWindow(window);
    Pump();
    current = nullptr;
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  HWND Carrier() const {
    deskrun::CMainDockWnd* w = help.Dock() ? help.Dock()->Current() : nullptr;
    return w ? w->Window() : nullptr;
  }
  HWND Pane() { return help.Manager().GetPaneWindow(); }
  RECT Area() const {
    RECT c;
    GetClientRect(window, &c);
    return c;
  }
  // Drags the carrier by a non-client part: pressed at its top-left corner plus (8, 3), moved
  // there (the grab), then by (dx, dy) in two steps, released.
  void DragBy(int hit, int dx, int dy) {
    HWND carrier = Carrier();
    RECT r = OnScreen(carrier);
    POINT from{r.left + 8, r.top + 3};
    SendMessageA(carrier, WM_NCLBUTTONDOWN, hit, MAKELPARAM(from.x, from.y));
    SetCursorPos(from.x, from.y);
    SendMessageA(carrier, WM_MOUSEMOVE, MK_LBUTTON, 0);
    SetCursorPos(from.x + dx / 2, from.y + dy / 2);
    SendMessageA(carrier, WM_MOUSEMOVE, MK_LBUTTON, 0);
    SetCursorPos(from.x + dx, from.y + dy);
    SendMessageA(carrier, WM_MOUSEMOVE, MK_LBUTTON, 0);
    SendMessageA(carrier, WM_LBUTTONUP, 0, 0);
    Pump();
  }
  // Drags the docked strip's splitter to the screen x.
  void SplitTo(int x) {
    HWND carrier = Carrier();
    RECT r = OnScreen(carrier);
    const int hit = help.Dock()->Current()->Side() == deskrun::kDockSideLeft ? HTRIGHT : HTLEFT;
    SendMessageA(carrier, WM_NCLBUTTONDOWN, hit, MAKELPARAM(r.right, r.top + 20));
    SetCursorPos(x, r.top + 20);
    SendMessageA(carrier, WM_MOUSEMOVE, MK_LBUTTON, 0);
    SendMessageA(carrier, WM_LBUTTONUP, 0, 0);
    Pump();
  }
};
Frame* Frame::current = nullptr;

// The strip is beside the client, the two fill the area, and the pane fills the strip.
void ExpectDocked(Frame& f, int side, int width) {
  HWND carrier = f.Carrier();
  ASSERT_TRUE(carrier);
  EXPECT_EQ("DockWndClass4", ClassOf(carrier));
  EXPECT_TRUE(IsWindowVisible(carrier));
  const RECT area = f.Area(), strip = InFrame(carrier, f.window), client = InFrame(f.client, f.window);
  EXPECT_EQ(width, Width(strip));
  if (side == deskrun::kDockSideLeft) {
    EXPECT_EQ(area.left, strip.left);
    EXPECT_EQ(strip.right, client.left);
    EXPECT_EQ(area.right, client.right);
  } else {
    EXPECT_EQ(area.right, strip.right);
    EXPECT_EQ(strip.left, client.right);
    EXPECT_EQ(area.left, client.left);
  }
  EXPECT_EQ(area.top, strip.top);
  EXPECT_EQ(area.bottom, strip.bottom);
  ASSERT_TRUE(f.Pane());
  EXPECT_EQ(carrier, GetParent(f.Pane()));
  EXPECT_TRUE(IsWindowVisible(f.Pane()));
  RECT inner, pane;
  GetClientRect(carrier, &inner);
  GetClientRect(f.Pane(), &pane);
  EXPECT_EQ(Width(inner), Width(pane));
  EXPECT_EQ(inner.bottom - inner.top, pane.bottom - pane.top);
}

TEST(TaskHelpPanel, ShowsDockedLeftByDefaultAndGivesTheAreaBackWhenHidden) {
  Frame f;
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  EXPECT_STREQ("EN", f.help.Manager().GetLanguage());
  EXPECT_FALSE(f.help.Manager().IsOldUAVisible());
  ASSERT_EQ(S_OK, UAPShowUA(1));
  EXPECT_TRUE(f.help.Manager().IsOldUAVisible());
  ExpectDocked(f, deskrun::kDockSideLeft, 180);
  EXPECT_EQ("0", Setting("GUADisplay"));
  EXPECT_EQ("DOCK_LEFT", Setting("GUADockFlag"));
  EXPECT_EQ("180", Setting("GUADockSize"));
  // The frame grows: the strip keeps its width and follows.
  SetWindowPos(f.window, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
  Frame::Pump();
  ExpectDocked(f, deskrun::kDockSideLeft, 180);
  // The panel's command hides it; the client takes the whole area again.
  f.help.Toggle();
  EXPECT_FALSE(f.help.Manager().IsOldUAVisible());
  EXPECT_FALSE(IsWindowVisible(f.Carrier()));
  RECT area = f.Area(), client = InFrame(f.client, f.window);
  EXPECT_TRUE(EqualRect(&area, &client));
  f.help.Toggle();
  ExpectDocked(f, deskrun::kDockSideLeft, 180);
}

TEST(TaskHelpPanel, TheSavedSideAndWidthPlaceItOnTheRight) {
  Frame f;
  ASSERT_TRUE(deskrun::WritePanelSetting("GUADisplay", "0"));
  deskrun::WritePanelSetting("GUADockFlag", "dock_right");
  deskrun::WritePanelSetting("GUADockSize", "150");
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  ASSERT_EQ(S_OK, UAPShowUA(1));
  ExpectDocked(f, deskrun::kDockSideRight, 150);
}

// The placement as the settings hold it: what each value gives, and what a missing one leaves.
TEST(TaskHelpPanel, ThePlacementReadsTheSettingsAsTheyAreStored) {
  const char* kNone = nullptr;
  const struct {
    const char *display, *floatPos, *dockFlag, *dockSize;
    int floating, side;
    bool rectRead;
    int width;
  } cases[] = {
      // No display value: nothing is set (the caller's values stand: side 0, width 0).
      {kNone, "1 2 3 4", "DOCK_RIGHT", "99", 0, 0, false, 0},
      {"1", "10 20 230 380", kNone, kNone, 1, 0, true, 0},
      {"1", kNone, "DOCK_RIGHT", "99", 1, 0, false, 0},
      {"1", "10 20", kNone, kNone, 1, 0, false, 0},  // a rectangle of two numbers is not read
      {"0", kNone, "dock_right", "150", 0, deskrun::kDockSideRight, false, 150},
      {"0", kNone, "DOCK_LEFT", "", 0, deskrun::kDockSideLeft, false, 180},
      {"0", kNone, kNone, kNone, 0, deskrun::kDockSideLeft, false, 180},
      {"0", kNone, "RIGHT", "75", 0, deskrun::kDockSideLeft, false, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " + (c.floatPos ? c.floatPos : "-") + " " +
                 (c.dockFlag ? c.dockFlag : "-") + " " + (c.dockSize ? c.dockSize : "-"));
    RegDeleteKeyA(HKEY_CURRENT_USER, deskrun::kPanelSettingsKey);
    const std::pair<const char*, const char*> values[] = {
        {"GUADisplay", c.display}, {"GUAFloatPos", c.floatPos}, {"GUADockFlag", c.dockFlag}, {"GUADockSize", c.dockSize}};
    for (const auto& [name, text] : values)
      if (text) ASSERT_TRUE(deskrun::WritePanelSetting(name, text));
    deskrun::PanelPlacement p;
    EXPECT_EQ(1, deskrun::ReadPanelPlacement(p));
    EXPECT_EQ(c.floating, p.floating);
    EXPECT_EQ(c.side, p.side);
    EXPECT_EQ(c.rectRead, p.rectRead);
    if (c.rectRead) EXPECT_TRUE(EqualRect(&p.rect, std::array<RECT, 1>{RECT{10, 20, 230, 380}}.data()));
    EXPECT_EQ(c.width, p.width);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, deskrun::kPanelSettingsKey);
}

// What the docking wrote brings the panel back as it was when a new frame shows it: docked on
// the side it was last docked at, with the width it had then, or floating where it floated.
TEST(TaskHelpPanel, TheSettingsTheDockingWroteBringThePanelBackInTheNextFrame) {
  std::string kept[3];
  {
    Frame f;
    ASSERT_TRUE(f.help.Start(f.window, &f.docking));
    ASSERT_EQ(S_OK, UAPShowUA(1));
    f.DragBy(HTTOP, 900 - 180 - 30, 20);
    ExpectDocked(f, deskrun::kDockSideRight, 180);
    // The splitter's width is kept when the strip docks next, here at the left again.
    const RECT strip = OnScreen(f.Carrier());
    f.SplitTo(strip.left - 60);
    ExpectDocked(f, deskrun::kDockSideRight, 240);
    EXPECT_EQ("180", Setting("GUADockSize"));
    f.DragBy(HTTOP, -(900 - 240 - 30), 20);
    ExpectDocked(f, deskrun::kDockSideLeft, 240);
    kept[0] = Setting("GUADisplay"), kept[1] = Setting("GUADockFlag"), kept[2] = Setting("GUADockSize");
    EXPECT_EQ("0", kept[0]);
    EXPECT_EQ("DOCK_LEFT", kept[1]);
    EXPECT_EQ("240", kept[2]);
  }
  {
    // A new Frame clears the settings when it is made: they are put back as the first left them.
    Frame f;
    deskrun::WritePanelSetting("GUADisplay", kept[0].c_str());
    deskrun::WritePanelSetting("GUADockFlag", kept[1].c_str());
    deskrun::WritePanelSetting("GUADockSize", kept[2].c_str());
    ASSERT_TRUE(f.help.Start(f.window, &f.docking));
    ASSERT_EQ(S_OK, UAPShowUA(1));
    ExpectDocked(f, deskrun::kDockSideLeft, 240);
    f.DragBy(HTTOP, 300, 150);
    ASSERT_EQ("FloatWindowClass", ClassOf(f.Carrier()));
    const RECT floated = OnScreen(f.Carrier());
    f.help.Stop();  // the frame goes with the panel shown: its floating place is kept
    EXPECT_EQ("1", Setting("GUADisplay"));
    deskrun::PanelPlacement p;
    deskrun::ReadPanelPlacement(p);
    ASSERT_TRUE(p.rectRead);
    EXPECT_TRUE(EqualRect(&p.rect, &floated));
  }
}

TEST(TaskHelpPanel, DraggingTheStripDocksFloatsOrLeavesIt) {
  enum Outcome { Stays, OtherSide, Floats };
  const struct {
    const char* what;
    int dx, dy;
    bool ctrl;
    Outcome outcome;
  } cases[] = {
      {"near its own edge", 30, 20, false, Stays},
      {"near the other edge", 900 - 180 - 30, 20, false, OtherSide},
      {"in the middle", 300, 150, false, Floats},
      {"near its own edge with Ctrl", 30, 20, true, Floats},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    ASSERT_TRUE(f.help.Start(f.window, &f.docking));
    ASSERT_EQ(S_OK, UAPShowUA(1));
    HWND pane = f.Pane();
    if (c.ctrl) keybd_event(VK_CONTROL, 0, 0, 0);
    f.DragBy(HTTOP, c.dx, c.dy);
    if (c.ctrl) {
      keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
      GetAsyncKeyState(VK_CONTROL);
    }
    EXPECT_EQ(0, f.help.Dock()->Current()->DragMode());
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(pane, f.Pane());  // the same pane, carried on
    switch (c.outcome) {
      case Stays:
        ExpectDocked(f, deskrun::kDockSideLeft, 180);
        break;
      case OtherSide:
        ExpectDocked(f, deskrun::kDockSideRight, 180);
        EXPECT_EQ("DOCK_RIGHT", Setting("GUADockFlag"));
        break;
      case Floats: {
        HWND carrier = f.Carrier();
        EXPECT_EQ("FloatWindowClass", ClassOf(carrier));
        char title[32] = {0};
        GetWindowTextA(carrier, title, sizeof title);
        EXPECT_STREQ("Guidewell", title);
        EXPECT_EQ(carrier, GetParent(pane));
        EXPECT_TRUE(IsWindowVisible(pane));
        // The document client has the whole area again.
        RECT area = f.Area(), client = InFrame(f.client, f.window);
        EXPECT_TRUE(EqualRect(&area, &client));
        EXPECT_EQ(180, Width(OnScreen(carrier)));
        // Hidden, a floating panel keeps its place.
        f.help.Toggle();
        EXPECT_EQ("1", Setting("GUADisplay"));
        deskrun::PanelPlacement p;
        deskrun::ReadPanelPlacement(p);
        EXPECT_EQ(1, p.floating);
        RECT shown = OnScreen(carrier);
        EXPECT_TRUE(p.rectRead && EqualRect(&p.rect, &shown));
        break;
      }
    }
  }
}

TEST(TaskHelpPanel, ADoubleClickOnTheFloatingCaptionDocksItAgain) {
  const struct {
    const char* flag;  // null: no saved side
    int side;
  } cases[] = {{nullptr, deskrun::kDockSideLeft}, {"DOCK_RIGHT", deskrun::kDockSideRight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag ? c.flag : "no saved side");
    Frame f;
    deskrun::WritePanelSetting("GUADisplay", "1");
    deskrun::WritePanelSetting("GUAFloatPos", "300 200 520 560");
    if (c.flag) deskrun::WritePanelSetting("GUADockFlag", c.flag);
    ASSERT_TRUE(f.help.Start(f.window, &f.docking));
    ASSERT_EQ(S_OK, UAPShowUA(1));
    HWND carrier = f.Carrier();
    ASSERT_EQ("FloatWindowClass", ClassOf(carrier));
    RECT shown = OnScreen(carrier), saved{300, 200, 520, 560};
    EXPECT_TRUE(EqualRect(&shown, &saved));
    // The smallest and largest sizes it can be given.
    MINMAXINFO info{};
    SendMessageA(carrier, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(20, info.ptMinTrackSize.x);
    EXPECT_EQ(20, info.ptMinTrackSize.y);
    RECT area = f.Area();
    EXPECT_EQ(area.right, info.ptMaxTrackSize.x);
    EXPECT_EQ(area.bottom, info.ptMaxTrackSize.y);
    SendMessageA(carrier, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(310, 205));
    Frame::Pump();
    ExpectDocked(f, c.side, 220);
  }
}

TEST(TaskHelpPanel, TheSplitterKeepsTwentyPixelsOnEitherSide) {
  Frame f;
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  ASSERT_EQ(S_OK, UAPShowUA(1));
  const RECT area = f.Area();
  POINT origin{0, 0};
  ClientToScreen(f.window, &origin);
  f.SplitTo(origin.x + 250);
  ExpectDocked(f, deskrun::kDockSideLeft, 250);
  f.SplitTo(origin.x - 100);
  ExpectDocked(f, deskrun::kDockSideLeft, 20);
  f.SplitTo(origin.x + 5000);
  ExpectDocked(f, deskrun::kDockSideLeft, area.right - 20);
  EXPECT_EQ(20, Width(InFrame(f.client, f.window)));
}

TEST(TaskHelpPanel, AnEmptyDocumentClientHidesTheStrip) {
  Frame f;
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  ASSERT_EQ(S_OK, UAPShowUA(1));
  RECT area = f.Area(), none{0, 0, 0, area.bottom};
  EXPECT_EQ(1, SendMessageA(f.Carrier(), deskrun::WM_DOCKLAYOUT, reinterpret_cast<WPARAM>(&area),
                            reinterpret_cast<LPARAM>(&none)));
  EXPECT_FALSE(IsWindowVisible(f.Carrier()));
}

TEST(TaskHelpPanel, AnInPlaceHostHidesThePanelAndGivesItBack) {
  Frame f;
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  // Hidden when the host came: it stays hidden, and the next host asks again.
  f.help.InsetChanged(true);
  f.help.InsetChanged(false);
  EXPECT_FALSE(f.help.Manager().IsOldUAVisible());
  ASSERT_EQ(S_OK, UAPShowUA(1));
  f.help.InsetChanged(true);
  EXPECT_FALSE(f.help.Manager().IsOldUAVisible());
  EXPECT_FALSE(IsWindowVisible(f.Carrier()));
  RECT area = f.Area(), client = InFrame(f.client, f.window);
  EXPECT_TRUE(EqualRect(&area, &client));
  f.help.InsetChanged(false);
  EXPECT_TRUE(f.help.Manager().IsOldUAVisible());
  ExpectDocked(f, deskrun::kDockSideLeft, 180);
}

TEST(TaskHelpPanel, TheVisibilityCacheAsksTheManagerOnceUntilRestarted) {
  Frame f;
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  UAMiniMgrRestart();
  ASSERT_EQ(S_OK, UAPShowUA(1));
  EXPECT_TRUE(UAIsUAVisible());
  UAPShowUA(0);
  EXPECT_TRUE(UAIsUAVisible());  // asked once: the first answer stands
  UAMiniMgrRestart();
  EXPECT_TRUE(UAWasUAVisible());  // the old answer until the next question
  EXPECT_FALSE(UAIsUAVisible());
  EXPECT_FALSE(UAWasUAVisible());
  UAMiniMgrRestart();
  // The UA object: made twice, the manager is told it exits once, for the first.
  EXPECT_EQ(0, UAPInitializeUA(7));
  ASSERT_TRUE(UAPCreateUAObject());
  EXPECT_EQ(1, UAPInitializeUA(7));
  EXPECT_TRUE(f.help.Manager().IsInitialized());
  ASSERT_TRUE(UAPCreateUAObject());
  EXPECT_FALSE(f.help.Manager().IsInitialized());
  UAPDestroyUA();
  EXPECT_EQ(0, UAPInitializeUA(7));
  // The selection is posted to the frame, with the two words the other way round.
  EXPECT_EQ(E_FAIL, UAPSelecting(11, 22));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, f.window, WM_TASKHELPSELECT, WM_TASKHELPSELECT, PM_REMOVE));
  EXPECT_EQ(22u, m.wParam);
  EXPECT_EQ(11, m.lParam);
}

TEST(TaskHelpPanel, ExpertNamesSelectTheirKeysWithCase) {
  const struct {
    const char* name;
    const char* suffix;  // null: not an expert
  } cases[] = {{"_ExpertDup", "\\Document\\Duplicate"}, {"_ExpertChart", "\\Document\\Graph"},
               {"_ExpertMailing", "\\Document\\Label"},  {"_ExpertQuery", "\\Document\\Query"},
               {"_expertdup", nullptr},                  {"_ExpertDuplicate", nullptr},
               {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* key = deskrun::ExpertKeyFor(c.name);
    if (!c.suffix) {
      EXPECT_EQ(nullptr, key);
      continue;
    }
    ASSERT_NE(nullptr, key);
    std::string k = key;
    EXPECT_EQ(0u, k.find("Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document\\"));
    EXPECT_EQ(k.size() - std::strlen(c.suffix), k.rfind(c.suffix));
  }
}

}  // namespace taskhelp_test
