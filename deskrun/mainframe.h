// The main frame: the desktop window itself, an MDI frame of the maker's user-interface library
// with the desktop's toolbars and status bar, whose message map routes the desktop's messages
// and commands to the desktop routines.
#pragma once
#include "commands.h"
#include "customize.h"
#include "desktop.h"
#include "deskrun/deskbars.h"
#include "taskhelp.h"
#include "toolbars.h"
#include "voice.h"
#include "maker/tlvctl90.h"
#include "maker/tlvui90.h"

namespace deskrun {

class CMainFrame : public WTolvoMDIFrameWnd, public WWndPlugInClient {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Before the window is made: its rectangle and the command-line record.
  RECT m_initialRect{0, 0, 0, 0};
  StartupOptions* m_pOptions = nullptr;
  bool m_frameworkMode = false;

  // Creates the window with the desktop's class, caption and style.
  BOOL CreateDesktopWindow(HINSTANCE resources);

  DesktopRecord* Desk() const { return m_pDesk; }
  WTolvoStatusBar& StatusBar() { return m_statusBar; }
  ScriptToolbars& Toolbars() { return m_scriptToolbars; }
  VoiceCommands& Voice() { return m_voice; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  // The frame's bars, then the desk bar's dock areas inside what they leave; the MDI client takes
  // the rest.
  void RecalcLayout(BOOL notify = TRUE) override;
  // The prompt of a command; that of the mode switch names the switch the active mode offers.
  void GetMessageString(UINT id, CString& text) const override;

  int OnCreate(LPCREATESTRUCT cs);
  // The shut-down sequence (WM_SHUTDOWN).
  void Shutdown();
  // The About box (command 30721).
  void OnAbout();
  // The frame's own command handlers; true when the command is one of them.
  bool RunFrameCommand(UINT id);
  // A command the dispatcher left to the frame (-1): the frame's own routing, without offering
  // it to the active document window again.
  LRESULT RouteOwnCommand(WPARAM wParam, LPARAM lParam);
  // What the update handlers see.
  CommandContext UpdateContext() const;
  // Whether the menus offer the command now: its update rule enables it and something carries
  // it out (CommandOffered).
  bool Offers(UINT id);
  // The frame base's answer to a customisation notice.
  LRESULT PassCustomizeNotice(WPARAM code, LPARAM record) {
    return WTolvoMDIFrameWnd::WindowProc(WM_CUSTOMIZENOTIFY, code, record);
  }
  CustomizeState& Customizing() { return m_customize; }
  // A click on a document tab: its window restored when minimised and activated.
  void ActivateTab(HWND window);
  // WM_CHILDNOTIFY of the workspace: document windows get a framework object and a tab.
  void DocumentWindowNotice(WPARAM event, HWND window);

 protected:
  DECLARE_MESSAGE_MAP()
  DesktopRecord* m_pDesk = nullptr;
  TaskHelp m_taskHelp;
  VoiceCommands m_voice;
  WTolvoStatusBar m_statusBar;
  ScriptToolbars m_scriptToolbars;
  WTolvoDockingManager m_docking;
  CMenu m_menu;
  CustomizeState m_customize;
  bool m_toolbarsCreated = false;
  bool m_shuttingDown = false;
  bool m_tabActivating = false;
  bool m_layingOut = false;
  bool m_ownCommand = false;  // RouteOwnCommand runs
  UINT m_ownCommandId = 0;    // the command it routes
  unsigned m_ownRoutes = 0;   // how many times RouteOwnCommand ran
};

// The framework's object of a document window that the framework did not make (forms,
// reports and the other windows of the modules), so that activation and the window menu treat
// every document window alike.
class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)
};

// The program's own window procedure of the desktop class; the frame takes the window over
// when it creates it.
LRESULT CALLBACK DesktopClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "VNDLRUNDESKTOP"; false on failure.
bool RegisterDesktopClass(HINSTANCE instance, HINSTANCE resources);

// The initial rectangle for a screen of the given size: five sixths of the width (630 when that
// is under 600), four fifths of the height, centred.
RECT InitialDesktopRect(int screenWidth, int screenHeight);

// A click on a document tab: the window is restored when it is minimised and not active (and
// no tab activation runs), then activated through the MDI client.
void ActivateDocumentTab(HWND client, HWND window, bool activating);
// WM_CHILDNOTIFY for the document tabs: created or shown gets a tab (or selects its own, with
// the current title), going or hidden loses it.
void NoteDocumentTab(WDocTabCtrlDataSrc* tabs, WPARAM event, HWND window);

// The style of the desktop window (without the sizing border for a fixed frame).
DWORD DesktopWindowStyle(bool fixedFrame);

}  // namespace deskrun
