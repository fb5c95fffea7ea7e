// The main frame: the desktop window as an MDI frame of the maker's user-interface library with
// its toolbars and status bar, and the message map that routes messages and commands to the
// desktop routines.
#include "mainframe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/startup.h"
#include "coresvc/deskbar.h"
#include "app.h"
#include "appmodes.h"
#include "autoserver.h"
#include "instance.h"
#include "parser.h"
#include "deskrun/deskstate.h"
#include "deskrun/watcher.h"
#include "provision.h"
#include "workspace.h"
#include "maker/mfcsvc.h"
#include "maker/tlvutl110.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"
#include "layoutrt/designwin.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/runmode.h"
#include "objsvc/objsvc.h"

namespace deskrun {

namespace {

constexpr UINT kTextTitle = 14000, kTextWindowMenu = 14022, kTextStandard = 14140;
constexpr UINT kMenuDesktop = 14001;
constexpr UINT kTabControl = 40005;
constexpr char kFileVersion[] = "11.0.0.0";  // the program's release (its version record)
constexpr UINT kSettledTimer = 2;  // half a second after the first paint, for a watcher
constexpr UINT kFontPageCommand = 7225;
constexpr std::uint32_t kStyleProperty = 0x30080;

// The form that a document window shows: a design window's, or that of the forms engine's own
// window, the document window itself or one of its children (a running form's or report's).
UIManager* formOfWindow(HWND window) {
  if (UIManager* design = DSGNgetFormMgr(window)) return design;
  auto isForm = [](HWND w) {
    char name[32] = {0};
    return GetClassNameA(w, name, sizeof name) > 0 && std::strcmp(name, "RT-FormMgr32") == 0;
  };
  if (isForm(window)) return FDMdocumentOfWindow(window);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (isForm(child)) return FDMdocumentOfWindow(child);
  return nullptr;
}

// The key state of Shift.
bool shiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// The main frame's command context, for the items that work out their own state.
CommandContext mainFrameContext() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? frame->UpdateContext() : CommandContext{};
}

// What the database and table combos work with.
ComboHost mainFrameComboHost() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  ComboHost h;
  if (!frame || !frame->m_hWnd || !frame->Desk()) return h;
  h.frame = frame->m_hWnd;
  h.session = frame->Desk()->session;
  if (HWND client = frame->Desk()->mdiClient)
    h.active = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  return h;
}

LRESULT passCustomizeNotice(CFrameWnd* frame, WPARAM code, LPARAM record) {
  return static_cast<CMainFrame*>(frame)->PassCustomizeNotice(code, record);
}

// A button of the desk bar's window-less toolbars as the frame's mirrors read it. The formatting
// toolbar's buttons keep their states in mfcsvc, where its model and the font page store them.
bool deskBarButton(const DeskBarButton& b, DWORD* flags) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  DeskBar* bar = frame && frame->Desk() ? frame->Desk()->deskBar : nullptr;
  ToolbarItemDef* found = nullptr;
  if (!bar) return false;
  if (b.byTexts)
    VdlGetButtonInfoEx(bar, b.toolbar, b.command, b.tooltip, b.status, &found);
  else
    VdlGetButtonInfo(bar, b.toolbar, b.command, &found);
  if (!found) return false;
  *flags = b.toolbar == kFormattingToolbarId ? GetToolBarButtonFlag(b.command) : found->state;
  return true;
}

// Applies a command state to a menu item or button.
void applyState(CCmdUI* ui, const CommandState& s) {
  if (s.unchanged) return;
  ui->Enable(s.enabled);
  if (s.radio && ui->m_pMenu)
    ui->SetRadio(s.check != 0);
  else
    ui->SetCheck(s.check);
}

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, WTolvoMDIFrameWnd)
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CMainFrame, WTolvoMDIFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
  SetJustifyContextSource(&mainFrameContext);
  SetComboHostSource(&mainFrameComboHost);
}
CMainFrame::~CMainFrame() {
  SetJustifyContextSource(nullptr);
  SetComboHostSource(nullptr);
}

RECT InitialDesktopRect(int sw, int sh) {
  int width = sw * 5 / 6;
  if (width < 600) width = 630;
  int height = sh * 4 / 5;
  int left = (sw - width) / 2, top = (sh - height) / 2;
  return RECT{left, top, left + width, top + height};
}

DWORD DesktopWindowStyle(bool fixedFrame) { return fixedFrame ? 0x00CB8000 : 0x00CF8000; }

LRESULT CALLBACK DesktopClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcA(window, nullptr, message, wParam, lParam);
}

bool RegisterDesktopClass(HINSTANCE instance, HINSTANCE resources) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &DesktopClassProc;
  wc.cbWndExtra = DESKTOP_WINDOW_EXTRA;
  wc.hInstance = instance;
  wc.hIcon = resources ? LoadIconA(resources, MAKEINTRESOURCEA(14000)) : nullptr;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(16));
  wc.lpszMenuName = MAKEINTRESOURCEA(kMenuDesktop);
  wc.lpszClassName = kDesktopClass;
  return RegisterClassA(&wc) != 0;
}

BOOL CMainFrame::CreateDesktopWindow(HINSTANCE resources) {
  HMENU menu = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(kMenuDesktop)) : nullptr;
  if (menu) m_menu.Attach(menu);
  const char* title = GetRCString(nullptr, kTextTitle);
  bool fixed = m_pOptions && m_pOptions->fixedFrame;
  return CreateEx(0, kDesktopClass, title && *title ? title : "Vandrel Varevur", DesktopWindowStyle(fixed),
                  m_initialRect.left, m_initialRect.top, m_initialRect.right - m_initialRect.left,
                  m_initialRect.bottom - m_initialRect.top, nullptr, menu, nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  cs.x = m_initialRect.left;
  cs.y = m_initialRect.top;
  cs.cx = m_initialRect.right - m_initialRect.left;
  cs.cy = m_initialRect.bottom - m_initialRect.top;
  cs.lpszClass = kDesktopClass;
  return WTolvoMDIFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) {
  // The desktop record, before the client exists.
  m_pDesk = new DesktopRecord;
  m_pDesk->window = m_hWnd;
  m_pDesk->frame = this;
  m_pDesk->options = m_pOptions;
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_pDesk));
  if (HMENU menu = ::GetMenu(m_hWnd)) {
    CopyMenuToTree(menu, m_pDesk->desktopMenu, nullptr, m_hWnd, nullptr);
    m_pDesk->menuGeneration = 1;
  }
  m_pDesk->mdiSysKeys = true;
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  m_pDesk->font = font;
  // The window menu: the "&Window" popup of the menu bar.
  HMENU windowMenu = nullptr;
  if (HMENU bar = ::GetMenu(m_hWnd)) {
    const char* name = GetRCString(nullptr, kTextWindowMenu);
    int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; i++) {
      char text[64] = {0};
      GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      if (name && std::strcmp(text, name) == 0) windowMenu = GetSubMenu(bar, i);
    }
  }
  // Visible besides the design's style, so that the workspace shows.
  return CreateClient(cs, CMenu::FromHandle(windowMenu), 0x46300001 | WS_VISIBLE, 0x200);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (WTolvoMDIFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_pDesk) return -1;
  m_pDesk->printerInstalled = AnyPrinterInstalled();
  m_pDesk->mdiClient = m_hWndMDIClient;
  m_pDesk->deskInfo[1] = std::string(reinterpret_cast<const char*>(&m_hWndMDIClient), sizeof m_hWndMDIClient);
  // The desk bar: the frame owns and commands it; its docked toolbars share the client's area.
  m_pDesk->deskBar = CreateDeskBar(m_hWnd, m_hWnd, m_hWndMDIClient, 0);
  if (m_pDesk->deskBar) AddToolbar(m_pDesk->deskBar, 0, GetRCString(nullptr, 14140), 0, 0, nullptr);
  if (WCustomizeMgr* manager = TLVUIGetCustomizeMgr()) RegisterCustomizeModes(*manager);
  if (!InitDesktopToolbarSet()) return -1;
  m_toolbarsCreated = true;
  if (!m_statusBar.Create(this)) return -1;
  LoadDesktopStatusBar(m_statusBar, true);
  m_pDesk->statusWindow = m_statusBar.GetSafeHwnd();
  InstallErrorRecall(m_pDesk->statusWindow);
  m_pDesk->statusHeight = m_statusBar.GetBarHeight();
  EnableDocking(CBRS_ALIGN_ANY);
  InstallWorkspace(m_hWndMDIClient, m_pDesk);
  // Without document windows the workspace's scroll bars have nothing to scroll: they go.
  ::PostMessageA(m_hWndMDIClient, kWorkspaceEndScroll, 0, 0);
  ::PostMessageA(m_hWndMDIClient, kWorkspaceEndScroll, 1, 0);
  if (!m_frameworkMode) LoadDesktopToolbars(this);
  // The controls menu shows the controls registered for use on forms.
  if (HMENU bar = ::GetMenu(m_hWnd)) RebuildControlsMenu(::GetSubMenu(bar, 3));
  if (!m_docking.Initialize(this)) return -1;
  m_docking.SetDocTabDataSource(new WDocTabCtrlDataSrc);
  if (!m_taskHelp.Start(m_hWnd, &m_docking)) return -1;
  RecalcLayout();
  return 0;
}

CommandContext CMainFrame::UpdateContext() const {
  CommandContext c;
  c.mode = CurrentApplicationMode();
  c.frameworkMode = m_frameworkMode;
  HWND status = m_statusBar.GetSafeHwnd();
  c.statusBarHidden = !status || !::IsWindowVisible(status);
  c.statusBarTwoLines = (m_statusBar.GetBarMode() & SBM_TWOLINES) != 0;
  c.statusBarBottom = m_statusBar.IsPositionedBottom();
  c.printerInstalled = m_pDesk && m_pDesk->printerInstalled;
  APInfo* app = AppGetInfo();
  c.projectViewerVisible = app && app->hwndProjectViewer && ::IsWindowVisible(app->hwndProjectViewer);
  // The active document window's form, when the forms engine shows one there.
  HWND active = m_hWndMDIClient ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  c.documentActive = active != nullptr;
  c.tableViewActive = app && app->tableViewFlag;
  if (UIManager* form = active ? formOfWindow(active) : nullptr)
    if (const FormMgr* f = FMrecord(form)) {
      c.formActive = true;
      c.formFlags = f->documentFlags;
      if (const layoutrt::RMrunRecord* run = (f->documentFlags & kFMDocReport) ? layoutrt::RMrunOf(form) : nullptr)
        c.previewMaximised = (run->runFlags & 0x100000) != 0;
      // In design the selected object takes the formatting, in a running form the active one.
      UIObject* current = (f->documentFlags & kFMDocDesign) ? f->currentSelection : f->activeObject;
      if (UIObject* o = current; o && o->cls) {
        c.activeObjectType = o->cls->key;
        c.activeFieldRichText = FFformattedMemoEditor(o) != nullptr;
        std::uint32_t style = 0;
        if (c.activeObjectType == kActiveTextObject &&
            UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kStyleProperty, &style) == 0)
          c.activeTextStyle = style;
      }
    }
  if (UIManager* form = active ? formOfWindow(active) : nullptr; form && DescendedFrom(form, kFMTypeForm))
    if (const char* path = static_cast<FormDocument*>(static_cast<UIObject*>(form))->filePath) {
      const char* dot = std::strrchr(path, '.');
      if (dot && !std::strchr(dot, '\\') && std::strlen(dot) < sizeof c.activeExtension)
        for (size_t i = 0; dot[i]; ++i) c.activeExtension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(dot[i])));
    }
  c.menuFlag = &GetMenuFlag;
  c.deskButton = &deskBarButton;
  return c;
}

bool CMainFrame::Offers(UINT id) {
  if (!id || !m_pDesk) return false;
  const CommandState state = CommandUpdateState(id, UpdateContext());
  return state.enabled && CommandHasHandler(*m_pDesk, id, CurrentApplicationMode());
}

bool CommandOffered(HWND frame, UINT id) {
  auto* main = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(frame));
  return main && main->Offers(id);
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (WTolvoMDIFrameWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  // Every command of the desktop's ranges has an update rule here.
  if (code == static_cast<int>(CN_UPDATE_COMMAND_UI) && extra && !handlerInfo && id >= 4000 && id < 0xE000) {
    CommandState state = CommandUpdateState(id, UpdateContext());
    // A command that nothing would carry out is disabled, whatever its rule allows.
    if (!state.unchanged && state.enabled && m_pDesk && !CommandHasHandler(*m_pDesk, id, CurrentApplicationMode()))
      state.enabled = false;
    applyState(static_cast<CCmdUI*>(extra), state);
    // The mode change comes after the update: the toolbars it shows update themselves again.
    if (state.applicationMode && state.applicationMode != CurrentApplicationMode())
      ::PostMessageA(m_hWnd, kMsgSetAppMode, 0, static_cast<LPARAM>(state.applicationMode));
    return TRUE;
  }
  if (code == CN_COMMAND && handlerInfo && id >= 4000 && id < 0xE000) return TRUE;
  return FALSE;
}

bool CMainFrame::RunFrameCommand(UINT id) {
  switch (id) {
    case kCmdAbout: OnAbout(); return true;
    case 53250:
      if (HWND status = m_statusBar.GetSafeHwnd()) {
        m_statusBar.ShowBar(!::IsWindowVisible(status));
        RecalcLayout();
        Invalidate();
      }
      return true;
    case 53285:
      if (m_statusBar.GetBarMode() & SBM_TWOLINES) m_statusBar.ModifyBarMode(SBM_TWOLINES, SBM_ONELINE);
      RecalcLayout();
      return true;
    case 53286:
      if (m_statusBar.GetBarMode() & SBM_ONELINE) m_statusBar.ModifyBarMode(SBM_ONELINE, SBM_TWOLINES);
      RecalcLayout();
      return true;
    case 53287:
      m_statusBar.SetDockPosition(SBD_TOP);
      RecalcLayout();
      return true;
    case 53288:
      m_statusBar.SetDockPosition(SBD_BOTTOM);
      RecalcLayout();
      return true;
    case 21771:
      LoadDesktopStatusBar(m_statusBar, false);
      RecalcLayout();
      return true;
    case 53350:
    case 32796: OpenCustomizeSheet(m_customize, this); return true;
    case DESKCMD_OPEN:
      // The mode's Open command is a frame command (Open Form, Open Report, ...) or the
      // dispatcher's.
      if (m_pDesk && !RunFrameCommand(OpenCommandForMode(CurrentApplicationMode())))
        DispatchCommand(*m_pDesk, OpenCommandForMode(CurrentApplicationMode()), 0, nullptr);
      return true;
    case DESKCMD_OPEN_TABLE:
      if (m_pDesk)
        if (LONG number = OpenTableNumber(*m_pDesk)) SendMessage(WM_COMMAND, static_cast<WPARAM>(number), 0);
      return true;
    case DESKCMD_OPEN_FORM:
    case DESKCMD_FORM_OPEN:
      if (m_pDesk) FillOpenSlot(*m_pDesk);
      SendMessage(WM_COMMAND, static_cast<WPARAM>(LastRememberedNumbers().open), 0); return true;
    case DESKCMD_OPEN_QUERY:
    case DESKCMD_QUERY_OPEN: SendMessage(WM_COMMAND, 23051, 0); return true;
    case DESKCMD_OPEN_SQL_FILE:
    case DESKCMD_SQL_FILE_OPEN: SendMessage(WM_COMMAND, 23052, 0); return true;
    case DESKCMD_OPEN_REPORT:
    case DESKCMD_REPORT_OPEN:
      if (m_pDesk) FillOpenSlot(*m_pDesk);
      SendMessage(WM_COMMAND, static_cast<WPARAM>(LastRememberedNumbers().close), 0); return true;
    case DESKCMD_OPEN_SCRIPT:
    case DESKCMD_SCRIPT_OPEN:
      if (m_pDesk) FillOpenSlot(*m_pDesk);
      SendMessage(WM_COMMAND, static_cast<WPARAM>(LastRememberedNumbers().print), 0); return true;
    case DESKCMD_OPEN_LIBRARY:
    case DESKCMD_LIBRARY_OPEN: SendMessage(WM_COMMAND, 23056, 0); return true;
    case 30725:
    case 30726:
    case 30727: {
      std::string folder = HelpFilesLocation();
      if (folder.empty()) return true;
      const char* file = id == 30725 ? "\\vdltut11.hlp" : id == 30726 ? "\\keltut11.hlp" : "\\vndlrun11.hlp";
      DoCallHelp(m_hWnd, (folder + file).c_str(), id == 30727 ? 15 : 11, 0);
      return true;
    }
    case kVoiceCommand: m_voice.Start(m_hWnd); return true;
    case DESKCMD_GUIDEWELL: m_taskHelp.Toggle(); return true;
    case 32877:
    case 32878:
      // The properties dialog opens at its font page.
      b_gotofontpage = 1;
      SendMessage(WM_COMMAND, kFontPageCommand, 0);
      b_gotofontpage = 0;
      return true;
  }
  DeskBarButton button;
  if (!DeskBarButtonOf(id, &button)) return false;
  ClickDeskBarButton(m_pDesk ? m_pDesk->deskBar : nullptr, button);
  return true;
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The rewritten commands and accelerators.
  switch (wParam) {
    case 12205:
    case 96310: wParam = 30774; break;
    case 12254: wParam = 77790; break;
    case DESKCMD_FILE_NEW_FROM_PROJECT: wParam = DESKCMD_FILE_NEW; break;
    case 96308: wParam = 77738; break;
    case 72930: wParam = 7394; break;
  }
  UINT id = LOWORD(wParam);
  // The commands that click the desk bar's buttons are the frame's alone.
  if (lParam == 0 && DeskBarButtonOf(id, nullptr) && RunFrameCommand(id)) return TRUE;
  // The command that RouteOwnCommand routes is the frame's own; others it leads to (a remembered
  // entry that an Open command sends) go to the dispatcher as any other.
  if (wParam != kCmdAbout && m_pDesk && !m_pDesk->destroyed && !(m_ownCommand && m_ownCommandId == id)) {
    // A module's menu entry (Open Table from a toolbar button) runs in the dispatcher; the
    // frame's own command of the same id would run it a second time.
    const bool moduleEntry = IsModuleEntryCommand(*m_pDesk, id);
    LRESULT answer = -1;
    HWND active = reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
    if (active && !CommandOfferedTo(*m_pDesk, active, id) && ::SendMessageA(active, kMsgWantMenuEvent, wParam, lParam)) {
      const unsigned routes = m_ownRoutes;
      answer = ::SendMessageA(active, kMsgMenuEvent, wParam, lParam);
      // The document handed the command back and the frame has carried it out already.
      if (m_ownRoutes != routes) return TRUE;
    } else {
      answer = DispatchCommand(*m_pDesk, id, lParam, nullptr);
    }
    if (wParam == 61536 && answer != -1) return TRUE;
    if (moduleEntry && answer != -1) return TRUE;
    if (id == DESKCMD_FORM_OPEN || id == DESKCMD_REPORT_OPEN || id == DESKCMD_SCRIPT_OPEN ||
        id == DESKCMD_LIBRARY_OPEN || id == DESKCMD_SQL_FILE_OPEN || id == DESKCMD_QUERY_OPEN)
      return TRUE;
  }
  if (lParam == 0 && RunFrameCommand(id)) return TRUE;
  return WTolvoMDIFrameWnd::OnCommand(wParam, lParam);
}

LRESULT CMainFrame::RouteOwnCommand(WPARAM wParam, LPARAM lParam) {
  const bool outer = m_ownCommand;
  const UINT outerId = m_ownCommandId;
  m_ownCommand = true;
  m_ownCommandId = LOWORD(wParam);
  ++m_ownRoutes;
  const LRESULT answer = WTolvoMDIFrameWnd::WindowProc(WM_COMMAND, wParam, lParam);
  m_ownCommand = outer;
  m_ownCommandId = outerId;
  return answer;
}

void CMainFrame::OnAbout() {
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, path, sizeof path);
  CString release;
  CString format = UTLLoadString(2018);
  if (format.IsEmpty()) format = "Program release: %s (%s)";
  release.Format(format, kFileVersion, path);
  CString notice = UTLLoadString(2006);
  CString second = UTLLoadString(2007);
  if (!second.IsEmpty()) {
    std::string s = second.GetString();
    if (s[0] == '\n') s[0] = ' ';
    notice += s.c_str();
  }
  RECT iconRect{465, 110, 487, 172};
  WABOUTBOXDATA data{};
  data.idIcon = 14000;
  data.pszRelease = release;
  data.pszNotice = notice;
  data.idBitmap = 24709;
  data.prcIcon = &iconRect;
  WAboutBox box(nullptr);
  box.SetData(data);
  box.DoModal();
}

void CMainFrame::Shutdown() {
  if (m_shuttingDown || !m_pDesk || m_pDesk->destroyed) return;
  m_shuttingDown = true;
  m_pDesk->closing = true;
  EnableWindow(FALSE);
  SaveDesktopStateOnce(*m_pDesk);
  APcloseChildWindows(m_hWnd, 0);
  APyield(nullptr, 1001);
  m_voice.Stop();
  if (!m_frameworkMode) {
    m_statusBar.SaveTolvoStatusBar(this, nullptr);
    SaveTolvoToolBars(this, nullptr);
  }
  DestroyTolvoToolBars(this);
  DeleteTolvoToolBars();
  m_toolbarsCreated = false;
  m_taskHelp.Stop();
  DestroyWindow();
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (RefusedFromOtherProcess(message, wParam, lParam)) return 0;
  DesktopRecord* d = m_pDesk;
  if (d && !d->destroyed) {
    switch (message) {
      case WM_CLOSE:
        if (DecideClose(*d, shiftHeld()) == CloseDecision::Proceed) Shutdown();
        return 0;
      case kMsgShutdown: Shutdown(); return 0;
      case kMsgServeHandOver:
        ServeHandOver(*d);
        if (d->endpoint) d->endpoint->Rearm();
        return 0;
      case kMsgOpenHandedOver: OpenHandedOver(*d); return 0;
      case WM_QUERYENDSESSION: return CloseQuery(*d) && !AutomationClientHoldsDesktop() ? 1 : 0;
      case WM_ENDSESSION:
        if (wParam) DestroyWindow();
        return 0;
      case WM_DESTROY: DestroyDesktop(*d); break;
      case WM_TIMER:
        if (wParam == kSettledTimer) {
          KillTimer(kSettledTimer);
          // The bars and the frame's title take their texts at idle time, from the states the
          // active document gives its menu there; a busy start may bring the timer before the
          // loop has once been idle. The idle pass is run first and the frame drawn, so that
          // the picture shows what the frame will go on showing.
          if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
          RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
          if (const DesktopWatcher* watcher = Watcher(); watcher && watcher->settled)
            watcher->settled(m_hWnd, d->firstPaintMs, MillisecondsSinceEntry());
          return 0;
        }
        ServeHandOver(*d);
        TimerTick(
            *d,
            [d] {
              if (d->session) VNMautoRefresh(d->session);
            },
            [d] { UseIdleTime(d->window); });
        return 0;
      case WM_SYSCOMMAND: TrackSysCommand(*d, wParam); break;
      case WM_MOVE: TrackMove(*d, m_hWnd); break;
      case WM_SIZE: {
        LRESULT r = WTolvoMDIFrameWnd::WindowProc(message, wParam, lParam);
        TrackSize(*d, m_hWnd, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        if (m_hWndMDIClient) ::InvalidateRect(m_hWndMDIClient, nullptr, TRUE);
        return r;
      }
      case WM_INITMENU: PrepareMenu(*d, reinterpret_cast<HMENU>(wParam)); break;
      case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
      case WM_ERASEBKGND: return 1;
      case WM_HELP: return 0;
      case WM_QUERYNEWPALETTE:
        RealiseBackgroundPalette(*d);
        ForwardToDocuments(*d, WM_QUERYNEWPALETTE, 0, 0);
        return 0;
      case kMsgDeviceChange: return DeviceChange(*d, wParam, lParam);
      case kMsgStartDesktop:
      {
        const bool starting = !d->started && !d->destroyed;
        DeferredStart(*d);
        d->firstPaintMs = MillisecondsSinceEntry();
        TraceStep("first paint");
        // What the first paint did not need follows it: the font catalog first, which the
        // documents and commands that come after it map their fonts into.
        if (!d->destroyed) StartFontCatalog(d->window);
        // The scanner link asks the scanner library for its devices, which loads and probes
        // every backend it has: the desktop is shown first. Bound once, by the start itself.
        if (starting && !d->destroyed) d->twainAvailable = BindTwain(d->window);
        // The screen's colour depth in the settings is for the documents opened later.
        if (starting && !d->destroyed) WriteColourDepth();
        if (Watcher()) SetTimer(kSettledTimer, 500);
        return 0;
      }
      case kMsgSetRefresh: d->refreshCountdown = static_cast<LONG>(wParam); return 0;
      case kMsgSaveNow: SaveDesktopState(*d, true, wParam != 0); return 0;
      case kMsgSetMdiAccel: d->mdiSysKeys = wParam != 0; return 0;
      case kMsgRefreshProject: ApplyDesktopProperties(*d); return 0;
      case WM_TOOLBARCONTEXT: return 0;
      case WM_DOCTABCHANGED:
        // The desk bar's docks changed size (a toolbar came, went or moved): the MDI client
        // follows.
        RecalcLayout();
        return 0;
      case WM_SCRIPTTOOLBAR: return m_scriptToolbars.Handle(this, &m_statusBar, wParam, lParam);
      case WM_MDIACTIVATE: m_voice.ActivateMenu(reinterpret_cast<HWND>(wParam)); break;
      case WM_DOCACTIVATE:
        // A document window's activation changed: the voice commands follow the window now
        // active, and the document tabs the window activated.
        m_voice.ActivateMenu(reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0)));
        m_voice.UpdateDictation();
        if (WDocTabCtrlDataSrc* tabs = m_docking.GetDocTabDataSource()) {
          m_tabActivating = true;
          tabs->Select(reinterpret_cast<HWND>(wParam));
          m_tabActivating = false;
        }
        return 0;
      case WM_UPDATEVOICE:
      case WM_UPDATEVOICE2: m_voice.UpdateDictation(); return 0;
      case kMsgSetAppMode: {
        LRESULT result = 0;
        HandleDesktopMessage(*d, message, wParam, lParam, &result);
        if (m_toolbarsCreated) {
          if (!m_frameworkMode && ShowDesignToolbars(this, CurrentApplicationMode())) RecalcLayout();
          WTolvoToolBar::ForceUpdate(0, this);
        }
        return result;
      }
      case WM_CUSTOMIZENOTIFY:
        return CustomizeNotice(m_customize, this, m_scriptToolbars, d->deskBar, ::GetMenu(m_hWnd),
                               CurrentApplicationMode(), wParam, lParam, &passCustomizeNotice);
    }
    switch (message) {
      case kMsgMenuEvent: {
        LRESULT answer = DispatchCommand(*d, LOWORD(wParam), lParam, nullptr);
        if (answer != -1) return answer;
        return RouteOwnCommand(wParam, lParam);
      }
      case kMsgMenuEventEx: {
        // A command the active document took and handed back: what the dispatcher leaves is the
        // frame's own (the document would hand it back once more).
        LPARAM value = 0;
        LRESULT answer = DispatchHandedBackCommand(*d, wParam, lParam, &value);
        if (answer != -1) return answer;
        return RouteOwnCommand(wParam, value);
      }
      case kMsgGetDockManager: return reinterpret_cast<LRESULT>(&m_docking);
      case kMsgRunIdle:
        if (CWinApp* app = AfxGetApp()) app->OnIdle(static_cast<LONG>(wParam));
        return 0;
      case WM_DISPLAYCHANGE: WriteColourDepth(); break;
      case WM_COMPACTING: CompactEngineMemory(); return 0;
      case WM_WININICHANGE:
      case WM_DEVMODECHANGE: SettingsChanged(*d, message, wParam, lParam); break;
      case WM_SYSCOLORCHANGE:
        m_scriptToolbars.SysColorChange();
        ForwardToDocuments(*d, message, wParam, lParam);
        break;
      case WM_FONTCHANGE:
      case WM_TIMECHANGE:
      case WM_SPOOLERSTATUS: ForwardToDocuments(*d, message, wParam, lParam); break;
      case WM_PALETTECHANGED: {
        HWND changer = reinterpret_cast<HWND>(wParam);
        if (changer != m_hWnd && !::IsChild(m_hWnd, changer)) {
          RealiseBackgroundPalette(*d);
          ForwardToDocuments(*d, WM_QUERYNEWPALETTE, 0, 0);
        }
        return 0;
      }
      case WM_MOUSEWHEEL: TranslateWheel(*d, m_hWnd, wParam, lParam); return 0;
      case WM_ENTERIDLE: EnterIdle(wParam, lParam); break;
      case WM_NOTIFY: {
        const auto* note = reinterpret_cast<const NMDOCTAB*>(lParam);
        if (note && note->hdr.idFrom == kTabControl && note->hdr.code == TCN_DOCTABCLICK) {
          ActivateTab(note->hWindow);
          return 0;
        }
        break;
      }
      case kMsgChildNotify:
        DocumentWindowNotice(wParam, reinterpret_cast<HWND>(lParam));
        break;  // the desktop routines keep their list too
      case WM_NCRBUTTONUP: {
        HWND active = reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
        if (active && ::IsZoomed(active)) ::SendMessageA(active, message, wParam, lParam);
        break;
      }
    }
    if ((message >= WM_DODEFAULT && message <= WM_RUNEXPERT) || message == WM_DESKSETTINGCHANGE || message == WM_RESERVED4 ||
        message == kMsgGetDockManager) {
      LRESULT result = 0;
      if (HandleDesktopMessage(*d, message, wParam, lParam, &result)) return result;
      if (HandlePrivateMessage(*d, message, wParam, lParam, &result)) return result;
    }
  }
  return WTolvoMDIFrameWnd::WindowProc(message, wParam, lParam);
}

void ActivateDocumentTab(HWND client, HWND window, bool activating) {
  if (!client || !window || !::IsWindow(window)) return;
  HWND active = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  if (::IsIconic(window) && window != active && !activating)
    ::SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
  ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
}

void NoteDocumentTab(WDocTabCtrlDataSrc* tabs, WPARAM event, HWND window) {
  if (!tabs || !window) return;
  char title[260] = {0};
  if (::IsWindow(window)) ::GetWindowTextA(window, title, sizeof title);
  bool shown = ::IsWindow(window) && ::IsWindowVisible(window);
  if ((event == 1 || event == 24) && shown)
    tabs->Add(window, title);
  else if (event == 2 || event == 24)
    tabs->Remove(window);
}

void CMainFrame::ActivateTab(HWND window) { ActivateDocumentTab(m_hWndMDIClient, window, m_tabActivating); }

void CMainFrame::DocumentWindowNotice(WPARAM event, HWND window) {
  // A created window gets a framework object (a window the framework knows keeps its own);
  // a going one loses it.
  if (event == 1 && window && ::IsWindow(window)) AttachDocumentWindow(window, RUNTIME_CLASS(CChildFrame));
  NoteDocumentTab(m_docking.GetDocTabDataSource(), event, window);
  if (event == 2) DetachDocumentWindow(window);
}

void CMainFrame::GetMessageString(UINT id, CString& text) const {
  // Run Form, Design Form, Run Report and Design Report are one command (the mode switch of the
  // active document); its prompt is the text of the switch the mode offers, the own text of
  // the command's number being another's.
  constexpr UINT kModeSwitch = 7520;
  if (id == kModeSwitch) {
    switch (CurrentApplicationMode()) {
      case kAppModeDesignForm: id = 7518; break;
      case kAppModeRunForm: id = 7519; break;
      case kAppModeDesignReport: id = 7516; break;
      case kAppModeRunReport:
      case kAppModeReportPreviewMaximised: id = 7517; break;
      default: text.Empty(); return;
    }
  }
  // A command whose number is also that of another kind of text (Locate|Field... and a property
  // group's name) has no prompt of its own there: it takes the menu tip of the text the
  // command-string map gives it.
  CString own;
  if (own.LoadString(id) && own.Find('\n') < 0) {
    CString tip;
    if (VdlParser().GetMenuTipText(id, tip, 0) && !tip.IsEmpty()) {
      text = tip;
      return;
    }
  }
  WTolvoMDIFrameWnd::GetMessageString(id, text);
}

void CMainFrame::RecalcLayout(BOOL notify) {
  WTolvoMDIFrameWnd::RecalcLayout(notify);
  if (m_layingOut || !m_hWnd || !m_pDesk) return;
  m_layingOut = true;
  FitClientToDeskBar(m_hWnd, m_hWndMDIClient, m_pDesk->deskBar);
  m_taskHelp.FrameLaidOut(m_hWnd, m_hWndMDIClient);
  m_layingOut = false;
}

void CMainFrame::PostNcDestroy() {
  if (m_pDesk) {
    DestroyDeskBar(m_pDesk->deskBar);
    m_pDesk->deskBar = nullptr;
    FreeTree(m_pDesk->desktopMenu);
    delete m_pDesk;
    m_pDesk = nullptr;
  }
  m_menu.Detach();
  WTolvoMDIFrameWnd::PostNcDestroy();
}

}  // namespace deskrun
