// A program built on the framework: an MDI frame from resources with two document
// children, message maps with commands, ranges and update handlers, command routing from
// the active child through the frame to the application, and the message loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "mfc/mfc.h"
#include "uidriver/uidriver.h"
#include "win32/uiinput.h"

namespace frame_test {

namespace ui = vrplat::uidriver;

constexpr UINT IDR_MAIN = 100;
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_PASTE = 0xE125;
constexpr UINT ID_VIEW_BOLD = 300;
constexpr UINT ID_VIEW_MODE1 = 301;
constexpr UINT ID_VIEW_MODE3 = 303;
constexpr UINT ID_VIEW_LOCKED = 304;

std::vector<std::string> gLog;

class TestChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(TestChild)
 public:
  CString name;
  int OnCreate(LPCREATESTRUCT cs) {
    gLog.push_back("child create");
    return CMDIChildWnd::OnCreate(cs);
  }
  void OnEditCopy() { gLog.push_back("copy in " + name.str()); }
  void OnUpdateEditCopy(CCmdUI* ui) { ui->Enable(name != "readonly"); }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(TestChild, CMDIChildWnd)
ON_WM_CREATE()
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
END_MESSAGE_MAP()

class TestFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(TestFrame)
 public:
  BOOL bold = FALSE;
  UINT mode = ID_VIEW_MODE1;
  int created = 0;
  std::vector<LRESULT> privateAnswers;

  int OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    gLog.push_back(std::string("frame create, client ") + (m_hWndMDIClient ? "made" : "missing"));
    return 0;
  }
  TestChild* NewChild(LPCSTR title) {
    auto* child = static_cast<TestChild*>(RUNTIME_CLASS(TestChild)->CreateObject());
    child->name = title;
    if (!child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault, this)) return nullptr;
    ++created;
    return child;
  }
  void OnFileNew() { NewChild("new"); }
  void OnViewBold() { bold = !bold; }
  void OnUpdateViewBold(CCmdUI* ui) { ui->SetCheck(bold); }
  void OnMode(UINT id) { mode = id; }
  void OnUpdateMode(CCmdUI* ui) { ui->SetRadio(ui->m_nID == mode); }
  void OnLocked() { gLog.push_back("locked ran"); }
  void OnUpdateLocked(CCmdUI* ui) {
    ui->Enable(FALSE);
    ui->SetText("Locked (never)");
  }
  LRESULT OnPrivate(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_VIEW_BOLD, OnViewBold)
ON_UPDATE_COMMAND_UI(ID_VIEW_BOLD, OnUpdateViewBold)
ON_COMMAND_RANGE(ID_VIEW_MODE1, ID_VIEW_MODE3, OnMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_MODE1, ID_VIEW_MODE3, OnUpdateMode)
ON_COMMAND(ID_VIEW_LOCKED, OnLocked)
ON_UPDATE_COMMAND_UI(ID_VIEW_LOCKED, OnUpdateLocked)
ON_MESSAGE(WM_USER + 77, OnPrivate)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Framework Test") {}
  void OnFileOpen() { gLog.push_back("app open"); }
  std::vector<LONG> idleCounts;
  std::function<void(LONG)> onIdle;  // what a test does at each idle call
  BOOL OnIdle(LONG count) override {
    idleCounts.push_back(count);
    if (onIdle) onIdle(count);
    return CWinApp::OnIdle(count);
  }
  std::vector<UINT> pumped;
  BOOL PumpMessage() override {
    BOOL r = CWinApp::PumpMessage();
    pumped.push_back(m_msgCur.message);
    return r;
  }

 protected:
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

class FrameworkProgram : public FrameProgramTest<TestApp, TestFrame> {
 protected:
  void SetUp() override {
    gLog.clear();
    FrameProgramTest::SetUp();
  }
  // The application's own pump: its pre-translation (accelerators) before dispatch.
  void PumpApp() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        sawQuit_ = true;
        continue;
      }
      if (!app_->PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  // The state the menu shows for an item of the View popup after it was prepared.
  UINT StateAfterInit(UINT id) {
    HMENU view = GetSubMenu(GetMenu(window_), 1);
    SendMessageA(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), MAKELPARAM(1, FALSE));
    return GetMenuState(view, id, MF_BYCOMMAND);
  }
  bool Runs(WPARAM command) {
    size_t before = gLog.size();
    SendMessageA(window_, WM_COMMAND, command, 0);
    return gLog.size() > before;
  }

  bool sawQuit_ = false;
};

TEST_F(FrameworkProgram, FrameFromResourcesWithTwoChildren) {
  EXPECT_EQ(gLog.front(), "frame create, client made");
  CString title;
  frame_->GetWindowText(title);
  EXPECT_STREQ(title, "Test Desktop");  // the resource text up to its line break
  ASSERT_NE(GetMenu(window_), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window_), frame_);
  EXPECT_TRUE(frame_->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)));
  EXPECT_TRUE(frame_->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  EXPECT_FALSE(frame_->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)));

  TestChild* first = frame_->NewChild("first");
  TestChild* second = frame_->NewChild("second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetParent(first->m_hWnd), frame_->m_hWndMDIClient);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "child create"), 2);  // OnCreate ran in the object
  BOOL maximized = TRUE;
  EXPECT_EQ(frame_->MDIGetActive(&maximized), second);
  EXPECT_FALSE(maximized);
  EXPECT_EQ(first->GetMDIFrame(), frame_);
  EXPECT_EQ(frame_->GetActiveFrame(), second);

  // Commands go to the active child first.
  EXPECT_TRUE(Runs(ID_EDIT_COPY));
  EXPECT_EQ(gLog.back(), "copy in second");
  frame_->MDIActivate(first);
  EXPECT_EQ(frame_->MDIGetActive(), first);
  EXPECT_TRUE(Runs(ID_EDIT_COPY));
  EXPECT_EQ(gLog.back(), "copy in first");
  // The frame's own, then the application's.
  EXPECT_TRUE(Runs(ID_FILE_OPEN));
  EXPECT_EQ(gLog.back(), "app open");
  SendMessageA(window_, WM_COMMAND, ID_FILE_NEW, 0);
  EXPECT_EQ(frame_->created, 3);
  EXPECT_EQ(frame_->SendMessage(WM_USER + 77, 40, 2), 42);

  // Closing a child destroys its window and deletes its object.
  HWND firstWindow = first->m_hWnd;
  first->MDIDestroy();
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_EQ(CWnd::FromHandlePermanent(firstWindow), nullptr);
}

TEST_F(FrameworkProgram, MenuStatesFollowUpdateHandlers) {
  // Without a document: copy has its handlers only in the children, so it is disabled;
  // paste has none anywhere and is disabled too.
  EXPECT_TRUE(StateAfterInit(ID_EDIT_COPY) & MF_GRAYED);
  EXPECT_TRUE(StateAfterInit(ID_EDIT_PASTE) & MF_GRAYED);
  EXPECT_FALSE(StateAfterInit(ID_VIEW_BOLD) & (MF_GRAYED | MF_CHECKED));
  frame_->NewChild("editable");
  EXPECT_FALSE(StateAfterInit(ID_EDIT_COPY) & MF_GRAYED);
  frame_->NewChild("readonly");  // active, and its handler disables copy
  EXPECT_TRUE(StateAfterInit(ID_EDIT_COPY) & MF_GRAYED);

  SendMessageA(window_, WM_COMMAND, ID_VIEW_BOLD, 0);
  EXPECT_TRUE(StateAfterInit(ID_VIEW_BOLD) & MF_CHECKED);
  SendMessageA(window_, WM_COMMAND, ID_VIEW_MODE3, 0);
  EXPECT_EQ(frame_->mode, ID_VIEW_MODE3);
  HMENU view = GetSubMenu(GetMenu(window_), 1);
  StateAfterInit(ID_VIEW_MODE1);
  for (UINT id = ID_VIEW_MODE1; id <= ID_VIEW_MODE3; ++id) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoA(view, id, FALSE, &info));
    EXPECT_EQ((info.fState & MFS_CHECKED) != 0, id == ID_VIEW_MODE3) << id;
    EXPECT_EQ((info.fType & MFT_RADIOCHECK) != 0, id == ID_VIEW_MODE3) << id;
  }
  EXPECT_TRUE(StateAfterInit(ID_VIEW_LOCKED) & MF_GRAYED);
  CString text;
  CMenu::FromHandle(view)->GetMenuString(ID_VIEW_LOCKED, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Locked (never)");
}

TEST_F(FrameworkProgram, DisabledCommandsDoNotRunByAccelerator) {
  TestChild* child = frame_->NewChild("doc");
  ASSERT_NE(child, nullptr);
  SetActiveWindow(window_);
  ::SetFocus(child->m_hWnd);
  // Ctrl+K is the copy accelerator: it reaches the active child through the frame.
  vrplat::ui::Key(VK_CONTROL, true);
  vrplat::ui::Key('K', true);
  vrplat::ui::Key('K', false);
  // Ctrl+L is bound to a command whose update handler disables it.
  vrplat::ui::Key('L', true);
  vrplat::ui::Key('L', false);
  vrplat::ui::Key(VK_CONTROL, false);
  PumpApp();
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "copy in doc"), 1);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "locked ran"), 0);
  // The same command from a toolbar button or any sender, not through a menu: the update
  // handler still keeps it from running; an enabled one runs.
  EXPECT_FALSE(Runs(MAKEWPARAM(ID_VIEW_LOCKED, 1)));
  EXPECT_FALSE(Runs(ID_VIEW_LOCKED));
  EXPECT_TRUE(Runs(MAKEWPARAM(ID_EDIT_COPY, 1)));
}

TEST_F(FrameworkProgram, MenuOpenedFromTheBarShowsUpdatedStates) {
  TestChild* child = frame_->NewChild("reader");
  ASSERT_NE(child, nullptr);
  SetActiveWindow(window_);
  ::SetFocus(window_);
  // Through the real menu loop: the View menu opens, its items are updated, and a greyed
  // item cannot be chosen.
  ui::AddPopupMenuRule(ui::ChooseCommand(ID_VIEW_LOCKED));
  ui::PressKey('V', ui::kAlt);
  PumpApp();
  std::vector<ui::MenuRecord> log = ui::TakeMenuLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].answered);
  ui::AddPopupMenuRule(ui::ChooseCommand(ID_EDIT_COPY));
  ui::PressKey('V', ui::kAlt);
  PumpApp();
  log = ui::TakeMenuLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].answered);
  EXPECT_EQ(log[0].command, ID_EDIT_COPY);
  EXPECT_EQ(gLog.back(), "copy in reader");
}

TEST_F(FrameworkProgram, RunLoopIdlesAndEndsWhenTheMainWindowCloses) {
  // Idle processing runs with a rising count while the queue is empty, a message restarts
  // it at 0, and closing the main window ends the loop with the quit code.
  frame_->PostMessage(WM_USER + 77, 1, 1);
  struct Closer {
    static void CALLBACK Tick(HWND window, UINT, UINT_PTR id, DWORD) {
      KillTimer(window, id);
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
  };
  // The closing timer starts once the loop has idled twice, so a slow start cannot make it
  // due before the queue first runs empty.
  app_->onIdle = [this](LONG count) {
    if (count == 1) frame_->SetTimer(5, 150, &Closer::Tick);
  };
  int code = app_->Run();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(window_));  // the frame deleted itself with its window
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  ASSERT_GE(app_->idleCounts.size(), 2u);
  EXPECT_EQ(app_->idleCounts[0], 0);
  EXPECT_EQ(app_->idleCounts[1], 1);
  EXPECT_EQ(app_->pumped.front(), static_cast<UINT>(WM_USER + 77));
}

TEST(FrameworkState, WhichMessagesRestartIdleProcessing) {
  TestApp app;
  struct Case {
    UINT message;
    POINT pt;
    BOOL idle;
  };
  const Case cases[] = {
      {WM_MOUSEMOVE, {5, 5}, TRUE}, {WM_MOUSEMOVE, {5, 5}, FALSE},  // the mouse did not move
      {WM_MOUSEMOVE, {6, 5}, TRUE}, {WM_PAINT, {0, 0}, FALSE},     {0x0118, {0, 0}, FALSE},
      {WM_TIMER, {0, 0}, TRUE},     {WM_KEYDOWN, {0, 0}, TRUE},    {WM_COMMAND, {0, 0}, TRUE},
  };
  for (const Case& c : cases) {
    MSG msg{};
    msg.message = c.message;
    msg.pt = c.pt;
    EXPECT_EQ(app.IsIdleMessage(&msg), c.idle) << std::hex << c.message;
  }
}

TEST(FrameworkState, ModuleStateAndApplicationObject) {
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "Framework Test");
    AFX_MODULE_STATE library(reinterpret_cast<HINSTANCE>(0x1234), "library");
    {
      AFX_MANAGE_STATE(&library);
      EXPECT_EQ(AfxGetModuleState(), &library);
      EXPECT_EQ(AfxGetResourceHandle(), reinterpret_cast<HINSTANCE>(0x1234));
      // A library without an application object of its own serves the program's.
      EXPECT_EQ(AfxGetApp(), &app);
      {
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
      }
      EXPECT_EQ(AfxGetModuleState(), &library);
    }
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(FrameworkState, DynamicCreationByName) {
  CObject* made = CRuntimeClass::CreateObject("TestChild");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  delete made;
  EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
  // A class that is only dynamic (not creatable) gives null.
  EXPECT_EQ(RUNTIME_CLASS(CToolBar)->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CMDIFrameWnd"), RUNTIME_CLASS(CMDIFrameWnd));
}

TEST(FrameworkState, MemoryExceptionIsStaticAndReportsItself) {
  CException* caught = nullptr;
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  EXPECT_TRUE(caught->IsKindOf(RUNTIME_CLASS(CMemoryException)));
  char text[64];
  EXPECT_TRUE(caught->GetErrorMessage(text, sizeof text));
  EXPECT_STREQ(text, "Out of memory.");
  caught->Delete();  // the one static instance survives Delete
  CException* again = nullptr;
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    again = e;
  }
  EXPECT_EQ(again, caught);
}

TEST(FrameworkState, OleSaysNotAvailable) {
  EXPECT_TRUE(AfxOleInit());
  EXPECT_FALSE(AfxOleIsAvailable());
  AfxEnableControlContainer();
  COleTemplateServer server;
  EXPECT_FALSE(server.Register());
  COleDropTarget target;
  EXPECT_FALSE(target.Register(nullptr));
  COleResizeBar bar;
  EXPECT_FALSE(bar.Create(nullptr));
  // A container item can be made (as the framework makes a stored one by its class); without
  // an object it is never activated, and storing or loading it fails with a clear exception.
  COleDocument document;
  auto* item = static_cast<COleClientItem*>(CRuntimeClass::CreateObject("COleClientItem"));
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->CanActivate());
  EXPECT_EQ(document.GetInPlaceActiveItem(nullptr), nullptr);
  CMemFile file;
  bool refused = false;
  try {
    CArchive ar(&file, CArchive::store);
    ar << item;
  } catch (CNotSupportedException* e) {
    refused = true;
    e->Delete();
  }
  EXPECT_TRUE(refused);
  delete item;
  bool raised = false;
  try {
    AfxThrowOleException(VR_E_NOTIMPL);
  } catch (COleException* e) {
    char text[128];
    raised = e->GetErrorMessage(text, sizeof text) && std::strstr(text, "not available");
    e->Delete();
  }
  EXPECT_TRUE(raised);
}

TEST_F(FrameworkProgram, FrameTitleShowsTheActiveDocument) {
  // A frame with the title-update style: its caption follows the active child.
  auto* frame = static_cast<TestFrame*>(RUNTIME_CLASS(TestFrame)->CreateObject());
  ASSERT_TRUE(frame->LoadFrame(IDR_MAIN));
  frame->ShowWindow(SW_SHOW);
  HWND window = frame->m_hWnd;
  auto caption = [&] {
    CString text;
    frame->GetWindowText(text);
    return text.str();
  };
  EXPECT_EQ(caption(), "Test Desktop");
  TestChild* first = frame->NewChild("first");
  ASSERT_NE(first, nullptr);
  TestChild* second = frame->NewChild("second");
  ASSERT_NE(second, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  const std::vector<Step> steps = {
      {"newest child active", [] {}, "Test Desktop - second"},
      {"other child activated", [&] { frame->MDIActivate(first); }, "Test Desktop - first"},
      {"active child renamed", [&] { first->SetWindowText("renamed"); }, "Test Desktop - renamed"},
      {"inactive child renamed", [&] { second->SetWindowText("other"); }, "Test Desktop - renamed"},
      {"active child maximised", [&] { frame->MDIMaximize(first); }, "Test Desktop - [renamed]"},
      {"maximised state passes on", [&] { frame->MDIActivate(second); }, "Test Desktop - [other]"},
      {"restored", [&] { frame->MDIRestore(second); }, "Test Desktop - other"},
      {"program renames the frame", [&] { ::SetWindowTextA(window, "Desk Two"); }, "Desk Two - other"},
      {"document first",
       [&] {
         ::SetWindowLongA(window, GWL_STYLE, ::GetWindowLongA(window, GWL_STYLE) | FWS_PREFIXTITLE);
         frame->OnUpdateFrameTitle(TRUE);
       },
       "other - Desk Two"},
      {"maximised keeps the frame first", [&] { frame->MDIMaximize(second); }, "Desk Two - [other]"},
      {"child without a title",
       [&] {
         frame->MDIRestore(second);
         second->SetWindowText("");
       },
       "Desk Two"},
      {"active child closed", [&] { second->MDIDestroy(); }, "renamed - Desk Two"},
      {"last child closed", [&] { first->MDIDestroy(); }, "Desk Two"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(caption(), step.expected) << step.what;
  }
  EXPECT_STREQ(frame->GetTitle(), "Desk Two");
  ::DestroyWindow(window);

  // Without the style the caption stays the frame's own.
  TestChild* child = frame_->NewChild("plain");
  ASSERT_NE(child, nullptr);
  frame_->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  CString title;
  frame_->GetWindowText(title);
  EXPECT_STREQ(title, "Test Desktop");
}

TEST_F(FrameworkProgram, WindowListOffersMoreWindowsWhenItIsFull) {
  HMENU windowMenu = frame_->GetWindowMenuPopup(GetMenu(window_));
  ASSERT_NE(windowMenu, nullptr);
  auto openMenu = [&] {
    SendMessageA(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(windowMenu), MAKELPARAM(3, FALSE));
  };
  const UINT more = AFX_IDM_FIRST_MDICHILD + 9;
  std::vector<TestChild*> children;
  for (int i = 1; i <= 9; ++i) children.push_back(frame_->NewChild(("doc " + std::to_string(i)).c_str()));
  openMenu();
  EXPECT_EQ(GetMenuState(windowMenu, AFX_IDM_FIRST_MDICHILD + 8, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(windowMenu, more, MF_BYCOMMAND), UINT(-1));  // nine fit in the list

  children.push_back(frame_->NewChild("doc 10"));
  children.push_back(frame_->NewChild("doc 11"));
  openMenu();
  UINT state = GetMenuState(windowMenu, more, MF_BYCOMMAND);
  ASSERT_NE(state, UINT(-1));
  EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED), 0u);
  char label[64] = {};
  GetMenuStringA(windowMenu, more, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "&More windows...");
  EXPECT_EQ(GetMenuItemID(windowMenu, GetMenuItemCount(windowMenu) - 1), more);  // after the list

  // The dialog lists every window in the list's order with the active one selected; the
  // one chosen is activated, a minimised one restored first; Cancel changes nothing.
  std::vector<std::string> listed;
  LRESULT selected = -1;
  ui::AddDialogRule({"Select Window", 0},
                    {ui::Run([&](HWND dialog) {
                       HWND list = GetDlgItem(dialog, 100);
                       LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
                       for (LRESULT i = 0; i < count; ++i) {
                         char text[64] = {};
                         SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                         listed.push_back(text);
                       }
                       selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
                       SendMessageA(list, LB_SETCURSEL, 1, 0);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  ShowWindow(children[1]->m_hWnd, SW_MINIMIZE);
  frame_->MDIActivate(children[10]);
  SendMessageA(window_, WM_COMMAND, more, 0);
  ASSERT_EQ(listed.size(), 11u);
  EXPECT_EQ(listed.front(), "doc 1");
  EXPECT_EQ(listed.back(), "doc 11");
  EXPECT_EQ(selected, 10);
  EXPECT_EQ(frame_->MDIGetActive(), children[1]);
  EXPECT_FALSE(IsIconic(children[1]->m_hWnd));

  ui::AddDialogRule({"Select Window", 0}, {ui::PressButton(IDCANCEL)}, true);
  SendMessageA(window_, WM_COMMAND, more, 0);
  EXPECT_EQ(frame_->MDIGetActive(), children[1]);
  std::vector<ui::DialogRecord> dialogs = ui::TakeDialogLog();
  EXPECT_EQ(dialogs.size(), 2u);

  // Back to nine windows: the entry goes.
  children.back()->MDIDestroy();
  children.pop_back();
  children.back()->MDIDestroy();
  children.pop_back();
  openMenu();
  EXPECT_EQ(GetMenuState(windowMenu, more, MF_BYCOMMAND), UINT(-1));
  ui::ClearDialogRules();
}

}  // namespace frame_test
