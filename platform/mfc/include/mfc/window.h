// The framework's windows: command targets with message maps and command routing, the
// command-update object, the window wrapper, menus, frame windows, the MDI frame and its
// children, and the application object with its message loop.
//
// Message maps: a class that handles messages says DECLARE_MESSAGE_MAP() in its body and
// lists its entries between BEGIN_MESSAGE_MAP(class, base) and END_MESSAGE_MAP(). Handlers
// are named by their bare member name (ON_COMMAND(ID_FILE_OPEN, OnFileOpen)). A message
// looks through the class's map, then its base's, and the first entry that matches runs;
// a window message that no entry takes goes to the window's default procedure.
#pragma once
#include <atomic>

#include "mfc/collections.h"
#include "mfc/string.h"

class CCmdUI;
class CMenu;
class CWnd;
class CFrameWnd;
class CMDIFrameWnd;
class CMDIChildWnd;
class CControlBar;
class CCmdTarget;
struct CCreateContext;

// Command codes of the routing: a menu, accelerator or toolbar command, and the request to
// update a command's user interface (pExtra is then the CCmdUI).
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Sent by the idle processing to the main window and its descendants: update toolbars
// and other command-driven controls.
#define WM_IDLEUPDATECMDUI 0x0363
// The first command id of the MDI window list in the window menu.
#define AFX_IDM_FIRST_MDICHILD 0xFF00
// The window list shows this many windows; with more open, the entry after them,
// "More windows..." (AFX_IDM_FIRST_MDICHILD + 9), opens a dialog that lists them all.
#define AFX_MDI_LISTED_WINDOWS 9
// Frame styles: the frame's title shows the active document's title after its own
// ("Frame - Document"), or before it with FWS_PREFIXTITLE ("Document - Frame").
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
// Window-menu commands (the window menu is the popup that holds one of them).
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_ARRANGE 0xE131
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
// Help commands.
#define ID_HELP_INDEX 0xE142
#define ID_HELP_FINDER 0xE143
#define ID_HELP_USING 0xE144
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147
// Help requests of WinHelp.
#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#define HELP_FINDER 0x000B
#endif
// Asked of a window for its help context: of the command (WM_COMMANDHELP, lParam the
// context offered, answers true when it gave help) or of the point clicked in context-help
// mode (WM_HELPHITTEST, lParam the point in client coordinates, answers the context or 0).
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
// Help contexts of windows are their ids above this base.
#define HID_BASE_RESOURCE 0x00020000UL
// The default id of the MDI client window.
#define AFX_IDW_PANE_FIRST 0xE900

struct VRMFCAPI AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// One call through a message map: what the thunk of an entry receives.
struct VRMFCAPI VrMsgCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT id;
  void* extra;
  LRESULT result;
};

class CCmdTarget;
typedef void (*VrMsgThunk)(CCmdTarget* target, VrMsgCall& call);

struct VRMFCAPI AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for commands and their updates, WM_NOTIFY, or the message
  UINT nCode;     // the command code (CN_COMMAND, CN_UPDATE_COMMAND_UI, a notification)
  UINT nID;       // first id of the range (0 for window messages)
  UINT nLastID;
  VrMsgThunk thunk;
};

struct VRMFCAPI AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                        \
  { 0, 0, 0, 0, nullptr }                                                        \
  }                                                                              \
  ;                                                                              \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &map;                                                                   \
  }

#define VR_THUNK(body)                                   \
  [](CCmdTarget* vrTarget, VrMsgCall& vrCall) {          \
    ThisClass* self = static_cast<ThisClass*>(vrTarget); \
    (void)self;                                          \
    (void)vrCall;                                        \
    body;                                                \
  }

#define ON_COMMAND(id, memberFxn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), VR_THUNK(self->memberFxn())},
#define ON_COMMAND_RANGE(first, last, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(first), (UINT)(last), VR_THUNK(self->memberFxn(vrCall.id))},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                  \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), \
   VR_THUNK(self->memberFxn(static_cast<CCmdUI*>(vrCall.extra)))},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, memberFxn)        \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(first), (UINT)(last), \
   VR_THUNK(self->memberFxn(static_cast<CCmdUI*>(vrCall.extra)))},
#define ON_CONTROL(code, id, memberFxn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), VR_THUNK(self->memberFxn())},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0 /* BN_CLICKED */, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)              \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), \
   VR_THUNK(self->memberFxn(reinterpret_cast<NMHDR*>(vrCall.lParam), &vrCall.result))},
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, VR_THUNK(vrCall.result = self->memberFxn(vrCall.wParam, vrCall.lParam))},
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, VR_THUNK(vrCall.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(vrCall.lParam)))},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, VR_THUNK(self->OnDestroy())},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, VR_THUNK(self->OnClose())},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, VR_THUNK(self->OnTimer(static_cast<UINT_PTR>(vrCall.wParam)))},
#define ON_WM_SIZE()                                                                                  \
  {WM_SIZE, 0, 0, 0,                                                                                  \
   VR_THUNK(self->OnSize(static_cast<UINT>(vrCall.wParam), static_cast<short>(LOWORD(vrCall.lParam)), \
                         static_cast<short>(HIWORD(vrCall.lParam))))},
#define ON_WM_MOVE() \
  {WM_MOVE, 0, 0, 0, \
   VR_THUNK(self->OnMove(static_cast<short>(LOWORD(vrCall.lParam)), static_cast<short>(HIWORD(vrCall.lParam))))},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, VR_THUNK(self->OnEnable(static_cast<BOOL>(vrCall.wParam)))},
#define ON_WM_INITMENU() \
  {WM_INITMENU, 0, 0, 0, VR_THUNK(self->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(vrCall.wParam))))},
#define ON_WM_INITMENUPOPUP()                                                                                       \
  {WM_INITMENUPOPUP, 0, 0, 0,                                                                                       \
   VR_THUNK(self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(vrCall.wParam)), LOWORD(vrCall.lParam), \
                                  static_cast<BOOL>(HIWORD(vrCall.lParam))))},
#define ON_WM_ACTIVATE()                                                                                     \
  {WM_ACTIVATE, 0, 0, 0,                                                                                     \
   VR_THUNK(self->OnActivate(LOWORD(vrCall.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(vrCall.lParam)), \
                             static_cast<BOOL>(HIWORD(vrCall.wParam))))},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, VR_THUNK(self->OnNcDestroy())},
// A modal loop of a dialog (MSGF_DIALOGBOX, `who` the dialog) or a menu (MSGF_MENU, `who`
// the menu's window) waits for input.
#define ON_WM_ENTERIDLE() \
  {WM_ENTERIDLE, 0, 0, 0, \
   VR_THUNK(              \
       self->OnEnterIdle(static_cast<UINT>(vrCall.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(vrCall.lParam))))},
// The wheel: the key state (MK_ flags), the signed delta (WHEEL_DELTA a notch, positive away
// from the user) and the cursor in screen coordinates; true when the wheel was used.
#define ON_WM_MOUSEWHEEL()                                                        \
  {WM_MOUSEWHEEL, 0, 0, 0,                                                        \
   VR_THUNK(vrCall.result = self->OnMouseWheel(                                   \
                LOWORD(vrCall.wParam), static_cast<short>(HIWORD(vrCall.wParam)), \
                POINT{static_cast<short>(LOWORD(vrCall.lParam)), static_cast<short>(HIWORD(vrCall.lParam))}))},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, 0, VR_THUNK(self->OnSysColorChange())},
#define ON_WM_SETTINGCHANGE() \
  {WM_SETTINGCHANGE, 0, 0, 0, \
   VR_THUNK(self->OnSettingChange(static_cast<UINT>(vrCall.wParam), reinterpret_cast<LPCSTR>(vrCall.lParam)))},

// ---------------------------------------------------------------------------------------
class VRMFCAPI CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  // Runs the handler of command `id` with `code` from this target's map. With
  // handlerInfo, only says whether there is one (and which target has it).
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Finds the first entry for the message, code and id in the maps of the class chain.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
  friend class CWnd;
};

// The state of one command's user interface while it is updated: a menu item (m_pMenu and
// its position), or another control (m_pOther, a window such as a button).
class VRMFCAPI CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CWnd* m_pOther = nullptr;
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCSTR text);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Asks the target's update handler; without one, and when asked, enables the item only
  // when some command handler would run it.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// ---------------------------------------------------------------------------------------
class VRMFCAPI CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override;  // destroys the menu it still holds
  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // A wrapper of the handle: a permanent one when a CMenu holds it, else a temporary one
  // that the idle processing frees.
  static CMenu* FromHandle(HMENU menu);
  static void DeleteTempMap();
  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCSTR name);
  BOOL DestroyMenu();
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  UINT GetMenuState(UINT id, UINT flags) const;
  int GetMenuString(UINT id, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int position) const;
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL RemoveMenu(UINT position, UINT flags);
  BOOL DeleteMenu(UINT position, UINT flags);
  UINT EnableMenuItem(UINT id, UINT enable);
  UINT CheckMenuItem(UINT id, UINT check);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

// ---------------------------------------------------------------------------------------
class VRMFCAPI CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;  // destroys a window it still owns
  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Wrappers of handles: the permanent object of a window the framework knows, else a
  // temporary one that the idle processing frees (null for a null handle).
  static CWnd* FromHandle(HWND window);
  static CWnd* FromHandlePermanent(HWND window);
  static void DeleteTempMap();
  // Attach maps the handle to this object without taking its messages; SubclassWindow also
  // routes its messages through this object's map (the old procedure stays the default).
  BOOL Attach(HWND window);
  HWND Detach();
  BOOL SubclassWindow(HWND window);
  HWND UnsubclassWindow();

  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void PostNcDestroy();
  // The message-map dispatch behind WindowProc: false when no entry took the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Passes the message being handled to the default procedure.
  LRESULT Default();

  // Walks from the message's window up to `stop`, offering the message to the
  // PreTranslateMessage of every window the framework knows.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE) const;
  BOOL ShowWindow(int command);
  void UpdateWindow();
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  CWnd* GetParent() const;
  CWnd* SetFocus();
  CFrameWnd* GetParentFrame() const;
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* menu);
  void DrawMenuBar();
  void SetWindowText(LPCSTR text);
  void GetWindowText(CString& text) const;
  void GetClientRect(LPRECT rect) const;
  void GetWindowRect(LPRECT rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  int GetDlgCtrlID() const;
  CWnd* GetDlgItem(int id) const;
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  void Invalidate(BOOL erase = TRUE);
  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);

  // Message handlers with their default behaviour (the default window procedure).
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnClose();
  void OnTimer(UINT_PTR id);
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  void OnEnable(BOOL enable);
  void OnInitMenu(CMenu* menu);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnNcDestroy();
  void OnEnterIdle(UINT why, CWnd* who);
  BOOL OnMouseWheel(UINT keys, short delta, POINT point);
  void OnSysColorChange();
  void OnSettingChange(UINT flags, LPCSTR section);

  WNDPROC m_pfnSuper = nullptr;  // the procedure this window had before the framework's

 protected:
  DECLARE_MESSAGE_MAP()
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  bool m_temporary = false;
};

// The window procedure of every window class the framework registers.
VRMFCAPI LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers a class with the framework's procedure (name made from the styles when null);
// the class name, or null on failure.
VRMFCAPI LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                    HICON icon = nullptr);

// ---------------------------------------------------------------------------------------
struct VRMFCAPI CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class VRMFCAPI CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;
  static const RECT rectDefault;
  using CWnd::Create;

  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                      DWORD exStyle = 0, CCreateContext* context = nullptr);
  // Creates the frame from resource `id`: its title (resource text, up to the first '\n'),
  // its menu and its accelerators.
  virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  virtual CFrameWnd* GetActiveFrame();
  virtual void RecalcLayout(BOOL notify = TRUE);
  virtual void ActivateFrame(int command = -1);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  // Puts the frame's menu in place: `alternate`, else the default menu (an MDI frame: the
  // active child's menu when it has one).
  virtual void OnUpdateFrameMenu(HMENU alternate);
  // Brings the frame's control bars in step with the update handlers (the idle update).
  virtual void UpdateControlBars(BOOL disableIfNoHandler);
  // Puts the frame's title in its caption; with FWS_ADDTOTITLE and `addToTitle` the active
  // document's title joins it (an MDI frame: the active child's). Run on activation,
  // on a child's maximising, restoring and renaming, and while idle.
  virtual void OnUpdateFrameTitle(BOOL addToTitle);
  // The frame's own title: with FWS_ADDTOTITLE, text set on the frame's window (SetWindowText)
  // becomes this title and the document's title is added to it again.
  void SetTitle(LPCSTR title);
  CString GetTitle() const { return m_strTitle; }

  int OnCreate(LPCREATESTRUCT cs);
  void OnClose();
  void OnSize(UINT type, int cx, int cy);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnExitMenuLoop(WPARAM wParam, LPARAM lParam);
  // The framework's help commands, for frames that bind them. The help finder asks the
  // application's WinHelp for its finder; help offers the command to the frame's active
  // window (WM_COMMANDHELP) and else opens the finder; context help waits for a click on a
  // window (Escape or a key cancels) and shows the help of the context the window answers to
  // WM_HELPHITTEST, or of its id (HID_BASE_RESOURCE + id) when it answers 0.
  void OnHelpFinder();
  void OnHelp();
  void OnContextHelp();

  // The frame's control bars: put in its list when their windows are made, laid out along
  // its edges by RecalcLayout in list order, updated while idle.
  // The frame's owned pop-ups (tool windows, palettes, modeless dialogs) follow it: when
  // the frame is disabled (a modal dialog or message box is up) each visible, enabled one
  // that is not the active window is disabled and remembered; when the frame is enabled
  // again, those that still exist are enabled again. The frame's WM_ENABLE runs these; a
  // second disabling keeps the first list.
  void DisableOwnedPopups();
  void EnableOwnedPopups();
  BOOL HoldsDisabledPopups() const { return m_phWndDisabled != nullptr; }
  int GetDisabledPopupCount() const { return m_nDisabled; }

  void AddControlBar(CControlBar* bar);
  void RemoveControlBar(CControlBar* bar);
  int GetControlBarCount() const { return static_cast<int>(m_listControlBars.GetCount()); }
  // The bar of a child id (AFX_IDW_TOOLBAR, AFX_IDW_STATUS_BAR), or null.
  CControlBar* GetControlBar(UINT id) const;
  // Places the visible control bars inside `rect` (client coordinates) and leaves in it
  // the room that remains.
  void RepositionControlBars(RECT& rect);
  // The status bar that shows the prompts (AFX_IDW_STATUS_BAR), or null.
  virtual CWnd* GetMessageBar();
  void SetMessageText(LPCSTR text);
  void SetMessageText(UINT id);
  // The prompt of a command: its resource text up to the first line break.
  virtual void GetMessageString(UINT id, CString& text) const;
  // The text shown when no prompt is: resource text AFX_IDS_IDLEMESSAGE, else "Ready".
  static CString GetIdleMessage();

  BOOL m_bAutoMenuEnable = TRUE;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  CString m_strTitle;
  UINT m_nIDHelp = 0;

 protected:
  DECLARE_MESSAGE_MAP()
  CCreateContext* m_pCreateContext = nullptr;
  CPtrList m_listControlBars;
  // Sets the caption to `text` when it differs (not taken as the frame's own title).
  void SetCaption(const CString& text);
  BOOL m_bSettingCaption = FALSE;
  // The pop-ups that DisableOwnedPopups disabled (null while none are held).
  HWND* m_phWndDisabled = nullptr;
  int m_nDisabled = 0;
  int m_nDisabledCapacity = 0;
  BOOL m_bFollowingEnable = FALSE;  // guards DisableOwnedPopups and EnableOwnedPopups
};

// A tool window: a pop-up frame with a small caption (WS_EX_TOOLWINDOW) owned by the
// top-level window of its parent, as palettes and floating tool panels are. With
// MFS_SYNCACTIVE its caption shows active while its owner is the active window, and the
// owner's caption stays active while the mini frame is.
#define MFS_SYNCACTIVE 0x00000100L
#define MFS_THICKFRAME 0x00000200L
class VRMFCAPI CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)
 public:
  CMiniFrameWnd() = default;
  // `style`: window styles (WS_POPUP and WS_CAPTION are added; MFS_THICKFRAME gives a sizing
  // border, MFS_SYNCACTIVE the caption that follows the owner). The class is the framework's
  // frame class when null. It hides the frame's and the window's own forms of Create: with
  // theirs in view every call that leaves out the id or the menu would be ambiguous.
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                      UINT id = 0);
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent = nullptr, UINT id = 0);
  using CWnd::CreateEx;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The mini frame's own MFS_ flags.
  DWORD GetMiniFrameStyle() const { return m_dwMiniStyle; }

 protected:
  DECLARE_MESSAGE_MAP()
  DWORD m_dwMiniStyle = 0;
};

class VRMFCAPI CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd() = default;
  HWND m_hWndMDIClient = nullptr;

  // Creates the MDI client with the window menu (the list of children goes there).
  virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu,
                            DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL |
                                          WS_HSCROLL,
                            DWORD exStyle = WS_EX_CLIENTEDGE);
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  // The popup of the menu that holds a window-menu command, or null.
  virtual HMENU GetWindowMenuPopup(HMENU menuBar);
  CFrameWnd* GetActiveFrame() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void RecalcLayout(BOOL notify = TRUE) override;
  void OnUpdateFrameMenu(HMENU alternate) override;
  // "Frame" with no active child, "Frame - Child" (FWS_PREFIXTITLE: "Child - Frame"), and
  // "Frame - [Child]" while the active child is maximised.
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  void OnSize(UINT type, int cx, int cy);
  // Before the window menu opens: "More windows..." after the list while more windows are
  // open than it shows.
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  // "More windows...": the dialog of all the MDI client's windows; the one chosen is
  // activated (restored first when minimised).
  void OnWindowMore();
  // The MDI client's windows in the order of the window list.
  void GetMDIWindows(CPtrArray& windows) const;

  // Document windows that were made outside the framework (children of the MDI client
  // with procedures of their own): AttachDocumentWindow gives the window an MDI child
  // object of `childClass` (a dynamically creatable class derived from CMDIChildWnd,
  // CMDIChildWnd itself when null), attached with Attach, so that the frame's operations
  // (the active child, command routing) treat it like the framework's own children while
  // its messages go on to its own procedure. A window that the framework already knows as
  // an MDI child keeps its object. Answers the window's object, null when the window is no
  // child of this frame's MDI client or the class is not such a class.
  // DetachDocumentWindow (when the window is destroyed) detaches such an attached object
  // and deletes it; the framework's own children are left alone.
  CMDIChildWnd* AttachDocumentWindow(HWND window, CRuntimeClass* childClass = nullptr);
  BOOL DetachDocumentWindow(HWND window);

  void MDIActivate(CWnd* child);
  CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
  void MDIIconArrange();
  void MDIMaximize(CWnd* child);
  void MDINext();
  void MDIPrev();
  void MDIRestore(CWnd* child);
  CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);
  void MDITile(int how = MDITILE_HORIZONTAL);
  void MDICascade(int how = 0);

 protected:
  DECLARE_MESSAGE_MAP()
};

class VRMFCAPI CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd() = default;
  ~CMDIChildWnd() override;  // frees the menu LoadFrame loaded when no window took it
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                      CCreateContext* context = nullptr);
  BOOL LoadFrame(UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL DestroyWindow() override;
  void ActivateFrame(int command = -1) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The child's own menu and accelerators (shared: the child does not free them).
  void SetHandles(HMENU menu, HACCEL accelerators);
  HMENU GetSharedMenu() const { return m_hMenuShared; }
  // Puts the menu of the child being activated in the frame's menu bar (with the window
  // list in its window menu): its own menu, else the frame's default; on deactivation
  // without a successor the frame's default comes back.
  virtual void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU alternate);
  using CFrameWnd::OnUpdateFrameMenu;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIActivate();
  void MDIDestroy();
  void MDIMaximize();
  void MDIRestore();
  // Whether the object is only attached to its window (Attach): the window was made
  // outside the framework and its messages go to its own procedure, not through the map.
  BOOL IsAttachedOnly() const;

  HMENU m_hMenuShared = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL m_bOwnMenu = FALSE;  // the menu was loaded by LoadFrame and goes with the child
};

// ---------------------------------------------------------------------------------------
// A worker thread's function: its answer is the thread's exit code.
typedef UINT (*AFX_THREADPROC)(LPVOID);
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif
#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_NORMAL 0
#endif

class VRMFCAPI CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread() = default;
  // A worker thread that runs `proc` with `param` once it is created.
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  ~CWinThread() override;
  CWnd* m_pMainWnd = nullptr;
  MSG m_msgCur{};
  // Signalled when the thread has ended (a waitable handle; closed with the object).
  HANDLE m_hThread = nullptr;
  // An ending thread deletes its object; a thread whose owner waits for it and deletes it
  // is created suspended and cleared before it is resumed.
  BOOL m_bAutoDelete = TRUE;
  // Starts the native thread (CREATE_SUSPENDED: at ResumeThread); FALSE when it cannot.
  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  // Starts a thread created suspended; the suspend count before (0 for a running one).
  DWORD ResumeThread();
  // The exit code, STILL_ACTIVE (259) while the thread runs.
  DWORD ExitCode() const;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message loop: idle processing while the queue is empty, then messages until the
  // queue is empty again; ends with ExitInstance when the quit message arrives.
  virtual int Run();
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG count);
  virtual BOOL IsIdleMessage(MSG* msg);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

 protected:
  POINT m_ptCursorLast{-1, -1};
  UINT m_nMsgLast = 0;

 private:
  void Start();
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  bool m_bSuspended = false;
  std::atomic<DWORD> m_exitCode{259};
};

// Makes a worker thread running `proc` with `param` (a priority other than normal is not
// kept); null when no thread can be made.
VRMFCAPI CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                                    UINT stackSize = 0, DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);

class VRMFCAPI CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;
  HINSTANCE m_hInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCSTR m_pszAppName = nullptr;
  LPCSTR m_pszHelpFilePath = nullptr;
  LPCSTR m_pszExeName = nullptr;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG count) override;
  // No help engine exists on this platform: help requests are logged and answered with a
  // message that help is not available.
  virtual void WinHelp(DWORD_PTR data, UINT command = 1 /* HELP_CONTEXT */);
  HCURSOR LoadStandardCursor(LPCSTR name) const;
  HCURSOR LoadCursor(UINT id) const;
  HICON LoadIcon(UINT id) const;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The framework's entry: sets up the application object (instance, command line, show
// command), runs InitApplication and InitInstance, then the loop; when start-up fails,
// ExitInstance gives the exit code.
VRMFCAPI int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// Frees the temporary window and menu objects (done by the idle processing and at exit).
VRMFCAPI void AfxFreeTemporaryMaps();
