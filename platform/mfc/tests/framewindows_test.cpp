// What a frame does for the windows around it: its owned pop-ups follow its enabling, the
// system's setting changes reach every window inside it, the wheel comes to it from the
// control with the focus, document windows made outside the framework join it, tool
// windows (mini frames) with their captions, and the idle notice of its modal loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "mfc/mfc.h"
#include "win32/testhooks.h"

namespace framewindows_test {

constexpr UINT kChildCommand = 0xE122;  // ID_EDIT_COPY: a command the document window takes

struct WheelCall {
  UINT keys;
  short delta;
  POINT point;
};

class WindowsFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(WindowsFrame)
 public:
  std::vector<WheelCall> wheels;
  std::vector<std::pair<UINT, HWND>> idles;
  BOOL OnMouseWheel(UINT keys, short delta, POINT point) {
    wheels.push_back({keys, delta, point});
    return TRUE;
  }
  void OnEnterIdle(UINT why, CWnd* who) { idles.push_back({why, who ? who->m_hWnd : nullptr}); }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(WindowsFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(WindowsFrame, CMDIFrameWnd)
ON_WM_MOUSEWHEEL()
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

// The object that document windows of other libraries get.
class AttachedChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(AttachedChild)
 public:
  int commands = 0;
  void OnChildCommand() { ++commands; }

 protected:
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(AttachedChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(AttachedChild, CMDIChildWnd)
ON_COMMAND(kChildCommand, OnChildCommand)
END_MESSAGE_MAP()

class WindowsApp : public CWinApp {
 public:
  WindowsApp() : CWinApp("Frame Windows Test") {}
};

// Windows of a class that counts what reaches them.
std::vector<std::pair<HWND, UINT>> gSeen;
HMENU gForeignMenu = nullptr;  // the menu a foreign document window puts in the frame

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOLORCHANGE || message == WM_SETTINGCHANGE || message == WM_DEVMODECHANGE ||
      message == WM_DISPLAYCHANGE || message == WM_FONTCHANGE || message == WM_USER + 5)
    gSeen.push_back({window, message});
  return DefWindowProcA(window, message, wParam, lParam);
}

// A document window of another library: an MDI child with a procedure of its own, which
// puts its own menu in the frame when it becomes active.
LRESULT CALLBACK ForeignChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 5) {
    gSeen.push_back({window, message});
    return 55;
  }
  if (message == WM_MDIACTIVATE && reinterpret_cast<HWND>(lParam) == window && gForeignMenu) {
    HWND client = GetParent(window);
    SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(gForeignMenu), 0);
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}

class FrameWindows : public FrameProgramTest<WindowsApp, WindowsFrame> {
 protected:
  static void SetUpTestSuite() {
    FrameProgramTest::SetUpTestSuite();
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FrameWindowsCounting";
    RegisterClassA(&wc);
    wc.lpfnWndProc = ForeignChildProc;
    wc.lpszClassName = "FrameWindowsForeign";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    gSeen.clear();
    FrameProgramTest::SetUp();
  }
  void TearDown() override {
    for (HWND w : made_) {
      if (IsWindow(w)) DestroyWindow(w);
    }
    FrameProgramTest::TearDown();
  }
  HWND Popup(const char* title, DWORD style, HWND owner, int x = 40) {
    HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, "FrameWindowsCounting", title, WS_POPUP | WS_CAPTION | style, x, 40, 120,
                             80, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    made_.push_back(w);
    return w;
  }
  HWND ForeignDocument(const char* title) {
    MDICREATESTRUCTA mcs{};
    mcs.szClass = "FrameWindowsForeign";
    mcs.szTitle = title;
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.x = mcs.y = CW_USEDEFAULT;
    mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.style = WS_VISIBLE;
    return reinterpret_cast<HWND>(
        SendMessageA(frame_->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  size_t Seen(HWND window, UINT message) const {
    size_t n = 0;
    for (const auto& [w, m] : gSeen) n += (w == window && m == message) ? 1 : 0;
    return n;
  }
  std::vector<HWND> made_;
};

TEST_F(FrameWindows, OwnedPopupsFollowTheFrame) {
  HWND palette = Popup("palette", WS_VISIBLE, window_);
  HWND second = Popup("second", WS_VISIBLE, window_, 200);
  HWND hidden = Popup("hidden", 0, window_);
  HWND disabled = Popup("disabled", WS_VISIBLE | WS_DISABLED, window_);
  HWND stranger = Popup("not owned", WS_VISIBLE, nullptr);
  SetActiveWindow(window_);
  // Enough of them that the list grows past its first 32 places.
  std::vector<HWND> many;
  for (int i = 0; i < 40; ++i) many.push_back(Popup("many", WS_VISIBLE, window_, 300 + i));
  SetActiveWindow(window_);

  EnableWindow(window_, FALSE);
  EXPECT_FALSE(IsWindowEnabled(palette));
  EXPECT_FALSE(IsWindowEnabled(second));
  EXPECT_TRUE(IsWindowEnabled(hidden)) << "a hidden pop-up stays as it is";
  EXPECT_TRUE(IsWindowEnabled(stranger)) << "a window the frame does not own stays as it is";
  for (HWND w : many) EXPECT_FALSE(IsWindowEnabled(w));
  EXPECT_EQ(frame_->GetDisabledPopupCount(), 42);

  // A second disabling keeps the first list: the pop-up enabled meanwhile is not taken.
  EnableWindow(disabled, TRUE);
  frame_->SendMessage(WM_ENABLE, FALSE, 0);
  EXPECT_EQ(frame_->GetDisabledPopupCount(), 42);
  EXPECT_TRUE(IsWindowEnabled(disabled));
  EnableWindow(disabled, FALSE);

  // Enabling gives back what the frame took, once, and skips windows that went.
  DestroyWindow(second);
  EnableWindow(window_, TRUE);
  EXPECT_TRUE(IsWindowEnabled(palette));
  for (HWND w : many) EXPECT_TRUE(IsWindowEnabled(w));
  EXPECT_FALSE(IsWindowEnabled(disabled)) << "disabled by its program before: stays disabled";
  EXPECT_FALSE(frame_->HoldsDisabledPopups());
  frame_->SendMessage(WM_ENABLE, TRUE, 0);
  EXPECT_TRUE(IsWindowEnabled(palette));

  // The active window is not disabled with the frame (the modal dialog that disables it).
  SetActiveWindow(palette);
  EnableWindow(window_, FALSE);
  EXPECT_TRUE(IsWindowEnabled(palette));
  EnableWindow(window_, TRUE);
}

TEST_F(FrameWindows, SettingChangesReachEveryWindowInside) {
  auto* child = static_cast<AttachedChild*>(RUNTIME_CLASS(AttachedChild)->CreateObject());
  ASSERT_TRUE(
      child->Create(nullptr, "doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame_));
  HWND inner = CreateWindowExA(0, "FrameWindowsCounting", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, child->m_hWnd,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  HWND deeper = CreateWindowExA(0, "FrameWindowsCounting", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, inner, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(deeper, nullptr);
  // A top-level window of its own gets the broadcast from the system once.
  HWND palette = Popup("palette", WS_VISIBLE, window_);

  struct Case {
    const char* what;
    UINT message;
    size_t expected;  // times each window inside the frame sees it
  };
  const Case cases[] = {
      {"colours", WM_SYSCOLORCHANGE, 1},
      {"settings", WM_SETTINGCHANGE, 1},
      {"device mode", WM_DEVMODECHANGE, 1},
      {"display", WM_DISPLAYCHANGE, 1},
      {"fonts are the program's to pass on", WM_FONTCHANGE, 0},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    if (c.message == WM_SYSCOLORCHANGE) {
      // The system's own broadcast, with the colour as it is.
      INT index = COLOR_BTNFACE;
      COLORREF colour = GetSysColor(COLOR_BTNFACE);
      ASSERT_TRUE(SetSysColors(1, &index, &colour));
    } else {
      SendMessageA(HWND_BROADCAST, c.message, 0, reinterpret_cast<LPARAM>("intl"));
    }
    EXPECT_EQ(Seen(inner, c.message), c.expected) << c.what;
    EXPECT_EQ(Seen(deeper, c.message), c.expected) << c.what;
    EXPECT_EQ(Seen(palette, c.message), 1u) << c.what << ": a top-level window hears it once";
  }
}

TEST_F(FrameWindows, WheelComesToTheFrameFromTheControlWithTheFocus) {
  auto* child = static_cast<AttachedChild*>(RUNTIME_CLASS(AttachedChild)->CreateObject());
  ASSERT_TRUE(
      child->Create(nullptr, "doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame_));
  HWND control = CreateWindowExA(0, "FrameWindowsCounting", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, child->m_hWnd,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
  SetFocus(control);
  ASSERT_EQ(GetFocus(), control);
  SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-2 * WHEEL_DELTA)),
               MAKELPARAM(300, 200));
  ASSERT_EQ(frame_->wheels.size(), 1u) << "the wheel goes up through the document and the MDI client";
  EXPECT_EQ(frame_->wheels[0].keys, static_cast<UINT>(MK_CONTROL));
  EXPECT_EQ(frame_->wheels[0].delta, -240);
  EXPECT_EQ(frame_->wheels[0].point.x, 300);
  EXPECT_EQ(frame_->wheels[0].point.y, 200);
  // A window of its own (a tool window) keeps the wheel to itself.
  HWND palette = Popup("palette", WS_VISIBLE, window_);
  EXPECT_EQ(SendMessageA(palette, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0), 0);
  EXPECT_EQ(frame_->wheels.size(), 1u);
}

TEST_F(FrameWindows, DocumentWindowsMadeElsewhereJoinTheFrame) {
  HMENU own = CreateMenu();
  AppendMenuA(own, MF_STRING, 1, "&Form");
  gForeignMenu = own;
  HWND document = ForeignDocument("form");
  ASSERT_NE(document, nullptr);
  HMENU shown = GetMenu(window_);
  EXPECT_EQ(shown, own);

  CMDIChildWnd* child = frame_->AttachDocumentWindow(document, RUNTIME_CLASS(AttachedChild));
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(AttachedChild)));
  EXPECT_TRUE(child->IsAttachedOnly());
  EXPECT_STREQ(child->GetTitle(), "form");
  EXPECT_EQ(frame_->AttachDocumentWindow(document, RUNTIME_CLASS(AttachedChild)), child) << "attached once";
  EXPECT_EQ(frame_->MDIGetActive(), child);
  // Commands reach it as the active document; its messages still go to its own procedure.
  frame_->SendMessage(WM_COMMAND, kChildCommand, 0);
  EXPECT_EQ(static_cast<AttachedChild*>(child)->commands, 1);
  EXPECT_EQ(SendMessageA(document, WM_USER + 5, 0, 0), 55);
  // The frame's menu stays the one the window put there.
  frame_->OnUpdateFrameMenu(nullptr);
  EXPECT_EQ(GetMenu(window_), own);

  // What cannot be attached.
  EXPECT_EQ(frame_->AttachDocumentWindow(window_), nullptr) << "not a document window";
  HWND other = ForeignDocument("second");
  EXPECT_EQ(frame_->AttachDocumentWindow(other, RUNTIME_CLASS(CFrameWnd)), nullptr) << "not an MDI child class";
  auto* own_child = static_cast<AttachedChild*>(RUNTIME_CLASS(AttachedChild)->CreateObject());
  ASSERT_TRUE(own_child->Create(nullptr, "framework's", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                CFrameWnd::rectDefault, frame_));
  EXPECT_EQ(frame_->AttachDocumentWindow(own_child->m_hWnd), own_child) << "a known child keeps its object";
  EXPECT_FALSE(frame_->DetachDocumentWindow(own_child->m_hWnd)) << "the framework's own goes with its window";

  // Going: the object is detached and deleted, the window lives on as it was.
  EXPECT_TRUE(frame_->DetachDocumentWindow(document));
  EXPECT_EQ(CWnd::FromHandlePermanent(document), nullptr);
  EXPECT_FALSE(frame_->DetachDocumentWindow(document));
  EXPECT_EQ(SendMessageA(document, WM_USER + 5, 0, 0), 55);

  // A document window subclassed by a framework object keeps its own procedure as its
  // default.
  auto* subclassed = new AttachedChild;
  ASSERT_TRUE(subclassed->SubclassWindow(other));
  EXPECT_FALSE(subclassed->IsAttachedOnly());
  EXPECT_EQ(SendMessageA(other, WM_USER + 5, 0, 0), 55);
  DestroyWindow(other);  // deletes the object with the window
  DestroyWindow(document);
  gForeignMenu = nullptr;
  SetMenu(window_, frame_->m_hMenuDefault);
  DestroyMenu(own);
}

TEST_F(FrameWindows, ToolWindowsHaveSmallCaptionsAndShowTheirOwnersActivation) {
  auto* tool = new CMiniFrameWnd;
  HWND control = CreateWindowExA(0, "FrameWindowsCounting", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window_, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  RECT place{400, 100, 560, 220};
  ASSERT_TRUE(
      tool->Create(nullptr, "Tools", WS_SYSMENU | WS_VISIBLE | MFS_SYNCACTIVE, place, CWnd::FromHandle(control)));
  HWND mini = tool->m_hWnd;
  EXPECT_EQ(GetWindow(mini, GW_OWNER), window_) << "owned by the parent's top-level window";
  EXPECT_EQ(GetParent(mini), window_);
  EXPECT_TRUE(GetWindowLongA(mini, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowLongA(mini, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_CHILD), WS_POPUP | WS_CAPTION);
  EXPECT_EQ(tool->GetMiniFrameStyle(), static_cast<DWORD>(MFS_SYNCACTIVE));
  RECT window, client;
  GetWindowRect(mini, &window);
  GetClientRect(mini, &client);
  POINT origin{0, 0};
  ClientToScreen(mini, &origin);
  EXPECT_EQ(origin.y - window.top, GetSystemMetrics(SM_CYSMCAPTION) + GetSystemMetrics(SM_CYDLGFRAME));

  // The caption's first pixel shows whether it is drawn active.
  auto active = [](HWND w) {
    int edge = GetSystemMetrics((GetWindowLongA(w, GWL_STYLE) & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME);
    return vrplat::ui::ReadPixel(w, edge, edge + 2, true) == GetSysColor(COLOR_ACTIVECAPTION);
  };
  HWND stranger = Popup("stranger", WS_VISIBLE, nullptr, 700);
  struct Step {
    const char* what;
    HWND activate;
    bool frameActive, miniActive;
  };
  const Step steps[] = {
      {"the frame", window_, true, true},
      {"the tool window", mini, true, true},
      {"back to the frame", window_, true, true},
      {"another window", stranger, false, false},
      {"the tool window from outside", mini, true, true},
      {"another window again", stranger, false, false},
  };
  for (const Step& s : steps) {
    SetActiveWindow(s.activate);
    EXPECT_EQ(active(window_), s.frameActive) << s.what;
    EXPECT_EQ(active(mini), s.miniActive) << s.what;
  }
  DestroyWindow(mini);  // the mini frame deletes itself
}

bool EndFirstDialog(const vrplat::ui::ModalDialogInfo& info, void*) {
  EndDialog(info.dialog, IDOK);
  return false;
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(FrameWindows, ModalLoopsTellTheFrameWhenTheyIdle) {
  // A dialog without items: its header, then no menu, the default class and no title.
  struct {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialog{};
  dialog.header.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  dialog.header.cx = 100;
  dialog.header.cy = 50;
  vrplat::ui::SetModalDialogHook(&EndFirstDialog, nullptr);
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, &dialog.header, window_, QuietDialogProc, 0);
  vrplat::ui::SetModalDialogHook(nullptr, nullptr);
  EXPECT_EQ(answer, IDOK);
  ASSERT_FALSE(frame_->idles.empty());
  EXPECT_EQ(frame_->idles[0].first, static_cast<UINT>(MSGF_DIALOGBOX));
  EXPECT_NE(frame_->idles[0].second, nullptr);
  EXPECT_NE(frame_->idles[0].second, window_) << "the dialog, not the frame";
}

}  // namespace framewindows_test
