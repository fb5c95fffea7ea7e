// A program built on the framework and the user-interface library: an MDI frame with two
// children, a menu and a toolbar of ten buttons whose states follow the command-update
// handlers, a status bar of three panes; the toolbar docked left, floated and docked at
// the bottom; the layouts saved and loaded back; the customisation notifications; and a
// picture of the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "maker/tlvui90.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"
#include "vrplat/hostpath.h"
#include "win32/testhooks.h"

namespace tlvui90_demo_test {

namespace ui = vrplat::uidriver;

constexpr UINT IDR_MAIN = 100;
constexpr UINT ID_FILE_NEW = 201, ID_FILE_OPEN = 202, ID_FILE_SAVE = 203, ID_EDIT_CUT = 204, ID_EDIT_COPY = 205,
               ID_EDIT_PASTE = 206, ID_FMT_BOLD = 207, ID_FMT_ITALIC = 208, ID_FMT_LEFT = 209, ID_FMT_RIGHT = 210,
               ID_EDIT_COPY2 = 211;  // a second command named "Copy"
constexpr UINT ID_PANE_MESSAGE = 40001, ID_PANE_STATE = 40002, ID_PANE_CAPS = 32801, ID_TABS = 40005;
constexpr UINT kDemoBar = 8, kSecondBar = 9;
constexpr UINT kAppMenuCommand = 32768;

std::vector<std::string> gLog;
std::vector<UINT> gNotices;

// The message pane takes the room its region leaves.
class MessagePane : public WTBIStatusText {
 public:
  MessagePane() { m_dwStyle2 |= TBIS2_STRETCH; }
  static WTolvoToolBarItem* Construct() { return new MessagePane; }
};

const ItemData kItems[] = {
    {0, 0, &WTolvoToolBarSpacer::ConstructItem, 0, 0, 0},
    {ID_FILE_NEW, 0, &WTolvoToolBarButton::ConstructItem, 0, 0, 0},
    {ID_FILE_OPEN, 0, &WTolvoToolBarButton::ConstructItem, 0, 1, 0},
    {ID_FILE_SAVE, 0, &WTolvoToolBarButton::ConstructItem, 0, 2, 0},
    {ID_EDIT_CUT, 0, &WTolvoToolBarButton::ConstructItem, 1, 0, 0},
    {ID_EDIT_COPY, 0, &WTolvoToolBarButton::ConstructItem, 1, 1, 0},
    {ID_EDIT_PASTE, 0, &WTolvoToolBarButton::ConstructItem, 1, 2, 0},
    {ID_FMT_BOLD, 0, &WTolvoToolBarAutoCheck::ConstructItem, 1, 4, 0},
    {ID_FMT_ITALIC, 0, &WTolvoToolBarAutoCheck::ConstructItem, 1, 5, 0},
    {ID_FMT_LEFT, 0, &WTolvoToolBarRadio::ConstructItem, 5, 0, 0},
    {ID_FMT_RIGHT, 0, &WTolvoToolBarRadio::ConstructItem, 5, 2, 0},
    {ID_EDIT_COPY2, 0, &WTolvoToolBarButton::ConstructItem, 1, 1, 0},
    {ID_PANE_MESSAGE, 0, &MessagePane::Construct, 0, 0, 0},
    {ID_PANE_STATE, 0, &WTBIStatusText::ConstructItem, 0, 0, 0},
    {ID_PANE_CAPS, 0, &WTBICapsLockStatus::ConstructItem, 0, 0, 0},
    {ID_TABS, 0, &WTBITabCtrl::ConstructItem, 0, 0, 0},
};
const UINT kDemoButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE,  0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                             0,           ID_FMT_BOLD,  ID_FMT_ITALIC, 0, ID_FMT_LEFT, ID_FMT_RIGHT};
const DWORD kStatusLayout[] = {ID_PANE_MESSAGE, SB_REGIONBREAK, ID_PANE_STATE, SB_REGIONBREAK, ID_PANE_CAPS};

class DemoChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(DemoChild)
 public:
  void OnEditCopy() { gLog.push_back("copy"); }
  void OnUpdateEditCopy(CCmdUI* ui) { ui->Enable(TRUE); }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DemoChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(DemoChild, CMDIChildWnd)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
END_MESSAGE_MAP()

class DemoFrame : public WTolvoMDIFrameWnd {
  DECLARE_DYNCREATE(DemoFrame)
 public:
  WTolvoStatusBar statusBar;
  WTolvoDockingManager docking;
  BOOL bold = FALSE;
  UINT align = ID_FMT_LEFT;

  int OnCreate(LPCREATESTRUCT cs) {
    if (WTolvoMDIFrameWnd::OnCreate(cs) == -1) return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!InitTolvoToolBars(kItems, static_cast<int>(std::size(kItems)), 106, 107, 0, 0, "", nullptr, 0, nullptr, 0, 0))
      return -1;
    if (!statusBar.Create(this)) return -1;
    if (!statusBar.LoadTolvoStatusBar(kStatusLayout, static_cast<int>(std::size(kStatusLayout)), 1, 32, nullptr))
      return -1;
    AddDefaultTolvoToolBar("Demo", kDemoBar, kDemoButtons, static_cast<int>(std::size(kDemoButtons)), TBF_VISIBLE,
                           nullptr, 0x7FFFFFFF);
    if (!LoadTolvoToolBars(this, nullptr, 1, nullptr)) return -1;
    if (!docking.Initialize(this)) return -1;
    docking.SetDocTabDataSource(new WDocTabCtrlDataSrc);
    return 0;
  }
  DemoChild* NewChild(LPCSTR title) {
    auto* child = static_cast<DemoChild*>(RUNTIME_CLASS(DemoChild)->CreateObject());
    if (!child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault, this)) return nullptr;
    return child;
  }
  void OnFileNew() { gLog.push_back("new"); }
  void OnFileOpen() { gLog.push_back("open"); }
  void OnFileSave() { gLog.push_back("save"); }
  void OnUpdateFileSave(CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }
  void OnEditCut() { gLog.push_back("cut"); }
  void OnBold() { bold = !bold; }
  void OnUpdateBold(CCmdUI* ui) { ui->SetCheck(bold); }
  void OnItalic() {}
  void OnAlign(UINT id) { align = id; }
  void OnUpdateAlign(CCmdUI* ui) { ui->SetRadio(ui->m_nID == align); }
  UINT lastContextCommand = 0;
  UINT lastButton = 0;
  LRESULT OnNotice(WPARAM code, LPARAM record) {
    gNotices.push_back(static_cast<UINT>(code));
    if (code == CZN_CONTEXTCOMMAND) lastContextCommand = reinterpret_cast<WCZNContextCommand*>(record)->nCommandId;
    if (code == CZN_BUTTONREMOVED || code == CZN_BEGINBUTTONMOVE || code == CZN_BUTTONADDED)
      lastButton = *reinterpret_cast<WCZNButton*>(record)->pCommandId;
    if (code == CZN_CONTEXTMENU) {
      auto* menu = reinterpret_cast<WCZNContextMenu*>(record);
      ::AppendMenuA(menu->hMenu, MF_STRING, kAppMenuCommand, "Add Something...");
    }
    return WTolvoMDIFrameWnd::OnCustomizeNotify(code, record);
  }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DemoFrame, WTolvoMDIFrameWnd)
BEGIN_MESSAGE_MAP(DemoFrame, WTolvoMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_FMT_BOLD, OnBold)
ON_UPDATE_COMMAND_UI(ID_FMT_BOLD, OnUpdateBold)
ON_COMMAND(ID_FMT_ITALIC, OnItalic)
ON_COMMAND_RANGE(ID_FMT_LEFT, ID_FMT_RIGHT, OnAlign)
ON_UPDATE_COMMAND_UI_RANGE(ID_FMT_LEFT, ID_FMT_RIGHT, OnUpdateAlign)
ON_MESSAGE(WM_CUSTOMIZENOTIFY, OnNotice)
END_MESSAGE_MAP()

// The layout of a frame's bars as a text: each toolbar with its place and items, then the
// status bar.
std::string Describe(DemoFrame* frame) {
  std::string out;
  int count = WTolvoToolBar::GetToolBarCount(frame);
  for (int i = 0; i < count; ++i) {
    CString name;
    WTolvoToolBar::GetToolBarNameAt(i, name, frame);
    WTolvoToolBar* bar = WTolvoToolBar::FindToolBar(name, frame);
    char line[160];
    std::snprintf(line, sizeof line, "%s id=%u side=%d visible=%d items:", name.GetString(), bar->GetId(),
                  bar->GetDockSide(), bar->IsBarVisible());
    out += line;
    for (int j = 0; j < bar->GetItemCount(); ++j) out += " " + std::to_string(bar->GetItem(j)->GetCommandId());
    if (bar->IsFloating()) {
      RECT r;
      WTolvoToolBar::GetToolBarRect(name, &r, frame);
      out += " at " + std::to_string(r.left) + "," + std::to_string(r.top);
    }
    out += "\n";
  }
  WTolvoStatusBar& status = frame->statusBar;
  out += "status mode=" + std::to_string(status.GetBarMode()) + " dock=" + std::to_string(status.GetDockPosition()) +
         " items:";
  for (int j = 0; j < status.GetItemCount(); ++j) out += " " + std::to_string(status.GetItem(j)->GetCommandId());
  return out;
}

std::vector<char> ReadBytes(const std::string& dosPath) {
  std::string hostPath;
  if (!vrplat::HostPathOf(dosPath.c_str(), hostPath)) return {};
  std::ifstream in(hostPath, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ToolbarDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { resources_ = LoadLibraryA("MKRTST.DLL"); }
  static void TearDownTestSuite() {
    if (resources_) FreeLibrary(resources_);
  }
  void SetUp() override {
    ASSERT_NE(resources_, nullptr);
    gLog.clear();
    gNotices.clear();
    AfxSetResourceHandle(resources_);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "tlvui";
    CreateDirectoryA(folder_.c_str(), nullptr);
    DeleteFileA((folder_ + "\\DEMO_bars.cfg").c_str());
    DeleteFileA((folder_ + "\\DEMO_sbar.cfg").c_str());
    TTlvUiInitData init;
    init.pszConfigFolder = folder_.c_str();
    init.pszLayoutPrefix = "DEMO_";
    init.pszApplicationKey = "DemoApp";
    init.pszVersion = "1.00";
    init.nCustomizeId = 104;
    ASSERT_TRUE(TLVUIInit(&init));
    manager_.Initialize(104);
    OpenFrame();
  }
  void TearDown() override {
    CloseFrame();
    TLVUIExit();
    AfxSetResourceHandle(AfxGetInstanceHandle());
    ui::ClearPopupMenuRules();
    ui::ClearDialogRules();
    AfxFreeTemporaryMaps();
  }
  void OpenFrame() {
    frame_ = static_cast<DemoFrame*>(RUNTIME_CLASS(DemoFrame)->CreateObject());
    ASSERT_TRUE(frame_->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW));
    frame_->MoveWindow(0, 0, 640, 420);
    frame_->ShowWindow(SW_SHOW);
    window_ = frame_->m_hWnd;
    ui::Pump();
  }
  void CloseFrame() {
    DestroyTolvoToolBars(frame_);
    DeleteTolvoToolBars();
    if (IsWindow(window_)) ::DestroyWindow(window_);
    ui::Pump();
    frame_ = nullptr;
  }
  WTolvoToolBar* Bar(LPCSTR name = "Demo") { return WTolvoToolBar::FindToolBar(name, frame_); }
  RECT ItemRect(WTolvoToolBar* bar, UINT id) { return bar->GetItem(bar->FindItem(id))->GetItemRect(); }
  void ClickItem(WTolvoToolBar* bar, UINT id) {
    RECT r = ItemRect(bar, id);
    ui::Click(bar->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  RECT ClientRectIn(HWND window) {  // the window's rectangle in the frame's client area
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::string PicturePath(const char* name) {
    const char* home = std::getenv("VANDREL_HOME");
    return std::string(home ? home : ".") + "/" + name;
  }

  static HMODULE resources_;
  WCustomizeMgr manager_;
  DemoFrame* frame_ = nullptr;
  HWND window_ = nullptr;
  std::string folder_;
};
HMODULE ToolbarDemo::resources_ = nullptr;

TEST_F(ToolbarDemo, FrameWithToolbarStatusBarAndTwoChildren) {
  WTolvoToolBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  int buttons = 0;
  for (int i = 0; i < bar->GetItemCount(); ++i)
    if (dynamic_cast<WTolvoToolBarButton*>(bar->GetItem(i))) ++buttons;
  EXPECT_EQ(buttons, 10);
  EXPECT_EQ(bar->GetItemCount(), static_cast<int>(std::size(kDemoButtons)));
  EXPECT_EQ(bar->GetDockSide(), TBD_TOP);
  ASSERT_EQ(frame_->statusBar.GetItemCount(), 3);
  EXPECT_EQ(frame_->statusBar.GetRegionCount(), 3);

  ASSERT_NE(frame_->NewChild("first"), nullptr);
  ASSERT_NE(frame_->NewChild("second"), nullptr);

  // Rows: the toolbar across the top, the status bar across the bottom, the documents
  // in between.
  RECT client;
  GetClientRect(window_, &client);
  RECT top = ClientRectIn(bar->m_hWnd);
  RECT status = ClientRectIn(frame_->statusBar.m_hWnd);
  RECT documents = ClientRectIn(frame_->m_hWndMDIClient);
  EXPECT_EQ(top.top, 0);
  EXPECT_EQ(top.right - top.left, client.right);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.top - status.bottom + frame_->statusBar.GetBarHeight(), 0);
  EXPECT_EQ(documents.top, top.bottom);
  EXPECT_EQ(documents.bottom, status.top);

  // The message pane takes what the state pane and the indicator leave.
  const RECT& message = frame_->statusBar.GetItem(0)->GetItemRect();
  const RECT& caps = frame_->statusBar.GetItem(2)->GetItemRect();
  EXPECT_GT(message.right - message.left, 300);
  EXPECT_LE(caps.right, client.right);
  EXPECT_GT(caps.right, client.right - 10);
}

TEST_F(ToolbarDemo, ButtonsAndMenuFollowTheUpdateHandlers) {
  WTolvoToolBar* bar = Bar();
  auto enabled = [&](UINT id) { return bar->GetItem(bar->FindItem(id))->IsItemEnabled(); };
  auto checked = [&](UINT id) { return bar->GetItem(bar->FindItem(id))->GetCheck(); };
  SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_TRUE(enabled(ID_FILE_NEW));     // a handler
  EXPECT_FALSE(enabled(ID_EDIT_PASTE));  // no handler anywhere
  EXPECT_FALSE(enabled(ID_EDIT_COPY));   // only the child handles it, and none is open
  EXPECT_FALSE(enabled(ID_FILE_SAVE));   // the update handler wants an active child
  EXPECT_TRUE(checked(ID_FMT_LEFT));
  EXPECT_FALSE(checked(ID_FMT_RIGHT));

  ASSERT_NE(frame_->NewChild("first"), nullptr);
  SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_TRUE(enabled(ID_EDIT_COPY));
  EXPECT_TRUE(enabled(ID_FILE_SAVE));

  // Clicks send the commands to the frame, which routes them through the active child.
  ClickItem(bar, ID_EDIT_COPY);
  ClickItem(bar, ID_FILE_OPEN);
  ClickItem(bar, ID_EDIT_PASTE);  // disabled: nothing
  EXPECT_EQ(gLog, (std::vector<std::string>{"copy", "open"}));
  ClickItem(bar, ID_FMT_BOLD);
  ClickItem(bar, ID_FMT_RIGHT);
  SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_TRUE(frame_->bold);
  EXPECT_TRUE(checked(ID_FMT_BOLD));
  EXPECT_TRUE(checked(ID_FMT_RIGHT));
  EXPECT_FALSE(checked(ID_FMT_LEFT));

  // The menu: the same handlers decide its items.
  HMENU edit = GetSubMenu(GetMenu(window_), 1);
  SendMessageA(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, FALSE));
  EXPECT_EQ(GetMenuState(edit, ID_EDIT_PASTE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(edit, ID_EDIT_COPY, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(ToolbarDemo, DockedLeftFloatedDockedBottomAndPictured) {
  ASSERT_NE(frame_->NewChild("first"), nullptr);
  ASSERT_NE(frame_->NewChild("second"), nullptr);
  WTolvoToolBar* bar = Bar();
  RECT client;
  GetClientRect(window_, &client);

  ASSERT_TRUE(WTolvoToolBar::DockToolBar("Demo", TBD_LEFT, frame_));
  EXPECT_EQ(bar->GetDockSide(), TBD_LEFT);
  RECT left = ClientRectIn(bar->m_hWnd);
  EXPECT_EQ(left.left, 0);
  EXPECT_GT(left.bottom - left.top, left.right - left.left);  // a column
  EXPECT_EQ(ClientRectIn(frame_->m_hWndMDIClient).left, left.right);
  ASSERT_TRUE(ui::SavePng(window_, PicturePath("toolbar_demo_left.png")));

  ASSERT_TRUE(WTolvoToolBar::FloatToolBar("Demo", 200, 200, FALSE, frame_));
  EXPECT_TRUE(bar->IsFloating());
  HWND floating = bar->GetFloatingFrame();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(GetParent(bar->m_hWnd), floating);
  RECT where;
  ASSERT_TRUE(WTolvoToolBar::GetToolBarRect("Demo", &where, frame_));
  EXPECT_EQ(where.left, 200);
  EXPECT_EQ(where.top, 200);
  EXPECT_GT(where.right - where.left, where.bottom - where.top);  // lying
  EXPECT_EQ(ClientRectIn(frame_->m_hWndMDIClient).left, 0);       // the rows gave their room back
  ASSERT_TRUE(ui::SavePng(floating, PicturePath("toolbar_demo_floating.png")));

  ASSERT_TRUE(WTolvoToolBar::DockToolBar("Demo", TBD_BOTTOM, frame_));
  EXPECT_FALSE(IsWindow(floating));
  EXPECT_EQ(GetParent(bar->m_hWnd), window_);
  RECT bottom = ClientRectIn(bar->m_hWnd);
  RECT status = ClientRectIn(frame_->statusBar.m_hWnd);
  EXPECT_EQ(bottom.bottom, status.top);  // just above the status bar
  EXPECT_EQ(bottom.right - bottom.left, client.right);
  EXPECT_EQ(ClientRectIn(frame_->m_hWndMDIClient).bottom, bottom.top);

  frame_->statusBar.GetItem(0)->SetItemText("Ready");
  frame_->statusBar.GetItem(1)->SetItemText("2 documents");
  SendMessageA(window_, WM_IDLEUPDATECMDUI, TRUE, 0);
  ASSERT_TRUE(ui::SavePng(window_, PicturePath("toolbar_demo.png")));
  // The bar's face is the layer's button face, and the first button shows its image cell.
  RECT first = ItemRect(bar, ID_FILE_NEW);
  POINT face = {first.right + 2, first.top + 1};
  COLORREF pixel = ui::PixelAt(bar->m_hWnd, face.x, face.y);
  EXPECT_EQ(pixel, GetSysColor(COLOR_BTNFACE));
  EXPECT_NE(ui::PixelAt(bar->m_hWnd, (first.left + first.right) / 2, (first.top + first.bottom) / 2),
            GetSysColor(COLOR_BTNFACE));

  // Upright floating: a column.
  ASSERT_TRUE(WTolvoToolBar::FloatToolBar("Demo", 200, 200, TRUE, frame_));
  ASSERT_TRUE(WTolvoToolBar::GetToolBarRect("Demo", &where, frame_));
  EXPECT_GT(where.bottom - where.top, where.right - where.left);
  // A side that is not one answers false and leaves the bar where it is.
  EXPECT_FALSE(WTolvoToolBar::DockToolBar("Demo", 1, frame_));
  EXPECT_TRUE(bar->IsFloating());
}

// A floating bar's caption shows its frame's activation, and a click on the bar leaves the frame
// active.
TEST_F(ToolbarDemo, AFloatingBarsCaptionFollowsItsFrame) {
  SetActiveWindow(window_);
  ASSERT_EQ(window_, GetActiveWindow());
  ASSERT_TRUE(WTolvoToolBar::FloatToolBar("Demo", 200, 200, FALSE, frame_));
  HWND floating = Bar()->GetFloatingFrame();
  ASSERT_NE(floating, nullptr);
  // The caption's left end holds the caption colour of its state.
  auto caption = [&] { return vrplat::ui::ReadPixel(floating, 4, 6, true); };
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), caption()) << "floated while the frame is active";
  ClickItem(Bar(), ID_FILE_NEW);
  EXPECT_EQ(window_, GetActiveWindow());
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), caption());
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
  SetActiveWindow(other);
  EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTION), caption()) << "the frame lost the activation";
  SetActiveWindow(window_);
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), caption());
  DestroyWindow(other);
}

TEST_F(ToolbarDemo, LayoutsSavedAndLoadedBackEqual) {
  ASSERT_TRUE(WTolvoToolBar::CreateToolBar("Second", frame_));
  ASSERT_TRUE(WTolvoToolBar::AddToolBarItem("Second", ID_EDIT_CUT, nullptr, -1, frame_));
  ASSERT_TRUE(WTolvoToolBar::AddToolBarItem("Second", ID_FMT_BOLD, nullptr, 0, frame_));
  ASSERT_TRUE(WTolvoToolBar::DockToolBar("Demo", TBD_RIGHT, frame_));
  ASSERT_TRUE(WTolvoToolBar::FloatToolBar("Second", 150, 260, FALSE, frame_));
  Bar()->GetItem(0)->SetItemText("kept text");
  frame_->statusBar.ModifyBarMode(SBM_ONELINE, SBM_TWOLINES);
  frame_->statusBar.SetDockPosition(SBD_TOP);
  std::string before = Describe(frame_);

  ASSERT_TRUE(frame_->statusBar.SaveTolvoStatusBar(frame_, nullptr));
  ASSERT_TRUE(SaveTolvoToolBars(frame_, nullptr));
  std::string bars = TLVUIToolBarLayoutPath().GetString();
  EXPECT_EQ(bars, folder_ + "\\DEMO_bars.cfg");
  std::vector<char> barBytes = ReadBytes(bars);

  CloseFrame();
  OpenFrame();
  EXPECT_EQ(Describe(frame_), before);
  EXPECT_STREQ(Bar()->GetItem(0)->GetItemText(), "kept text");
  EXPECT_EQ(frame_->statusBar.GetBarHeight(), 2 * frame_->statusBar.GetLineHeight());
  // Written again, the layout is the same bytes.
  ASSERT_TRUE(SaveTolvoToolBars(frame_, nullptr));
  EXPECT_EQ(ReadBytes(bars), barBytes);

  // Reset: the status bar's own list, one line, at the bottom.
  ASSERT_TRUE(frame_->statusBar.LoadTolvoStatusBar(kStatusLayout, 5, 0, 32, nullptr));
  EXPECT_EQ(frame_->statusBar.GetBarMode(), static_cast<DWORD>(SBM_ONELINE));
  EXPECT_TRUE(frame_->statusBar.IsPositionedBottom());
}

// Customisation: the notifications reach the frame in the order of what the user does.
TEST_F(ToolbarDemo, CustomizationNotificationsInOrder) {
  WTolvoToolBar* bar = Bar();
  RECT client;
  GetClientRect(bar->m_hWnd, &client);
  POINT empty = {client.right - 20, client.bottom / 2};  // beyond the last button

  // The context menu: built (5), then the frame's own entry chosen (6).
  ui::AddPopupMenuRule(ui::ChooseCommand(kAppMenuCommand));
  ui::RightClick(bar->m_hWnd, empty.x, empty.y);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_CONTEXTMENU, CZN_CONTEXTCOMMAND}));
  EXPECT_EQ(frame_->lastContextCommand, kAppMenuCommand);
  // The toolbar list asked for from the same menu (5, 2); the bar's name hides it (5, 12).
  gNotices.clear();
  ui::AddPopupMenuRule(ui::ChooseText("Toolbars..."));
  ui::RightClick(bar->m_hWnd, empty.x, empty.y);
  ui::AddPopupMenuRule(ui::ChooseText("Demo"));
  ui::RightClick(bar->m_hWnd, empty.x, empty.y);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_CONTEXTMENU, CZN_TOOLBARLIST, CZN_CONTEXTMENU, CZN_TOOLBARHIDDEN}));
  EXPECT_FALSE(bar->IsBarVisible());
  gNotices.clear();
  ASSERT_TRUE(ShowTolvoToolBar(kDemoBar, TRUE, frame_));
  ASSERT_TRUE(ShowTolvoToolBar(kDemoBar, TRUE, frame_));  // already shown: no notice
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_TOOLBARSHOWN}));

  // In customisation, a button dragged to another toolbar moves (8, 9, 10); one dragged
  // off the toolbars is taken off (9 alone).
  ASSERT_TRUE(WTolvoToolBar::CreateToolBar("Second", frame_));
  WTolvoToolBar* second = Bar("Second");
  ASSERT_TRUE(WTolvoToolBar::AddToolBarItem("Second", ID_FMT_BOLD, nullptr, -1, frame_));
  manager_.SetCustomizing(TRUE);
  gNotices.clear();
  RECT cut = ItemRect(bar, ID_EDIT_CUT);
  POINT from = {(cut.left + cut.right) / 2, (cut.top + cut.bottom) / 2};
  RECT target;
  GetWindowRect(second->m_hWnd, &target);
  POINT to = {target.right - 10, (target.top + target.bottom) / 2};
  ScreenToClient(bar->m_hWnd, &to);
  ui::Drag(bar->m_hWnd, from, to);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_BEGINBUTTONMOVE, CZN_BUTTONREMOVED, CZN_BUTTONADDED}));
  EXPECT_EQ(bar->FindItem(ID_EDIT_CUT), -1);
  EXPECT_EQ(second->FindItem(ID_EDIT_CUT), 1);
  EXPECT_EQ(frame_->lastButton, ID_EDIT_CUT);

  gNotices.clear();
  RECT open = ItemRect(bar, ID_FILE_OPEN);
  RECT documents;
  GetWindowRect(frame_->m_hWndMDIClient, &documents);
  POINT away = {(documents.left + documents.right) / 2, (documents.top + documents.bottom) / 2};
  ScreenToClient(bar->m_hWnd, &away);
  ui::Drag(bar->m_hWnd, POINT{(open.left + open.right) / 2, (open.top + open.bottom) / 2}, away);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_BUTTONREMOVED}));
  EXPECT_EQ(frame_->lastButton, ID_FILE_OPEN);
  EXPECT_EQ(bar->FindItem(ID_FILE_OPEN), -1);
  manager_.SetCustomizing(FALSE);

  // Outside customisation a drag is a click that did not end on the button: nothing moves.
  gNotices.clear();
  RECT save = ItemRect(bar, ID_FILE_SAVE);
  ui::Drag(bar->m_hWnd, POINT{(save.left + save.right) / 2, (save.top + save.bottom) / 2}, away);
  EXPECT_TRUE(gNotices.empty());
  EXPECT_NE(bar->FindItem(ID_FILE_SAVE), -1);
  EXPECT_TRUE(gLog.empty());

  // The customisation sheet: begins (1), its toolbar page hides a bar (12), ends (3).
  gNotices.clear();
  ui::AddDialogRule({"Customize", 0},
                    {ui::Run([](HWND dialog) {
                       // The sheet opens at its second page, the commands;
                       // the first is the toolbar page, whose first check
                       // box is the first toolbar, "Demo".
                       HWND commands = reinterpret_cast<HWND>(SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
                       EXPECT_NE(GetDlgItem(commands, 1100), nullptr);
                       SendMessageA(dialog, PSM_SETCURSEL, 0, 0);
                       HWND page = reinterpret_cast<HWND>(SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
                       ui::Click(GetDlgItem(page, 1000));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  WCustomizeSheet sheet("Customize", frame_, 1);
  WToolPage page;
  sheet.AddPage(&page);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_BEGINCUSTOMIZE, CZN_TOOLBARHIDDEN, CZN_ENDCUSTOMIZE}));
  EXPECT_FALSE(bar->IsBarVisible());
  EXPECT_FALSE(manager_.IsCustomizing());
  WCustomizeSheet noPage("Customize", frame_);
  EXPECT_EQ(noPage.DoModal(), -1);
}

// The content of a per-mode toolbar follows the manager's mode of the moment.
class DemoModes : public WCustomizeMgr {
 public:
  UINT mode = 0;
  UINT GetCurrentCustomizeMode() override { return mode; }
};

TEST_F(ToolbarDemo, PerModeToolbarShowsTheModesList) {
  DemoModes modes;
  modes.Initialize(104);
  const UINT kModes[] = {39212, 39213, 39216};
  ASSERT_TRUE(modes.RegisterApplicationModes(kModes, 3));
  const UINT list[] = {ID_FILE_NEW, ID_FILE_OPEN, TB_MODELIST_BREAK, ID_EDIT_CUT,
                       0,           ID_EDIT_COPY, TB_MODELIST_BREAK, ID_FMT_BOLD};
  ASSERT_TRUE(AddDefaultTolvoToolBar("Property", 1, list, 8, TBF_VISIBLE | TBF_PERMODE, nullptr, 0x7FFFFFFF));
  ASSERT_TRUE(LoadTolvoToolBars(frame_, nullptr, 1, nullptr));
  WTolvoToolBar* property = Bar("Property");
  ASSERT_NE(property, nullptr);
  auto content = [&] {
    std::vector<UINT> ids;
    for (int i = 0; i < property->GetItemCount(); ++i) ids.push_back(property->GetItem(i)->GetCommandId());
    return ids;
  };
  struct Case {
    UINT mode;
    std::vector<UINT> ids;
  } cases[] = {
      {39213, {ID_EDIT_CUT, 0, ID_EDIT_COPY}},
      {39216, {ID_FMT_BOLD}},
      {39212, {ID_FILE_NEW, ID_FILE_OPEN}},
      {39220, {ID_FILE_NEW, ID_FILE_OPEN}},  // not registered: the first mode's list
  };
  for (const Case& c : cases) {
    modes.mode = c.mode;
    WTolvoToolBar::ForceUpdate(0, frame_);
    EXPECT_EQ(content(), c.ids) << c.mode;
  }
  EXPECT_EQ(WTolvoToolBar::GetToolBarCount(frame_), 2);
  manager_.Initialize(104);
}

// What the user puts on a per-mode toolbar stays with its mode's list: switching modes and
// back, and a save made while another mode shows, keep it; a list never changed keeps its
// default content.
TEST_F(ToolbarDemo, PerModeToolbarKeepsEachListsChangesAcrossModesAndSaves) {
  DemoModes modes;
  modes.Initialize(104);
  const UINT kModes[] = {39212, 39213, 39216};
  ASSERT_TRUE(modes.RegisterApplicationModes(kModes, 3));
  const UINT list[] = {ID_FILE_NEW, ID_FILE_OPEN, TB_MODELIST_BREAK, ID_EDIT_CUT,
                       0,           ID_EDIT_COPY, TB_MODELIST_BREAK, ID_FMT_BOLD};
  ASSERT_TRUE(AddDefaultTolvoToolBar("Property", 1, list, 8, TBF_VISIBLE | TBF_PERMODE, nullptr, 0x7FFFFFFF));
  ASSERT_TRUE(LoadTolvoToolBars(frame_, nullptr, 1, nullptr));
  auto content = [&](UINT mode) {
    modes.mode = mode;
    WTolvoToolBar::ForceUpdate(0, frame_);
    std::vector<UINT> ids;
    WTolvoToolBar* property = Bar("Property");
    if (!property) return ids;
    for (int i = 0; i < property->GetItemCount(); ++i) ids.push_back(property->GetItem(i)->GetCommandId());
    return ids;
  };
  ASSERT_EQ(content(39212), (std::vector<UINT>{ID_FILE_NEW, ID_FILE_OPEN}));
  ASSERT_GE(Bar("Property")->InsertItem(ID_FMT_BOLD), 0);  // the user adds a button to Main
  ASSERT_EQ(content(39213), (std::vector<UINT>{ID_EDIT_CUT, 0, ID_EDIT_COPY}));
  ASSERT_TRUE(Bar("Property")->RemoveItem(1));  // and takes the separator off the second list
  const std::vector<UINT> main = {ID_FILE_NEW, ID_FILE_OPEN, ID_FMT_BOLD};
  const std::vector<UINT> second = {ID_EDIT_CUT, ID_EDIT_COPY};
  struct Case {
    UINT mode;
    std::vector<UINT> ids;
  } cases[] = {
      {39212, main}, {39216, {ID_FMT_BOLD}}, {39220, main},  // not registered: the first list
      {39212, main}, {39213, second},
  };
  for (const Case& c : cases) EXPECT_EQ(content(c.mode), c.ids) << c.mode;

  // Saved while the second list shows, the next start shows each list as the user left it.
  ASSERT_TRUE(SaveTolvoToolBars(frame_, nullptr));
  CloseFrame();
  modes.mode = 39213;
  OpenFrame();
  ASSERT_TRUE(LoadTolvoToolBars(frame_, nullptr, 1, nullptr));
  for (const Case& c : cases) EXPECT_EQ(content(c.mode), c.ids) << "after the start, " << c.mode;
  manager_.Initialize(104);
}

// A layout file that is damaged anywhere gives the defaults, and the next save replaces it.
TEST_F(ToolbarDemo, DamagedLayoutGivesTheDefaults) {
  std::string fresh = Describe(frame_);
  ASSERT_TRUE(WTolvoToolBar::DockToolBar("Demo", TBD_LEFT, frame_));
  ASSERT_TRUE(WTolvoToolBar::CreateToolBar("Second", frame_));
  ASSERT_TRUE(WTolvoToolBar::AddToolBarItem("Second", ID_FMT_BOLD, nullptr, -1, frame_));
  ASSERT_TRUE(SaveTolvoToolBars(frame_, nullptr));
  std::string path = TLVUIToolBarLayoutPath().GetString();
  std::vector<char> good = ReadBytes(path);
  ASSERT_GT(good.size(), 40u);
  std::string host;
  ASSERT_TRUE(vrplat::HostPathOf(path.c_str(), host));
  auto write = [&](const std::vector<char>& bytes) {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  std::vector<std::vector<char>> damaged;
  for (size_t cut : {size_t{0}, size_t{3}, size_t{12}, good.size() / 2, good.size() - 1})
    damaged.emplace_back(good.begin(), good.begin() + cut);
  std::vector<char> badSignature = good;
  badSignature[0] ^= 0x55;
  damaged.push_back(badSignature);
  std::vector<char> hugeCount = good;
  hugeCount[8] = hugeCount[9] = hugeCount[10] = static_cast<char>(0xFF);
  damaged.push_back(hugeCount);
  std::vector<char> badSide = good;     // the first bar's side: after its name, id, flags, visibility
  badSide[12 + 1 + 4 + 4 + 4 + 4] = 9;  // header, the name "Demo", id, flags, visibility
  damaged.push_back(badSide);
  for (size_t i = 0; i < damaged.size(); ++i) {
    CloseFrame();
    write(damaged[i]);
    OpenFrame();
    EXPECT_EQ(Describe(frame_), fresh) << "case " << i << " of " << damaged[i].size() << " bytes at " << host;
  }
  // The good file still loads.
  CloseFrame();
  write(good);
  OpenFrame();
  EXPECT_NE(Bar("Second"), nullptr);
  EXPECT_EQ(Bar()->GetDockSide(), TBD_LEFT);
}

TEST_F(ToolbarDemo, StatusBarLinesAndPlaces) {
  WTolvoStatusBar& status = frame_->statusBar;
  int line = status.GetLineHeight();
  EXPECT_EQ(status.GetBarHeight(), line);
  status.ModifyBarMode(SBM_ONELINE, SBM_TWOLINES);
  EXPECT_EQ(status.GetBarHeight(), 2 * line);
  RECT r = ClientRectIn(status.m_hWnd);
  EXPECT_EQ(r.bottom - r.top, 2 * line);
  // Two lines: the last region takes the second line.
  EXPECT_GE(status.GetItem(2)->GetItemRect().top, line);
  EXPECT_LT(status.GetItem(0)->GetItemRect().top, line);

  status.SetDockPosition(SBD_TOP);
  EXPECT_EQ(ClientRectIn(status.m_hWnd).top, 0);
  EXPECT_EQ(ClientRectIn(Bar()->m_hWnd).top, 2 * line);  // the toolbar rows below it
  status.RestorePreviousDockState();
  EXPECT_TRUE(status.IsPositionedBottom());
  status.RestorePreviousDockState();
  EXPECT_EQ(status.GetDockPosition(), SBD_TOP);
  status.SetDockPosition(7);  // not a place: nothing changes
  EXPECT_EQ(status.GetDockPosition(), SBD_TOP);

  // A layout entry without a row of the item table takes no place.
  const DWORD list[] = {ID_PANE_MESSAGE, 12345, SB_REGIONBREAK, ID_PANE_STATE};
  ASSERT_TRUE(status.LoadTolvoStatusBar(list, 4, 0, 32, nullptr));
  EXPECT_EQ(status.GetItemCount(), 2);
  EXPECT_EQ(status.GetRegionCount(), 2);
  EXPECT_FALSE(status.LoadTolvoStatusBar(nullptr, 3, 0, 32, nullptr));
}

TEST_F(ToolbarDemo, DocumentTabsFollowTheirSource) {
  const DWORD list[] = {ID_PANE_MESSAGE, SB_REGIONBREAK, ID_TABS};
  WTolvoStatusBar& status = frame_->statusBar;
  ASSERT_TRUE(status.LoadTolvoStatusBar(list, 3, 0, 32, nullptr));
  auto* tabs = dynamic_cast<WTBITabCtrl*>(status.GetItem(1));
  ASSERT_NE(tabs, nullptr);
  WDocTabCtrlDataSrc* source = frame_->docking.GetDocTabDataSource();
  tabs->SetDataSource(source);
  DemoChild* first = frame_->NewChild("first");
  DemoChild* second = frame_->NewChild("second");
  EXPECT_EQ(source->Add(first->m_hWnd, "first"), 0);
  EXPECT_EQ(source->Add(second->m_hWnd, "second"), 1);
  EXPECT_EQ(source->Add(first->m_hWnd, "first again"), 0);  // its tab, retitled and selected
  EXPECT_EQ(source->GetSelected(), 0);
  EXPECT_STREQ(source->GetTitleAt(0), "first again");
  EXPECT_EQ(source->Add(nullptr, "none"), -1);
  EXPECT_GT(tabs->GetItemSize(FALSE).cx, 80);

  // A click on the second tab: WM_NOTIFY from the item's command id with its window.
  const RECT& area = tabs->GetItemRect();
  int x = area.left + 1;
  while (x < area.right && tabs->TabFromPoint(POINT{x, (area.top + area.bottom) / 2}) != 1) ++x;
  ASSERT_LT(x, area.right);
  static HWND clicked = nullptr;
  clicked = nullptr;
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window_, GWLP_WNDPROC));
  static WNDPROC oldProc = nullptr;
  oldProc = old;
  SetWindowLongPtrA(window_, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (m == WM_NOTIFY && wp == ID_TABS) {
                        auto* notice = reinterpret_cast<NMDOCTAB*>(lp);
                        if (notice->hdr.code == TCN_DOCTABCLICK) clicked = notice->hWindow;
                      }
                      return CallWindowProcA(oldProc, w, m, wp, lp);
                    }));
  ui::Click(status.m_hWnd, x + 2, (area.top + area.bottom) / 2);
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  EXPECT_EQ(clicked, second->m_hWnd);

  EXPECT_TRUE(source->Remove(first->m_hWnd));
  EXPECT_FALSE(source->Remove(first->m_hWnd));
  EXPECT_EQ(source->GetSelected(), -1);
  EXPECT_EQ(source->GetWindowAt(0), second->m_hWnd);
  tabs->SetDataSource(nullptr);
}

// Tooltips: every item with a command is a tool of the bar's tip window, whose text is the
// item's tip; none while customising; a key or a click in the frame ends a tip.
TEST_F(ToolbarDemo, ButtonsShowTheirTips) {
  WTolvoToolBar* bar = Bar();
  HWND tip = bar->GetToolTipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 10);  // the separators are no tools
  auto tipOf = [&](UINT id) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = bar->m_hWnd;
    info.uId = static_cast<UINT_PTR>(bar->FindItem(id)) + 1;
    char text[80] = "unchanged";
    info.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    return std::string(text);
  };
  EXPECT_EQ(tipOf(ID_FILE_NEW), "New document");
  EXPECT_EQ(tipOf(ID_FMT_LEFT), "Align left");
  manager_.SetCustomizing(TRUE);
  EXPECT_EQ(tipOf(ID_FILE_NEW), "");
  manager_.SetCustomizing(FALSE);

  // Resting over a button shows the tip; a key in the frame ends it.
  RECT r = ItemRect(bar, ID_FILE_OPEN);
  auto hover = [&] {
    PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, r.top + 2));
    ui::Pump();
    vrplat::AdvanceClock(GetDoubleClickTime() + 100);
    ui::Pump();
  };
  hover();
  EXPECT_TRUE(IsWindowVisible(tip));
  MSG key{};
  key.hwnd = window_;
  key.message = WM_KEYDOWN;
  key.wParam = 'A';
  frame_->PreTranslateMessage(&key);
  EXPECT_FALSE(IsWindowVisible(tip));
  // Moved along the bar, the tools follow the items.
  ASSERT_TRUE(WTolvoToolBar::DockToolBar("Demo", TBD_LEFT, frame_));
  r = ItemRect(bar, ID_FILE_OPEN);
  PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  ui::Pump();
  hover();
  EXPECT_TRUE(IsWindowVisible(tip));
  WTolvoToolBar::CancelToolTips();
  EXPECT_FALSE(IsWindowVisible(tip));
}

// Several toolbars in one docking row: side by side at their offsets, the row as thick as
// its thickest bar; a bar dragged by its gripper onto a row joins it where it was let go,
// and the places come back from the saved layout.
TEST_F(ToolbarDemo, ToolbarsShareADockingRow) {
  ASSERT_TRUE(WTolvoToolBar::CreateToolBar("Second", frame_));
  ASSERT_TRUE(WTolvoToolBar::AddToolBarItem("Second", ID_EDIT_CUT, nullptr, -1, frame_));
  ASSERT_TRUE(WTolvoToolBar::AddToolBarItem("Second", ID_EDIT_COPY, nullptr, -1, frame_));
  WTolvoToolBar* demo = Bar();
  WTolvoToolBar* second = Bar("Second");
  // Made later, it has a row of its own below the first.
  EXPECT_GT(second->GetRow(), demo->GetRow());
  RECT a = ClientRectIn(demo->m_hWnd), b = ClientRectIn(second->m_hWnd);
  EXPECT_EQ(b.top, a.bottom);
  EXPECT_EQ(ClientRectIn(frame_->m_hWndMDIClient).top, b.bottom);

  // Into the first row, 380 pixels along.
  ASSERT_TRUE(second->DockAt(TBD_TOP, demo->GetRow(), 380));
  a = ClientRectIn(demo->m_hWnd);
  b = ClientRectIn(second->m_hWnd);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.left, 380);
  EXPECT_EQ(a.right - a.left, demo->CalcSize().cx);                 // no longer the whole width
  EXPECT_EQ(b.right, ClientRectIn(frame_->m_hWndMDIClient).right);  // the last one reaches the end
  EXPECT_EQ(ClientRectIn(frame_->m_hWndMDIClient).top, a.bottom);
  int topRows = 0;
  for (int i = 0; i < frame_->GetDockRowCount(); ++i)
    if (frame_->GetDockRow(i)->side == TBD_TOP) ++topRows;
  EXPECT_EQ(topRows, 1);
  ASSERT_TRUE(ui::SavePng(window_, PicturePath("toolbar_rows.png")));
  // An offset that would overlap the first bar pushes the second along.
  ASSERT_TRUE(second->DockAt(TBD_TOP, demo->GetRow(), 5));
  EXPECT_EQ(ClientRectIn(second->m_hWnd).left, ClientRectIn(demo->m_hWnd).right);

  // Docked at the bottom it has a row there; dragged back by its gripper into the top row.
  ASSERT_TRUE(WTolvoToolBar::DockToolBar("Second", TBD_BOTTOM, frame_));
  b = ClientRectIn(second->m_hWnd);
  EXPECT_EQ(b.bottom, ClientRectIn(frame_->statusBar.m_hWnd).top);
  // (Points in the frame's client area: the drag's points must not lie above or left of
  // the window they are given in.)
  POINT grip = {b.left + 3, (b.top + b.bottom) / 2};
  POINT drop = {450 + 3, 10};
  gNotices.clear();
  ui::Drag(window_, grip, drop);
  EXPECT_EQ(second->GetDockSide(), TBD_TOP);
  EXPECT_EQ(second->GetRow(), demo->GetRow());
  EXPECT_EQ(ClientRectIn(second->m_hWnd).left, 450);
  EXPECT_EQ(ClientRectIn(second->m_hWnd).top, 0);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_TOOLBARDOCKED}));

  // Saved and loaded, the row and the places stay.
  ASSERT_TRUE(SaveTolvoToolBars(frame_, nullptr));
  CloseFrame();
  OpenFrame();
  EXPECT_EQ(Bar("Second")->GetRow(), Bar()->GetRow());
  EXPECT_EQ(Bar("Second")->GetRowOffset(), 450);
  EXPECT_EQ(ClientRectIn(Bar("Second")->m_hWnd).left, 450);
  EXPECT_EQ(ClientRectIn(Bar("Second")->m_hWnd).top, 0);
}

// A layout of the first version (no places in the rows) is still read.
TEST_F(ToolbarDemo, FirstVersionLayoutIsRead) {
  CloseFrame();
  {
    CFile file;
    ASSERT_TRUE(file.Open(TLVUIToolBarLayoutPath(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(0x42564C54) << static_cast<DWORD>(1) << static_cast<DWORD>(1);
    ar << CString("Demo") << static_cast<DWORD>(kDemoBar) << static_cast<DWORD>(TBF_VISIBLE) << static_cast<DWORD>(1)
       << static_cast<LONG>(TBD_RIGHT) << static_cast<LONG>(0) << static_cast<LONG>(0) << static_cast<LONG>(0)
       << static_cast<DWORD>(0) << static_cast<DWORD>(0);
    ar << static_cast<DWORD>(2);
    for (UINT id : {ID_FILE_NEW, ID_FMT_BOLD}) ar << static_cast<DWORD>(id) << static_cast<DWORD>(0);
    ar.Close();
    file.Close();
  }
  OpenFrame();
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->GetDockSide(), TBD_RIGHT);
  EXPECT_EQ(Bar()->GetItemCount(), 2);
  EXPECT_EQ(Bar()->GetRowOffset(), 0);
}

// The commands page: the item table's commands, each once; one dragged onto a toolbar is
// put there where it was dropped.
TEST_F(ToolbarDemo, CommandDraggedFromTheSheetOntoAToolbar) {
  WTolvoToolBar* bar = Bar();
  RECT first = ItemRect(bar, ID_FILE_NEW);
  POINT target = {first.left + 2, (first.top + first.bottom) / 2};
  ClientToScreen(bar->m_hWnd, &target);
  int listed = 0;
  std::string firstText;
  std::vector<std::string> names;
  ui::AddDialogRule({"Customize", 0},
                    {ui::Run([&](HWND dialog) {
                       HWND page = reinterpret_cast<HWND>(SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
                       HWND list = GetDlgItem(page, 1100);
                       ASSERT_NE(list, nullptr);
                       listed = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
                       int cut = -1;
                       for (int i = 0; i < listed; ++i) {
                         if (SendMessageA(list, LB_GETITEMDATA, i, 0) == ID_EDIT_CUT) cut = i;
                         char name[64] = {};
                         SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
                         names.push_back(name);
                       }
                       ASSERT_GE(cut, 0);
                       char text[64] = {};
                       SendMessageA(list, LB_GETTEXT, cut, reinterpret_cast<LPARAM>(text));
                       firstText = text;
                       RECT item;
                       SendMessageA(list, LB_GETITEMRECT, cut, reinterpret_cast<LPARAM>(&item));
                       // From the entry to the toolbar, both in the frame's
                       // client area, which holds them.
                       POINT from = {item.left + 5, (item.top + item.bottom) / 2};
                       MapWindowPoints(list, window_, &from, 1);
                       POINT to = target;
                       ScreenToClient(window_, &to);
                       ui::Drag(window_, from, to);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  gNotices.clear();
  WCustomizeSheet sheet("Customize", frame_, 1);
  WToolPage page;
  sheet.AddPage(&page);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // Every command once by its name: not the spacer, not the status panes and tabs (which have
  // no name), and one "Copy" for the two commands of that name.
  EXPECT_EQ(listed, 10);
  EXPECT_EQ(names, (std::vector<std::string>{"New", "Open", "Save", "Cut", "Copy", "Paste", "Bold", "Italic", "Left",
                                             "Right"}));
  EXPECT_EQ(firstText, "Cut");  // the button text without its mnemonic
  ASSERT_GT(bar->GetItemCount(), 0);
  EXPECT_EQ(bar->GetItem(0)->GetCommandId(), ID_EDIT_CUT);
  EXPECT_EQ(gNotices, (std::vector<UINT>{CZN_BEGINCUSTOMIZE, CZN_BUTTONADDED, CZN_ENDCUSTOMIZE}));
  EXPECT_EQ(frame_->lastButton, ID_EDIT_CUT);
}

// The toolbar list: one check box per toolbar; a click shows or hides it at once, and the
// answer is the toolbar last changed (0 when none was).
TEST_F(ToolbarDemo, ToolbarListDialogShowsAndHides) {
  ASSERT_TRUE(WTolvoToolBar::CreateToolBar("Second", frame_));
  ui::AddDialogRule({"Toolbars", 0},
                    {ui::Run([](HWND dialog) {
                       EXPECT_EQ(IsDlgButtonChecked(dialog, 1001), 1u);
                       ui::Click(GetDlgItem(dialog, 1001));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  UINT second = Bar("Second")->GetId();
  EXPECT_EQ(TLVUIToolBarListDialog(frame_), second);
  EXPECT_FALSE(Bar("Second")->IsBarVisible());
  EXPECT_TRUE(Bar()->IsBarVisible());
  ui::AddDialogRule({"Toolbars", 0}, {ui::Key(VK_ESCAPE)}, true);
  EXPECT_EQ(TLVUIToolBarListDialog(frame_), 0u);
  EXPECT_EQ(TLVUIToolBarListDialog(nullptr), 0u);
}

}  // namespace tlvui90_demo_test

namespace tlvui90_demo_test {

// Default toolbars that float at places their definitions share take places side by side the
// first time, shown or hidden, moving to the row below where the screen ends; a bar whose
// place is free keeps it.
TEST_F(ToolbarDemo, DefaultFloatingBarsDoNotCoverEachOther) {
  const int screen = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const UINT wide[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE};
  const UINT narrow[] = {ID_FMT_BOLD, ID_FMT_ITALIC};
  struct Def {
    const char* name;
    UINT id;
    const UINT* list;
    int count;
    DWORD flags;
    POINT place;
  } defs[] = {
      {"Wide", 2, wide, 7, TBF_VISIBLE, {0, 0}},
      {"Hidden", 3, narrow, 2, 0, {40, 0}},
      {"Over", 4, narrow, 2, TBF_VISIBLE, {40, 0}},
      {"Apart", 5, narrow, 2, TBF_VISIBLE, {300, 500}},
      {"Edge", 6, narrow, 2, TBF_VISIBLE, {screen - 30, 0}},
      {"Wraps", 7, narrow, 2, TBF_VISIBLE, {screen - 30, 0}},
  };
  for (const Def& d : defs) ASSERT_TRUE(AddDefaultTolvoToolBar(d.name, d.id, d.list, d.count, d.flags, &d.place, 0));
  CloseFrame();
  OpenFrame();
  std::vector<RECT> rects;
  for (const Def& d : defs) {
    WTolvoToolBar* bar = Bar(d.name);
    ASSERT_NE(bar, nullptr) << d.name;
    ASSERT_TRUE(bar->GetFloatingFrame()) << d.name;
    RECT r;
    GetWindowRect(bar->GetFloatingFrame(), &r);
    rects.push_back(r);
  }
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[1].left, rects[0].right) << "the hidden bar moved right of the first";
  EXPECT_EQ(rects[2].left, rects[1].right);
  EXPECT_EQ(rects[3].left, 300);
  EXPECT_EQ(rects[3].top, 500);
  EXPECT_EQ(rects[5].left, 0) << "no room right of the bar at the screen's edge";
  EXPECT_EQ(rects[5].top, rects[4].bottom);
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &rects[i], &rects[j])) << defs[i].name << " and " << defs[j].name;
    }
}

}  // namespace tlvui90_demo_test
