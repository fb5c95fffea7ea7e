// The MDI children's own menus in the frame's menu bar, and the frame's control bars: a
// toolbar from resources and a status bar with panes, laid out along the frame's edges,
// following the commands' update handlers while idle, clicking, tooltips and prompts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "mfc/mfc.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"

namespace bars_test {

namespace ui = vrplat::uidriver;

constexpr UINT IDR_DOC = 110;
constexpr UINT IDR_TOOLBAR = 120;
constexpr UINT IDR_BADTOOLBAR = 121;
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_PASTE = 0xE125;
constexpr UINT ID_VIEW_BOLD = 300;
constexpr UINT ID_VIEW_MODE1 = 301;
constexpr UINT ID_VIEW_MODE3 = 303;
constexpr UINT ID_VIEW_LOCKED = 304;
constexpr UINT ID_DOC_SHOW = 310;
constexpr UINT ID_TOOL_NONE = 329;
constexpr UINT ID_INDICATOR_MODE = 330;
constexpr UINT ID_INDICATOR_LINE = 331;

std::vector<std::string> gRan;

class DocChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(DocChild)
 public:
  void OnShow() { gRan.push_back("show"); }
  void OnCopy() { gRan.push_back("copy"); }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DocChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(DocChild, CMDIChildWnd)
ON_COMMAND(ID_DOC_SHOW, OnShow)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
END_MESSAGE_MAP()

class BarFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(BarFrame)
 public:
  CToolBar toolBar;
  CStatusBar statusBar;
  BOOL bold = FALSE;
  UINT mode = ID_VIEW_MODE1;
  BOOL overwrite = TRUE;
  int line = 1;

  int OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_MODE, ID_INDICATOR_LINE};
    if (!toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !toolBar.LoadToolBar(IDR_TOOLBAR))
      return -1;
    if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 3)) return -1;
    return 0;
  }
  CMDIChildWnd* Document(UINT menuId) {
    auto* child = static_cast<DocChild*>(RUNTIME_CLASS(DocChild)->CreateObject());
    if (menuId) return child->LoadFrame(menuId, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, this) ? child : nullptr;
    return child->Create(nullptr, "plain", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault, this) ? child
                                                                                                           : nullptr;
  }
  void OnFileNew() { gRan.push_back("new"); }
  void OnBold() { bold = !bold; }
  void OnUpdateBold(CCmdUI* cmd) { cmd->SetCheck(bold); }
  void OnMode(UINT id) { mode = id; }
  void OnUpdateMode(CCmdUI* cmd) { cmd->SetRadio(cmd->m_nID == mode); }
  void OnLocked() { gRan.push_back("locked"); }
  void OnUpdateLocked(CCmdUI* cmd) { cmd->Enable(FALSE); }
  void OnUpdateOverwrite(CCmdUI* cmd) { cmd->Enable(overwrite); }
  void OnUpdateLine(CCmdUI* cmd) {
    CString text;
    text.Format("Line %d", line);
    cmd->SetText(text);
  }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(BarFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(BarFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_VIEW_BOLD, OnBold)
ON_UPDATE_COMMAND_UI(ID_VIEW_BOLD, OnUpdateBold)
ON_COMMAND_RANGE(ID_VIEW_MODE1, ID_VIEW_MODE3, OnMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_MODE1, ID_VIEW_MODE3, OnUpdateMode)
ON_COMMAND(ID_VIEW_LOCKED, OnLocked)
ON_UPDATE_COMMAND_UI(ID_VIEW_LOCKED, OnUpdateLocked)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_MODE, OnUpdateOverwrite)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINE, OnUpdateLine)
END_MESSAGE_MAP()

class BarApp : public CWinApp {
 public:
  BarApp() : CWinApp("Bars Test") {}
};

class FrameBars : public FrameProgramTest<BarApp, BarFrame> {
 protected:
  FrameBars() : FrameProgramTest(RECT{0, 0, 640, 400}) {}
  void SetUp() override {
    gRan.clear();
    FrameProgramTest::SetUp();
    defaultMenu_ = GetMenu(window_);
  }
  void Idle() { app_->OnIdle(0); }
  RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::string PaneText(int index) {
    char text[128] = {};
    SendMessageA(frame_->statusBar.m_hWnd, SB_GETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // The top-level item texts of a menu.
  static std::string Titles(HMENU menu) {
    std::string all;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[64] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      if (!all.empty()) all += "|";
      all += text;
    }
    return all;
  }
  static int WindowListCount(HMENU popup) {
    int n = 0;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
      if (GetMenuItemID(popup, i) >= AFX_IDM_FIRST_MDICHILD) ++n;
    return n;
  }
  void PressButton(UINT id) {
    RECT r;
    frame_->toolBar.GetItemRect(frame_->toolBar.CommandToIndex(id), &r);
    ui::Click(frame_->toolBar.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  HMENU defaultMenu_ = nullptr;
};

TEST_F(FrameBars, ChildrenBringTheirOwnMenusToTheFrame) {
  ASSERT_EQ(Titles(defaultMenu_), "&File|&View|&Window");
  CMDIChildWnd* doc = frame_->Document(IDR_DOC);
  ASSERT_NE(doc, nullptr);
  HMENU docMenu = doc->GetSharedMenu();
  ASSERT_NE(docMenu, nullptr);
  // The active document's menu is the frame's, with the window list in its window menu.
  EXPECT_EQ(GetMenu(window_), docMenu);
  EXPECT_EQ(Titles(GetMenu(window_)), "&Document|&Window");
  EXPECT_EQ(WindowListCount(GetSubMenu(docMenu, 1)), 1);
  // Its commands reach the document through the frame.
  SendMessageA(window_, WM_COMMAND, ID_DOC_SHOW, 0);
  ASSERT_EQ(gRan.size(), 1u);
  EXPECT_EQ(gRan.back(), "show");

  // A window without a menu of its own shows the frame's; the list moves with the menu.
  CMDIChildWnd* plain = frame_->Document(0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetMenu(window_), defaultMenu_);
  EXPECT_EQ(WindowListCount(GetSubMenu(defaultMenu_, 2)), 2);
  EXPECT_EQ(WindowListCount(GetSubMenu(docMenu, 1)), 0);
  frame_->MDIActivate(doc);
  EXPECT_EQ(GetMenu(window_), docMenu);
  EXPECT_EQ(WindowListCount(GetSubMenu(docMenu, 1)), 2);
  EXPECT_EQ(WindowListCount(GetSubMenu(defaultMenu_, 2)), 0);

  // Closing the document with the menu: the next window's menu comes; its menu goes.
  doc->MDIDestroy();
  EXPECT_EQ(GetMenu(window_), defaultMenu_);
  EXPECT_FALSE(IsMenu(docMenu));
  EXPECT_EQ(WindowListCount(GetSubMenu(defaultMenu_, 2)), 1);
  // The last window going brings back the frame's menu without a list.
  CMDIChildWnd* again = frame_->Document(IDR_DOC);
  ASSERT_NE(again, nullptr);
  HMENU againMenu = again->GetSharedMenu();
  EXPECT_EQ(GetMenu(window_), againMenu);
  plain->MDIDestroy();
  EXPECT_EQ(GetMenu(window_), againMenu);
  again->MDIDestroy();
  EXPECT_EQ(GetMenu(window_), defaultMenu_);
  EXPECT_EQ(WindowListCount(GetSubMenu(defaultMenu_, 2)), 0);
  EXPECT_FALSE(IsMenu(againMenu));
}

TEST_F(FrameBars, FrameClosedWhileAChildMenuShowsFreesEachMenuOnce) {
  CMDIChildWnd* doc = frame_->Document(IDR_DOC);
  ASSERT_NE(doc, nullptr);
  HMENU docMenu = doc->GetSharedMenu();
  ASSERT_EQ(GetMenu(window_), docMenu);
  ::DestroyWindow(window_);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(IsMenu(docMenu));
  EXPECT_FALSE(IsMenu(defaultMenu_));
}

TEST_F(FrameBars, BarsTakeTheFrameEdgesAndTheClientTheRest) {
  RECT client;
  GetClientRect(window_, &client);
  RECT tool = ChildRect(frame_->toolBar.m_hWnd);
  RECT status = ChildRect(frame_->statusBar.m_hWnd);
  RECT mdi = ChildRect(frame_->m_hWndMDIClient);
  EXPECT_EQ(tool.top, 0);
  EXPECT_EQ(tool.right - tool.left, client.right);
  EXPECT_EQ(tool.bottom - tool.top, 22 + 4);  // the button height and the borders
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(mdi.top, tool.bottom);
  EXPECT_EQ(mdi.bottom, status.top);
  EXPECT_EQ(frame_->GetControlBarCount(), 2);
  EXPECT_EQ(frame_->GetControlBar(AFX_IDW_STATUS_BAR), &frame_->statusBar);

  // Resizing keeps the order; a hidden bar gives its room to the client.
  frame_->MoveWindow(0, 0, 500, 300);
  GetClientRect(window_, &client);
  EXPECT_EQ(ChildRect(frame_->statusBar.m_hWnd).bottom, client.bottom);
  EXPECT_EQ(ChildRect(frame_->toolBar.m_hWnd).right, client.right);
  frame_->toolBar.ShowWindow(SW_HIDE);
  EXPECT_EQ(ChildRect(frame_->m_hWndMDIClient).top, 0);
  frame_->toolBar.ShowWindow(SW_SHOW);
  EXPECT_EQ(ChildRect(frame_->m_hWndMDIClient).top, tool.bottom);
  // A bar docked at the left takes a column.
  frame_->toolBar.SetBarStyle(CBRS_LEFT);
  RECT column = ChildRect(frame_->toolBar.m_hWnd);
  EXPECT_EQ(column.left, 0);
  EXPECT_EQ(column.right - column.left, 23 + 2 + 2);
  EXPECT_EQ(ChildRect(frame_->m_hWndMDIClient).left, column.right);
  EXPECT_EQ(ChildRect(frame_->m_hWndMDIClient).top, 0);
}

TEST_F(FrameBars, ToolbarFromResourcesFollowsTheUpdateHandlers) {
  CToolBar& bar = frame_->toolBar;
  ASSERT_EQ(bar.GetCount(), 12);
  int buttons = 0;
  for (int i = 0; i < bar.GetCount(); ++i)
    if (bar.GetItemID(i) != ID_SEPARATOR) ++buttons;
  EXPECT_EQ(buttons, 10);
  EXPECT_EQ(bar.GetItemID(2), static_cast<UINT>(ID_SEPARATOR));
  EXPECT_EQ(bar.CommandToIndex(ID_EDIT_COPY), 3);
  UINT id, style;
  int image;
  bar.GetButtonInfo(3, id, style, image);
  EXPECT_EQ(image, 2);  // images count buttons, not separators

  frame_->OnBold();
  frame_->mode = ID_VIEW_MODE3;
  Idle();
  struct Case {
    UINT id;
    UINT state;  // TBBS_DISABLED and TBBS_CHECKED as expected
  };
  const Case cases[] = {
      {ID_FILE_NEW, 0},               // the frame has a handler
      {ID_FILE_OPEN, TBBS_DISABLED},  // no handler anywhere
      {ID_EDIT_COPY, TBBS_DISABLED},  // only documents handle it, and none is open
      {ID_EDIT_PASTE, TBBS_DISABLED},
      {ID_VIEW_BOLD, TBBS_CHECKED},  // its update handler checks it
      {ID_VIEW_MODE1, 0},
      {ID_VIEW_MODE3, TBBS_CHECKED},    // one of the range's radios
      {ID_VIEW_LOCKED, TBBS_DISABLED},  // its update handler disables it
      {ID_TOOL_NONE, TBBS_DISABLED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(c.id)) & (TBBS_DISABLED | TBBS_CHECKED), c.state) << c.id;
  // With a document open, copy reaches its handler and the button is enabled.
  ASSERT_NE(frame_->Document(IDR_DOC), nullptr);
  Idle();
  EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_EDIT_COPY)) & TBBS_DISABLED, 0u);

  // A click runs an enabled button's command, and a disabled one's never.
  PressButton(ID_FILE_NEW);
  PressButton(ID_EDIT_COPY);
  PressButton(ID_VIEW_LOCKED);
  PressButton(ID_VIEW_BOLD);
  ASSERT_EQ(gRan.size(), 2u);
  EXPECT_EQ(gRan[0], "new");
  EXPECT_EQ(gRan[1], "copy");
  EXPECT_FALSE(frame_->bold);
  Idle();
  EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_VIEW_BOLD)) & TBBS_CHECKED, 0u);
  // A press released outside the button does nothing.
  RECT r;
  bar.GetItemRect(bar.CommandToIndex(ID_FILE_NEW), &r);
  ui::Drag(bar.m_hWnd, POINT{(r.left + r.right) / 2, 10}, POINT{r.right + 60, 10});
  EXPECT_EQ(gRan.size(), 2u);
  EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_NEW)) & TBBS_PRESSED, 0u);
}

TEST_F(FrameBars, ToolbarResourceMustHoldWhatItSays) {
  CToolBar other;
  ASSERT_TRUE(other.Create(frame_, WS_CHILD | CBRS_TOP, 0xE810));
  SetLastError(0);
  EXPECT_FALSE(other.LoadToolBar(IDR_BADTOOLBAR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_FALSE(other.LoadToolBar(999));  // no such resource
  EXPECT_FALSE(other.Create(frame_));    // a second window for one bar
  CToolBar orphan;
  EXPECT_FALSE(orphan.Create(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FrameBars, StatusPanesFollowTheUpdateHandlersAndShowPrompts) {
  CStatusBar& bar = frame_->statusBar;
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.CommandToIndex(ID_SEPARATOR), 0);
  EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_LINE), 2);
  UINT id, style;
  int width;
  bar.GetPaneInfo(0, id, style, width);
  EXPECT_TRUE(style & SBPS_STRETCH);
  // The fixed panes are as wide as their texts; the first takes the rest.
  RECT first, mode, line;
  bar.GetItemRect(0, &first);
  bar.GetItemRect(1, &mode);
  bar.GetItemRect(2, &line);
  EXPECT_GT(first.right - first.left, 300);
  EXPECT_LT(mode.right - mode.left, 200);
  EXPECT_LT(first.right, mode.left + 1);
  EXPECT_LT(mode.right, line.left + 1);

  Idle();
  EXPECT_EQ(PaneText(1), "OVERWRITE");
  EXPECT_EQ(PaneText(2), "Line 1");
  frame_->overwrite = FALSE;
  frame_->line = 42;
  Idle();
  EXPECT_EQ(PaneText(1), "");  // a disabled pane shows no text
  EXPECT_EQ(bar.GetPaneText(1), "OVERWRITE");
  EXPECT_EQ(PaneText(2), "Line 42");

  // Menu prompts: an item's text up to its line break; "Ready" when the menu closes.
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(ID_FILE_NEW, MF_STRING), reinterpret_cast<LPARAM>(defaultMenu_));
  EXPECT_EQ(PaneText(0), "Create a new document");
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(ID_FILE_OPEN, MF_STRING), reinterpret_cast<LPARAM>(defaultMenu_));
  EXPECT_EQ(PaneText(0), "Open a document");
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(ID_VIEW_LOCKED, MF_STRING), reinterpret_cast<LPARAM>(defaultMenu_));
  EXPECT_EQ(PaneText(0), "");  // no text for it
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(PaneText(0), "Ready");

  // Indicators without texts are refused and leave no panes.
  static const UINT bad[] = {ID_SEPARATOR, 999};
  EXPECT_FALSE(bar.SetIndicators(bad, 2));
  EXPECT_EQ(bar.GetCount(), 0);
  Idle();  // nothing to update
}

TEST_F(FrameBars, ButtonsShowTipsAndPromptsUnderTheMouse) {
  CToolBar& bar = frame_->toolBar;
  RECT r;
  bar.GetItemRect(bar.CommandToIndex(ID_FILE_NEW), &r);
  // Over a button: its prompt in the status bar (the fly-by style).
  PostMessageA(bar.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 3, r.top + 3));
  ui::Pump();
  EXPECT_EQ(PaneText(0), "Create a new document");
  // The tooltip asks the bar for the tip: the text after the line break.
  HWND tip = ui::FindFirst(ui::WindowQuery{TOOLTIPS_CLASSA, "", -1, nullptr, false});
  ASSERT_NE(tip, nullptr);
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = bar.m_hWnd;
  info.uId = static_cast<UINT_PTR>(bar.CommandToIndex(ID_FILE_OPEN)) + 1;
  char text[80] = {};
  info.lpszText = text;
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(text, "Open");
  info.uId = static_cast<UINT_PTR>(bar.CommandToIndex(ID_VIEW_LOCKED)) + 1;
  text[0] = 'x';
  text[1] = 0;
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(text, "");  // no text: no tip
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 10);
  // Off the buttons: the idle text again.
  PostMessageA(bar.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(600, 3));
  ui::Pump();
  EXPECT_EQ(PaneText(0), "Ready");
}

TEST_F(FrameBars, PictureOfTheFrameWithItsBars) {
  ASSERT_NE(frame_->Document(IDR_DOC), nullptr);
  ASSERT_NE(frame_->Document(0), nullptr);
  frame_->OnBold();
  Idle();
  const char* home = std::getenv("VANDREL_HOME");
  std::string path = std::string(home ? home : ".") + "/mfc_bars.png";
  ASSERT_TRUE(ui::SavePng(window_, path));
  // The new-document button's image (its colour inside the frame of the square) is drawn.
  RECT r;
  frame_->toolBar.GetItemRect(frame_->toolBar.CommandToIndex(ID_FILE_NEW), &r);
  POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  MapWindowPoints(frame_->toolBar.m_hWnd, window_, &at, 1);
  EXPECT_EQ(ui::PixelAt(window_, at.x, at.y), RGB(192, 0, 0));
}

}  // namespace bars_test
